#include "store/predicate/SqlCompiler.h"

#include "store/persistence/Sqlite.h"
#include "store/predicate/PredicateEvaluator.h"
#include "store/predicate/StringMatching.h"

#include <QtCore/QHash>

#include <cmath>

namespace store {

namespace {

using sqlite::quoteIdentifier;

enum class Cls { Null, Number, Text, Date, Bytes, List };

Cls classOfValue(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Null: return Cls::Null;
    case Value::Kind::Int:
    case Value::Kind::Double:
    case Value::Kind::Bool: return Cls::Number;
    case Value::Kind::String: return Cls::Text;
    case Value::Kind::Date: return Cls::Date;
    case Value::Kind::Binary: return Cls::Bytes;
    case Value::Kind::List: return Cls::List;
    }
    return Cls::Null;
}

Cls classOfAttribute(AttributeType t)
{
    switch (t) {
    case AttributeType::String: return Cls::Text;
    case AttributeType::Int64:
    case AttributeType::Double:
    case AttributeType::Bool: return Cls::Number;
    case AttributeType::Date: return Cls::Date;
    case AttributeType::Binary: return Cls::Bytes;
    }
    return Cls::Null;
}

struct Operand {
    Cls cls = Cls::Null;
    bool isConstant = false;
    Value constant;
    QString sql; // for non-constants
};

class Compiler {
public:
    explicit Compiler(const EntityDescription& entity) : entity_(entity) {}

    QString joins;
    ValueList bindings;

