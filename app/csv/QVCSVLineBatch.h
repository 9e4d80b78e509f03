#pragma once
// The lines of the CSV export, made for many transactions at a time. A batch first reads every
// value it needs, one column over all its transactions (the reads of independent objects then
// overlap in memory instead of waiting for each other), and then writes each line from what it
// read. From store objects it reads on the main thread like every store read; from rows read out
// of the file, with a plan of its own, on any thread. Every value's text is formed here.

#include "app/csv/QVCSVTransactionColumns.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QVPayPalTransaction;
namespace store {
class EntityDescription;
class ManagedObject;
struct RelationshipDescription;
class Value;
}

namespace qv::csv {

// Value: a date, amount or number column, where a plain number keeps its leading sign.
enum class FieldKind { Text, Value };

// A value as it is written: no separator, quote or line break remains, and a text that a
// spreadsheet would read as a formula gets a leading apostrophe.
QString fieldString(const QString& value, FieldKind kind);
// The same, appended to line; a value that needs no change is copied straight in.
void appendField(QString& line, const QString& value, FieldKind kind);

// The local wall-clock time of many instants. The offset from UTC is looked up once per UTC day and
// used for the whole day when it is the same at both ends; a day with a change is converted instant
// by instant. Qt looks the zone up again on every conversion.
class LocalClock {
public:
    qint64 localMSecs(qint64 utcMSecs);

private:
    std::unordered_map<qint64, int> m_dayOffsets; // seconds; kChanging where the day has a change
};

// The columns of one export, resolved from their key paths once, and what stays valid from batch
// to batch (attribute slots, the short date of each day, country names).
class LinePlan {
public:
    LinePlan(const QStringList& transactionKeyPaths, const QStringList& itemKeys, QChar separator);
    ~LinePlan();
    LinePlan(const LinePlan&) = delete;
    LinePlan& operator=(const LinePlan&) = delete;

    QChar separator() const { return m_separator; }
    // The same plan for lines made on another thread, with everything it finds from the entities
    // found here: that thread then only reads them. Made on the main thread.
    std::unique_ptr<LinePlan> another(const store::EntityDescription& transactionEntity) const;
    bool hasItemColumns() const { return !m_itemKeys.isEmpty(); }

    // What lines made from the file's rows (store::RowProjection) read instead of objects: the
    // paths from a transaction and from one of its payment items.
    struct RowLayout {
        QStringList paths;
        QStringList itemPaths;
        const store::RelationshipDescription* items = nullptr; // the payment items of the item information
        int itemInfo = -1; // the field holding the ID of the item information
        int info = -1;     // the field holding the ID of the additional information
        int exported = -1; // the field holding its exported mark
        // The entities whose objects the lines read: an unsaved change elsewhere changes no line.
        std::vector<const store::EntityDescription*> entities;
    };
    // Nothing where a chosen column is computed by its object's own code.
    const RowLayout* rowLayout(const store::EntityDescription& transactionEntity);

private:
    friend class LineBatch;
    struct Column;
    // The links of the transactions' entity; found again (with every slot) for another entity.
    const StoreLinks& linksFor(const store::EntityDescription& transactionEntity);
    void findSlots(const StoreLinks& links);

    QStringList m_keyPaths;
    std::vector<Column> m_columns;
    QStringList m_itemKeys;
    std::vector<FieldKind> m_itemKinds;
    std::vector<int> m_itemSlots; // -1: not a stored attribute
    int m_itemAmountKey = -1;     // the index of "csvAmount" among the item keys
    QChar m_separator;
    std::optional<StoreLinks> m_links;
    LocalClock m_clock;
    std::function<QString(const QTime&)> m_mediumTime; // empty: read with the dates (ICU)
    std::optional<RowLayout> m_rowLayout;
    const store::EntityDescription* m_rowLayoutEntity = nullptr;
    int m_dateField = -1;
    std::vector<int> m_itemFields; // by item key; -1: none
    std::unordered_map<qint64, QString> m_shortDates; // by local day number
};

class LineBatch {
public:
    explicit LineBatch(LinePlan& plan) : m_plan(plan) {}

