#include "app/csv/QVCSVFileRows.h"

#include "platform/OperationQueue.h"
#include "store/entities/QVEntities.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/Model.h"
#include "store/persistence/PersistentStore.h"
#include "store/persistence/Sqlite.h"

#include <QtCore/QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <system_error>
#include <unordered_map>

namespace {

// The transactions a changed object hangs on, following its links up to the object it belongs to a
// few hops (a payer's name: name -> payer -> transaction). False when none is found. What is read
// on the way goes to held, so that a next look does not read it again.
bool placeChange(const store::ManagedObject& object, const store::EntityDescription& transactionEntity, int hops,
                 std::unordered_set<const store::ManagedObject*>& into,
                 std::vector<std::shared_ptr<store::ManagedObject>>& held)
{
    bool placed = false;
    for (const store::RelationshipDescription* link : object.entity().toOneRelationships()) {
        // Up only: to the owner, whose link holds this object or whose set has it.
        if (!link->inverse || !(link->inverse->toMany || link->inverse->holdsTarget))
            continue;
        const auto kept = object.heldToOne(*link);
        const store::ManagedObject* target = kept ? *kept : nullptr;
        if (!kept) {
            held.push_back(object.toOne(*link));
            target = held.back().get();
        }
        if (!target)
            continue;
        if (&target->entity() == &transactionEntity) {
            into.insert(target);
            placed = true;
        } else if (hops > 1 && placeChange(*target, transactionEntity, hops - 1, into, held)) {
            placed = true;
        }
    }
    return placed;
}

// Whether a change that no transaction could be found for still changes no saved line. A new object
// that links to nothing (an amount) is shown only through an object whose link to it changed with
// it, and that one is placed itself. A deleted object that went with a deleted object it links to,
// or that links to it, is shown only through that one, deleted too: each such object belongs to one
// owner (no two objects share an amount), and a deletion marks the survivors that link to it.
// doomedLinks: the IDs deleted objects link to, by entity.
bool changesNoSavedLine(const store::ManagedObject& object,
                        const std::set<std::pair<const store::EntityDescription*, qint64>>& doomedLinks)
{
    const auto& links = object.entity().toOneRelationships();
    if (object.isInserted())
        return std::all_of(links.begin(), links.end(), [&](const store::RelationshipDescription* link) {
            return object.linkedID(*link) == 0;
        });
    if (!object.isDeleted() || !object.context())
        return false;
    if (doomedLinks.count({&object.entity(), object.objectID()}))
        return true;
    return std::any_of(links.begin(), links.end(), [&](const store::RelationshipDescription* link) {
        const qint64 id = object.linkedID(*link);
        const auto target = id ? object.context()->registeredObject(*link->destination, id) : nullptr;
        return target && target->isDeleted();
    });
}

} // namespace

std::optional<QVCSVFileRows> QVCSVFileRows::make(qv::csv::LinePlan& plan, const QVPayPalTransaction& first,
                                                 quint64 itemCount)
{
    store::ManagedObjectContext* context = first.context();
    if (!context)
        return std::nullopt;
    const qv::csv::LinePlan::RowLayout* layout = plan.rowLayout(first.entity());
    if (!layout)
        return std::nullopt;
    auto rows = store::RowProjection::make(first.entity(), layout->paths);
    if (!rows)
        return std::nullopt;
    std::optional<store::RowProjection> items;
    if (layout->items) {
        auto made = store::RowProjection::makeForMembers(*layout->items, layout->itemPaths);
        if (!made)
            return std::nullopt;
        items = std::move(made.value());
    }
    const store::RelationshipDescription* itemInfo = first.entity().relationship(u"paymentItemInfo");
    auto queries = std::make_shared<Queries>(Queries{std::move(rows.value()), std::move(items), layout->info,
                                                     layout->itemInfo, layout->exported});
    QVCSVFileRows rowsOfFile(*context, *layout, std::move(queries), itemInfo && !itemInfo->toMany ? itemInfo : nullptr);
    rowsOfFile.m_plan = &plan;
    rowsOfFile.m_itemCount = itemCount;
    // A few threads, one core left for this one; each step in the works has a line maker and a
    // connection of its own, twice as many as threads, so that they go on while this one writes.
    rowsOfFile.m_threads = size_t(std::clamp(QThread::idealThreadCount() - 1, 2, 7));
    rowsOfFile.m_makers.resize(2 * rowsOfFile.m_threads);
    rowsOfFile.m_readers.resize(rowsOfFile.m_makers.size());
    return rowsOfFile;
}

