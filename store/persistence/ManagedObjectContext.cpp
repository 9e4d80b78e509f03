#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/UndoManager.h"

#include "store/persistence/ContextStore.h"
#include "store/predicate/PredicateEvaluator.h"
#include "store/predicate/SqlCompiler.h"

#include <QtCore/QSet>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace store {

using sqlite::quoteIdentifier;

// ---------------------------------------------------------------------------------------------
// ContextStore

ContextStore::ContextStore(ManagedObjectContext& c, PersistentStore& s)
    : context(c), store(s), model(s.model()), db(s.database()), unsaved(s.model().entities().size())
{
    // A save that outgrows the page cache would write pages into the file before its commit, with one
    // more sync of the journal each time: up to 64 MB of a save's pages wait in memory instead. (Set
    // here, after any migration, which keeps the default.) Without it saves are only slower.
    (void)db.exec(QStringLiteral("PRAGMA cache_spill = 16384"));
    entities.resize(model.entities().size());
    for (const auto& ep : model.entities()) {
        const EntityDescription& e = *ep;
        EntityState& st = state(e);
        QStringList select{QStringLiteral("t0.id")};
        QStringList columns{QStringLiteral("id")};
        QStringList eagerSets, allSets;
        for (const AttributeDescription& a : e.attributes()) {
            QString col = quoteIdentifier(a.name);
            columns << col;
            allSets << col + QStringLiteral(" = ?");
            if (a.options.lazy) {
                st.lazyAttributes.push_back(a.index);
            } else {
                st.eagerAttributes.push_back(a.index);
                select << QStringLiteral("t0.") + col;
                eagerSets << col + QStringLiteral(" = ?");
            }
        }
        for (const RelationshipDescription* r : e.toOneRelationships()) {
            QString col = quoteIdentifier(r->name);
            select << QStringLiteral("t0.") + col;
            columns << col;
            eagerSets << col + QStringLiteral(" = ?");
            allSets << col + QStringLiteral(" = ?");
        }
        st.selectList = select.join(QStringLiteral(", "));
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        st.insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(quoteIdentifier(e.name()), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        st.updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(quoteIdentifier(e.name()), eagerSets.join(QStringLiteral(", ")));
        st.updateWithLazySql =
            QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(quoteIdentifier(e.name()), allSets.join(QStringLiteral(", ")));
        if (eagerSets.isEmpty())
            st.updateSql.clear();
        if (allSets.isEmpty())
            st.updateWithLazySql.clear();
    }
}

ContextStore::~ContextStore() = default;

Result<sqlite::Statement*> ContextStore::statement(sqlite::Statement*& slot, const QString& sql)
{
    if (slot) {
        slot->reset();
        return slot;
    }
    auto st = db.cached(sql);
    if (st)
        slot = st.value();
    return st;
}

void ContextStore::detachAll()
{
    for (auto& st : entities)
        for (auto it = st.registered.cbegin(); it != st.registered.cend(); ++it)
            if (auto o = it.value().lock())
                o->context_ = nullptr;
    for (auto& o : changed)
        o->context_ = nullptr;
}

std::shared_ptr<ManagedObject> ContextStore::registeredObject(const EntityDescription& e, qint64 id)
{
    auto& reg = state(e).registered;
    auto it = reg.constFind(id);
    if (it == reg.cend())
        return nullptr;
    return it.value().lock();
}

std::shared_ptr<ManagedObject> ContextStore::materialize(const EntityDescription& e, const sqlite::Statement& row)
{
    EntityState& st = state(e);
    qint64 id = row.columnInt(0);
    // One look-up: the entry is this record's, whether it holds a live object or not.
    std::weak_ptr<ManagedObject>& entry = st.registered[id];
    if (auto existing = entry.lock())
        return existing;
    ++readsFromFile;
    std::shared_ptr<ManagedObject> o = e.makeObject();
    o->context_ = &context;
    o->entity_ = &e;
    o->id_ = id;
    o->state_ = st.lazyAttributes.empty() ? ManagedObject::LazyLoaded : 0;
    o->setUpStorage(e, false);
    // The values first, then one array for those present (records leave most attributes empty).
    rowValues.resize(st.eagerAttributes.size());
    rowIndexes.resize(st.eagerAttributes.size());
    int present = 0;
    int column = 1;
    for (int index : st.eagerAttributes) {
        Value value = row.columnValue(column++, e.attributes()[size_t(index)].type);
        if (value.isNull())
            continue;
        texts.share(value);
        rowValues[size_t(present)] = std::move(value);
        rowIndexes[size_t(present++)] = index;
    }
    o->values_.assign(rowIndexes.data(), rowValues.data(), present);
    const int toOnes = int(e.toOneRelationships().size());
    for (int i = 0; i < toOnes; ++i)
        o->links_.id(i) = row.columnInt(column++);
    entry = o;
    if (size_t(st.registered.size()) > st.sweepAt) {
        st.registered.removeIf([](const auto& entry) { return entry.value().expired(); });
        st.sweepAt = std::max<size_t>(4096, size_t(st.registered.size()) * 2);
    }
    return o;
}

Result<std::shared_ptr<ManagedObject>> ContextStore::load(const EntityDescription& e, qint64 id)
{
    if (auto o = registeredObject(e, id))
        return o;
    EntityState& es = state(e);
    auto st = statement(es.loadByID, QStringLiteral("SELECT %1 FROM %2 t0 WHERE t0.id = ?").arg(es.selectList, quoteIdentifier(e.name())));
    if (!st)
        return st.error();
    sqlite::Statement& s = *st.value();
    s.bindInt(1, id);
    auto step = s.step();
    if (!step)
        return step.error();
    std::shared_ptr<ManagedObject> o = step.value() ? materialize(e, s) : nullptr;
    s.reset();
    return o;
}

Result<qint64> ContextStore::allocateID(const EntityDescription& e)
{
    EntityState& st = state(e);
    if (st.nextID < 0) {
        // Never reuse an ID: a link without an inverse may still name a deleted record.
        auto s = db.prepare(QStringLiteral("SELECT max(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = ?), 0), "
                                           "COALESCE((SELECT max(id) FROM %1), 0))")
                                .arg(quoteIdentifier(e.name())));
        if (!s)
            return s.error();
        s->bind(1, Value(e.name()));
        auto r = s->step();
        if (!r)
            return r.error();
        st.nextID = s->columnInt(0) + 1;
    }
    return st.nextID++;
}

void ContextStore::noteChanged(ManagedObject& object)
{
    if (auto shared = object.self())
        changed.push_back(std::move(shared));
}

void ContextStore::forgetChanged(const ManagedObject& object)
{
    std::erase_if(changed, [&](const std::shared_ptr<ManagedObject>& o) { return o.get() == &object; });
    unsaved.reset();
}

namespace {

// IDs go to SQLite as one JSON array per statement; chunks keep that text small.
constexpr size_t kIdChunk = 8192;

// Runs sql, whose one parameter is a JSON array of IDs, once per chunk of ids; row() sees each row.
// A second parameter, when given, is bound as ?2 to every chunk's statement.
template <class Row>
Result<void> forEachRowInChunks(sqlite::Database& db, const QString& sql, const std::vector<qint64>& ids, Row row,
                                const std::optional<Value>& second = std::nullopt)
{
    for (size_t from = 0; from < ids.size(); from += kIdChunk) {
        ValueList chunk;
        const size_t to = std::min(ids.size(), from + kIdChunk);
        chunk.reserve(qsizetype(to - from));
        for (size_t i = from; i < to; ++i)
            chunk.append(Value(ids[i]));
        auto st = db.cached(sql);
        if (!st)
            return st.error();
        sqlite::Statement& s = *st.value();
        s.bind(1, Value(chunk));
        if (second)
            s.bind(2, *second);
        auto rows = s.forEachRow([&] { row(s); });
        s.reset();
        if (!rows)
            return rows.error();
    }
    return {};
}

// Compares positions in ids, and a position with an ID, by the ID there.
struct ById {
    const std::vector<qint64>& ids;
    bool operator()(size_t a, size_t b) const { return ids[a] < ids[b]; }
    bool operator()(size_t a, qint64 id) const { return ids[a] < id; }
    bool operator()(qint64 id, size_t b) const { return id < ids[b]; }
};

// For each of ids (0 is skipped): inMemory(i, object) when the record is registered; the others are
// read with "SELECT columns FROM entity t0" by ID, and fromFile(row, positions) runs once per record
// read, with its positions in ids.
template <class InMemory, class FromFile>
Result<void> forEachRecordByID(ContextStore& d, const EntityDescription& e, const std::vector<qint64>& ids,
                               const QString& columns, InMemory inMemory, FromFile fromFile)
{
    // The positions of the unread records by ID: a record's positions are neighbours, found by a
    // binary search (lists of many thousand IDs read no map of lists).
    std::vector<size_t> unread;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i])
            continue;
        if (auto o = d.registeredObject(e, ids[i]))
            inMemory(i, std::move(o));
        else
            unread.push_back(i);
    }
    if (unread.empty())
        return {};
    std::stable_sort(unread.begin(), unread.end(), ById{ids});
    std::vector<qint64> missing;
    missing.reserve(unread.size());
    for (size_t i : unread)
        if (missing.empty() || missing.back() != ids[i])
            missing.push_back(ids[i]);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 t0 WHERE t0.id IN (SELECT value FROM json_each(?))")
                            .arg(columns, quoteIdentifier(e.name()));
    std::vector<size_t> positions;
    return forEachRowInChunks(d.db, sql, missing, [&](const sqlite::Statement& s) {
        const qint64 id = s.columnInt(0);
        const auto [from, to] = std::equal_range(unread.begin(), unread.end(), id, ById{ids});
        if (from == to)
            return;
        positions.assign(from, to);
        fromFile(s, positions);
    });
}

} // namespace

