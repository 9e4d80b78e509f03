#pragma once
// The export's lines read straight from the store file, one query per step of transactions,
// without building their related objects. Only where the file gives exactly the line the objects
// would: the transaction saved, no unsaved change on it or on anything its line shows, and its item
// information not in memory (a set kept in memory may hold its items in another order). Main thread;
// the rows themselves are read ahead on threads with read-only connections of their own.

#include "app/csv/QVCSVLineBatch.h"
#include "store/persistence/RowProjection.h"

#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class QVPayPalTransaction;
namespace store {
class ManagedObjectContext;
namespace sqlite {
class Database;
}
}

class QVCSVFileRows {
public:
    // Nothing when no line can come from the file: the transactions have no context, or a chosen
    // column is computed by its object's own code.
    static std::optional<QVCSVFileRows> make(qv::csv::LinePlan& plan, const QVPayPalTransaction& first);

    // Fields per row of Step::fields.
    qsizetype width() const { return m_queries->rows.width(); }
    // Finds what unsaved changes touch; until then only the transactions' own state counts. Again
    // after events ran, which may have changed objects.
    void refresh();
    // Whether the line of transaction may be read from the file.
    bool fromFile(const QVPayPalTransaction* transaction) const;
    // The same by ID: a transaction not in memory is saved and unchanged (unsaved changes keep
    // their objects), unless something it shows was changed.
    bool fromFile(qint64 id) const;

    // The rows of the records ids (transactions that were fromFile()), in order, for
    // LineBatch::readRows.
    struct Step {
        std::vector<qint64> ids;
        std::vector<store::Value> fields;
        std::vector<store::Value> items;
        std::vector<std::pair<const store::Value*, qsizetype>> itemsOf; // by row
        std::vector<bool> complete; // false: without additional information (the export completes it)
    };
    // Whether the item information of the step's row is in memory: its set may hold the items in
    // another order than the file, so the line comes from the objects.
    bool itemsInMemory(const Step& step, size_t row) const;

    // Steps read at the same time, each on its own connection.
    static constexpr size_t kReaders = 2;
    // Starts reading the rows of ids; at most kReaders steps are started and not yet taken.
    void start(std::vector<qint64> ids);
    // The rows of the step started first, once read. Read again on this thread when the file
    // changed since it was started (a save while events ran).
    store::Result<void> next(Step& step);

    QVCSVFileRows(QVCSVFileRows&&) = default;
    QVCSVFileRows& operator=(QVCSVFileRows&&) = default;
    ~QVCSVFileRows();

private:
    // What a reader needs, shared with the threads that read.
    struct Queries {
        store::RowProjection rows;
        std::optional<store::RowProjection> items;
        int info = -1;     // the field of the additional information's ID
        int itemInfo = -1; // the field of the item information's ID
        store::Result<void> read(store::sqlite::Database& db, Step& step) const;
    };
    struct Pending {
        std::future<store::Result<Step>> step;
        qint64 changes; // the main connection's changes when it was started
        std::vector<qint64> ids;
    };

    QVCSVFileRows(store::ManagedObjectContext& context, const qv::csv::LinePlan::RowLayout& layout,
                  std::shared_ptr<const Queries> queries, const store::RelationshipDescription* itemInfo)
        : m_context(&context), m_layout(&layout), m_queries(std::move(queries)), m_itemInfo(itemInfo)
    {
    }
    qint64 fileChanges() const;

    store::ManagedObjectContext* m_context;
    const qv::csv::LinePlan::RowLayout* m_layout;
    std::shared_ptr<const Queries> m_queries;
    const store::RelationshipDescription* m_itemInfo; // the transaction's link to its item information
    bool m_all = true;                                 // false: an unsaved change nobody can place
    std::unordered_set<const store::ManagedObject*> m_changed; // transactions with unsaved changes
    std::vector<std::shared_ptr<store::ManagedObject>> m_held; // what finding them read
    // Read-only connections, opened when first needed; none where the file cannot be opened twice.
    std::vector<std::shared_ptr<store::sqlite::Database>> m_readers;
    bool m_readersOpened = false;
    size_t m_started = 0;
    // Last: the reads in the works end before anything they use goes.
    std::deque<Pending> m_pending;
};
