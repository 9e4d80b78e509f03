/*
 * Lists store objects in a chosen order, by one of two independent routes. One sorts a copy of a
 * list the caller already holds; the other has the receiver's context do both the filtering and
 * the ordering in a single fetch, so nothing is sorted here afterwards.
 */
#include "kit_extras/collection/ManagedObjectHelpers.h"

#include "platform/Assert.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/predicate/PredicateEvaluator.h"

#include <algorithm>

namespace bw::managedobject {

Objects sortObjects(const Objects& objects, const QString& key)
{
    Objects sorted = objects;
    // Objects that compare equal keep the order they came in. The key path is followed anew for
    // both objects in each comparison.
    std::stable_sort(sorted.begin(), sorted.end(), [&key](const auto& a, const auto& b) {
        return store::compareForSort(a->valueForKeyPath(key), b->valueForKeyPath(key)) < 0;
    });
    return sorted;
}

std::optional<Objects> objectsSortedByKey(const store::ManagedObject& receiver, const QString& sortKey,
                                          bool ascending, const QString& entityName, const QString& inverseKey)
{
    if (!QV_ASSERT_MSG(!sortKey.isNull(), QStringLiteral("Invalid parameter not satisfying: nil != sortKey")) ||
        !QV_ASSERT_MSG(!entityName.isNull(), QStringLiteral("Invalid parameter not satisfying: nil != entityName")) ||
        !QV_ASSERT_MSG(!inverseKey.isNull(), QStringLiteral("Invalid parameter not satisfying: nil != inInverse")))
        return std::nullopt;
    store::ManagedObjectContext* context = receiver.context();
    // The entity name is looked up in the model first, so an unknown name ends here and no fetch
    // is tried.
    if (!context || !context->model().entity(entityName))
        return std::nullopt;
    // "%K = %@": the relationship's key path is compared with the receiver's record.
    const store::Predicate predicate = store::Predicate::comparison(
        store::Expression::keyPath(inverseKey), store::ComparisonOperator::Equal,
        store::Expression::constant(store::Value(receiver.objectID())));
    auto fetched = context->fetch(store::FetchRequest(entityName, predicate, {{sortKey, ascending}}));
    if (!fetched)
        return std::nullopt;
    return std::move(fetched.value());
}

} // namespace bw::managedobject
