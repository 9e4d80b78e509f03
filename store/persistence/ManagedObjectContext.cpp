/*
 * Creates, deletes, reads and saves the records of one SQLite-backed store, leaving registration
 * and row work to the ContextStore in d_ and undo bookkeeping to undo_. Unsaved edits gather in
 * d_->changed until save() writes them in one transaction, so until then a read has to reconcile
 * the file's rows with the objects in memory. fetch() does that; count() and fetchObjectIDs() ask
 * SQLite directly when nothing is changed and otherwise go through fetch(). The to-many counts
 * walk a key path as a vector of IDs parallel to the input, where 0 stands for "no record".
 */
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

// undo_ is built on *d_. Members are initialised in the order the class declares them, so d_ has
// to stay declared ahead of undo_.
ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStore> store)
    : store_(std::move(store)), d_(std::make_unique<ContextStore>(*this, *store_)),
      undo_(std::make_unique<UndoManager>(*d_))
{
}

ManagedObjectContext::~ManagedObjectContext()
{
    // The undo manager refers to *d_, so it goes first, while that is still alive; only then are
    // the objects detached.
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
    // The ID is obtained before the object exists, so a failure here leaves nothing registered
    // that would have to be taken back.
    auto id = d_->allocateID(*e);
    if (!id) {
        qWarning().noquote() << "store:" << id.error().message;
        return nullptr;
    }
    // Entity, ID and storage are all filled in before becameInserted() and the undo manager get to
    // see the object.
    std::shared_ptr<ManagedObject> o = e->makeObject();
    o->entity_ = e;
    o->id_ = id.value();
    o->setUpStorage(*e, true);
    d_->becameInserted(o);
    if (undo_->isRegistering())
        undo_->recordInsert(*o);
    return o;
}

