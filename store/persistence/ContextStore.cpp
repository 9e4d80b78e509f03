/*
 * Turns rows of the store file into objects and writes the objects' unsaved changes back. A row
 * whose record already has a live object gives that object, so a record has one object in memory
 * and its unsaved values win over the file's. The registry behind this holds weak references,
 * while changed holds strong ones and so keeps unsaved objects alive. The became methods keep the
 * state flags and that list in step; writeChanges() writes the list, and allBecameClean() is a
 * separate call for after the write has succeeded. Neither begins or ends a transaction.
 */
#include "store/persistence/ContextStore.h"

#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/UndoManager.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace store {

using sqlite::quoteIdentifier;

// Builds each entity's column list and statements once. The column order is a contract:
// materialize() reads, and writeObject() binds, the attributes in the entity's order and then the
// to-one links. With an eager attribute a, a lazy attribute b and a link c, the select list is id,
// a, c; the insert takes id, a, b, c; the plain update sets a, c and the one with lazy values a,
// b, c.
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
        // An UPDATE with nothing after SET is no valid SQL. The empty text tells writeObject() to
        // run no statement for the record itself.
        if (eagerSets.isEmpty())
            st.updateSql.clear();
        if (allSets.isEmpty())
            st.updateWithLazySql.clear();
    }
}

ContextStore::~ContextStore() = default;

// Gives the statement remembered in slot, reset for new bindings, or fetches it and remembers it.
// The text counts only while slot is empty, so a slot must be used with the same sql each time. A
// failure leaves slot empty and the next call tries again.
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

// Clears the back pointer of the objects that others may still hold, so that none of them refers
// to a context it no longer belongs to. Registry entries whose object is gone are passed over.
void ContextStore::detachAll()
{
    for (auto& st : entities)
        for (auto it = st.registered.cbegin(); it != st.registered.cend(); ++it)
            if (auto o = it.value().lock())
                o->context_ = nullptr;
    for (auto& o : changed)
        o->context_ = nullptr;
}

// Null means no live object, not that the file lacks the record. An object deleted but not yet
// saved is still registered and is returned too, so callers that care must test isDeleted().
std::shared_ptr<ManagedObject> ContextStore::registeredObject(const EntityDescription& e, qint64 id)
{
    auto& reg = state(e).registered;
    auto it = reg.constFind(id);
    if (it == reg.cend())
        return nullptr;
    return it.value().lock();
}

// The row must have the columns of the entity's select list, in that order. When the record has a
// live object, the row's values are ignored, which keeps unsaved changes.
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
    // Without lazy attributes there is nothing left to load, so the object counts as fully loaded
    // from the start; writeObject() relies on this flag to choose its update.
    o->state_ = st.lazyAttributes.empty() ? ManagedObject::LazyLoaded : 0;
    o->setUpStorage(e, false);
    // The values first, then one array for those present (records leave most attributes empty).
    rowValues.resize(st.eagerAttributes.size());
    rowIndexes.resize(st.eagerAttributes.size());
    int present = 0;
    // Column 0 is the ID read above. The counter must move on for null values too, or the later
    // columns would go to the wrong attributes.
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
    // Filled before the sweep below, which removes entries without a live object and would take
    // this one with them. The sweep may also move the entries, so the reference is not used after
    // it.
    entry = o;
    if (size_t(st.registered.size()) > st.sweepAt) {
        st.registered.removeIf([](const auto& entry) { return entry.value().expired(); });
        // The next sweep waits until the registry has doubled, which spreads its cost over many
        // reads: with 5000 live objects left it comes above 10000 entries, with 1000 left above
        // 4096.
        st.sweepAt = std::max<size_t>(4096, size_t(st.registered.size()) * 2);
    }
    return o;
}

// Gives the live object or reads the record. A null object without an error means that the file
// has no such record.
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
    // Comes after materialize(), which still needs the row. A statement left in the middle of its
    // rows would keep its read of the file open.
    s.reset();
    return o;
}

// Gives the next free ID of the entity. The file is asked once; after that the number is counted
// in memory, so an object that is never saved leaves a gap.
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
        // The sequence table remembers the highest ID even when its record is gone. With a
        // sequence at 12 and 9 as the highest ID present, the first new ID is 13 and the next one
        // 14.
        st.nextID = s->columnInt(0) + 1;
    }
    return st.nextID++;
}

