#pragma once
// The string comparisons of predicates, shared by the in-memory evaluator and the SQL functions so
// that both give the same answer.

#include "store/predicate/Predicate.h"

#include <QtCore/QString>

namespace store {

// [c] folds case (Unicode case folding), [d] removes diacritics (marks of the canonical
// decomposition); both together do both.
QString foldForComparison(const QString& text, unsigned options);

// The same fold of UTF-8 text into out (a buffer reused between calls, no allocation once grown);
// false when the text needs foldForComparison (characters outside the basic plane, composition
// around the fold, malformed UTF-8).
bool foldUtf8ByUnits(const char* text, qsizetype size, unsigned options, QString& out);

// CONTAINS, BEGINSWITH, ENDSWITH, LIKE (* any run, ? one character, \ escapes) and MATCHES (a
// regular expression matching the whole text; an invalid one matches nothing) of value against the
// pattern. Other operators give false.
bool matchString(ComparisonOperator op, unsigned options, const QString& value, const QString& pattern);

// The same for CONTAINS, BEGINSWITH, ENDSWITH and LIKE when both sides are already folded.
bool matchFoldedString(ComparisonOperator op, QStringView foldedValue, QStringView foldedPattern);

// Ordering of texts by Unicode code point (as SQLite's binary order of UTF-8 gives it).
int compareCodePoints(const QString& a, const QString& b);

} // namespace store