    // Reads what the lines of these transactions show, with itemCount item groups each (related
    // objects not in memory are read from the file). The transactions stay held by the caller
    // until the lines are written.
    void read(const std::vector<const QVPayPalTransaction*>& transactions, quint64 itemCount);
    // Reads the lines of rows read from the file with the plan's rowLayout(): fields holds the
    // layout's paths for each row, items each row's payment items (their first field and count).
    // Touches no store object: with a plan of its own (LinePlan::another) any thread may call it.
    // The rows stay with the caller until the lines are made.
    void readRows(const store::EntityDescription& entity, const store::Value* fields, qsizetype rows,
                  const std::vector<std::pair<const store::Value*, qsizetype>>& items, quint64 itemCount);
    qsizetype size() const { return m_rows; }
    // Lets go of the store objects the batch holds (on the main thread, like every store object).
    void releaseObjects();
    // Appends the line of transaction row, ending with LF; every field followed by the separator.
    void appendLine(qsizetype row, QString& line) const;
    // The text of a transaction-level column of row as the column shows it, before the field rule.
    QString text(qsizetype row, qsizetype column) const;
    // The same in UTF-8, appended to bytes; scratch keeps its capacity from line to line.
    void appendUtf8Line(qsizetype row, QString& scratch, QByteArray& bytes) const;

private:
    // What a line shows in one column: a text computed while reading, or the address of a stored
    // value, read only where the line is made.
    struct Cell {
        const QString* text = nullptr; // one of m_owned or of the plan
        const store::Value* value = nullptr;
        const store::Value* second = nullptr; // a second value a computed text reads
    };
    struct Description {
        bool status;
        QString first, second, text;
    };
    struct RowDate {
        bool has = false;
        qint64 microseconds = 0;
        qint64 localMSecs = 0;
        const QString* shortDate = nullptr;
        const QString* mediumTime = nullptr; // read ahead only where the locale needs ICU for it
    };
    Cell& cell(qsizetype row, qsizetype column) { return m_cells[size_t(row * m_stride + column)]; }
    const Cell& cell(qsizetype row, qsizetype column) const { return m_cells[size_t(row * m_stride + column)]; }
    const QString* own(QString text);
    static const store::Value* valueAt(const store::ManagedObject* object, int slot);
    // The target of link (null: none), held by the batch where its source does not hold it.
    const store::ManagedObject* follow(const store::ManagedObject* object, StoreLinks::Link link);
    const store::ManagedObject* pathObject(qsizetype row, RelatedObjects::Path path) const
    {
        return m_objects[size_t(row)][size_t(path)];
    }
    void readPath(RelatedObjects::Path path);
    void readDates();
    void readDate(qsizetype row, const store::Value& paymentDate);
    const QString* country(const QString* code, const QString* fromPayPal);
    const std::vector<const store::ManagedObject*>& amountObjects(int which);
    void readColumn(qsizetype c);
    void readItems();
    const QString* country(const store::ManagedObject* address, const LinePlan::Column& column);
    // The translated status or type description of two stored texts.
    const QString& describe(bool status, const QString* first, const QString* second) const;
    // Clean: as a field of the file; else the bare text.
    template <bool Clean>
    void appendValue(qsizetype row, qsizetype column, QString& line, QString& mediumTime) const;
    template <bool Clean>
    void appendDateValue(const RowDate& date, OwnKey key, QString& line, QString& mediumTime) const;

    LinePlan& m_plan;
    const StoreLinks* m_links = nullptr;
    std::vector<const QVPayPalTransaction*> m_transactions;
    qsizetype m_rows = 0;
    qsizetype m_stride = 0;
    quint64 m_itemCount = 0;
    std::vector<Cell> m_cells;
    std::vector<RowDate> m_dates;
    bool m_datesRead = false;
    // Every object below is valid while the batch's transactions and m_held are.
    std::vector<std::array<const store::ManagedObject*, 9>> m_objects; // by RelatedObjects::Path
    std::array<bool, 9> m_pathsRead{};
    std::array<std::vector<const store::ManagedObject*>, 5> m_amounts; // gross, fee, net, tax, settle
    std::array<bool, 5> m_amountsRead{};
    std::vector<std::shared_ptr<store::ManagedObject>> m_held;
    std::deque<QString> m_owned; // computed texts; a deque keeps their addresses
    // The descriptions made by the thread that makes this batch's lines, kept from batch to batch.
    mutable std::deque<Description> m_descriptions;
    // Country names by code and the name PayPal sent, kept likewise; a node map keeps their addresses.
    std::unordered_map<QString, QString> m_countryNames;
};

} // namespace qv::csv