QVCSVFileRows::LineMaker::LineMaker(const qv::csv::LinePlan& plan, const store::EntityDescription& entity,
                                    quint64 itemCount)
    : m_entity(&entity)
    , m_itemCount(itemCount)
    , m_plan(plan.another(entity))
    , m_batch(*m_plan)
{
}

QVCSVFileRows::QVCSVFileRows(store::ManagedObjectContext& context, const qv::csv::LinePlan::RowLayout& layout,
                             std::shared_ptr<const Queries> queries, const store::RelationshipDescription* itemInfo)
    : m_context(&context), m_layout(&layout), m_queries(std::move(queries)), m_itemInfo(itemInfo)
{
}

QVCSVFileRows::QVCSVFileRows(QVCSVFileRows&&) noexcept = default;
QVCSVFileRows& QVCSVFileRows::operator=(QVCSVFileRows&&) noexcept = default;
QVCSVFileRows::~QVCSVFileRows() = default;

void QVCSVFileRows::refresh()
{
    m_all = true;
    m_changed.clear();
    std::vector<std::shared_ptr<store::ManagedObject>> held;
    if (!m_context->hasChanges()) {
        m_held.clear();
        return;
    }
    const store::EntityDescription* transactionEntity = m_layout->entities.back();
    std::set<std::pair<const store::EntityDescription*, qint64>> doomedLinks;
    for (const auto& object : m_context->deletedObjects())
        for (const store::RelationshipDescription* link : object->entity().toOneRelationships())
            if (const qint64 id = object->linkedID(*link))
                doomedLinks.insert({link->destination, id});
    const auto place = [&](const std::vector<std::shared_ptr<store::ManagedObject>>& objects) {
        for (const auto& object : objects) {
            if (!m_all)
                return;
            const auto& read = m_layout->entities;
            if (&object->entity() == transactionEntity)
                m_changed.insert(object.get());
            // A change no line reads (an account, a smart folder) changes no line.
            else if (std::find(read.begin(), read.end(), &object->entity()) != read.end()
                     && !placeChange(*object, *transactionEntity, 3, m_changed, held)
                     && !changesNoSavedLine(*object, doomedLinks))
                m_all = false;
        }
    };
    place(m_context->insertedObjects());
    place(m_context->updatedObjects());
    place(m_context->deletedObjects());
    m_held = std::move(held);
}

bool QVCSVFileRows::fromFile(const QVPayPalTransaction* transaction) const
{
    if (!m_all || !transaction || transaction->context() != m_context || transaction->isInserted()
        || transaction->isUpdated() || transaction->isDeleted() || m_changed.count(transaction))
        return false;
    if (m_itemInfo && m_queries->items) {
        const auto held = transaction->heldToOne(*m_itemInfo);
        if (held && *held)
            return false;
    }
    return &transaction->entity() == m_layout->entities.back();
}

bool QVCSVFileRows::fromFile(qint64 id) const
{
    if (!m_all || !id)
        return false;
    const auto transaction = m_context->registeredObject(*m_layout->entities.back(), id);
    return transaction ? fromFile(static_cast<const QVPayPalTransaction*>(transaction.get())) : true;
}

