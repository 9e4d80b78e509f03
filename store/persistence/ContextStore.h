#pragma once
// Private to the persistence core: the identity map of a context and its reads and writes.

#include "store/persistence/IdSet.h"
#include "store/persistence/ManagedObject.h"
#include "store/persistence/PersistentStore.h"
#include "store/persistence/SharedTexts.h"
#include "store/persistence/Sqlite.h"
#include "store/persistence/UnsavedIndex.h"

#include <QtCore/QHash>

#include <unordered_map>
#include <vector>

namespace store {

class ManagedObjectContext;

class ContextStore {
public:
    ContextStore(ManagedObjectContext& context, PersistentStore& store);
    ~ContextStore();

    struct EntityState {
        QHash<qint64, std::weak_ptr<ManagedObject>> registered;
        size_t sweepAt = 4096;
        qint64 nextID = -1;
        std::vector<int> eagerAttributes; // attribute indexes read by fetches
        std::vector<int> lazyAttributes;
        QString selectList; // t0.id, eager attributes, to-one columns
        QString insertSql;
        QString updateSql;         // eager attributes and to-one columns
        QString updateWithLazySql; // every attribute and to-one column
        // Prepared on first use and kept (a look-up by SQL text per row would cost more).
        sqlite::Statement* insert = nullptr;
        sqlite::Statement* update = nullptr;
        sqlite::Statement* updateWithLazy = nullptr;
        sqlite::Statement* loadByID = nullptr;
    };
    Result<sqlite::Statement*> statement(sqlite::Statement*& slot, const QString& sql);

    ManagedObjectContext& context;
    PersistentStore& store;
    const Model& model;
    sqlite::Database& db;
    std::vector<EntityState> entities;
    std::vector<std::shared_ptr<ManagedObject>> changed; // inserted, updated or deleted, in order
    UnsavedIndex unsaved;                                // `changed` by entity and looked-up value
    SharedTexts texts;                                   // short texts of this context's objects
    quint64 readsFromFile = 0;                           // objects and sets read, for readsFromFile()
    // A record's values while materialize() reads them, kept for the next record.
    std::vector<Value> rowValues;
    std::vector<int> rowIndexes;

    EntityState& state(const EntityDescription& e) { return entities[size_t(e.index())]; }

    std::shared_ptr<ManagedObject> registeredObject(const EntityDescription& e, qint64 id);
    // The object for the current row of a query over selectList (registered one when present).
    std::shared_ptr<ManagedObject> materialize(const EntityDescription& e, const sqlite::Statement& row);
    Result<std::shared_ptr<ManagedObject>> load(const EntityDescription& e, qint64 id);
    Result<qint64> allocateID(const EntityDescription& e);

    // An object's saved state changes only through these four; each keeps the object's bits,
    // `changed` and `unsaved` in step.
    // Inserted: a new record, or one an undo brings back after it left the context, joins it.
    void becameInserted(const std::shared_ptr<ManagedObject>& object);
    // Updated: it has a change to save; a deleted one comes back (as inserted when never written).
    void becameUpdated(ManagedObject& object);
    // Deleted: its record goes at the next save.
    void becameDeleted(const std::shared_ptr<ManagedObject>& object);
    // Clean: nothing of it is left to save; a deleted one (or one never written) leaves the context.
    void becameClean(ManagedObject& object);
    // Every changed object became clean: the save has written them.
    void allBecameClean();
    // An attribute of an unsaved object changed: the look-ups by value follow it.
    void valueDidChange(ManagedObject& object, int attributeIndex);

    // The records of ids (null for 0, unknown or deleted), from memory or read by ID.
    Result<std::vector<std::shared_ptr<ManagedObject>>> existingObjects(const EntityDescription& e,
                                                                       const std::vector<qint64>& ids);
    Result<void> loadToMany(const ManagedObject& owner, const RelationshipDescription& r, IdSet& into);
    Result<void> loadLazy(ManagedObject& object);
    Result<void> writeChanges();
    Result<std::vector<std::shared_ptr<ManagedObject>>> query(const EntityDescription& e, const QString& sql,
                                                             const ValueList& bindings, bool skipChanged);
    // The to-one targets of the records (0: none), for each of `ids` (0 reads as 0): from memory
    // for registered records, else read in chunks.
    Result<std::vector<qint64>> toOneTargets(const EntityDescription& e, const RelationshipDescription& r,
                                             const std::vector<qint64>& ids);
    // The member counts of the to-many relationship for each of `owners` (0 counts 0).
    Result<std::vector<qsizetype>> toManyCounts(const RelationshipDescription& r, const std::vector<qint64>& owners);
    // Loads the objects on keyPath (to-one and to-many hops) with one query per hop; what it loaded
    // is appended to held when given.
    Result<void> prefetch(const std::vector<std::shared_ptr<ManagedObject>>& objects, const QString& keyPath,
                          std::vector<std::shared_ptr<ManagedObject>>* held = nullptr);
    void detachAll();

private:
    Result<void> writeObject(ManagedObject& object);
    void settle(ManagedObject& object);
};

} // namespace store
