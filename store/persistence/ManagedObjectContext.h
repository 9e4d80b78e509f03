#pragma once
// The main-thread context of a store: one object per record (identity map), inserts, deletes that
// follow the delete rules, fetches that see the unsaved changes, and an all-or-nothing save.
//
// Objects are shared: the context holds the changed ones until they are saved, and the caller holds
// what it fetched; an unchanged record nobody holds is released and read again when next needed.

#include "store/persistence/ContextNotifier.h"
#include "store/persistence/FetchRequest.h"
#include "store/persistence/ManagedObject.h"
#include "store/persistence/PersistentStore.h"
#include "store/persistence/StoreResult.h"

#include <memory>
#include <vector>

namespace store {

class ContextStore;
class UndoManager;

class ManagedObjectContext {
public:
    explicit ManagedObjectContext(std::shared_ptr<PersistentStore> store);
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    const Model& model() const;
    PersistentStore& persistentStore() const { return *store_; }

    // A new object of the entity (an unknown entity name is a programming error: null).
    std::shared_ptr<ManagedObject> insertNewObject(QStringView entityName);
    template <typename T>
    std::shared_ptr<T> insertNewObject()
    {
        return std::dynamic_pointer_cast<T>(insertNewObject(QString::fromUtf8(T::entityName)));
    }

    // Deletes the object and, per the delete rules, what cascades from it; unlinks the rest.
    // A Deny rule with related objects left fails and changes nothing.
    Result<void> deleteObject(const std::shared_ptr<ManagedObject>& object);

    // Matching objects in the requested order (ties in insertion order), with unsaved inserts,
    // changes and deletions taken into account.
    Result<std::vector<std::shared_ptr<ManagedObject>>> fetch(const FetchRequest& request);
    template <typename T>
    Result<std::vector<std::shared_ptr<T>>> fetch(FetchRequest request)
    {
        if (request.entityName.isEmpty())
            request.entityName = QString::fromUtf8(T::entityName);
        auto r = fetch(request);
        if (!r)
            return r.error();
        std::vector<std::shared_ptr<T>> out;
        out.reserve(r.value().size());
        for (auto& o : r.value())
            out.push_back(std::static_pointer_cast<T>(std::move(o)));
        return out;
    }
    Result<qsizetype> count(const FetchRequest& request);
    // The record IDs of fetch(request), in the same order, without building the objects (read
    // straight from the file while nothing is pending). Long lists page in their rows on demand.
    Result<std::vector<qint64>> fetchObjectIDs(const FetchRequest& request);

    // Reads the objects on these relationship paths of many objects ("payer.address",
    // "paymentItemInfo.paymentItems") with one query per hop, instead of one query per object when
    // each is first used. Gives back what it read: the caller holds that while it uses the objects,
    // as targets their sources do not hold would be released again. Objects of another context or
    // deleted ones are skipped.
    Result<std::vector<std::shared_ptr<ManagedObject>>> prefetch(const std::vector<std::shared_ptr<ManagedObject>>& objects,
                                                                 const QStringList& keyPaths);

    // How many objects and to-many sets this context has read from its file so far: a caller that
    // reads ahead does so only while its reads still come from the file.
    quint64 readsFromFile() const;

    // For each object, the size of the to-many set at the end of keyPath, which is to-one hops and
    // then a to-many relationship ("paymentItemInfo.paymentItems"): what toManyCount() on the object
    // reached would give, read with a few grouped queries instead of loading every object and set.
    // A set loaded or changed in memory counts from memory, deleted members do not count, and an
    // empty link, a null or deleted object or one of another context counts 0.
    Result<std::vector<qsizetype>> toManyCounts(const std::vector<const ManagedObject*>& objects, QStringView keyPath);
    template <typename T>
    Result<std::vector<qsizetype>> toManyCounts(const std::vector<std::shared_ptr<T>>& objects, QStringView keyPath)
    {
        std::vector<const ManagedObject*> plain;
        plain.reserve(objects.size());
        for (const auto& o : objects)
            plain.push_back(o.get());
        return toManyCounts(plain, keyPath);
    }

    // The same counts for records given by ID (0 counts 0), without building their objects.
    Result<std::vector<qsizetype>> toManyCounts(const EntityDescription& entity, const std::vector<qint64>& objectIDs,
                                                QStringView keyPath);

    // The object of a record, from memory or read from the file; null when there is no such record.
    Result<std::shared_ptr<ManagedObject>> existingObject(const EntityDescription& entity, qint64 objectID);
    // The objects of many records, in the order of objectIDs, those not in memory read with one query
    // per few hundred; null for 0, a deleted object or a record that is not in the file.
    Result<std::vector<std::shared_ptr<ManagedObject>>> existingObjects(const EntityDescription& entity,
                                                                        const std::vector<qint64>& objectIDs);
    // The object of a record if it is in memory (whatever its state, deleted too); never reads.
    std::shared_ptr<ManagedObject> registeredObject(const EntityDescription& entity, qint64 objectID) const;
    // The IDs of the targets of a to-one relationship of records (0: none, or 0 given), from memory
    // for objects in memory (a deleted one has none) and read from the file for the rest.
    Result<std::vector<qint64>> toOneTargets(const EntityDescription& entity, QStringView relationship,
                                             const std::vector<qint64>& objectIDs);

    bool hasChanges() const;
    std::vector<std::shared_ptr<ManagedObject>> insertedObjects() const;
    std::vector<std::shared_ptr<ManagedObject>> updatedObjects() const;
    std::vector<std::shared_ptr<ManagedObject>> deletedObjects() const;

    // Writes every change in one transaction. On failure nothing is written, every change stays
    // pending and the error says why. While the store holds its writes (its pages not yet known
    // sound) nothing is written and every change stays pending for the save after the check.
    Result<void> save();

    // Emits objectsDidChange after each save that wrote something and after each undo or redo
    // (whose changes are pending until the next save).
    ContextNotifier& notifier() { return notifier_; }

    // The user's edits made inside an UndoableEdit, to undo and redo (store/persistence/UndoManager.h).
    UndoManager& undoManager() { return *undo_; }

private:
    friend class ManagedObject;
    // The counts at the end of hops for the records ids reached after hops[from - 1] (0 counts 0).
    Result<std::vector<qsizetype>> toManyCountsAlong(const std::vector<const RelationshipDescription*>& hops,
                                                     std::vector<qint64> ids, size_t from);
    std::shared_ptr<PersistentStore> store_;
    std::unique_ptr<ContextStore> d_;
    ContextNotifier notifier_;
    std::unique_ptr<UndoManager> undo_;
};

} // namespace store