// Works in phases: collect the cascade, check the Deny rules, unlink the survivors, mark the
// doomed. Every error return comes before the first change, so a refused deletion leaves the graph
// as it was. Keep new checks above the unlinking. Deleting an object that is already deleted
// succeeds and does nothing.
Result<void> ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object)
{
    // A detached object has a null context, so it is refused here just like one of another
    // context.
    if (!object || object->context_ != this)
        return StoreError{QStringLiteral("The object does not belong to this context.")};
    if (object->isDeleted())
        return {};
    // The objects that go: the object and what cascades from it.
    std::vector<std::shared_ptr<ManagedObject>> doomed{object};
    // Membership by address, used to end cascades that run in a circle, to keep an object from
    // being listed twice, and to tell doomed objects from survivors in the later phases.
    std::unordered_set<const ManagedObject*> inDoomed{object.get()};
    // Reads both kinds of relationship as a list, so the loops below need no case for each; an
    // empty to-one link gives an empty list.
    auto related = [](const ManagedObject& o, const RelationshipDescription& r) {
        std::vector<std::shared_ptr<ManagedObject>> out;
        if (r.toMany)
            return o.toMany(r.name);
        if (auto t = o.resolveToOne(r))
            out.push_back(std::move(t));
        return out;
    };
    // The vector grows while it is walked, so this uses an index and copies the pointer: push_back
    // may reallocate and would invalidate an iterator or reference. If A cascades to B and B to C,
    // the size goes 1, 2, 3 and the loop ends at i = 3.
    for (size_t i = 0; i < doomed.size(); ++i) {
        auto o = doomed[i];
        for (const RelationshipDescription& r : o->entity().relationships())
            if (r.deleteRule == DeleteRule::Cascade)
                for (auto& t : related(*o, r))
                    if (inDoomed.insert(t.get()).second)
                        doomed.push_back(t);
    }
    // Runs only once the whole cascade is known: a Deny relationship blocks when its target would
    // survive, not when the target is deleted in the same call.
    for (auto& o : doomed)
        for (const RelationshipDescription& r : o->entity().relationships())
            if (r.deleteRule == DeleteRule::Deny)
                for (auto& t : related(*o, r))
                    if (!inDoomed.count(t.get()))
                        return StoreError{QStringLiteral("%1 cannot be deleted while its \"%2\" is not empty.")
                                              .arg(o->entity().name(), r.name)};
    // Read once, so that the preparation here and the recording further down agree.
    // keepRestorable() has to run before the unlinking below starts to alter the links around
    // these objects.
    const bool registering = undo_->isRegistering();
    if (registering)
        for (auto& o : doomed)
            UndoManager::keepRestorable(*o);
    // Unlink the survivors, then mark.
    for (auto& o : doomed) {
        for (const RelationshipDescription& r : o->entity().relationships()) {
            if (!r.inverse)
                continue;
            // Only the survivor's side of a link is edited; the doomed object's own links stay in
            // place.
            for (auto& t : related(*o, r)) {
                if (inDoomed.count(t.get()))
                    continue;
                // The raw changes do no inverse maintenance, which is wanted here: the ordinary
                // setters would also alter the doomed object's side. Each survivor touched is
                // marked updated so that its changed link counts as an unsaved change.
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
    // The undo manager is told of each object before becameDeleted() runs on it, through a
    // different call when nothing is being registered.
    for (auto& o : doomed) {
        if (registering)
            undo_->recordDelete(*o);
        else
            undo_->objectDeletedUnregistered(*o);
        d_->becameDeleted(o);
    }
    return {};
}

// Gathers the key paths of a predicate tree, including those nested in the arguments of an
// expression. The two sides are read only for a comparison; other kinds contribute through their
// subpredicates. Duplicates are kept, as fetch() reduces the paths to a set of entities.
static void collectKeyPaths(const Predicate& p, QStringList& out)
{
    // A std::function rather than a plain lambda, because it has to call itself by name.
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

// Validates the request, chooses how to account for unsaved changes, runs the SQL, merges in
// changed objects where needed, and prefetches last. Sorting and limiting are left to SQLite
// unless the merge adds objects or leaves more than the limit.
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
    // The entities whose records can influence matching or order besides the fetched object's own
    // attributes. For "payer.payerName.firstName" these are the destinations of payer and of
    // payerName. The fetched entity is in the set only if a path leads back to it.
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

    // Sql: nothing is unsaved, so the file's answer stands. Merge: no entity on the key paths has
    // changes, so only changed objects of the fetched entity can differ from the file, and they
    // are judged in memory. Flush: a related record changed, which can make an unchanged object
    // match, stop matching or sort elsewhere, so checking the changed objects alone would miss it.
    enum class Mode { Sql, Merge, Flush } mode = Mode::Sql;
    size_t changedOfEntity = 0;
    if (!d_->changed.empty()) {
        // Brings the index of unsaved objects up to date; changedOf() and candidates() below are
        // read from it.
        d_->unsaved.sync(d_->changed);
        mode = Mode::Merge;
        for (const EntityDescription* related : pathEntities)
            if (!d_->unsaved.changedOf(*related).empty())
                mode = Mode::Flush;
        changedOfEntity = d_->unsaved.changedOf(*e).size();
    }
    // Each changed object can invalidate at most one row of the file, so that many spare rows are
    // requested. With a limit of 10 and 3 changed objects, 13 rows are asked for, and 10 remain
    // even if 3 drop out. A limit of 0 means no limit and must not be raised, or it would turn
    // into a real one.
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
        // A failure is not returned at once: the savepoint has to be undone first, and ROLLBACK TO
        // leaves it on SQLite's stack until RELEASE. The query runs before the rollback, while the
        // written changes are still visible. The objects stay in d_->changed, so save() still has
        // them to write.
        auto written = d_->writeChanges();
        if (written)
            rows = d_->query(*e, q->sql, q->bindings, false);
        (void)d_->db.exec(QStringLiteral("ROLLBACK TO qv_fetch"));
        (void)d_->db.exec(QStringLiteral("RELEASE qv_fetch"));
        if (!written)
            return written.error();
    } else {
        // The flag is true only for Merge, where changed objects are judged in memory below; a
        // file row of such an object must not put it in the result a second time.
        rows = d_->query(*e, q->sql, q->bindings, mode == Mode::Merge);
    }
    if (!rows)
        return rows;
    std::vector<std::shared_ptr<ManagedObject>> result = std::move(rows.value());

    if (mode == Mode::Merge) {
        bool added = false;
        // Adds a changed object that matches in its present state. Deleted ones are passed over,
        // and without a predicate every inserted or updated one matches.
        auto consider = [&](ManagedObject& o) {
            if (o.isDeleted() || !(o.isInserted() || o.isUpdated()))
                return;
            if (!request.predicate || evaluatePredicate(*request.predicate, o)) {
                result.push_back(o.self());
                added = true;
            }
        };
        // Only the unsaved objects that can match: by the looked-up value when the index answers.
        auto candidates = request.predicate ? d_->unsaved.candidates(*e, *request.predicate) : std::nullopt;
        // The index only narrows the choice; consider() still evaluates the whole predicate.
        // Without an answer from it, all changed objects of the entity are tried.
        if (candidates) {
            for (ManagedObject* o : *candidates)
                consider(*o);
        } else {
            for (const auto& o : d_->unsaved.changedOf(*e))
                consider(*o);
        }
        // If nothing was added, the rows are still in the order SQLite gave them and need no new
        // sort.
        if (added) {
            const auto& sorts = request.sortDescriptors;
            // The sort keys are read once per object, since following a key path in every
            // comparison would repeat the look-ups.
            std::vector<std::pair<std::vector<Value>, std::shared_ptr<ManagedObject>>> keyed;
            keyed.reserve(result.size());
            for (auto& o : result) {
                std::vector<Value> keys;
                for (const SortDescriptor& s : sorts)
                    keys.push_back(o->valueForKeyPath(s.keyPath));
                keyed.emplace_back(std::move(keys), o);
            }
            // Equal keys fall back to ascending object ID, so the order is defined even without
            // sort descriptors. For a descending key, c = -1 yields false, which places a after b.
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
        // Cuts off the spare rows requested above as well as any surplus from the added objects.
        // It must follow the sort, or a better-placed unsaved object at the end would be lost.
        if (request.limit > 0 && result.size() > size_t(request.limit))
            result.resize(size_t(request.limit));
    }
    // Comes after the cut, so related records are read only for objects that are returned. A
    // failing path fails the whole fetch.
    for (const QString& path : request.prefetchKeyPaths)
        if (auto r = d_->prefetch(result, path); !r)
            return r.error();
    return result;
}

// Null, deleted and foreign objects are left out silently, whereas a mix of entities is an error.
// The returned list is the one the loads fill through &held, not the objects passed in.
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

// With unsaved changes the number comes from a full fetch(), which creates objects; otherwise
// SQLite counts and no object is made.
Result<qsizetype> ManagedObjectContext::count(const FetchRequest& request)
{
    const EntityDescription* e = model().entity(request.entityName);
    if (!e)
        return StoreError{QStringLiteral("The entity \"%1\" is unknown.").arg(request.entityName)};
    if (d_->changed.empty()) {
        if (request.predicate)
            if (auto v = validatePredicate(*request.predicate, *e); !v)
                return v.error();
        // The limit sits inside the counted subquery, so it caps the number: 20 matches with a
        // limit of 5 give 5. Sort order cannot affect that and is left out.
        auto q = compileSelect(*e, QStringLiteral("t0.id"), request.predicate, {}, request.limit);
        if (!q)
            return q.error();
        auto st = d_->db.prepare(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(q->sql));
        if (!st)
            return st.error();
        // SQLite numbers its parameters from 1, the list from 0.
        for (int i = 0; i < q->bindings.size(); ++i)
            st->bind(i + 1, q->bindings[i]);
        // COUNT(*) without grouping always yields exactly one row, so only an error needs checking
        // before the column is read.
        auto step = st->step();
        if (!step)
            return step.error();
        return qsizetype(st->columnInt(0));
    }
    FetchRequest plain = request;
    // Neither sorting nor prefetching alters how many objects match, so that work is spared. The
    // limit stays in force.
    plain.sortDescriptors.clear();
    plain.prefetchKeyPaths.clear();
    auto r = fetch(plain);
    if (!r)
        return r.error();
    return qsizetype(r.value().size());
}

// When nothing is unsaved, the IDs are read straight from the rows without creating objects, and
// the request's prefetch paths are not used. Otherwise fetch() decides what matches, and its order
// is kept.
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
    // Splitting yields at least one name even for an empty path, so a successful result has at
    // least one hop and callers may use front() and back().
    const QStringList names = keyPath.toString().split(QLatin1Char('.'));
    std::vector<const RelationshipDescription*> hops;
    const EntityDescription* at = &entity;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const RelationshipDescription* r = at->relationship(names[i]);
        const bool last = i + 1 == names.size();
        // One comparison rejects both wrong shapes: a to-many hop before the end and a to-one hop
        // at the end. "payer.payerName" fails at its second name, where toMany is false but last
        // is true.
        if (!r || r->toMany != last)
            return StoreError{QStringLiteral("\"%1\" of %2 is not a path of to-one relationships ending in a to-many one.")
                                  .arg(keyPath.toString(), entity.name())};
        hops.push_back(r);
        at = r->destination;
    }
    return hops;
}

} // namespace

