#pragma once
// A named, stored predicate over transactions, shown in the source list.

#include "store/entities/QVEntitySupport.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/predicate/Predicate.h"

class QVSmartFolder : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVSmartFolder";
    static void describe(store::EntityBuilder& e);

    QV_STRING_ATTRIBUTE(name, setName, "name")
    QV_STRING_ATTRIBUTE(uniqueID, setUniqueID, "uniqueID")
    // Stored in the predicate's text form; a stored text that does not parse reads as nothing.
    std::optional<store::Predicate> predicate() const;
    void setPredicate(const std::optional<store::Predicate>& predicate);

    // The first smart folder matching the fetch predicate, or null.
    static store::Result<std::shared_ptr<QVSmartFolder>> existingSmartFolderWithPredicate(
        const store::Predicate& fetchPredicate, store::ManagedObjectContext& context);
    static store::Result<std::shared_ptr<QVSmartFolder>> existingSmartFolderWithUniqueID(
        const QString& uniqueID, store::ManagedObjectContext& context);
    // Exact comparison: a name that differs in letter case finds nothing.
    static store::Result<std::shared_ptr<QVSmartFolder>> existingSmartFolderWithName(
        const QString& name, store::ManagedObjectContext& context);
    // In store order.
    static store::Result<std::vector<std::shared_ptr<QVSmartFolder>>> allSmartFoldersInManagedObjectContext(
        store::ManagedObjectContext& context);
};