// The members of a to-many set, in the order every read of a set gives them: for one owner bound as
// ?1 ("SELECT member"), or for a JSON list of owners ("SELECT owner, member").
static QString toManyMembersSql(const RelationshipDescription& r, bool manyOwners)
{
    const QString owners = manyOwners ? QStringLiteral("IN (SELECT value FROM json_each(?))") : QStringLiteral("= ?");
    if (r.storedInDestination()) {
        const QString owner = quoteIdentifier(r.inverse->name);
        return QStringLiteral("SELECT %1id FROM %2 WHERE %3 %4 ORDER BY id")
            .arg(manyOwners ? owner + QStringLiteral(", ") : QString(), quoteIdentifier(r.destination->name()), owner,
                 owners);
    }
    return QStringLiteral("SELECT %1target FROM %2 WHERE owner %3 ORDER BY rowid")
        .arg(manyOwners ? QStringLiteral("owner, ") : QString(), quoteIdentifier(r.linkTableName()), owners);
}

Result<void> ContextStore::loadToMany(const ManagedObject& owner, const RelationshipDescription& r, IdSet& into)
{
    ++readsFromFile;
    auto st = db.cached(toManyMembersSql(r, false));
    if (!st)
        return st.error();
    sqlite::Statement& s = *st.value();
    s.bindInt(1, owner.id_);
    auto rows = s.forEachRow([&] { into.insert(s.columnInt(0)); });
    s.reset();
    return rows;
}

