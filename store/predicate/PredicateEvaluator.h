#pragma once
// Evaluating predicates on managed objects in memory, with the same answers as the SQL compiler:
// - == and != treat nil as a value (nil == nil; "x != 'a'" holds when x is nil);
// - ordering and text operators are false when either side is nil or the kinds differ
//   (numbers compare with numbers, texts with texts, dates with dates);
// - [c] folds case, [d] removes diacritics; texts order by code point;
// - a key path through an empty to-one link reads as nil.

#include "store/persistence/Model.h"
#include "store/persistence/StoreResult.h"
#include "store/predicate/Predicate.h"

#include <vector>

namespace store {

class ManagedObject;

struct ResolvedKeyPath {
    std::vector<const RelationshipDescription*> hops; // to-one links followed
    const AttributeDescription* attribute = nullptr;  // the value read, or
    const RelationshipDescription* relationship = nullptr; // a final to-one link (compared with nil)
};

// Key paths are resolved from the model only; an unknown name or a to-many link is an error.
Result<ResolvedKeyPath> resolveKeyPath(const EntityDescription& entity, const QString& keyPath);
Result<void> validatePredicate(const Predicate& predicate, const EntityDescription& entity);

Value evaluateExpression(const Expression& expression, const ManagedObject& object);
bool evaluatePredicate(const Predicate& predicate, const ManagedObject& object);

// The comparison rules on plain values (used by the evaluator and by in-memory sorting).
bool valuesEqual(const Value& a, const Value& b, unsigned options);
// <0, 0, >0; nullopt when the two cannot be ordered (nil or different kinds).
std::optional<int> compareValues(const Value& a, const Value& b, unsigned options);
// A total order for sorting, as SQLite orders a column: nil first, then numbers, texts, bytes.
int compareForSort(const Value& a, const Value& b);

} // namespace store
