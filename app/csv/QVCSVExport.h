#pragma once
// The CSV export without a window: the column catalogue a transaction offers, the separator, the
// item column groups, the header and transaction lines, and a streaming writer to a device or to a
// file that is replaced only when everything was written. The column chooser owns the column lists
// and the prepared transaction list and hands them in; one QVCSVExport serves one export (or one
// preview) and keeps nothing afterwards. Main thread only: it reads and marks store objects.

#include "app/csv/QVCSVColumnEntry.h"
#include "app/csv/QVCSVLineBatch.h"
#include "app/csv/QVCSVTransactionIDs.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QVPayPalTransaction;
class QVPayPalPaymentItem;
namespace platform {
class UserDefaults;
}
namespace store {
class ManagedObject;
}

// User defaults of the export and of the column chooser.
inline const QString kQVCSVValueSeparatorTagKey = QStringLiteral("csvValueSeparatorTag");
inline const QString kQVFixedAutomaticItemTagKey = QStringLiteral("fixedAutomaticItemTag");
inline const QString kQVFixedItemCountKey = QStringLiteral("fixedItemCount");
inline const QString kQVExportOnlyUnexportedKey = QStringLiteral("exportOnlyUnexported");
inline const QString kQVPropertiesDefaultKey = QStringLiteral("kPropertiesDefaultKey");
inline const QString kQVItemPropertiesDefaultKey = QStringLiteral("kItemPropertiesDefaultKey");

// Transactions in hand; the export takes their IDs (QVCSVTransactionIDs).
using QVCSVTransactionList = std::vector<std::shared_ptr<QVPayPalTransaction>>;

// The three choices of the chooser's controls plus the only-unexported choice.
struct QVCSVExportSettings {
    qint64 separatorTag = 0;    // 1 TAB, 2 ";", anything else ","
    bool fixedItemCount = false; // true: fixedCount groups; false: the largest item count of the list
    qint64 fixedCount = 0;      // a negative count counts as 0
    bool exportOnlyUnexported = false;

    static QVCSVExportSettings fromUserDefaults(const platform::UserDefaults& defaults);
};

// Called while writing with the transactions written so far and the total; answer false to cancel.
using QVCSVProgressHandler = std::function<bool(qsizetype written, qsizetype total)>;

struct QVCSVExportResult {
    enum class Status { Written, Cancelled, Failed };
    Status status = Status::Written;
    QString errorMessage;        // for the user; empty unless Failed
    qsizetype transactionCount = 0; // lines written (after the header)
    qint64 byteCount = 0;

    bool ok() const { return status == Status::Written; }
};

class QVCSVExport {
public:
    // allProperties / allItemProperties: the chooser's lists (only enabled entries are written).
    // transactions: the list the chooser was prepared with; it yields the automatic item count.
    QVCSVExport(QVCSVColumnEntryList allProperties, QVCSVColumnEntryList allItemProperties,
                QVCSVTransactionIDs transactions, QVCSVExportSettings settings);
    ~QVCSVExport();
    QVCSVExport(const QVCSVExport&) = delete;
    QVCSVExport& operator=(const QVCSVExport&) = delete;

    // More item groups than any order holds; a tampered defaults file or a typo must not make a
    // file of gigabytes.
    static constexpr int kMaxItemGroups = 999;

    // --- the catalogue (from one transaction, normally the first of the shown list) ---
    static QString keyForKeys(); // "fullKeys"
    // The related objects whose columns follow the transaction's own, in catalogue order.
    static const QStringList& entityKeyValuePaths();
    // The transaction's own columns, then those of each related object it has; all enabled, with
    // translated header texts.
    static QVCSVColumnEntryList allDescriptionsForKeyPathsWithTransaction(const QVPayPalTransaction& transaction);
    // The item columns (bare item keys, untranslated header texts); none without item information.
    static QVCSVColumnEntryList allItemDescriptionsForKeyPathsWithTransaction(const QVPayPalTransaction& transaction);

    static QString csvValueSeparator(qint64 separatorTag);
    QString csvValueSeparator() const;
    // The fixed count, or the largest item count of the prepared list found in one pass (then kept).
    quint64 itemCount() const;
    // The key paths of the enabled transaction-level entries, in order.
    QStringList nonCartItemKeyPaths() const;

    // One line each, ending with LF; every field followed by the separator.
    QString csvHeaderWithItemCount(quint64 count) const;
    QString csvValuesWithTransaction(const QVPayPalTransaction& transaction, quint64 count) const;

    // The whole text in memory (previews and small lists). Completes sub-objects; marks nothing.
    QString csvFromTransactions(const QVCSVTransactionIDs& transactions) const;

    // Streams the header and one line per transaction as UTF-8 to an open device. Completes
    // sub-objects; marks nothing. The lines of saved, unchanged transactions come straight from the
    // file's rows (their objects are not built); the others from their objects, in their place. A
    // transaction no longer in the file (deleted and saved) is left out.
    QVCSVExportResult writeCSVFromTransactions(const QVCSVTransactionIDs& transactions, QIODevice& device,
                                               const QVCSVProgressHandler& progress = {}) const;

    // The export command's writing step: takes the prepared list (without the transactions already
    // marked exported when exportOnlyUnexported is set), streams it to a temporary file next to
    // filePath and lets it replace filePath only when all was written. Only then are the written
    // transactions marked exported; on failure or cancel nothing is marked and filePath is untouched.
    QVCSVExportResult exportToFile(const QString& filePath, const QVCSVProgressHandler& progress = {});

    // The transactions exportToFile() would write, in list order.
    QVCSVTransactionIDs transactionsToExport() const;

    // A value as it is written: sanitised (no separator, quote or line break can remain), and for
    // a text column guarded so that a spreadsheet never reads it as a formula.
    using FieldKind = qv::csv::FieldKind;
    static QString csvFieldString(const QString& value, FieldKind kind);

    const QVCSVColumnEntryList& allProperties() const { return m_allProperties; }
    const QVCSVColumnEntryList& allItemProperties() const { return m_allItemProperties; }
    const QVCSVTransactionIDs& transactions() const { return m_transactions; }
    const QVCSVExportSettings& settings() const { return m_settings; }

private:
    qv::csv::LinePlan& plan() const;
    // The additional information of the transactions written, read while their lines were made, to
    // be marked once the file is in place; nothing where the writer did not read it for all of them.
    using InfosToMark = std::optional<std::vector<std::shared_ptr<QVAdditionalTransactionInfo>>>;
    QVCSVExportResult writeCSV(const QVCSVTransactionIDs& transactions, QIODevice& device,
                               const QVCSVProgressHandler& progress, InfosToMark* infosToMark) const;
    // Appends the line of csvValuesWithTransaction to line (a buffer reused from line to line).
    void appendValuesWithTransaction(const QVPayPalTransaction& transaction, quint64 count, QString& line) const;

    QVCSVColumnEntryList m_allProperties;
    QVCSVColumnEntryList m_allItemProperties;
    QVCSVTransactionIDs m_transactions;
    QVCSVExportSettings m_settings;
    mutable std::optional<quint64> m_itemCount;
    mutable std::unique_ptr<qv::csv::LinePlan> m_plan;
};
