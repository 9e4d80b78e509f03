/*
 * Stores a smart folder's predicate as bytes and finds folders by unique ID, by name or by a given
 * predicate. Both predicate accessors go through the same transformer, so the getter reads the
 * form the setter writes. The lookups by ID and by name just build a predicate and hand it to one
 * shared method, which runs the fetch. A failure to build or fetch comes back as an error, while
 * "not found" is a success holding a null pointer.
 */
#include "store/entities/QVSmartFolder.h"

#include "store/entities/QVSecureValueTransformers.h"

using store::AttributeType;

void QVSmartFolder::describe(store::EntityBuilder& e)
{
    // These names must stay the same as the strings in the accessors and in the fetch formats
    // below.
    e.attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("uniqueID"), AttributeType::String, {.indexed = true})
        .attribute(QStringLiteral("predicate"), AttributeType::Binary);
}

std::optional<store::Predicate> QVSmartFolder::predicate() const
{
    return QVPredicateFromDataTransformer::predicateFromData(binaryValue(u"predicate"));
}

void QVSmartFolder::setPredicate(const std::optional<store::Predicate>& predicate)
{
    // No predicate clears the attribute instead of storing bytes for it.
    setValue(u"predicate", predicate ? store::Value(QVPredicateFromDataTransformer::dataFromPredicate(predicate))
                                     : store::Value());
}

store::Result<std::shared_ptr<QVSmartFolder>> QVSmartFolder::existingSmartFolderWithPredicate(
    const store::Predicate& fetchPredicate, store::ManagedObjectContext& context)
{
    store::FetchRequest request(QString::fromLatin1(entityName), fetchPredicate);
    // The request names no sort order, so among several matches the one returned is not decided
    // here.
    request.limit = 1;
    auto found = context.fetch<QVSmartFolder>(request);
    if (!found)
        return found.error();
    return found.value().empty() ? nullptr : found.value().front();
}

store::Result<std::shared_ptr<QVSmartFolder>> QVSmartFolder::existingSmartFolderWithUniqueID(
    const QString& uniqueID, store::ManagedObjectContext& context)
{
    // The ID goes in as an argument, so quotes in it stay part of the value.
    auto predicate = store::Predicate::fromFormat(u"uniqueID == %@", {store::Value(uniqueID)});
    if (!predicate)
        return predicate.error();
    return existingSmartFolderWithPredicate(predicate.value(), context);
}

store::Result<std::shared_ptr<QVSmartFolder>> QVSmartFolder::existingSmartFolderWithName(
    const QString& name, store::ManagedObjectContext& context)
{
    auto predicate = store::Predicate::fromFormat(u"name == %@", {store::Value(name)});
    if (!predicate)
        return predicate.error();
    return existingSmartFolderWithPredicate(predicate.value(), context);
}

store::Result<std::vector<std::shared_ptr<QVSmartFolder>>> QVSmartFolder::allSmartFoldersInManagedObjectContext(
    store::ManagedObjectContext& context)
{
    return context.fetch<QVSmartFolder>(store::FetchRequest(QString::fromLatin1(entityName)));
}