Result<void> ContextStore::loadLazy(ManagedObject& o)
{
    const EntityDescription& e = *o.entity_;
    EntityState& st = state(e);
    QStringList cols;
    for (int index : st.lazyAttributes)
        cols << quoteIdentifier(e.attributes()[size_t(index)].name);
    o.state_ |= ManagedObject::LazyLoaded;
    if (cols.isEmpty())
        return {};
    auto stmt = db.cached(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(cols.join(QStringLiteral(", ")), quoteIdentifier(e.name())));
    if (!stmt)
        return stmt.error();
    sqlite::Statement& s = *stmt.value();
    s.bindInt(1, o.id_);
    auto step = s.step();
    if (!step)
        return step.error();
    if (step.value()) {
        int column = 0;
        for (int index : st.lazyAttributes)
            o.values_.set(index, s.columnValue(column++, e.attributes()[size_t(index)].type));
    }
    s.reset();
    return {};
}

Result<void> ContextStore::writeObject(ManagedObject& o)
{
    const EntityDescription& e = *o.entity_;
    EntityState& st = state(e);
    const bool inserted = o.isInserted();
    const bool deleted = o.isDeleted();
    if (inserted && deleted)
        return {};
    if (deleted) {
        auto s = db.cached(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoteIdentifier(e.name())));
        if (!s)
            return s.error();
        s.value()->bindInt(1, o.id_);
        if (auto r = s.value()->run(); !r)
            return r;
        for (const auto& other : model.entities())
            for (const RelationshipDescription* r : other->toManyRelationships()) {
                if (r->storedInDestination())
                    continue;
                QString column;
                if (other.get() == &e)
                    column = QStringLiteral("owner");
                else if (r->destination == &e)
                    column = QStringLiteral("target");
                else
                    continue;
                auto d = db.cached(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoteIdentifier(r->linkTableName()), column));
                if (!d)
                    return d.error();
                d.value()->bindInt(1, o.id_);
                if (auto res = d.value()->run(); !res)
                    return res;
            }
        return {};
    }
    const bool withLazy = inserted || (o.state_ & ManagedObject::LazyLoaded);
    QString sql = inserted ? st.insertSql : (withLazy ? st.updateWithLazySql : st.updateSql);
    if (!sql.isEmpty()) {
        auto s = statement(inserted ? st.insert : (withLazy ? st.updateWithLazy : st.update), sql);
        if (!s)
            return s.error();
        sqlite::Statement& stmt = *s.value();
        int param = 1;
        if (inserted)
            stmt.bindInt(param++, o.id_);
        for (const AttributeDescription& a : e.attributes())
            if (withLazy || !a.options.lazy)
                stmt.bindKept(param++, o.values_.at(a.index));
        for (size_t i = 0; i < e.toOneRelationships().size(); ++i) {
            if (const qint64 id = o.links_.id(int(i)))
                stmt.bindInt(param++, id);
            else
                stmt.bindNull(param++);
        }
        if (!inserted)
            stmt.bindInt(param++, o.id_);
        auto r = stmt.run();
        stmt.reset(); // lets go of the object's texts
        if (!r)
            return r;
    }
    for (const RelationshipDescription* r : e.toManyRelationships()) {
        if (r->storedInDestination() || !o.links_.set(r->slot))
            continue;
        QString link = quoteIdentifier(r->linkTableName());
        if (!inserted) {
            auto d = db.cached(QStringLiteral("DELETE FROM %1 WHERE owner = ?").arg(link));
            if (!d)
                return d.error();
            d.value()->bindInt(1, o.id_);
            if (auto res = d.value()->run(); !res)
                return res;
        }
        auto ins = db.cached(QStringLiteral("INSERT INTO %1 (owner, target) VALUES (?, ?)").arg(link));
        if (!ins)
            return ins.error();
        for (qint64 target : o.links_.set(r->slot)->ids()) {
            sqlite::Statement& s = *ins.value();
            s.reset();
            s.bindInt(1, o.id_);
            s.bindInt(2, target);
            if (auto res = s.run(); !res)
                return res;
        }
    }
    return {};
}

Result<void> ContextStore::writeChanges()
{
    for (auto& o : changed)
        if (auto r = writeObject(*o); !r)
            return r;
    return {};
}

Result<std::vector<std::shared_ptr<ManagedObject>>> ContextStore::query(const EntityDescription& e, const QString& sql,
                                                                       const ValueList& bindings, bool skipChanged)
{
    auto prepared = db.prepare(sql);
    if (!prepared)
        return prepared.error();
    sqlite::Statement& s = prepared.value();
    for (int i = 0; i < bindings.size(); ++i)
        s.bind(i + 1, bindings[i]);
    std::vector<std::shared_ptr<ManagedObject>> out;
    auto rows = s.forEachRow([&] {
        if (skipChanged) {
            auto existing = registeredObject(e, s.columnInt(0));
            if (existing && (existing->isUpdated() || existing->isDeleted()))
                return;
        }
        out.push_back(materialize(e, s));
    });
    if (!rows)
        return rows.error();
    return out;
}

