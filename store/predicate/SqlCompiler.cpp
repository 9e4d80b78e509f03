#include "store/predicate/SqlCompiler.h"

#include "store/persistence/Sqlite.h"
#include "store/predicate/PredicateEvaluator.h"
#include "store/predicate/StringMatching.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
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

    // A compiled condition and how many to-one look-ups it may make for a row.
    struct Term {
        QString sql;
        int lookups = 0;
    };

    Result<Term> predicate(const Predicate& p)
    {
        switch (p.kind()) {
        case Predicate::Kind::True: return Term{QStringLiteral("1")};
        case Predicate::Kind::False: return Term{QStringLiteral("0")};
        case Predicate::Kind::Not: {
            auto sub = predicate(p.subpredicates().front());
            if (!sub)
                return sub;
            return Term{QStringLiteral("(NOT ") + sub->sql + QLatin1Char(')'), sub->lookups};
        }
        case Predicate::Kind::And:
        case Predicate::Kind::Or: {
            // Every term is 0 or 1, so the order is free: SQLite stops at the first term that
            // decides, and the terms that read only the row go before those that look values up.
            struct Part {
                Term term;
                ValueList bindings;
            };
            std::vector<Part> parts;
            for (const Predicate& s : p.subpredicates()) {
                const qsizetype before = bindings.size();
                auto sub = predicate(s);
                if (!sub)
                    return sub;
                parts.push_back({sub.value(), bindings.mid(before)});
                bindings.resize(before);
            }
            std::stable_sort(parts.begin(), parts.end(),
                             [](const Part& a, const Part& b) { return a.term.lookups < b.term.lookups; });
            QStringList sql;
            int lookups = 0;
            for (const Part& part : parts) {
                sql << part.term.sql;
                bindings.append(part.bindings);
                lookups += part.term.lookups;
            }
            return Term{QLatin1Char('(')
                            + sql.join(p.kind() == Predicate::Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "))
                            + QLatin1Char(')'),
                        lookups};
        }
        case Predicate::Kind::Comparison: {
            const int before = lookups_;
            auto sql = comparison(p);
            if (!sql)
                return sql.error();
            return Term{sql.value(), lookups_ - before};
        }
        }
        return Term{QStringLiteral("0")};
    }

    // The key path's value. A hop the plan looks up lazily becomes a correlated subquery from there
    // on, evaluated only when the comparison is reached; the others are LEFT JOINs, made once per row.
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
        if (hops.empty() && resolved->attribute)
            readColumns_.insert(resolved->attribute->name);
        else if (!hops.empty())
            readColumns_.insert(hops.front()->name);
        QString lookedUpLink; // set once a hop is looked up: the SQL of the link to the next record
        const EntityDescription* linkDestination = nullptr;
        for (const RelationshipDescription* r : hops) {
            prefix += QLatin1Char('.') + r->name;
            if (lookedUpLink.isEmpty() && !(inFilter_ && lazy_.contains(prefix))) {
                auto it = aliases_.find(prefix);
                if (it == aliases_.end()) {
                    QString next = QStringLiteral("t%1").arg(aliases_.size() + 1);
                    joins += QStringLiteral(" LEFT JOIN %1 %2 ON %2.id = %3.%4")
                                 .arg(quoteIdentifier(r->destination->name()), next, alias, quoteIdentifier(r->name));
                    it = aliases_.insert(prefix, next);
                }
                alias = it.value();
                continue;
            }
            lookedUpLink = lookedUpLink.isEmpty() ? alias + QLatin1Char('.') + quoteIdentifier(r->name)
                                                  : lookUp(*linkDestination, quoteIdentifier(r->name), lookedUpLink);
            linkDestination = r->destination;
        }
        Operand o;
        // A link compared with nil (or an object ID): the related row's id, so a link to a record
        // that no longer exists reads as nil, as in memory.
        const QString column = resolved->attribute ? quoteIdentifier(resolved->attribute->name) : QStringLiteral("id");
        o.cls = resolved->attribute ? classOfAttribute(resolved->attribute->type) : Cls::Number;
        o.sql = lookedUpLink.isEmpty() ? alias + QLatin1Char('.') + column : lookUp(*linkDestination, column, lookedUpLink);
        return o;
    }

    // (SELECT lN.column FROM entity lN WHERE lN.id = link): nil where the link is nil or dangles.
    // A link column is tested first, so that rows without the link open no cursor.
    QString lookUp(const EntityDescription& entity, const QString& column, const QString& link)
    {
        const QString alias = QStringLiteral("l%1").arg(++lookups_);
        const QString select = QStringLiteral("(SELECT %1.%2 FROM %3 %1 WHERE %1.id = %4)")
                                   .arg(alias, column, quoteIdentifier(entity.name()), link);
        if (link.startsWith(QLatin1Char('(')))
            return select;
        return QStringLiteral("(CASE WHEN %1 IS NOT NULL THEN %2 END)").arg(link, select);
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

    // `a.b.x IN {...}` (or `{...} CONTAINS a.b.x`) without a nil element: the key path and the
    // list's elements of the attribute's kind, folded as the options ask. None for other shapes.
    struct LinkIn {
        ResolvedKeyPath resolved;
        ValueList elements;
    };
    std::optional<LinkIn> linkIn(const Predicate& p) const
    {
        if (p.kind() != Predicate::Kind::Comparison)
            return std::nullopt;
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
        return LinkIn{resolved.value(), elements};
    }

    // A LinkIn as look-ups from the link column:
    // (t0.a IS NOT NULL AND t0.a IN (SELECT s1.id FROM A s1 WHERE s1.b IN (SELECT s2.id ... WHERE s2.x IN ...))).
    // SQLite then reads the rows through the link's index instead of joining every row and testing
    // the value. A missing or dangling link matches no id, so the result is 0 where the value is nil,
    // as in memory. Empty when the comparison has another shape.
    std::optional<QString> linkLookup(const Predicate& p)
    {
        auto in = linkIn(p);
        if (!in)
            return std::nullopt;
        if (in->elements.isEmpty())
            return QStringLiteral("0");
        const auto& hops = in->resolved.hops;
        const AttributeDescription& attribute = *in->resolved.attribute;
        const QString alias = QStringLiteral("s%1").arg(hops.size());
        QString column = alias + QLatin1Char('.') + quoteIdentifier(attribute.name);
        if (classOfAttribute(attribute.type) == Cls::Text && p.options())
            column = QStringLiteral("qv_fold(%1, %2)").arg(column).arg(p.options());
        QString inner = column + QStringLiteral(" IN (SELECT value FROM json_each(?))");
        for (size_t i = hops.size(); i-- > 1;)
            inner = QStringLiteral("s%1.%2 IN (SELECT s%3.id FROM %4 s%3 WHERE %5)")
                        .arg(i)
                        .arg(quoteIdentifier(hops[i]->name))
                        .arg(i + 1)
                        .arg(quoteIdentifier(hops[i]->destination->name()), inner);
        readColumns_.insert(hops[0]->name);
        const QString link = QStringLiteral("t0.") + quoteIdentifier(hops[0]->name);
        bindings.append(Value(in->elements));
        return QStringLiteral("(%1 IS NOT NULL AND %1 IN (SELECT s1.id FROM %2 s1 WHERE %3))")
            .arg(link, quoteIdentifier(hops[0]->destination->name()), inner);
    }

    // SELECT <aggregate or alias>.id of the records a one-hop LinkIn's values match, under alias.
    QString matchingTargets(const LinkIn& in, unsigned options, const QString& alias, const QString& what)
    {
        const AttributeDescription& attribute = *in.resolved.attribute;
        QString column = alias + QLatin1Char('.') + quoteIdentifier(attribute.name);
        if (classOfAttribute(attribute.type) == Cls::Text && options)
            column = QStringLiteral("qv_fold(%1, %2)").arg(column).arg(options);
        bindings.append(Value(in.elements));
        return QStringLiteral("SELECT %1 FROM %2 %3 WHERE %4 IN (SELECT value FROM json_each(?))")
            .arg(what, quoteIdentifier(in.resolved.hops[0]->destination->name()), alias, column);
    }

    // Plans, before compiling, which to-one hops the filter looks up where a comparison needs them
    // (a correlated subquery, made only when an AND or OR reaches it) instead of joining them for
    // every row: a hop that one comparison reads, and a hop whose comparisons all read one value
    // behind a test of the row's own columns in one AND (the hidden-transaction rule reads a
    // receiver only for one type). A hop read more often, or by a sort key, stays joined.
    void plan(const std::optional<Predicate>& p, const std::vector<SortDescriptor>& sorts)
    {
        QSet<QString> sorted;
        for (const SortDescriptor& d : sorts)
            addHopReads(d.keyPath, sorted);
        if (!p)
            return;
        const HopReads all = hopReads(*p);
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it->size() == 1)
                lazy_.insert(it.key());
        markGuarded(*p, all);
        lazy_ -= sorted;
    }

    void setInFilter(bool inFilter) { inFilter_ = inFilter; }
    // The columns of t0 the compiled parts read (attributes and links).
    const QSet<QString>& readColumns() const { return readColumns_; }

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
    // Hop prefix (".payer", ".payer.payerName") -> the key path of each comparison read through it.
    using HopReads = QHash<QString, QStringList>;

    template <class Add>
    void forEachHopPrefix(const QString& keyPath, Add&& add) const
    {
        auto resolved = resolveKeyPath(entity_, keyPath);
        if (!resolved)
            return;
        auto hops = resolved->hops;
        if (resolved->relationship)
            hops.push_back(resolved->relationship);
        QString prefix;
        for (const RelationshipDescription* r : hops) {
            prefix += QLatin1Char('.') + r->name;
            add(prefix);
        }
    }

    void addHopReads(const QString& keyPath, QSet<QString>& prefixes) const
    {
        forEachHopPrefix(keyPath, [&](const QString& prefix) { prefixes.insert(prefix); });
    }

    void addHopReads(const Expression& e, HopReads& reads) const
    {
        if (e.kind() == Expression::Kind::KeyPath)
            forEachHopPrefix(e.keyPath(), [&](const QString& prefix) { reads[prefix] << e.keyPath(); });
        else if (e.kind() == Expression::Kind::Function)
            for (const Expression& a : e.arguments())
                addHopReads(a, reads);
    }

    HopReads hopReads(const Predicate& p) const
    {
        HopReads reads;
        if (p.kind() == Predicate::Kind::Comparison) {
            if (!linkIn(p)) {
                addHopReads(p.left(), reads);
                addHopReads(p.right(), reads);
            }
            return reads;
        }
        for (const Predicate& s : p.subpredicates())
            for (auto [prefix, keyPaths] : hopReads(s).asKeyValueRange())
                reads[prefix] << keyPaths;
        return reads;
    }

    // Marks the hops read only behind a row-only operand of an AND; returns the subtree's reads.
    HopReads markGuarded(const Predicate& p, const HopReads& all)
    {
        if (p.kind() == Predicate::Kind::Comparison)
            return hopReads(p);
        HopReads reads;
        bool guarded = false;
        for (const Predicate& s : p.subpredicates()) {
            const HopReads sub = markGuarded(s, all);
            guarded = guarded || sub.isEmpty();
            for (auto [prefix, keyPaths] : sub.asKeyValueRange())
                reads[prefix] << keyPaths;
        }
        if (p.kind() == Predicate::Kind::And && guarded)
            for (auto [prefix, keyPaths] : reads.asKeyValueRange())
                if (keyPaths.size() == all.value(prefix).size() && QSet<QString>(keyPaths.begin(), keyPaths.end()).size() == 1)
                    lazy_.insert(prefix);
        return reads;
    }

    const EntityDescription& entity_;
    QHash<QString, QString> aliases_;
    QSet<QString> lazy_;
    QSet<QString> readColumns_;
    bool inFilter_ = false;
    int lookups_ = 0;
};

} // namespace

