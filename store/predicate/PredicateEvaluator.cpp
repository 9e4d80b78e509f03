/*
 * Checks predicate trees against an entity's model and evaluates them on a managed object in
 * memory. Validation walks the tree and resolves each key path it meets from entity descriptions
 * alone, so it needs no object, and it stops at the first error. Evaluation walks the same tree,
 * turns both sides of a comparison into plain values and hands them to one set of comparison
 * rules, which equality, ordering and list membership share. Evaluation neither validates nor
 * reports errors: a mismatch of kinds just makes an ordering or text test false, so a caller that
 * wants a message must validate first.
 */
#include "store/predicate/PredicateEvaluator.h"

#include "store/persistence/ManagedObject.h"
#include "store/predicate/StringMatching.h"

#include <cmath>

namespace store {

// Walks the path one name at a time, moving to the destination entity after each to-one link. For
// "a.b.c", a and b must be to-one relationships and end up in hops, while c may be an attribute or
// a final to-one relationship. On success exactly one of attribute and relationship is set; both
// are borrowed pointers into the model.
Result<ResolvedKeyPath> resolveKeyPath(const EntityDescription& entity, const QString& keyPath)
{
    ResolvedKeyPath out;
    const EntityDescription* current = &entity;
    const QStringList parts = keyPath.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& name = parts[i];
        bool last = i == parts.size() - 1;
        // Attributes are looked up only for the last name, so an attribute in the middle of a path
        // is reported as unknown. At the end, an attribute wins over a relationship of the same
        // name.
        if (last) {
            if (const AttributeDescription* a = current->attribute(name)) {
                out.attribute = a;
                return out;
            }
        }
        const RelationshipDescription* r = current->relationship(name);
        if (!r)
            return StoreError{QStringLiteral("The key path \"%1\" is unknown for %2: no \"%3\" in %4.")
                                  .arg(keyPath, entity.name(), name, current->name())};
        if (r->toMany)
            return StoreError{QStringLiteral("The key path \"%1\" crosses the to-many relationship \"%2\".")
                                  .arg(keyPath, name)};
        // A final link is kept out of hops: hops holds only the links to follow before reaching
        // the end.
        if (last) {
            out.relationship = r;
            return out;
        }
        out.hops.push_back(r);
        current = r->destination;
    }
    return StoreError{QStringLiteral("Empty key path.")};
}

// Recurses into the argument of abs, so a bad key path inside nested calls such as abs(abs(x)) is
// still found.
static Result<void> validateExpression(const Expression& e, const EntityDescription& entity)
{
    switch (e.kind()) {
    case Expression::Kind::Constant: return {};
    case Expression::Kind::KeyPath: {
        auto r = resolveKeyPath(entity, e.keyPath());
        if (!r)
            return r.error();
        return {};
    }
    case Expression::Kind::Function:
        if (e.functionName() != QLatin1String("abs") || e.arguments().size() != 1)
            return StoreError{QStringLiteral("Unsupported function \"%1\" with %2 arguments.")
                                  .arg(e.functionName())
                                  .arg(e.arguments().size())};
        return validateExpression(e.arguments().front(), entity);
    }
    return {};
}

Result<void> validatePredicate(const Predicate& p, const EntityDescription& entity)
{
    switch (p.kind()) {
    case Predicate::Kind::True:
    case Predicate::Kind::False: return {};
    case Predicate::Kind::Comparison: {
        if (auto r = validateExpression(p.left(), entity); !r)
            return r;
        if (auto r = validateExpression(p.right(), entity); !r)
            return r;
        // Only the kind of expression is checked here; a constant that is not a list passes, and
        // compareWithOperator then answers false for it.
        if (p.op() == ComparisonOperator::In && p.right().kind() != Expression::Kind::Constant)
            return StoreError{QStringLiteral("IN needs a list of constants: %1").arg(p.toString())};
        return {};
    }
    // And, Or and Not all land here, and the first failing subpredicate decides the error.
    default:
        for (const Predicate& sub : p.subpredicates())
            if (auto r = validatePredicate(sub, entity); !r)
                return r;
        return {};
    }
}

Value evaluateExpression(const Expression& e, const ManagedObject& object)
{
    switch (e.kind()) {
    case Expression::Kind::Constant: return e.constantValue();
    case Expression::Kind::KeyPath: return object.valueForKeyPath(e.keyPath());
    case Expression::Kind::Function: {
        if (e.functionName() != QLatin1String("abs") || e.arguments().size() != 1)
            return Value();
        Value v = evaluateExpression(e.arguments().front(), object);
        // A Bool counts as a number, so abs(YES) yields the integer 1.
        if (v.kind() == Value::Kind::Int || v.kind() == Value::Kind::Bool)
            return Value(qint64(std::llabs(v.toInt())));
        if (v.kind() == Value::Kind::Double)
            return Value(std::fabs(v.toDouble()));
        return Value();
    }
    }
    return Value();
}

// Kinds that may be compared with each other share a class; Int, Double and Bool are all Number.
enum class KindClass { Null, Number, Text, Date, Bytes, List };

static KindClass classOf(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Null: return KindClass::Null;
    case Value::Kind::Int:
    case Value::Kind::Double:
    case Value::Kind::Bool: return KindClass::Number;
    case Value::Kind::String: return KindClass::Text;
    case Value::Kind::Date: return KindClass::Date;
    case Value::Kind::Binary: return KindClass::Bytes;
    case Value::Kind::List: return KindClass::List;
    }
    return KindClass::Null;
}