Result<void> ContextStore::prefetch(const std::vector<std::shared_ptr<ManagedObject>>& objects, const QString& keyPath,
                                    std::vector<std::shared_ptr<ManagedObject>>* held)
{
    std::vector<std::shared_ptr<ManagedObject>> current = objects;
    const QStringList names = keyPath.split(QLatin1Char('.'));
    for (qsizetype hop = 0; hop < names.size(); ++hop) {
        if (current.empty())
            return {};
        const EntityDescription& e = current.front()->entity();
        const RelationshipDescription* r = e.relationship(names[hop]);
        if (!r)
            return StoreError{QStringLiteral("Cannot prefetch \"%1\" of %2.").arg(keyPath, e.name())};
        const bool lastHop = hop == names.size() - 1;
        // Members of a set are held by nothing but the caller: without one to hold them, reading
        // them ahead would be undone at once.
        if (r->toMany && !held)
            return StoreError{QStringLiteral("Cannot prefetch \"%1\" of %2 with a fetch; the members would not be kept.")
                                  .arg(keyPath, e.name())};
        if (r->toMany) {
            // The saved members of every set not read yet, in the order a single read gives them. A set
            // is read before any change touches it, so an unread set is still the saved one.
            std::vector<qint64> owners;
            std::unordered_set<qint64> seen;
            for (auto& o : current)
                if (!o->links_.set(r->slot) && !o->isInserted() && seen.insert(o->id_).second)
                    owners.push_back(o->id_);
            if (!owners.empty()) {
                std::unordered_map<qint64, std::vector<qint64>> members;
                auto rows = forEachRowInChunks(db, toManyMembersSql(*r, true), owners, [&](const sqlite::Statement& s) {
                    members[s.columnInt(0)].push_back(s.columnInt(1));
                });
                if (!rows)
                    return rows.error();
                for (auto& o : current) {
                    auto& set = o->links_.set(r->slot);
                    if (set || o->isInserted())
                        continue;
                    set = std::make_unique<IdSet>();
                    for (qint64 id : members[o->id_])
                        set->insert(id);
                }
            }
        }
        std::vector<qint64> candidates;
        candidates.reserve(current.size());
        for (auto& o : current) {
            if (r->toMany) {
                const IdSet& set = o->toManySet(*r);
                candidates.insert(candidates.end(), set.ids().begin(), set.ids().end());
            } else {
                // A target the source holds is in memory; no look-up needed.
                const qint64 id = o->links_.id(r->slot);
                if (id && !o->heldTarget(*r))
                    candidates.push_back(id);
            }
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        QList<Value> missing;
        std::vector<std::shared_ptr<ManagedObject>> next; // the objects of the next hop
        for (qint64 id : candidates) {
            if (auto found = registeredObject(*r->destination, id)) {
                if (r->toMany && !lastHop && !found->isDeleted())
                    next.push_back(std::move(found));
            } else {
                missing.append(Value(id));
            }
        }
        std::vector<std::shared_ptr<ManagedObject>> loaded;
        if (!missing.isEmpty()) {
            auto rows = query(*r->destination,
                              QStringLiteral("SELECT %1 FROM %2 t0 WHERE t0.id IN (SELECT value FROM json_each(?))")
                                  .arg(state(*r->destination).selectList, quoteIdentifier(r->destination->name())),
                              ValueList{Value(missing)}, false);
            if (!rows)
                return rows.error();
            loaded = std::move(rows.value()); // held at least until the sources hold them
        }
        if (!lastHop) {
            if (r->toMany) {
                next.insert(next.end(), loaded.begin(), loaded.end());
            } else {
                next.reserve(current.size());
                for (auto& o : current)
                    if (auto t = o->resolveToOne(*r))
                        next.push_back(std::move(t));
            }
        } else if (!r->toMany && r->holdsTarget) {
            // Sources that hold their targets take them now: following the path later needs no look-up.
            for (auto& o : current)
                o->resolveToOne(*r);
        }
        if (held)
            held->insert(held->end(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
        current = std::move(next);
    }
    return {};
}

Result<std::vector<qint64>> ContextStore::toOneTargets(const EntityDescription& e, const RelationshipDescription& r,
                                                       const std::vector<qint64>& ids)
{
    std::vector<qint64> targets(ids.size(), 0);
    auto read = forEachRecordByID(
        *this, e, ids, QStringLiteral("t0.id, t0.%1").arg(quoteIdentifier(r.name)),
        [&](size_t i, std::shared_ptr<ManagedObject> o) { targets[i] = o->isDeleted() ? 0 : o->toOneID(r.slot); },
        [&](const sqlite::Statement& s, const std::vector<size_t>& positions) {
            for (size_t i : positions)
                targets[i] = s.columnInt(1);
        });
    if (!read)
        return read.error();
    return targets;
}

Result<std::vector<qsizetype>> ContextStore::toManyCounts(const RelationshipDescription& r, const std::vector<qint64>& owners)
{
    const EntityDescription& ownerEntity = *r.owner;
    const EntityDescription& memberEntity = *r.destination;
    std::unordered_map<qint64, qsizetype> counts;
    std::vector<qint64> fromFile;        // owners whose set is only in the file
    // Members of sets in memory that are not registered, with the owners whose sets name them.
    std::unordered_map<qint64, std::vector<qint64>> ownersOfUnloaded;
    for (qint64 id : owners) {
        if (!id || counts.count(id))
            continue;
        counts.emplace(id, 0);
        auto owner = registeredObject(ownerEntity, id);
        if (owner && owner->isDeleted())
            continue;
        const IdSet* set = owner ? owner->links_.set(r.slot).get() : nullptr;
        if (!set) {
            // Any unsaved change of membership loads the owner's set and keeps the owner as changed,
            // so an owner without a set in memory has the members the file says.
            fromFile.push_back(id);
            continue;
        }
        qsizetype n = 0;
        for (qint64 member : set->ids()) {
            if (auto m = registeredObject(memberEntity, member)) {
                n += m->isDeleted() ? 0 : 1;
            } else {
                ownersOfUnloaded[member].push_back(id);
            }
        }
        counts[id] = n;
    }
    if (!ownersOfUnloaded.empty()) {
        std::vector<qint64> unloadedMembers;
        unloadedMembers.reserve(ownersOfUnloaded.size());
        for (const auto& entry : ownersOfUnloaded)
            unloadedMembers.push_back(entry.first);
        // A set read earlier may name records deleted since (links without an inverse are not
        // unlinked); only members that still exist count, as toMany() gives them.
        const QString sql = QStringLiteral("SELECT id FROM %1 WHERE id IN (SELECT value FROM json_each(?))")
                                .arg(quoteIdentifier(memberEntity.name()));
        auto read = forEachRowInChunks(db, sql, unloadedMembers, [&](const sqlite::Statement& s) {
            auto it = ownersOfUnloaded.find(s.columnInt(0));
            if (it != ownersOfUnloaded.end())
                for (qint64 owner : it->second)
                    ++counts[owner];
        });
        if (!read)
            return read.error();
    }
    if (!fromFile.empty()) {
        // A member deleted in memory leaves an owner's set alone when the link has no inverse.
        ValueList deletedMembers;
        for (const auto& o : changed)
            if (&o->entity() == &memberEntity && o->isDeleted() && !o->isInserted())
                deletedMembers.append(Value(o->id_));
        const QString sql =
            r.storedInDestination()
                ? QStringLiteral("SELECT m.%1, count(*) FROM %2 m JOIN %3 o ON o.id = m.%1 "
                                 "WHERE m.%1 IN (SELECT value FROM json_each(?1)) "
                                 "AND m.id NOT IN (SELECT value FROM json_each(?2)) GROUP BY m.%1")
                      .arg(quoteIdentifier(r.inverse->name), quoteIdentifier(memberEntity.name()),
                           quoteIdentifier(ownerEntity.name()))
                : QStringLiteral("SELECT l.owner, count(*) FROM %1 l JOIN %2 o ON o.id = l.owner JOIN %3 m ON m.id = l.target "
                                 "WHERE l.owner IN (SELECT value FROM json_each(?1)) "
                                 "AND l.target NOT IN (SELECT value FROM json_each(?2)) GROUP BY l.owner")
                      .arg(quoteIdentifier(r.linkTableName()), quoteIdentifier(ownerEntity.name()),
                           quoteIdentifier(memberEntity.name()));
        auto read = forEachRowInChunks(
            db, sql, fromFile, [&](const sqlite::Statement& s) { counts[s.columnInt(0)] = qsizetype(s.columnInt(1)); },
            Value(deletedMembers));
        if (!read)
            return read.error();
    }
    std::vector<qsizetype> out;
    out.reserve(owners.size());
    for (qint64 id : owners)
        out.push_back(id ? counts[id] : 0);
    return out;
}

// ---------------------------------------------------------------------------------------------
// ManagedObjectContext

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStore> store)
    : store_(std::move(store)), d_(std::make_unique<ContextStore>(*this, *store_)),
      undo_(std::make_unique<UndoManager>(*d_))
{
}

ManagedObjectContext::~ManagedObjectContext()
{
    undo_.reset();
    d_->detachAll();
}

const Model& ManagedObjectContext::model() const
{
    return store_->model();
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(QStringView entityName)
{
    const EntityDescription* e = model().entity(entityName);
    if (!e) {
        qWarning().noquote() << "store: no entity" << entityName;
        return nullptr;
    }
    auto id = d_->allocateID(*e);
    if (!id) {
        qWarning().noquote() << "store:" << id.error().message;
        return nullptr;
    }
    std::shared_ptr<ManagedObject> o = e->makeObject();
    o->context_ = this;
    o->entity_ = e;
    o->id_ = id.value();
    o->state_ = ManagedObject::Inserted | ManagedObject::LazyLoaded;
    o->setUpStorage(*e, true);
    d_->state(*e).registered.insert(o->id_, o);
    d_->changed.push_back(o);
    if (undo_->isRegistering())
        undo_->recordInsert(*o);
    return o;
}

Result<void> ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object)
{
    if (!object || object->context_ != this)
        return StoreError{QStringLiteral("The object does not belong to this context.")};
    if (object->isDeleted())
        return {};
    // The objects that go: the object and what cascades from it.
    std::vector<std::shared_ptr<ManagedObject>> doomed{object};
    std::unordered_set<const ManagedObject*> inDoomed{object.get()};
    auto related = [](const ManagedObject& o, const RelationshipDescription& r) {
        std::vector<std::shared_ptr<ManagedObject>> out;
        if (r.toMany)
            return o.toMany(r.name);
        if (auto t = o.resolveToOne(r))
            out.push_back(std::move(t));
        return out;
    };
    for (size_t i = 0; i < doomed.size(); ++i) {
        auto o = doomed[i];
        for (const RelationshipDescription& r : o->entity().relationships())
            if (r.deleteRule == DeleteRule::Cascade)
                for (auto& t : related(*o, r))
                    if (inDoomed.insert(t.get()).second)
                        doomed.push_back(t);
    }
    for (auto& o : doomed)
        for (const RelationshipDescription& r : o->entity().relationships())
            if (r.deleteRule == DeleteRule::Deny)
                for (auto& t : related(*o, r))
                    if (!inDoomed.count(t.get()))
                        return StoreError{QStringLiteral("%1 cannot be deleted while its \"%2\" is not empty.")
                                              .arg(o->entity().name(), r.name)};
    const bool registering = undo_->isRegistering();
    if (registering)
        for (auto& o : doomed)
            UndoManager::keepRestorable(*o);
    // Unlink the survivors, then mark.
    for (auto& o : doomed) {
        for (const RelationshipDescription& r : o->entity().relationships()) {
            if (!r.inverse)
                continue;
            for (auto& t : related(*o, r)) {
                if (inDoomed.count(t.get()))
                    continue;
                if (r.inverse->toMany) {
                    t->toManyRemove(*r.inverse, o->id_);
                    t->markUpdated();
                } else if (t->links_.id(r.inverse->slot) == o->id_) {
                    t->setToOneRaw(*r.inverse, 0, nullptr);
                    t->markUpdated();
                }
            }
        }
    }
    for (auto& o : doomed) {
        if (registering)
            undo_->recordDelete(*o);
        else
            undo_->objectDeletedUnregistered(*o);
        if (!(o->state_ & (ManagedObject::Inserted | ManagedObject::Updated)))
            d_->changed.push_back(o);
        o->state_ = quint8((o->state_ & ~ManagedObject::Updated) | ManagedObject::Deleted);
    }
    return {};
}

static void collectKeyPaths(const Predicate& p, QStringList& out)
{
    std::function<void(const Expression&)> expr = [&](const Expression& e) {
        if (e.kind() == Expression::Kind::KeyPath)
            out << e.keyPath();
        for (const Expression& a : e.arguments())
            expr(a);
    };
    if (p.kind() == Predicate::Kind::Comparison) {
        expr(p.left());
        expr(p.right());
    }
    for (const Predicate& s : p.subpredicates())
        collectKeyPaths(s, out);
}

Result<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::fetch(const FetchRequest& request)
{
    const EntityDescription* e = model().entity(request.entityName);
    if (!e)
        return StoreError{QStringLiteral("The entity \"%1\" is unknown.").arg(request.entityName)};
    if (request.predicate)
        if (auto v = validatePredicate(*request.predicate, *e); !v)
            return v.error();
    QStringList keyPaths;
    if (request.predicate)
        collectKeyPaths(*request.predicate, keyPaths);
    for (const SortDescriptor& s : request.sortDescriptors)
        keyPaths << s.keyPath;
    QSet<const EntityDescription*> pathEntities;
    for (const QString& k : keyPaths) {
        auto resolved = resolveKeyPath(*e, k);
        if (!resolved)
            return resolved.error();
        for (auto* r : resolved->hops)
            pathEntities.insert(r->destination);
        if (resolved->relationship)
            pathEntities.insert(resolved->relationship->destination);
    }

    enum class Mode { Sql, Merge, Flush } mode = Mode::Sql;
    size_t changedOfEntity = 0;
    if (!d_->changed.empty()) {
        d_->unsaved.sync(d_->changed);
        mode = Mode::Merge;
        for (const EntityDescription* related : pathEntities)
            if (!d_->unsaved.changedOf(*related).empty())
                mode = Mode::Flush;
        changedOfEntity = d_->unsaved.changedOf(*e).size();
    }
    int sqlLimit = request.limit;
    if (mode == Mode::Merge && sqlLimit > 0)
        sqlLimit += int(changedOfEntity);
    auto q = compileSelect(*e, d_->state(*e).selectList, request.predicate, request.sortDescriptors, sqlLimit);
    if (!q)
        return q.error();

    Result<std::vector<std::shared_ptr<ManagedObject>>> rows = std::vector<std::shared_ptr<ManagedObject>>{};
    if (mode == Mode::Flush) {
        // Related records changed: let SQLite see the changes inside a savepoint that is undone.
        if (auto r = d_->db.exec(QStringLiteral("SAVEPOINT qv_fetch")); !r)
            return r.error();
        auto written = d_->writeChanges();
        if (written)
            rows = d_->query(*e, q->sql, q->bindings, false);
        (void)d_->db.exec(QStringLiteral("ROLLBACK TO qv_fetch"));
        (void)d_->db.exec(QStringLiteral("RELEASE qv_fetch"));
        if (!written)
            return written.error();
    } else {
        rows = d_->query(*e, q->sql, q->bindings, mode == Mode::Merge);
    }
    if (!rows)
        return rows;
    std::vector<std::shared_ptr<ManagedObject>> result = std::move(rows.value());

    if (mode == Mode::Merge) {
        bool added = false;
        auto consider = [&](ManagedObject& o) {
            if (o.isDeleted() || !(o.state_ & (ManagedObject::Inserted | ManagedObject::Updated)))
                return;
            if (!request.predicate || evaluatePredicate(*request.predicate, o)) {
                result.push_back(o.self());
                added = true;
            }
        };
        // Only the unsaved objects that can match: by the looked-up value when the index answers.
        auto candidates = request.predicate ? d_->unsaved.candidates(*e, *request.predicate) : std::nullopt;
        if (candidates) {
            for (ManagedObject* o : *candidates)
                consider(*o);
        } else {
            for (const auto& o : d_->unsaved.changedOf(*e))
                consider(*o);
        }
        if (added) {
            const auto& sorts = request.sortDescriptors;
            std::vector<std::pair<std::vector<Value>, std::shared_ptr<ManagedObject>>> keyed;
            keyed.reserve(result.size());
            for (auto& o : result) {
                std::vector<Value> keys;
                for (const SortDescriptor& s : sorts)
                    keys.push_back(o->valueForKeyPath(s.keyPath));
                keyed.emplace_back(std::move(keys), o);
            }
            std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
                for (size_t i = 0; i < sorts.size(); ++i) {
                    int c = compareForSort(a.first[i], b.first[i]);
                    if (c != 0)
                        return sorts[i].ascending ? c < 0 : c > 0;
                }
                return a.second->objectID() < b.second->objectID();
            });
            result.clear();
            for (auto& k : keyed)
                result.push_back(std::move(k.second));
        }
        if (request.limit > 0 && result.size() > size_t(request.limit))
            result.resize(size_t(request.limit));
    }
    for (const QString& path : request.prefetchKeyPaths)
        if (auto r = d_->prefetch(result, path); !r)
            return r.error();
    return result;
}

