#pragma once
// The export's lines read straight from the store file, one query per step of transactions,
// without building their related objects. Only where the file gives exactly the line the objects
// would: the transaction saved, no unsaved change on it or on anything its line shows, and its item
// information not in memory (a set kept in memory may hold its items in another order). Main thread;
// the rows are read ahead, and their lines made, on threads with read-only connections of their own.

#include "app/csv/QVCSVLineBatch.h"
#include "store/persistence/RowProjection.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class QVPayPalTransaction;
namespace platform {
class OperationQueue;
}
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
    // itemCount: the item groups of each line.
    static std::optional<QVCSVFileRows> make(qv::csv::LinePlan& plan, const QVPayPalTransaction& first,
                                             quint64 itemCount);

    // Finds what unsaved changes touch; until then only the transactions' own state counts. Again
    // after events ran, which may have changed objects.
    void refresh();
    // Whether the line of transaction may be read from the file.
    bool fromFile(const QVPayPalTransaction* transaction) const;
    // The same by ID: a transaction not in memory is saved and unchanged (unsaved changes keep
    // their objects), unless something it shows was changed.
    bool fromFile(qint64 id) const;

    // The lines of the records ids (transactions that were fromFile()), in order, made from their
    // rows on the thread that read them.
    struct Step {
        std::vector<qint64> ids;
        // The IDs of each row's additional information (0: none, the export completes it first) and
        // item information (0: none).
        std::vector<qint64> infos;
        std::vector<qint64> itemInfos;
        // Whether each row's additional information is marked exported in the file.
        std::vector<bool> exported;
        QByteArray lines;               // UTF-8, each ending with LF
        std::vector<qsizetype> lineEnds; // where the line of each row ends in lines
        QByteArrayView linesOf(size_t from, size_t to) const
        {
            const qsizetype begin = from ? lineEnds[from - 1] : 0;
            return QByteArrayView(lines).sliced(begin, to > from ? lineEnds[to - 1] - begin : 0);
        }
    };
    // Whether the step's row has its additional information; the export completes one without.
    bool isComplete(const Step& step, size_t row) const { return m_queries->info < 0 || step.infos[row]; }
    // Whether the additional information of the step's row is marked exported already. For a row
    // whose line comes from the file that is also what its object in memory says: an unsaved
    // change on it keeps the line from the file.
    bool isMarkedExported(const Step& step, size_t row) const { return step.exported[row]; }
    // Whether the item information of the step's row is in memory: its set may hold the items in
    // another order than the file, so the line comes from the objects.
    bool itemsInMemory(const Step& step, size_t row) const;

    // Steps read ahead, each with a connection of its own, on a few threads.
    size_t stepsAhead() const { return m_makers.size(); }
    // Starts reading the rows of ids; at most stepsAhead() steps are started and not yet taken.
    void start(std::vector<qint64> ids);
    // The lines of the step started first, once made. Read again on this thread when the file
    // changed since it was started (a save while events ran).
    store::Result<void> next(Step& step);

    QVCSVFileRows(QVCSVFileRows&&) noexcept;
    QVCSVFileRows& operator=(QVCSVFileRows&&) noexcept;
    ~QVCSVFileRows();

private:
    // A step's rows as read: each row's fields, its items side by side (itemsOf: by row, the first
    // item's fields and the count).
    struct Rows {
        size_t width = 0; // fields per row
        std::vector<store::Value> fields;
        std::vector<store::Value> items;
        std::vector<std::pair<const store::Value*, qsizetype>> itemsOf;
    };
    // What a reader needs, shared with the threads that read.
    struct Queries {
        store::RowProjection rows;
        std::optional<store::RowProjection> items;
        int info = -1;     // the field of the additional information's ID
        int itemInfo = -1; // the field of the item information's ID
        int exported = -1; // the field of the additional information's exported mark
        // The rows of step.ids from db, with the step's information IDs.
        store::Result<Rows> read(store::sqlite::Database& db, Step& step) const;
    };
    // The lines of one reader's steps: a plan and a batch of its own, one step at a time.
    class LineMaker {
    public:
        LineMaker(const qv::csv::LinePlan& plan, const store::EntityDescription& entity, quint64 itemCount);
        // Reads the rows of step.ids from db and makes their lines; ownReadTransaction: the rows as
        // of one moment, in a read transaction that ends before the lines are made.
        store::Result<void> fill(const Queries& queries, store::sqlite::Database& db, Step& step,
                                 bool ownReadTransaction);

    private:
        void makeLines(const Rows& rows, Step& step);

        const store::EntityDescription* m_entity;
        quint64 m_itemCount;
        std::unique_ptr<qv::csv::LinePlan> m_plan;
        qv::csv::LineBatch m_batch;
        QString m_line;
    };
    struct Pending {
        std::future<store::Result<Step>> step;
        qint64 changes; // the main connection's changes when it was started
        std::vector<qint64> ids;
        size_t reader;
    };

    QVCSVFileRows(store::ManagedObjectContext& context, const qv::csv::LinePlan::RowLayout& layout,
                  std::shared_ptr<const Queries> queries, const store::RelationshipDescription* itemInfo);
    qint64 fileChanges() const;

    store::ManagedObjectContext* m_context;
    const qv::csv::LinePlan::RowLayout* m_layout;
    std::shared_ptr<const Queries> m_queries;
    const store::RelationshipDescription* m_itemInfo; // the transaction's link to its item information
    bool m_all = true;                                 // false: an unsaved change nobody can place
    std::unordered_set<const store::ManagedObject*> m_changed; // transactions with unsaved changes
    std::vector<std::shared_ptr<store::ManagedObject>> m_held; // what finding them read
    const qv::csv::LinePlan* m_plan = nullptr; // what the line makers' plans are made from
    quint64 m_itemCount = 0;
    size_t m_threads = 0; // that read steps at the same time
    // By step started, in turn: no two steps in the works share one, nor a connection.
    std::vector<std::shared_ptr<LineMaker>> m_makers;
    // Their read-only connections; none where the file cannot be opened twice.
    std::vector<std::shared_ptr<store::sqlite::Database>> m_readers;
    size_t m_started = 0;
    std::deque<Pending> m_pending;
    // The readers' threads. Last: the reads in the works end before anything they use goes.
    std::unique_ptr<platform::OperationQueue> m_queue;
};