bool QVCSVFileRows::itemsInMemory(const Step& step, size_t row) const
{
    if (!m_itemInfo || !m_queries->items || m_queries->itemInfo < 0)
        return false;
    const qint64 id = step.itemInfos[row];
    return id && m_context->registeredObject(*m_itemInfo->destination, id) != nullptr;
}

store::Result<QVCSVFileRows::Rows> QVCSVFileRows::Queries::read(store::sqlite::Database& db, Step& step) const
{
    auto read = rows.read(db, step.ids);
    if (!read)
        return read.error();
    Rows out;
    out.width = size_t(rows.width());
    out.fields = std::move(read.value());
    const std::vector<store::Value>& fields = out.fields;
    const size_t width = out.width;
    const size_t count = step.ids.size();
    const auto idAt = [&](size_t row, int field) {
        const store::Value& id = fields[row * width + size_t(field)];
        return id.isNull() ? qint64(0) : id.toInt();
    };
    step.infos.assign(count, 0);
    if (info >= 0)
        for (size_t r = 0; r < count; ++r)
            step.infos[r] = idAt(r, info);
    step.exported.assign(count, false);
    if (exported >= 0)
        for (size_t r = 0; r < count; ++r)
            step.exported[r] = fields[r * width + size_t(exported)].toBool();
    step.itemInfos.assign(count, 0);
    if (itemInfo >= 0)
        for (size_t r = 0; r < count; ++r)
            step.itemInfos[r] = idAt(r, itemInfo);

    out.itemsOf.assign(count, {nullptr, 0});
    std::vector<qint64> infos;
    if (items)
        for (qint64 id : step.itemInfos)
            if (id)
                infos.push_back(id);
    if (infos.empty())
        return out;
    auto members = items->readMembers(db, infos);
    if (!members)
        return members.error();
    // Each owner's items side by side, in the order read (moved, not copied); rows with the same
    // owner share them.
    const std::vector<qint64>& owners = members.value().owners;
    std::vector<store::Value>& values = members.value().values;
    const size_t itemWidth = size_t(items->width());
    std::vector<size_t> byOwner(owners.size());
    for (size_t m = 0; m < byOwner.size(); ++m)
        byOwner[m] = m;
    std::stable_sort(byOwner.begin(), byOwner.end(), [&](size_t a, size_t b) { return owners[a] < owners[b]; });
    std::vector<qint64> itemOwners;
    itemOwners.reserve(owners.size());
    out.items.reserve(values.size());
    for (size_t m : byOwner) {
        itemOwners.push_back(owners[m]);
        for (size_t f = 0; f < itemWidth; ++f)
            out.items.push_back(std::move(values[m * itemWidth + f]));
    }
    for (size_t r = 0; r < count; ++r) {
        if (!step.itemInfos[r])
            continue;
        const auto [from, to] = std::equal_range(itemOwners.begin(), itemOwners.end(), step.itemInfos[r]);
        if (from != to)
            out.itemsOf[r] = {out.items.data() + (from - itemOwners.begin()) * qsizetype(itemWidth), qsizetype(to - from)};
    }
    return out;
}

store::Result<void> QVCSVFileRows::LineMaker::fill(const Queries& queries, store::sqlite::Database& db, Step& step,
                                                   bool ownReadTransaction)
{
    if (ownReadTransaction)
        if (auto begun = db.exec(QStringLiteral("BEGIN")); !begun)
            return begun.error();
    auto read = queries.read(db, step);
    // The file is left to the main connection's saves while the lines are made.
    if (ownReadTransaction)
        (void)db.exec(QStringLiteral("COMMIT"));
    if (!read)
        return read.error();
    makeLines(read.value(), step);
    return {};
}

