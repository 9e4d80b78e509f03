#pragma once
// Private to the persistence core: the context's unsaved (inserted, updated, deleted) objects by
// entity, and, for text attributes that fetches look up by ("transactionID IN {...}"), by value.
// A fetch in a context with thousands of unsaved records then tests the few that can match instead
// of every one of them.
//
// It follows the context's list of changed objects: what was appended is picked up by the next
// sync(); whoever takes objects out of that list (a save, an undo) calls reset(). A bucket only
// grows until reset(): an object whose value changed stays under its old value as well, so a caller
// tests every candidate against the whole predicate.

#include "store/persistence/ManagedObject.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace store {

class Predicate;

class UnsavedIndex {
public:
    using Objects = std::vector<std::shared_ptr<ManagedObject>>;

    explicit UnsavedIndex(size_t entityCount);

    // Takes in what was appended to `changed` since the last call (anything else rebuilds).
    void sync(const Objects& changed);
    void reset();

    // The changed objects of the entity, in the order they changed (as of the last sync).
    const Objects& changedOf(const EntityDescription& entity) const;
    // Changed objects of the entity that may match, each once; nothing when no part of the predicate
    // can be answered by the index (then every changed object of the entity may match).
    std::optional<std::vector<ManagedObject*>> candidates(const EntityDescription& entity, const Predicate& predicate);

    // Whether changed objects of the entity are looked up by the attribute; after such an attribute
    // of a changed object was set, add() files it under its new value too.
    bool indexes(const EntityDescription& entity, int attributeIndex) const;
    void add(const std::shared_ptr<ManagedObject>& object, int attributeIndex);

private:
    struct ByValue {
        QHash<QString, Objects> text;
        Objects nulls;
        Objects other; // not text: never equal to a text constant
        void add(const std::shared_ptr<ManagedObject>& object, const Value& value);
        void collect(const Value& constant, std::vector<ManagedObject*>& out) const;
    };
    struct PerEntity {
        Objects changed;
        std::unordered_map<int, ByValue> byAttribute;
    };

    ByValue& indexFor(const EntityDescription& entity, int attributeIndex);

    std::vector<PerEntity> entities_;
    size_t synced_ = 0;
    const ManagedObject* lastSynced_ = nullptr;
};

} // namespace store