    Result<QString> predicate(const Predicate& p)
    {
        switch (p.kind()) {
        case Predicate::Kind::True: return QStringLiteral("1");
        case Predicate::Kind::False: return QStringLiteral("0");
        case Predicate::Kind::Not: {
            auto sub = predicate(p.subpredicates().front());
            if (!sub)
                return sub;
            return QStringLiteral("(NOT ") + sub.value() + QLatin1Char(')');
        }
        case Predicate::Kind::And:
        case Predicate::Kind::Or: {
            QStringList parts;
            for (const Predicate& s : p.subpredicates()) {
                auto sub = predicate(s);
                if (!sub)
                    return sub;
                parts << sub.value();
            }
            return QLatin1Char('(')
                   + parts.join(p.kind() == Predicate::Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "))
                   + QLatin1Char(')');
        }
        case Predicate::Kind::Comparison: return comparison(p);
        }
        return QStringLiteral("0");
    }

    Result<Operand> keyPathOperand(const QString& keyPath)
    {
        auto resolved = resolveKeyPath(entity_, keyPath);
        if (!resolved)
            return resolved.error();
        QString alias = QStringLiteral("t0");
        QString prefix;
        auto hops = resolved->hops;
        if (resolved->relationship)
            hops.push_back(resolved->relationship);
        for (const RelationshipDescription* r : hops) {
            prefix += QLatin1Char('.') + r->name;
            auto it = aliases_.find(prefix);
            if (it == aliases_.end()) {
                QString next = QStringLiteral("t%1").arg(aliases_.size() + 1);
                joins += QStringLiteral(" LEFT JOIN %1 %2 ON %2.id = %3.%4")
                             .arg(quoteIdentifier(r->destination->name()), next, alias, quoteIdentifier(r->name));
                it = aliases_.insert(prefix, next);
            }
            alias = it.value();
        }
        Operand o;
        if (resolved->attribute) {
            o.cls = classOfAttribute(resolved->attribute->type);
            o.sql = alias + QLatin1Char('.') + quoteIdentifier(resolved->attribute->name);
        } else {
            // A link compared with nil (or an object ID): the joined row's id, so a link to a
            // record that no longer exists reads as nil, as in memory.
            o.cls = Cls::Number;
            o.sql = alias + QStringLiteral(".id");
        }
        return o;
    }

    Result<Operand> operand(const Expression& e)
    {
        switch (e.kind()) {
        case Expression::Kind::Constant: {
            Operand o;
            o.isConstant = true;
            o.constant = e.constantValue();
            o.cls = classOfValue(o.constant);
            return o;
        }
        case Expression::Kind::KeyPath: return keyPathOperand(e.keyPath());
        case Expression::Kind::Function: {
            if (e.functionName() != QLatin1String("abs") || e.arguments().size() != 1)
                return StoreError{QStringLiteral("Unsupported function \"%1\".").arg(e.functionName())};
            auto arg = operand(e.arguments().front());
            if (!arg)
                return arg;
            Operand o;
            if (arg->isConstant || arg->cls != Cls::Number) {
                // Constant folding with the evaluator's rule (abs of a non-number is nil).
                Value v = arg->isConstant ? arg->constant : Value();
                o.isConstant = true;
                if (v.kind() == Value::Kind::Double)
                    o.constant = Value(std::fabs(v.toDouble()));
                else if (v.kind() == Value::Kind::Int || v.kind() == Value::Kind::Bool)
                    o.constant = Value(qint64(std::llabs(v.toInt())));
                o.cls = classOfValue(o.constant);
                return o;
            }
            o.cls = Cls::Number;
            o.sql = QStringLiteral("abs(") + arg->sql + QLatin1Char(')');
            return o;
        }
        }
        return StoreError{QStringLiteral("Unsupported expression.")};
    }

    // The operand as SQL; texts folded when options ask for it (constants folded here, once).
    QString emitOperand(const Operand& o, unsigned options)
    {
        bool fold = options && o.cls == Cls::Text;
        if (o.isConstant) {
            bindings.append(fold ? Value(foldForComparison(o.constant.toString(), options)) : o.constant);
            return QStringLiteral("?");
        }
        return fold ? QStringLiteral("qv_fold(%1, %2)").arg(o.sql).arg(options) : o.sql;
    }

    // `a.b.x IN {...}` without a nil element, as look-ups from the link column:
    // (t0.a IS NOT NULL AND t0.a IN (SELECT s1.id FROM A s1 WHERE s1.b IN (SELECT s2.id ... WHERE s2.x IN ...))).
    // SQLite then reads the rows through the link's index instead of joining every row and testing
    // the value. A missing or dangling link matches no id, so the result is 0 where the value is nil,
    // as in memory. Empty when the comparison has another shape.
    std::optional<QString> linkLookup(const Predicate& p)
    {
        const Expression* key = &p.left();
        const Expression* list = &p.right();
        if (p.op() == ComparisonOperator::Contains)
            std::swap(key, list);
        else if (p.op() != ComparisonOperator::In)
            return std::nullopt;
        if (key->kind() != Expression::Kind::KeyPath || list->kind() != Expression::Kind::Constant
            || list->constantValue().kind() != Value::Kind::List)
            return std::nullopt;
        auto resolved = resolveKeyPath(entity_, key->keyPath());
        if (!resolved || !resolved->attribute || resolved->hops.empty())
            return std::nullopt;
        const Cls cls = classOfAttribute(resolved->attribute->type);
        const unsigned options = p.options();
        ValueList elements;
        for (const Value& e : list->constantValue().toList()) {
            Cls c = classOfValue(e);
            if (c == Cls::Null) // nil IN {..., nil} is true: the joined form tests it
                return std::nullopt;
            if (c == cls)
                elements.append(cls == Cls::Text && options ? Value(foldForComparison(e.toString(), options)) : e);
        }
        if (elements.isEmpty())
            return QStringLiteral("0");
        const auto& hops = resolved->hops;
        const QString alias = QStringLiteral("s%1").arg(hops.size());
        QString column = alias + QLatin1Char('.') + quoteIdentifier(resolved->attribute->name);
        if (cls == Cls::Text && options)
            column = QStringLiteral("qv_fold(%1, %2)").arg(column).arg(options);
        QString inner = column + QStringLiteral(" IN (SELECT value FROM json_each(?))");
        for (size_t i = hops.size(); i-- > 1;)
            inner = QStringLiteral("s%1.%2 IN (SELECT s%3.id FROM %4 s%3 WHERE %5)")
                        .arg(i)
                        .arg(quoteIdentifier(hops[i]->name))
                        .arg(i + 1)
                        .arg(quoteIdentifier(hops[i]->destination->name()), inner);
        const QString link = QStringLiteral("t0.") + quoteIdentifier(hops[0]->name);
        bindings.append(Value(elements));
        return QStringLiteral("(%1 IS NOT NULL AND %1 IN (SELECT s1.id FROM %2 s1 WHERE %3))")
            .arg(link, quoteIdentifier(hops[0]->destination->name()), inner);
    }

    Result<QString> comparison(const Predicate& p)
    {
        if (auto lookup = linkLookup(p))
            return *lookup;
        auto l = operand(p.left());
        if (!l)
            return l.error();
        auto r = operand(p.right());
        if (!r)
            return r.error();
        Operand L = l.value(), R = r.value();
        const unsigned options = p.options();
        ComparisonOperator op = p.op();

        if (op == ComparisonOperator::Contains && L.cls == Cls::List) {
            std::swap(L, R);
            op = ComparisonOperator::In;
        }

        switch (op) {
        case ComparisonOperator::Equal:
        case ComparisonOperator::NotEqual: {
            bool eq = op == ComparisonOperator::Equal;
            bool compatible = L.cls != Cls::List && R.cls != Cls::List
                              && (L.cls == R.cls || L.cls == Cls::Null || R.cls == Cls::Null);
            if (!compatible)
                return eq ? QStringLiteral("0") : QStringLiteral("1");
            QString ls = emitOperand(L, options), rs = emitOperand(R, options);
            return QStringLiteral("(%1 %2 %3)").arg(ls, eq ? QStringLiteral("IS") : QStringLiteral("IS NOT"), rs);
        }
        case ComparisonOperator::Less:
        case ComparisonOperator::LessOrEqual:
        case ComparisonOperator::Greater:
        case ComparisonOperator::GreaterOrEqual: {
            if (L.cls != R.cls || L.cls == Cls::Null || L.cls == Cls::List)
                return QStringLiteral("0");
            QString ls = emitOperand(L, options), rs = emitOperand(R, options);
            QStringList terms;
            if (!L.isConstant)
                terms << ls + QStringLiteral(" IS NOT NULL");
            if (!R.isConstant)
                terms << rs + QStringLiteral(" IS NOT NULL");
            terms << QStringLiteral("%1 %2 %3").arg(ls, operatorText(op), rs);
            return QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        }
        case ComparisonOperator::In: {
            if (!R.isConstant || R.cls != Cls::List || L.cls == Cls::List)
                return QStringLiteral("0");
            bool hasNull = false;
            ValueList elements;
            for (const Value& e : R.constant.toList()) {
                Cls c = classOfValue(e);
                if (c == Cls::Null)
                    hasNull = true;
                else if (c == L.cls || L.cls == Cls::Null)
                    elements.append(L.cls == Cls::Text && options ? Value(foldForComparison(e.toString(), options)) : e);
            }
            if (L.cls == Cls::Null) // nil IN {...}: true only with a nil element
                return hasNull ? QStringLiteral("1") : QStringLiteral("0");
            QStringList terms;
            QString ls = emitOperand(L, options);
            if (!elements.isEmpty()) {
                bindings.append(Value(elements));
                terms << QStringLiteral("COALESCE(%1 IN (SELECT value FROM json_each(?)), 0)").arg(ls);
            }
            if (hasNull) {
                // ls already emitted: a constant left side was bound once; repeat its binding.
                if (L.isConstant)
                    bindings.append(L.constant);
                terms << QStringLiteral("(%1 IS NULL)").arg(L.isConstant ? QStringLiteral("?") : ls);
            }
            if (terms.isEmpty())
                return QStringLiteral("0");
            return QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        }
        case ComparisonOperator::Contains:
        case ComparisonOperator::BeginsWith:
        case ComparisonOperator::EndsWith:
        case ComparisonOperator::Like:
        case ComparisonOperator::Matches: {
            if (L.cls != Cls::Text || R.cls != Cls::Text)
                return QStringLiteral("0");
            QString ls = emitOperand(L, 0), rs = emitOperand(R, 0);
            return QStringLiteral("qv_match(%1, %2, %3, %4)").arg(int(op)).arg(options).arg(ls, rs);
        }
        }
        return QStringLiteral("0");
    }

private:
    const EntityDescription& entity_;
    QHash<QString, QString> aliases_;
};

} // namespace

Result<SqlQuery> compileSelect(const EntityDescription& entity, const QString& selectList,
                               const std::optional<Predicate>& predicate,
                               const std::vector<SortDescriptor>& sortDescriptors, int limit)
{
    Compiler c(entity);
    QString where;
    if (predicate) {
        auto w = c.predicate(*predicate);
        if (!w)
            return w.error();
        where = w.value();
    }
    const bool filtered = !where.isEmpty() && where != QLatin1String("1");
    // Without a limit every row is tested anyway: the unary + keeps SQLite from walking a sort
    // index and looking up (and joining) each row on the way, so it filters in one pass (in table
    // order, or through an index of the filter) and sorts the matches.
    const QString sortKeyPrefix = filtered && limit <= 0 ? QStringLiteral("+") : QString();
    QStringList order;
    for (const SortDescriptor& d : sortDescriptors) {
        auto o = c.keyPathOperand(d.keyPath);
        if (!o)
            return o.error();
        order << sortKeyPrefix + o->sql + (d.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    order << QStringLiteral("t0.id ASC");
    SqlQuery q;
    q.sql = QStringLiteral("SELECT %1 FROM %2 t0%3").arg(selectList, quoteIdentifier(entity.name()), c.joins);
    if (filtered)
        q.sql += QStringLiteral(" WHERE ") + where;
    q.sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    q.bindings = c.bindings;
    if (limit > 0) {
        q.sql += QStringLiteral(" LIMIT ?");
        q.bindings.append(Value(qint64(limit)));
    }
    return q;
}

} // namespace store
