#pragma once
// Compiles a fetch (predicate, sort keys, limit) into one SELECT over the entity's table.
// Constants are always bound parameters; key paths are resolved from the model and become LEFT JOINs
// for to-one hops, so no text of a predicate ever reaches the SQL. Every comparison yields 0 or 1
// (never NULL), with the NULL behaviour of the evaluator (PredicateEvaluator.h).

#include "store/persistence/FetchRequest.h"
#include "store/persistence/Model.h"
#include "store/persistence/StoreResult.h"
#include "store/predicate/Predicate.h"

#include <optional>
#include <vector>

namespace store {

struct SqlQuery {
    QString sql;
    ValueList bindings; // in parameter order
};

// selectList names columns of the entity's table under the alias t0 (e.g. "t0.id, t0.\"name\"").
Result<SqlQuery> compileSelect(const EntityDescription& entity, const QString& selectList,
                               const std::optional<Predicate>& predicate,
                               const std::vector<SortDescriptor>& sortDescriptors, int limit);

} // namespace store
