#pragma once
// SQL functions that compiled predicates call, registered on every store connection:
//   qv_fold(text, options)               the text folded as foldForComparison does
//   qv_match(op, options, value, pattern) 1 when matchString() holds, else 0 (0 for NULL or non-text)
// op is the int of ComparisonOperator, options the [c]/[d] bits.

struct sqlite3;

namespace store {

void registerPredicateFunctions(sqlite3* db);

} // namespace store