// Whether an index of the entity starts with the first sort key (a column of the row) and holds
// every column the query reads, so that SQLite can walk it in the sort's order without the rows.
static bool anIndexCoversTheSort(const EntityDescription& entity, const std::vector<SortDescriptor>& sortDescriptors,
                                 const QSet<QString>& readColumns)
{
    if (sortDescriptors.empty() || !entity.attribute(sortDescriptors.front().keyPath))
        return false;
    for (const IndexDescription& index : entity.indexes()) {
        if (index.columns.front().name != sortDescriptors.front().keyPath)
            continue;
        QSet<QString> held;
        for (const IndexColumn& c : index.columns)
            held.insert(c.name);
        if (held.contains(readColumns))
            return true;
    }
    return false;
}

// The IDs of an account selection (an IN over one link's value, in an AND) sorted by columns of
// the row. SQLite reads an IN's matches through the link's index one value at a time and then sorts
// them all; here the rows of the first matching record come from an index that holds them in the
// sort's order, merged with the other records' rows (sorted, and usually none): one account's list
// comes out of its index without a sort. The rows are those of the plain form, as is the order
// (ties by ID). None where the shape or the indexes do not allow it.
static std::optional<SqlQuery> compileLinkSelectionInIndexOrder(const EntityDescription& entity, const Predicate& predicate,
                                                                const std::vector<SortDescriptor>& sorts)
{
    if (predicate.kind() != Predicate::Kind::And || sorts.empty())
        return std::nullopt;
    for (const SortDescriptor& d : sorts)
        if (!entity.attribute(d.keyPath))
            return std::nullopt;
    const auto& parts = predicate.subpredicates();
    for (size_t i = 0; i < parts.size(); ++i) {
        Compiler c(entity);
        auto in = c.linkIn(parts[i]);
        if (!in || in->elements.isEmpty() || in->resolved.hops.size() != 1)
            continue;
        std::vector<Predicate> others(parts.begin(), parts.end());
        others.erase(others.begin() + qsizetype(i));
        const Predicate rest = Predicate::andPredicate(others);
        c.plan(rest, sorts);
        c.setInFilter(true);
        auto restSql = others.empty() ? Result<Compiler::Term>(Compiler::Term{QStringLiteral("1")}) : c.predicate(rest);
        if (!restSql || !c.joins.isEmpty())
            return std::nullopt;
        const ValueList restBindings = c.bindings;
        c.bindings.clear();
        const QString link = in->resolved.hops[0]->name;
        QSet<QString> read = c.readColumns();
        read.insert(link);
        QStringList columns{QStringLiteral("t0.id")};
        QStringList order;
        for (qsizetype k = 0; k < qsizetype(sorts.size()); ++k) {
            read.insert(sorts[size_t(k)].keyPath);
            columns << QStringLiteral("t0.") + quoteIdentifier(sorts[size_t(k)].keyPath);
            order << QStringLiteral("%1 %2").arg(k + 2).arg(sorts[size_t(k)].ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
        }
        order << QStringLiteral("1 ASC");
        bool inOrder = false;
        for (const IndexDescription& index : entity.indexes()) {
            QSet<QString> held;
            for (const IndexColumn& column : index.columns)
                held.insert(column.name);
            inOrder = inOrder
                      || (index.columns.size() > 1 && index.columns[0].name == link
                          && index.columns[1].name == sorts.front().keyPath && held.contains(read));
        }
        if (!inOrder)
            return std::nullopt;
        const unsigned options = parts[i].options();
        const QString t0link = QStringLiteral("t0.") + quoteIdentifier(link);
        const QString first =
            QStringLiteral("%1 = (%2)").arg(t0link, c.matchingTargets(*in, options, QStringLiteral("m1"), QStringLiteral("min(m1.id)")));
        c.bindings.append(restBindings);
        const QString otherTargets = c.matchingTargets(*in, options, QStringLiteral("m2"), QStringLiteral("m2.id"));
        const QString firstTarget = c.matchingTargets(*in, options, QStringLiteral("m3"), QStringLiteral("min(m3.id)"));
        const QString otherRecords = QStringLiteral("%1 IN (%2 AND m2.id > (%3))").arg(t0link, otherTargets, firstTarget);
        c.bindings.append(restBindings);
        const QString arm = QStringLiteral("SELECT %1 FROM %2 t0 WHERE (%3 AND %4)")
                                .arg(columns.join(QStringLiteral(", ")), quoteIdentifier(entity.name()));
        SqlQuery q;
        q.sql = arm.arg(first, restSql->sql) + QStringLiteral(" UNION ALL ") + arm.arg(otherRecords, restSql->sql)
                + QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
        q.bindings = c.bindings;
        return q;
    }
    return std::nullopt;
}

Result<SqlQuery> compileSelect(const EntityDescription& entity, const QString& selectList,
                               const std::optional<Predicate>& predicate,
                               const std::vector<SortDescriptor>& sortDescriptors, int limit)
{
    const bool idsOnly = selectList == QLatin1String("t0.id");
    if (idsOnly && limit <= 0 && predicate)
        if (auto merged = compileLinkSelectionInIndexOrder(entity, *predicate, sortDescriptors))
            return *merged;
    Compiler c(entity);
    c.plan(predicate, sortDescriptors);
    QString where;
    if (predicate) {
        c.setInFilter(true);
        auto w = c.predicate(*predicate);
        if (!w)
            return w.error();
        where = w->sql;
        c.setInFilter(false);
    }
    QStringList order;
    for (const SortDescriptor& d : sortDescriptors) {
        auto o = c.keyPathOperand(d.keyPath);
        if (!o)
            return o.error();
        order << o->sql + (d.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    order << QStringLiteral("t0.id ASC");
    const bool filtered = !where.isEmpty() && where != QLatin1String("1");
    // Without a limit every row is tested anyway: unless an index holds all the query reads (then
    // SQLite walks it in order and never touches a row), the unary + keeps SQLite from walking a sort
    // index and looking up (and joining) each row on the way, so it filters in one pass (in table
    // order, or through an index of the filter) and sorts the matches.
    if (filtered && limit <= 0 && !(idsOnly && anIndexCoversTheSort(entity, sortDescriptors, c.readColumns())))
        for (qsizetype i = 0; i + 1 < order.size(); ++i)
            order[i].prepend(QLatin1Char('+'));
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