// The object must have its ID already, since it is registered under it. It counts as loaded
// because the file holds no lazy values for it.
void ContextStore::becameInserted(const std::shared_ptr<ManagedObject>& object)
{
    ManagedObject& o = *object;
    o.context_ = &context;
    o.state_ = ManagedObject::Inserted | ManagedObject::LazyLoaded;
    state(o.entity()).registered.insert(o.id_, object);
    changed.push_back(object);
}

// Marks an object as having changes to write. The flags Inserted, Updated and Deleted also say
// that the object is in changed, so they are tested before they are set and it is not added twice.
void ContextStore::becameUpdated(ManagedObject& o)
{
    if (o.state_ & ManagedObject::Deleted) {
        // Deleted before the save: it is still among the changed ones.
        o.state_ &= quint8(~ManagedObject::Deleted);
        if (!(o.state_ & ManagedObject::Inserted))
            o.state_ |= ManagedObject::Updated;
        return;
    }
    if (!(o.state_ & (ManagedObject::Inserted | ManagedObject::Updated)))
        if (auto shared = o.self())
            changed.push_back(std::move(shared));
    if (!(o.state_ & ManagedObject::Inserted))
        o.state_ |= ManagedObject::Updated;
}

// Marks an object for deletion at the next write. It stays registered and keeps its context until
// settle(), so look-ups until then find it as deleted instead of reading its record again.
void ContextStore::becameDeleted(const std::shared_ptr<ManagedObject>& object)
{
    ManagedObject& o = *object;
    if (!(o.state_ & (ManagedObject::Inserted | ManagedObject::Updated)))
        changed.push_back(object);
    // Updated goes, as there are no values left to write, but Inserted stays: both flags together
    // tell writeObject() that the record never reached the file.
    o.state_ = quint8((o.state_ & ~ManagedObject::Updated) | ManagedObject::Deleted);
}

// Brings the flags to the state after a write. A deleted object leaves the registry and the
// context but keeps its ID and entity; the others lose their change flags and keep LazyLoaded, as
// their lazy values are still in memory.
void ContextStore::settle(ManagedObject& o)
{
    if (o.state_ & ManagedObject::Deleted) {
        state(o.entity()).registered.remove(o.id_);
        o.context_ = nullptr;
        o.state_ = 0;
    } else {
        o.state_ &= quint8(~(ManagedObject::Inserted | ManagedObject::Updated));
    }
}

// Takes one object out of the unsaved ones. The caller must hold it, because the reference in
// changed may be the last one and the object is still used after the removal.
void ContextStore::becameClean(ManagedObject& object)
{
    std::erase_if(changed, [&](const std::shared_ptr<ManagedObject>& o) { return o.get() == &object; });
    unsaved.reset();
    if (object.state_ & ManagedObject::Inserted)
        object.state_ |= ManagedObject::Deleted; // never written: nothing of it stays either
    settle(object);
}

// Settles the objects while changed still holds them, since clearing the list may free those that
// nobody else holds.
void ContextStore::allBecameClean()
{
    for (auto& o : changed)
        settle(*o);
    changed.clear();
    unsaved.reset();
}

void ContextStore::valueDidChange(ManagedObject& object, int attributeIndex)
{
    if (unsaved.indexes(object.entity(), attributeIndex))
        if (auto shared = object.self())
            unsaved.add(shared, attributeIndex);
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
    // 20000 IDs make three runs, of 8192, 8192 and 3616. No IDs run no statement. An ORDER BY or
    // GROUP BY in sql works within one chunk, so a result that depends on it must not need rows
    // from two chunks.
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
        // Reset before the error test, so that the shared statement is let go on both paths.
        s.reset();
        if (!rows)
            return rows.error();
    }
    return {};
}

// Compares positions in ids, and a position with an ID, by the ID there.
struct ById {
    const std::vector<qint64>& ids;
    // The first form sorts positions. The other two let equal_range() look up a bare ID, for which
    // it compares in both directions.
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
    // For the IDs 7, 3, 0, 7 with none in memory, unread becomes the positions 0, 1, 3, sorted by
    // ID to 1, 0, 3, and missing becomes 3, 7. The row of record 7 then finds the positions 0 and
    // 3. An ID without a record reaches neither callback, so the caller's initial value stands for
    // it.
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
        // One vector serves all rows, so fromFile must not keep a reference to it.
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
    // Here the set has no table of its own: its members are the records whose inverse column names
    // the owner, and they come in ID order.
    if (r.storedInDestination()) {
        const QString owner = quoteIdentifier(r.inverse->name);
        return QStringLiteral("SELECT %1id FROM %2 WHERE %3 %4 ORDER BY id")
            .arg(manyOwners ? owner + QStringLiteral(", ") : QString(), quoteIdentifier(r.destination->name()), owner,
                 owners);
    }
    // Link rows come in the order they were inserted, which is the order in which writeObject()
    // writes a set. Sorting by target would lose it.
    return QStringLiteral("SELECT %1target FROM %2 WHERE owner %3 ORDER BY rowid")
        .arg(manyOwners ? QStringLiteral("owner, ") : QString(), quoteIdentifier(r.linkTableName()), owners);
}