void QVCSVFileRows::LineMaker::makeLines(const Rows& rows, Step& step)
{
    const size_t count = step.ids.size();
    const size_t width = rows.width;
    // A few rows at a time: what they read stays in the processor's cache until their lines are made.
    constexpr size_t kRowsAtOnce = 64;
    step.lines.resize(0);
    step.lineEnds.clear();
    step.lineEnds.reserve(count);
    for (size_t from = 0; from < count; from += kRowsAtOnce) {
        const size_t to = std::min(from + kRowsAtOnce, count);
        // Room for the step's lines, by the length of the first ones: growing the lines copies them.
        if (from == kRowsAtOnce)
            step.lines.reserve(step.lines.size() / qsizetype(from) * qsizetype(count) * 9 / 8);
        const std::vector<std::pair<const store::Value*, qsizetype>> rowItems(rows.itemsOf.begin() + qsizetype(from),
                                                                               rows.itemsOf.begin() + qsizetype(to));
        m_batch.readRows(*m_entity, rows.fields.data() + from * width, qsizetype(to - from), rowItems, m_itemCount);
        for (qsizetype row = 0; row < m_batch.size(); ++row) {
            m_batch.appendUtf8Line(row, m_line, step.lines);
            step.lineEnds.push_back(step.lines.size());
        }
    }
}

qint64 QVCSVFileRows::fileChanges() const
{
    return sqlite3_total_changes64(m_context->persistentStore().database().handle());
}

void QVCSVFileRows::start(std::vector<qint64> ids)
{
    const size_t reader = m_started % m_makers.size();
    // Made when first needed: a short export makes only what its steps use.
    if (!m_makers[reader]) {
        m_makers[reader] = std::make_shared<LineMaker>(*m_plan, *m_layout->entities.back(), m_itemCount);
        const QString& path = m_context->persistentStore().path();
        if (!store::sqlite::isInMemoryPath(path))
            if (auto db = store::sqlite::Database::open(path, store::sqlite::Database::OpenMode::ReadOnly))
                m_readers[reader] = std::move(db.value());
    }
    Pending pending{{}, fileChanges(), std::move(ids), reader};
    // On a reader's own connection and thread, each step's rows as of one moment; without one
    // here, when taken.
    const bool onReader = m_readers[reader] != nullptr;
    auto readStep = [queries = m_queries, maker = m_makers[reader], context = m_context, db = m_readers[reader],
                     ids = pending.ids]() mutable -> store::Result<Step> {
        Step step;
        step.ids = std::move(ids);
        store::sqlite::Database& connection = db ? *db : context->persistentStore().database();
        if (auto filled = maker->fill(*queries, connection, step, db != nullptr); !filled)
            return filled.error();
        return step;
    };
    // Run once, by whichever comes first: a reader's thread, or this one when it needs the step
    // before any thread took it (or when no thread could be made).
    struct Read {
        std::packaged_task<store::Result<Step>()> task;
        std::atomic_flag taken;
        void run()
        {
            if (!taken.test_and_set())
                task();
        }
    };
    auto read = std::make_shared<Read>();
    read->task = std::packaged_task<store::Result<Step>()>(std::move(readStep));
    pending.step = std::async(std::launch::deferred, [read, made = read->task.get_future()]() mutable {
        read->run();
        return made.get();
    });
    if (onReader) {
        try {
            // The same few threads for every step: a new thread per step costs more than it reads.
            if (!m_queue)
                m_queue = std::make_unique<platform::OperationQueue>(int(m_threads));
            m_queue->addOperation(std::make_shared<platform::BlockOperation>([read](platform::BlockOperation&) {
                read->run();
            }));
        } catch (const std::system_error&) {
        }
    }
    ++m_started;
    m_pending.push_back(std::move(pending));
}

store::Result<void> QVCSVFileRows::next(Step& step)
{
    Pending pending = std::move(m_pending.front());
    m_pending.pop_front();
    auto read = pending.step.get();
    if (read && pending.changes == fileChanges()) {
        step = std::move(read.value());
        return {};
    }
    // Saved meanwhile: what the file holds now is what the objects show.
    step.ids = std::move(pending.ids);
    return m_makers[pending.reader]->fill(*m_queries, m_context->persistentStore().database(), step, false);
}