static int compareNumbers(const Value& a, const Value& b)
{
    // Integers are compared as integers because a double has only 53 bits of precision:
    // 9007199254740993 and 9007199254740992 would tie as doubles. One Double on either side
    // switches both to double.
    if (a.kind() != Value::Kind::Double && b.kind() != Value::Kind::Double) {
        qint64 x = a.toInt(), y = b.toInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::optional<int> compareValues(const Value& a, const Value& b, unsigned options)
{
    KindClass ka = classOf(a), kb = classOf(b);
    // Two nils are unordered here too, which is why valuesEqual must deal with nil before calling
    // this.
    if (ka != kb || ka == KindClass::Null || ka == KindClass::List)
        return std::nullopt;
    switch (ka) {
    case KindClass::Number: return compareNumbers(a, b);
    case KindClass::Text: {
        // Folding builds new strings, so it is done only when an option is set; otherwise the
        // stored strings are compared directly.
        int c = options ? compareCodePoints(foldForComparison(a.toString(), options), foldForComparison(b.toString(), options))
                        : compareCodePoints(*a.stringPointer(), *b.stringPointer());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case KindClass::Date: {
        auto x = a.toTimestamp()->microseconds, y = b.toTimestamp()->microseconds;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case KindClass::Bytes: {
        QByteArray x = a.toByteArray(), y = b.toByteArray();
        // Only the common length is compared, then the shorter array sorts first: 01 02 against 01
        // 02 00 ties on two bytes and gives -1 by size.
        int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
        if (c == 0)
            c = x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: return std::nullopt;
    }
}

bool valuesEqual(const Value& a, const Value& b, unsigned options)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    auto c = compareValues(a, b, options);
    return c && *c == 0;
}

// Unlike compareValues, this gives an answer for nil and for mixed kinds, by ranking the kinds
// first and comparing values only within a rank.
int compareForSort(const Value& a, const Value& b)
{
    auto rank = [](const Value& v) {
        switch (classOf(v)) {
        case KindClass::Null: return 0;
        case KindClass::Number:
        case KindClass::Date: return 1;
        case KindClass::Text: return 2;
        default: return 3;
        }
    };
    int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    // The ranks are equal here, so the other side is a date or a number. A date of 1500
    // microseconds against the integer 2000 compares as 1500 with 2000 and gives -1.
    if (classOf(a) == KindClass::Date || classOf(b) == KindClass::Date) {
        // Dates are stored as integers; order them as SQLite orders those.
        Value x = a.toTimestamp() ? Value(a.toTimestamp()->microseconds) : a;
        Value y = b.toTimestamp() ? Value(b.toTimestamp()->microseconds) : b;
        return compareNumbers(x, y);
    }
    // Values of equal rank that compareValues cannot order, such as two lists, count as ties.
    return compareValues(a, b, 0).value_or(0);
}

static bool compareWithOperator(ComparisonOperator op, const Value& l, const Value& r, unsigned options)
{
    switch (op) {
    case ComparisonOperator::Equal: return valuesEqual(l, r, options);
    // The plain negation of equality, so values of different kinds are unequal and a text != 5
    // holds.
    case ComparisonOperator::NotEqual: return !valuesEqual(l, r, options);
    case ComparisonOperator::Less:
    case ComparisonOperator::LessOrEqual:
    case ComparisonOperator::Greater:
    case ComparisonOperator::GreaterOrEqual: {
        auto c = compareValues(l, r, options);
        // With nil on one side, both x < 5 and x >= 5 are false; NOT (x < 5) is therefore true for
        // a nil x and is not the same as x >= 5.
        if (!c)
            return false;
        switch (op) {
        case ComparisonOperator::Less: return *c < 0;
        case ComparisonOperator::LessOrEqual: return *c <= 0;
        case ComparisonOperator::Greater: return *c > 0;
        default: return *c >= 0;
        }
    }
    case ComparisonOperator::In:
        if (r.kind() != Value::Kind::List)
            return false;
        // Membership uses valuesEqual, so a nil on the left matches a nil in the list, and the
        // options apply to each element.
        for (const Value& e : r.toList())
            if (valuesEqual(l, e, options))
                return true;
        return false;
    case ComparisonOperator::Contains:
        // A list containing a value is the same test as the value being IN the list, so the
        // operands swap. Otherwise CONTAINS is a substring test and falls through to the text
        // operators.
        if (l.kind() == Value::Kind::List)
            return compareWithOperator(ComparisonOperator::In, r, l, options);
        [[fallthrough]];
    case ComparisonOperator::BeginsWith:
    case ComparisonOperator::EndsWith:
    case ComparisonOperator::Like:
    case ComparisonOperator::Matches:
        if (l.kind() != Value::Kind::String || r.kind() != Value::Kind::String)
            return false;
        return matchString(op, options, *l.stringPointer(), *r.stringPointer());
    }
    return false;
}

// And and Or stop at the first subpredicate that decides the result; with no subpredicates, And
// gives true and Or gives false.
bool evaluatePredicate(const Predicate& p, const ManagedObject& object)
{
    switch (p.kind()) {
    case Predicate::Kind::True: return true;
    case Predicate::Kind::False: return false;
    case Predicate::Kind::And:
        for (const Predicate& sub : p.subpredicates())
            if (!evaluatePredicate(sub, object))
                return false;
        return true;
    case Predicate::Kind::Or:
        for (const Predicate& sub : p.subpredicates())
            if (evaluatePredicate(sub, object))
                return true;
        return false;
    // Relies on a Not node having a subpredicate, since front() on an empty vector is undefined.
    case Predicate::Kind::Not: return !evaluatePredicate(p.subpredicates().front(), object);
    case Predicate::Kind::Comparison:
        return compareWithOperator(p.op(), evaluateExpression(p.left(), object), evaluateExpression(p.right(), object),
                                   p.options());
    }
    return false;
}

} // namespace store