Result<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::prefetch(
    const std::vector<std::shared_ptr<ManagedObject>>& objects, const QStringList& keyPaths)
{
    std::vector<std::shared_ptr<ManagedObject>> held;
    std::vector<std::shared_ptr<ManagedObject>> mine;
    mine.reserve(objects.size());
    for (const auto& o : objects)
        if (o && o->context_ == this && !o->isDeleted())
            mine.push_back(o);
    // Every object of one prefetch is of one entity: the paths are looked up in the first one's.
    for (const auto& o : mine)
        if (&o->entity() != &mine.front()->entity())
            return StoreError{QStringLiteral("Cannot prefetch objects of several entities (%1 and %2) together.")
                                  .arg(mine.front()->entity().name(), o->entity().name())};
    for (const QString& path : keyPaths) {
        if (mine.empty())
            break;
        if (auto r = d_->prefetch(mine, path, &held); !r)
            return r.error();
    }
    return held;
}

quint64 ManagedObjectContext::readsFromFile() const
{
    return d_->readsFromFile;
}

Result<qsizetype> ManagedObjectContext::count(const FetchRequest& request)
{
    const EntityDescription* e = model().entity(request.entityName);
    if (!e)
        return StoreError{QStringLiteral("The entity \"%1\" is unknown.").arg(request.entityName)};
    if (d_->changed.empty()) {
        if (request.predicate)
            if (auto v = validatePredicate(*request.predicate, *e); !v)
                return v.error();
        auto q = compileSelect(*e, QStringLiteral("t0.id"), request.predicate, {}, request.limit);
        if (!q)
            return q.error();
        auto st = d_->db.prepare(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(q->sql));
        if (!st)
            return st.error();
        for (int i = 0; i < q->bindings.size(); ++i)
            st->bind(i + 1, q->bindings[i]);
        auto step = st->step();
        if (!step)
            return step.error();
        return qsizetype(st->columnInt(0));
    }
    FetchRequest plain = request;
    plain.sortDescriptors.clear();
    plain.prefetchKeyPaths.clear();
    auto r = fetch(plain);
    if (!r)
        return r.error();
    return qsizetype(r.value().size());
}

