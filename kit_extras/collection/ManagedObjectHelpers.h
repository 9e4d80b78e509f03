#pragma once
// Sorted lists of store objects: a given set sorted by a key, and the objects of an entity whose
// relationship points back to a record. Main thread only, like every store object.

#include "store/persistence/ManagedObject.h"

#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

namespace bw::managedobject {

using Objects = std::vector<std::shared_ptr<store::ManagedObject>>;

// The objects ascending by their value for the key (a key path through to-one relationships).
Objects sortObjects(const Objects& objects, const QString& key);

// Every object of the entity whose to-one relationship inverseKey points to the receiver, fetched in
// the receiver's context and sorted by sortKey; nothing when the fetch fails or the receiver has no
// context. An absent sortKey, entityName or inverseKey is a broken precondition (nothing).
std::optional<Objects> objectsSortedByKey(const store::ManagedObject& receiver, const QString& sortKey,
                                          bool ascending, const QString& entityName, const QString& inverseKey);

} // namespace bw::managedobject
