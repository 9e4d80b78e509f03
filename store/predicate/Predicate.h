#pragma once
// The predicate tree shared by the store, the internal-transaction rule, smart folders and the filter
// bar: comparisons of expressions (key paths, constants, functions) joined by AND, OR and NOT.
//
// Text form (parse() reads what toString() writes):
//   predicate  := or ; or := and ("OR" | "||") ... ; and := not ("AND" | "&&") ... ;
//   not        := ("NOT" | "!") not | "(" predicate ")" | "TRUEPREDICATE" | "FALSEPREDICATE" | comparison
//   comparison := ["ANY" | "ALL"] expression operator ["[c]" | "[d]" | "[cd]"] expression
//   operator   := == = != <> < <= =< > >= => IN CONTAINS BEGINSWITH ENDSWITH LIKE MATCHES
//   expression := key path (a.b.c) | "text" | 'text' | number | YES/TRUE | NO/FALSE | NIL/NULL
//                 | DATE("2024-05-01T12:00:00.000010Z") | { expression, ... } | name(expression, ...)
// Keywords are case-insensitive; a key path that collides with a keyword is written with a leading #.
// fromFormat() fills %@ (any constant: it is never parsed as text), %K (key path), %d and %f from
// arguments, so outside data never changes the tree's shape.

#include "store/persistence/StoreResult.h"
#include "store/persistence/Value.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace store {

enum class ComparisonOperator {
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Equal,
    NotEqual,
    Matches,
    Like,
    BeginsWith,
    EndsWith,
    In,
    Contains,
};

enum ComparisonOption : unsigned {
    NoComparisonOptions = 0,
    CaseInsensitive = 1,      // [c]
    DiacriticInsensitive = 2, // [d]
};

enum class ComparisonModifier { Direct, Any, All };

class Expression {
public:
    enum class Kind { KeyPath, Constant, Function };

    Expression(); // the constant nil
    static Expression keyPath(const QString& path);
    static Expression constant(const Value& value);
    // Supported functions: abs(x).
    static Expression function(const QString& name, std::vector<Expression> arguments);

    Kind kind() const;
    const QString& keyPath() const;      // KeyPath
    QStringList keyPathComponents() const;
    const Value& constantValue() const;  // Constant
    const QString& functionName() const; // Function
    const std::vector<Expression>& arguments() const;

    QString toString() const;
    friend bool operator==(const Expression& a, const Expression& b);

private:
    struct Node;
    std::shared_ptr<const Node> node_;
};

class Predicate {
public:
    enum class Kind { True, False, Comparison, And, Or, Not };

    Predicate(); // TRUEPREDICATE
    static Predicate truePredicate();
    static Predicate falsePredicate();
    static Predicate comparison(const Expression& left, ComparisonOperator op, const Expression& right,
                                unsigned options = NoComparisonOptions,
                                ComparisonModifier modifier = ComparisonModifier::Direct);
    // AND of nothing is true, OR of nothing is false.
    static Predicate andPredicate(std::vector<Predicate> subpredicates);
    static Predicate orPredicate(std::vector<Predicate> subpredicates);
    static Predicate notPredicate(const Predicate& subpredicate);

    static Result<Predicate> parse(QStringView text);
    static Result<Predicate> fromFormat(QStringView format, const ValueList& arguments = {});

    Kind kind() const;
    // Comparison
    const Expression& left() const;
    const Expression& right() const;
    ComparisonOperator op() const;
    unsigned options() const;
    ComparisonModifier modifier() const;
    // And, Or, Not
    const std::vector<Predicate>& subpredicates() const;

    QString toString() const;
    friend bool operator==(const Predicate& a, const Predicate& b);

private:
    struct Node;
    std::shared_ptr<const Node> node_;
};

QString operatorText(ComparisonOperator op);

} // namespace store