Result<std::vector<qint64>> ManagedObjectContext::fetchObjectIDs(const FetchRequest& request)
{
    std::vector<qint64> ids;
    if (!d_->changed.empty()) {
        auto r = fetch(request);
        if (!r)
            return r.error();
        ids.reserve(r.value().size());
        for (const auto& o : r.value())
            ids.push_back(o->objectID());
        return ids;
    }
    const EntityDescription* e = model().entity(request.entityName);
    if (!e)
        return StoreError{QStringLiteral("The entity \"%1\" is unknown.").arg(request.entityName)};
    if (request.predicate)
        if (auto v = validatePredicate(*request.predicate, *e); !v)
            return v.error();
    auto q = compileSelect(*e, QStringLiteral("t0.id"), request.predicate, request.sortDescriptors, request.limit);
    if (!q)
        return q.error();
    auto st = d_->db.prepare(q->sql);
    if (!st)
        return st.error();
    for (int i = 0; i < q->bindings.size(); ++i)
        st->bind(i + 1, q->bindings[i]);
    if (auto rows = st->forEachRow([&] { ids.push_back(st->columnInt(0)); }); !rows)
        return rows.error();
    return ids;
}

namespace {

// The hops of keyPath from entity: to-one relationships, then a to-many one.
Result<std::vector<const RelationshipDescription*>> toManyPath(const EntityDescription& entity, QStringView keyPath)
{
    const QStringList names = keyPath.toString().split(QLatin1Char('.'));
    std::vector<const RelationshipDescription*> hops;
    const EntityDescription* at = &entity;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const RelationshipDescription* r = at->relationship(names[i]);
        const bool last = i + 1 == names.size();
        if (!r || r->toMany != last)
            return StoreError{QStringLiteral("\"%1\" of %2 is not a path of to-one relationships ending in a to-many one.")
                                  .arg(keyPath.toString(), entity.name())};
        hops.push_back(r);
        at = r->destination;
    }
    return hops;
}

} // namespace

