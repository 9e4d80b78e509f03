#include "app/csv/QVCSVFileRows.h"

#include "store/entities/QVEntities.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/Model.h"
#include "store/persistence/PersistentStore.h"
#include "store/persistence/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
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

} // namespace

std::optional<QVCSVFileRows> QVCSVFileRows::make(qv::csv::LinePlan& plan, const QVPayPalTransaction& first)
{
    store::ManagedObjectContext* context = first.context();
    if (!context)
        return std::nullopt;
    const qv::csv::LinePlan::RowLayout* layout = plan.rowLayout(first);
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
                                                     layout->itemInfo});
    return QVCSVFileRows(*context, *layout, std::move(queries), itemInfo && !itemInfo->toMany ? itemInfo : nullptr);
}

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
    const auto place = [&](const std::vector<std::shared_ptr<store::ManagedObject>>& objects) {
        for (const auto& object : objects) {
            if (!m_all)
                return;
            const auto& read = m_layout->entities;
            if (&object->entity() == transactionEntity)
                m_changed.insert(object.get());
            // A change no line reads (an account, a smart folder) changes no line.
            else if (std::find(read.begin(), read.end(), &object->entity()) != read.end()
                     && !placeChange(*object, *transactionEntity, 3, m_changed, held))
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
    const store::Value& id = step.fields[row * size_t(width()) + size_t(m_queries->itemInfo)];
    return !id.isNull() && m_context->registeredObject(*m_itemInfo->destination, id.toInt()) != nullptr;
}

store::Result<void> QVCSVFileRows::Queries::read(store::sqlite::Database& db, Step& step) const
{
    auto fields = rows.read(db, step.ids);
    if (!fields)
        return fields.error();
    step.fields = std::move(fields.value());
    const size_t width = size_t(rows.width());
    const size_t count = step.ids.size();
    step.complete.assign(count, true);
    if (info >= 0)
        for (size_t r = 0; r < count; ++r)
            step.complete[r] = !step.fields[r * width + size_t(info)].isNull();
    step.items.clear();
    step.itemsOf.assign(count, {nullptr, 0});
    if (!items || itemInfo < 0)
        return {};
    std::vector<qint64> infos;
    for (size_t r = 0; r < count; ++r)
        if (const store::Value& id = step.fields[r * width + size_t(itemInfo)]; !id.isNull())
            infos.push_back(id.toInt());
    if (infos.empty())
        return {};
    auto members = items->readMembers(db, infos);
    if (!members)
        return members.error();
    // Each row's items side by side, in the order read.
    const size_t itemWidth = size_t(items->width());
    std::unordered_map<qint64, std::vector<size_t>> byOwner;
    for (size_t m = 0; m < members.value().owners.size(); ++m)
        byOwner[members.value().owners[m]].push_back(m);
    std::vector<std::pair<size_t, qsizetype>> spans(count, {0, 0});
    step.items.reserve(members.value().values.size());
    for (size_t r = 0; r < count; ++r) {
        const store::Value& id = step.fields[r * width + size_t(itemInfo)];
        const auto found = id.isNull() ? byOwner.end() : byOwner.find(id.toInt());
        if (found == byOwner.end())
            continue;
        spans[r] = {step.items.size(), qsizetype(found->second.size())};
        for (size_t m : found->second)
            for (size_t f = 0; f < itemWidth; ++f)
                step.items.push_back(members.value().values[m * itemWidth + f]);
    }
    for (size_t r = 0; r < count; ++r)
        step.itemsOf[r] = {step.items.data() + spans[r].first, spans[r].second};
    return {};
}

qint64 QVCSVFileRows::fileChanges() const
{
    return sqlite3_total_changes64(m_context->persistentStore().database().handle());
}

void QVCSVFileRows::start(std::vector<qint64> ids)
{
    if (!m_readersOpened) {
        m_readersOpened = true;
        const QString& path = m_context->persistentStore().path();
        for (size_t i = 0; i < kReaders && !store::sqlite::isInMemoryPath(path); ++i) {
            auto db = store::sqlite::Database::open(path, store::sqlite::Database::OpenMode::ReadOnly);
            if (!db)
                break;
            m_readers.push_back(std::move(db.value()));
        }
    }
    Pending pending{{}, fileChanges(), std::move(ids)};
    if (m_readers.size() == kReaders) {
        // Each step's rows and items as of one moment.
        const auto readAhead = [queries = m_queries, db = m_readers[m_started % kReaders],
                                ids = pending.ids]() mutable -> store::Result<Step> {
            Step step;
            step.ids = std::move(ids);
            if (auto begun = db->exec(QStringLiteral("BEGIN")); !begun)
                return begun.error();
            auto read = queries->read(*db, step);
            (void)db->exec(QStringLiteral("COMMIT"));
            if (!read)
                return read.error();
            return step;
        };
        try {
            pending.step = std::async(std::launch::async, readAhead);
        } catch (const std::system_error&) {
            pending.step = std::async(std::launch::deferred, readAhead);
        }
    } else {
        // Read here, when taken.
        pending.step = std::async(std::launch::deferred, [queries = m_queries, context = m_context,
                                                          ids = pending.ids]() mutable -> store::Result<Step> {
            Step step;
            step.ids = std::move(ids);
            if (auto read = queries->read(context->persistentStore().database(), step); !read)
                return read.error();
            return step;
        });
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
    return m_queries->read(m_context->persistentStore().database(), step);
}