// Reads the set as the file has it and adds the members to what into already holds. Unsaved
// changes play no part, and a link may name a member that no longer exists.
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

// Reads all lazy attributes of an object with one query, so the first use of one of them brings in
// the others too.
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
    // A record not in the file leaves the attributes as they are, without an error. Null values
    // take no slot in the object.
    if (step.value()) {
        int column = 0;
        for (int index : st.lazyAttributes)
            o.values_.set(index, s.columnValue(column++, e.attributes()[size_t(index)].type));
    }
    s.reset();
    return {};
}

// Writes one object as its flags say: a delete, an insert or an update of its row, then the link
// tables of its to-many sets.
Result<void> ContextStore::writeObject(ManagedObject& o)
{
    const EntityDescription& e = *o.entity_;
    EntityState& st = state(e);
    const bool inserted = o.isInserted();
    const bool deleted = o.isDeleted();
    // Created and deleted between two saves: the file has no row to remove.
    if (inserted && deleted)
        return {};
    if (deleted) {
        auto s = db.cached(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoteIdentifier(e.name())));
        if (!s)
            return s.error();
        s.value()->bindInt(1, o.id_);
        if (auto r = s.value()->run(); !r)
            return r;
        // The links of a deleted record can stand in the tables of other entities, so the whole
        // model is gone through. Rows are found by owner where this entity has the relationship
        // and by target where another entity points to it.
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
    // An object whose lazy values were not read does not know them. The update with all columns
    // would write null over them, so such an object gets the one that leaves those columns out.
    const bool withLazy = inserted || (o.state_ & ManagedObject::LazyLoaded);
    QString sql = inserted ? st.insertSql : (withLazy ? st.updateWithLazySql : st.updateSql);
    if (!sql.isEmpty()) {
        auto s = statement(inserted ? st.insert : (withLazy ? st.updateWithLazy : st.update), sql);
        if (!s)
            return s.error();
        sqlite::Statement& stmt = *s.value();
        // The parameters follow the column order set in the constructor. For an eager attribute a,
        // an unread lazy attribute b and a link c, an update binds a as 1, c as 2 and the ID as 3;
        // an insert binds the ID as 1, then a, b and c as 2, 3 and 4.
        int param = 1;
        if (inserted)
            stmt.bindInt(param++, o.id_);
        for (const AttributeDescription& a : e.attributes())
            if (withLazy || !a.options.lazy)
                stmt.bindKept(param++, o.values_.at(a.index));
        for (size_t i = 0; i < e.toOneRelationships().size(); ++i) {
            // 0 stands for no target in memory and is stored as NULL.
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
        // A set that was never read cannot have changed, so its link rows stay as they are. A set
        // stored in the destination is written with its members' own rows.
        if (r->storedInDestination() || !o.links_.set(r->slot))
            continue;
        QString link = quoteIdentifier(r->linkTableName());
        // A set is replaced as a whole: its old rows go, then all members are inserted in the
        // set's order, which a later read gives back. A new record has no old rows.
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
            // SQLite refuses new bindings on a statement that has run and was not reset.
            s.reset();
            s.bindInt(1, o.id_);
            s.bindInt(2, target);
            if (auto res = s.run(); !res)
                return res;
        }
    }
    return {};
}

// Stops at the first failure. What was written before stays written unless the caller rolls it
// back; the flags and the list are not touched, so the same changes can be written again.
Result<void> ContextStore::writeChanges()
{
    for (auto& o : changed)
        if (auto r = writeObject(*o); !r)
            return r;
    return {};
}

// Runs a select that must give the entity's select list, and returns the objects in row order. The
// result holds them strongly; the registry alone would let them go.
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
        // The file matched this row by its saved values, which an unsaved change may have made
        // wrong. With skipChanged such objects are left out, so that the caller can judge them by
        // their values in memory.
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