// Gives one count per input position. Null, foreign and deleted objects keep the ID 0 instead of
// being dropped, so positions still correspond. If no object belongs to this context, the result
// is all zeros and the key path is not checked.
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
    // Starts at hop 1 because hop 0 is already dealt with: with several hops the IDs are its
    // targets, and with a single hop they are the objects' own IDs, whose sets are counted
    // directly.
    return toManyCountsAlong(hops, std::move(ids), 1);
}

// The same count for bare IDs, which need not have objects in memory. The caller names the entity,
// and the first hop is looked up through d_ instead of being read off the objects.
Result<std::vector<qsizetype>> ManagedObjectContext::toManyCounts(const EntityDescription& entity,
                                                                  const std::vector<qint64>& objectIDs,
                                                                  QStringView keyPath)
{
    auto hops = toManyPath(entity, keyPath);
    if (!hops)
        return hops.error();
    std::vector<qint64> ids(objectIDs.size(), 0);
    for (size_t i = 0; i < objectIDs.size(); ++i) {
        // Only a registered object can be known here to be deleted but unsaved; its ID becomes 0.
        // Other IDs pass unchanged, and 0 is not looked up.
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

// Replaces the IDs hop by hop with those of their targets, then counts the sets of the last hop.
// With three hops and from = 1, only hops[1] is followed and hops[2] is counted; with one or two
// hops the loop does not run.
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

// A record deleted in this context but not yet saved counts as missing: the result is a success
// holding null, not an error. Callers have to test both the result and the pointer.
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
    return d_->existingObjects(entity, objectIDs);
}

std::shared_ptr<ManagedObject> ManagedObjectContext::registeredObject(const EntityDescription& entity, qint64 objectID) const
{
    return d_->registeredObject(entity, objectID);
}

Result<std::vector<qint64>> ManagedObjectContext::toOneTargets(const EntityDescription& entity, QStringView relationship,
                                                              const std::vector<qint64>& objectIDs)
{
    const RelationshipDescription* r = entity.relationship(relationship);
    // The name is checked here because the ContextStore call takes a resolved relationship and
    // works on to-one links.
    if (!r || r->toMany)
        return StoreError{QStringLiteral("\"%1\" of %2 is not a to-one relationship.").arg(relationship.toString(), entity.name())};
    return d_->toOneTargets(entity, *r, objectIDs);
}

bool ManagedObjectContext::hasChanges() const
{
    return !d_->changed.empty();
}

namespace {

// Filters the list of changes and keeps its order; the result shares ownership of the objects.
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

// An object inserted and then deleted before a save is in neither this list nor deletedObjects(),
// as the file never held it.
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::insertedObjects() const
{
    return changedObjectsWhere(d_->changed, [](const ManagedObject& o) { return o.isInserted() && !o.isDeleted(); });
}

// An object carrying both the Inserted and the Updated flag appears here and in insertedObjects(),
// while save() reports it as inserted only.
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::updatedObjects() const
{
    return changedObjectsWhere(d_->changed, [](const ManagedObject& o) { return o.isUpdated() && !o.isDeleted(); });
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::deletedObjects() const
{
    return changedObjectsWhere(d_->changed, [](const ManagedObject& o) { return o.isDeleted() && !o.isInserted(); });
}

// Success does not prove that anything was written: while the store holds writes back, this
// returns without error and the changes stay pending, so hasChanges() remains true. Listeners are
// notified only after a real commit.
Result<void> ManagedObjectContext::save()
{
    if (d_->changed.empty())
        return {};
    switch (store_->writes()) {
    case PersistentStore::Writes::Open: break;
    case PersistentStore::Writes::Held: return {};
    case PersistentStore::Writes::Refused: return store_->writeRefusal();
    }
    // Each error return from here on comes before allBecameClean(), so a failed save neither marks
    // the objects clean nor notifies anyone.
    sqlite::Transaction transaction(d_->db);
    if (!transaction.began())
        return StoreError{QStringLiteral("The store could not be saved: %1").arg(transaction.began().error().message),
                          transaction.began().error().sqliteCode};
    if (auto r = d_->writeChanges(); !r)
        return StoreError{QStringLiteral("The store could not be saved: %1").arg(r.error().message), r.error().sqliteCode};
    if (auto r = transaction.commit(); !r)
        return StoreError{QStringLiteral("The store could not be saved: %1").arg(r.error().message), r.error().sqliteCode};
    // Sorted into lists before allBecameClean(), because the choice depends on the state flags of
    // the unsaved objects. Deleted is tested first, so an object that is both inserted and deleted
    // counts as deleted. The lists hold shared pointers, which keep the objects alive for the
    // listeners.
    ChangedObjects changes;
    for (auto& o : d_->changed) {
        if (o->isDeleted())
            changes.deleted.push_back(o);
        else if (o->isInserted())
            changes.inserted.push_back(o);
        else
            changes.updated.push_back(o);
    }
    d_->allBecameClean();
    // Emitted last, when the data is committed and the context has been cleaned, so a listener
    // that reads or edits objects does not meet the changes just saved as still pending.
    emit notifier_.objectsDidChange(changes);
    return {};
}

} // namespace store