Result<std::vector<qsizetype>> ManagedObjectContext::toManyCounts(const std::vector<const ManagedObject*>& objects,
                                                                  QStringView keyPath)
{
    std::vector<qsizetype> zeros(objects.size(), 0);
    const ManagedObject* first = nullptr;
    for (const ManagedObject* o : objects)
        if (o && o->context_ == this) {
            first = o;
            break;
        }
    if (!first)
        return zeros;
    const EntityDescription& entity = first->entity();
    auto path = toManyPath(entity, keyPath);
    if (!path)
        return path.error();
    const std::vector<const RelationshipDescription*>& hops = path.value();
    std::vector<qint64> ids(objects.size(), 0);
    for (size_t i = 0; i < objects.size(); ++i) {
        const ManagedObject* o = objects[i];
        if (!o || o->context_ != this || o->isDeleted())
            continue;
        if (&o->entity() != &entity)
            return StoreError{QStringLiteral("The objects to count are not all of %1.").arg(entity.name())};
        // The first hop is read off the objects themselves.
        ids[i] = hops.size() > 1 ? o->toOneID(hops.front()->slot) : o->id_;
    }
    return toManyCountsAlong(hops, std::move(ids), 1);
}

Result<std::vector<qsizetype>> ManagedObjectContext::toManyCounts(const EntityDescription& entity,
                                                                  const std::vector<qint64>& objectIDs,
                                                                  QStringView keyPath)
{
    auto hops = toManyPath(entity, keyPath);
    if (!hops)
        return hops.error();
    std::vector<qint64> ids(objectIDs.size(), 0);
    for (size_t i = 0; i < objectIDs.size(); ++i) {
        const auto o = objectIDs[i] ? d_->registeredObject(entity, objectIDs[i]) : nullptr;
        ids[i] = o && o->isDeleted() ? 0 : objectIDs[i];
    }
    if (hops.value().size() > 1) {
        auto targets = d_->toOneTargets(entity, *hops.value().front(), ids);
        if (!targets)
            return targets.error();
        ids = std::move(targets.value());
    }
    return toManyCountsAlong(hops.value(), std::move(ids), 1);
}