// Follows a dotted path one relationship at a time and reads the missing objects of each step
// together instead of one by one. For a path "a.b" the first hop reads the a of the given objects
// and the second the b of those. Objects that had to be read are added to held when it is given.
Result<void> ContextStore::prefetch(const std::vector<std::shared_ptr<ManagedObject>>& objects, const QString& keyPath,
                                    std::vector<std::shared_ptr<ManagedObject>>* held)
{
    std::vector<std::shared_ptr<ManagedObject>> current = objects;
    const QStringList names = keyPath.split(QLatin1Char('.'));
    for (qsizetype hop = 0; hop < names.size(); ++hop) {
        if (current.empty())
            return {};
        // The relationship is looked up once for the whole step, so the objects must all be of the
        // first one's entity.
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
            // The same object can come up several times, as several sources may share a target.
            // Without this check an owner repeated in two chunks would be read twice.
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
                    // An owner without rows gets an empty set too, which marks it as read and
                    // spares a later query.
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
        // Many sources may name the same target; each ID is looked up and read once.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        QList<Value> missing;
        std::vector<std::shared_ptr<ManagedObject>> next; // the objects of the next hop
        for (qint64 id : candidates) {
            if (auto found = registeredObject(*r->destination, id)) {
                // A member in memory goes straight to the next hop. Targets of a to-one link are
                // not collected here but through their sources below.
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
                // A target shared by several sources is listed once for each of them; the checks
                // for repeats in the next round deal with that.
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
        // Emptied only now, because loaded had to keep the objects alive until the sources or next
        // took them. Without held, those that nobody took are freed at the end of this round.
        if (held)
            held->insert(held->end(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
        current = std::move(next);
    }
    return {};
}

// Gives the target ID for each position of ids without building objects. 0 stands for an ID of 0,
// a missing record, a record without a target or one deleted in memory. For a record in memory the
// link there counts, saved or not.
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

// Counts the existing members of each owner's set without building objects. Sets in memory are
// counted there, with one query for the members not loaded; the sets of the other owners are
// counted by the file.
Result<std::vector<qsizetype>> ContextStore::toManyCounts(const RelationshipDescription& r, const std::vector<qint64>& owners)
{
    const EntityDescription& ownerEntity = *r.owner;
    const EntityDescription& memberEntity = *r.destination;
    std::unordered_map<qint64, qsizetype> counts;
    std::vector<qint64> fromFile;        // owners whose set is only in the file
    // Members of sets in memory that are not registered, with the owners whose sets name them.
    std::unordered_map<qint64, std::vector<qint64>> ownersOfUnloaded;
    for (qint64 id : owners) {
        // The counts map also serves as the list of owners already seen, so a repeated owner is
        // counted once and read out for each of its positions.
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
        // For a set of 4, 5 and 6, with 4 in memory, 5 deleted in memory and 6 not loaded, n
        // becomes 1. If the query below finds 6 in the file the count rises to 2, otherwise it
        // stays 1.
        qsizetype n = 0;
        for (qint64 member : set->ids()) {
            if (auto m = registeredObject(memberEntity, member)) {
                n += m->isDeleted() ? 0 : 1;
            } else {
                ownersOfUnloaded[member].push_back(id);
            }
        }
        // Must be stored before the query for unloaded members, which adds to it.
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
        // The file still has these members until the next save, so the query is told to leave them
        // out. One that was never saved is not in the file and needs no mention.
        for (const auto& o : changed)
            if (&o->entity() == &memberEntity && o->isDeleted() && !o->isInserted())
                deletedMembers.append(Value(o->id_));
        // The joins drop links whose owner or member record is gone. An owner without members
        // gives no row at all and keeps the 0 it was entered with.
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
        // Each owner is in one chunk only, so its count can be assigned rather than added up. The
        // deleted members go along with every chunk.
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

// Gives the objects at the positions of their IDs, so the result has the length of ids. An ID of
// 0, a missing record and an object deleted in memory all give null.
Result<std::vector<std::shared_ptr<ManagedObject>>> ContextStore::existingObjects(const EntityDescription& e,
                                                                                 const std::vector<qint64>& ids)
{
    std::vector<std::shared_ptr<ManagedObject>> out(ids.size());
    auto read = forEachRecordByID(
        *this, e, ids, state(e).selectList,
        [&](size_t i, std::shared_ptr<ManagedObject> o) { out[i] = o->isDeleted() ? nullptr : std::move(o); },
        [&](const sqlite::Statement& s, const std::vector<size_t>& positions) {
            auto o = materialize(e, s);
            // An ID that occurs several times gets the same object at each of its positions.
            for (size_t i : positions)
                out[i] = o;
        });
    if (!read)
        return read.error();
    return out;
}

} // namespace store