Result<std::vector<qsizetype>> ManagedObjectContext::toManyCountsAlong(const std::vector<const RelationshipDescription*>& hops,
                                                                       std::vector<qint64> ids, size_t from)
{
    for (size_t h = from; h + 1 < hops.size(); ++h) {
        auto targets = d_->toOneTargets(*hops[h]->owner, *hops[h], ids);
        if (!targets)
            return targets.error();
        ids = std::move(targets.value());
    }
    return d_->toManyCounts(*hops.back(), ids);
}

Result<std::shared_ptr<ManagedObject>> ManagedObjectContext::existingObject(const EntityDescription& entity, qint64 objectID)
{
    auto r = d_->load(entity, objectID);
    if (!r)
        return r;
    if (r.value() && r.value()->isDeleted())
        return std::shared_ptr<ManagedObject>();
    return r;
}

Result<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::existingObjects(const EntityDescription& entity,
                                                                                         const std::vector<qint64>& objectIDs)
{
    std::vector<std::shared_ptr<ManagedObject>> out(objectIDs.size());
    auto read = forEachRecordByID(
        *d_, entity, objectIDs, d_->state(entity).selectList,
        [&](size_t i, std::shared_ptr<ManagedObject> o) { out[i] = o->isDeleted() ? nullptr : std::move(o); },
        [&](const sqlite::Statement& s, const std::vector<size_t>& positions) {
            auto o = d_->materialize(entity, s);
            for (size_t i : positions)
                out[i] = o;
        });
    if (!read)
        return read.error();
    return out;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::registeredObject(const EntityDescription& entity, qint64 objectID) const
{
    return d_->registeredObject(entity, objectID);
}

Result<std::vector<qint64>> ManagedObjectContext::toOneTargets(const EntityDescription& entity, QStringView relationship,
                                                              const std::vector<qint64>& objectIDs)
{
    const RelationshipDescription* r = entity.relationship(relationship);
    if (!r || r->toMany)
        return StoreError{QStringLiteral("\"%1\" of %2 is not a to-one relationship.").arg(relationship.toString(), entity.name())};
    return d_->toOneTargets(entity, *r, objectIDs);
}

bool ManagedObjectContext::hasChanges() const
{
    return !d_->changed.empty();
}

namespace {

template <class Keep>
std::vector<std::shared_ptr<ManagedObject>> changedObjectsWhere(
    const std::vector<std::shared_ptr<ManagedObject>>& changed, Keep keep)
{
    std::vector<std::shared_ptr<ManagedObject>> out;
    for (const auto& o : changed)
        if (keep(*o))
            out.push_back(o);
    return out;
}

} // namespace

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::insertedObjects() const
{
    return changedObjectsWhere(d_->changed, [](const ManagedObject& o) { return o.isInserted() && !o.isDeleted(); });
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::updatedObjects() const
{
    return changedObjectsWhere(d_->changed, [](const ManagedObject& o) { return o.isUpdated() && !o.isDeleted(); });
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::deletedObjects() const
{
    return changedObjectsWhere(d_->changed, [](const ManagedObject& o) { return o.isDeleted() && !o.isInserted(); });
}

Result<void> ManagedObjectContext::save()
{
    if (d_->changed.empty())
        return {};
    switch (store_->writes()) {
    case PersistentStore::Writes::Open: break;
    case PersistentStore::Writes::Held: return {};
    case PersistentStore::Writes::Refused: return store_->writeRefusal();
    }
    sqlite::Transaction transaction(d_->db);
    if (!transaction.began())
        return StoreError{QStringLiteral("The store could not be saved: %1").arg(transaction.began().error().message),
                          transaction.began().error().sqliteCode};
    if (auto r = d_->writeChanges(); !r)
        return StoreError{QStringLiteral("The store could not be saved: %1").arg(r.error().message), r.error().sqliteCode};
    if (auto r = transaction.commit(); !r)
        return StoreError{QStringLiteral("The store could not be saved: %1").arg(r.error().message), r.error().sqliteCode};
    ChangedObjects changes;
    for (auto& o : d_->changed) {
        if (o->isDeleted())
            changes.deleted.push_back(o);
        else if (o->state_ & ManagedObject::Inserted)
            changes.inserted.push_back(o);
        else
            changes.updated.push_back(o);
        if (o->isDeleted()) {
            d_->state(o->entity()).registered.remove(o->id_);
            o->context_ = nullptr;
            o->state_ = 0;
        } else {
            o->state_ &= quint8(~(ManagedObject::Inserted | ManagedObject::Updated));
        }
    }
    d_->changed.clear();
    d_->unsaved.reset();
    emit notifier_.objectsDidChange(changes);
    return {};
}

} // namespace store
