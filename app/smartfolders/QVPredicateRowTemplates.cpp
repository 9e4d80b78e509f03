/*
 * Converts between editable rows and stored predicates, with an ordered list of templates as the
 * only description of what a row may hold. Reading goes from rowsForPredicate(), which splits the
 * top AND or OR, to rowForPredicate(), which takes the first template that accepts a comparison
 * and otherwise keeps the condition whole. Writing goes back through predicateForRows() and
 * predicateForRow(). A template therefore needs key paths, operators and a value kind that agree
 * in both directions, or its rows come back as kept conditions. The order of the list matters too:
 * its first entry supplies the default row.
 */
#include "app/smartfolders/QVPredicateRowTemplates.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <algorithm>
#include <cmath>

using store::ComparisonOperator;
using store::Expression;
using store::Predicate;
using store::Value;

namespace {

// The operator lists do two jobs: rowForPredicate() accepts a stored comparison only if its
// operator is listed, and defaultRow() starts with the first entry, so a new amount row begins as
// "is less than".
const QList<ComparisonOperator> kOrderOperators = {ComparisonOperator::Less, ComparisonOperator::LessOrEqual,
                                                   ComparisonOperator::Greater, ComparisonOperator::GreaterOrEqual,
                                                   ComparisonOperator::Equal, ComparisonOperator::NotEqual};
const QList<ComparisonOperator> kEqualityOperators = {ComparisonOperator::Equal, ComparisonOperator::NotEqual};
// Ordering operators are left out, so a stored "subject < x" matches no template and stays a kept
// condition.
const QList<ComparisonOperator> kTextOperators = {ComparisonOperator::Contains, ComparisonOperator::BeginsWith,
                                                  ComparisonOperator::EndsWith, ComparisonOperator::Equal,
                                                  ComparisonOperator::NotEqual};

// Numbers compare by value whatever their stored type, so an integer 7 equals a double 7.0; other
// kinds use the plain comparison of Value.
bool sameValue(const Value& a, const Value& b)
{
    if (a.isNumeric() && b.isNumeric())
        return a.toDouble() == b.toDouble();
    return a == b;
}

} // namespace

// If either row is kept, only the kept conditions count. A kept row never equals a template row,
// because one optional is then filled and the other empty.
bool operator==(const QVPredicateRow& a, const QVPredicateRow& b)
{
    if (a.isKept() || b.isKept())
        return a.keptCondition == b.keptCondition;
    return a.templateIdentifier == b.templateIdentifier && a.keyPath == b.keyPath && a.op == b.op
           && sameValue(a.value, b.value) && a.options == b.options;
}

// Falls back to the key path itself, so an unlisted one still shows as something readable.
QString QVPredicateRowTemplate::titleForLeft(const QString& keyPath) const
{
    for (const QVRowItem& item : leftExpressions)
        if (item.value == keyPath)
            return item.title;
    return keyPath;
}

// The match is exact, including case. rowForPredicate() accepts any string for a Choice row, so a
// stored constant outside the list can arrive here and is then shown as it is.
QString QVPredicateRowTemplate::titleForChoice(const QString& value) const
{
    for (const QVRowItem& item : choices)
        if (item.value == value)
            return item.title;
    return value;
}

// An operator without its own title gets the general text from store::operatorText().
QString QVPredicateRowTemplate::titleForOperator(ComparisonOperator op) const
{
    return operatorTitles.value(op, store::operatorText(op));
}

// Builds a new list on every call, so the titles are translated at that moment. Identifiers, key
// paths and choice values are not translated: they are matched against stored predicates, and
// changing one turns existing conditions into kept ones.
QList<QVPredicateRowTemplate> QVPredicateRowTemplates::standardTemplates()
{
    // One operator needs different words for each value kind: Less reads "is less than" for an
    // amount but "is before" for a date.
    const QMap<ComparisonOperator, QString> numberTitles = {
        {ComparisonOperator::Less, tr("is less than")},     {ComparisonOperator::LessOrEqual, tr("is at most")},
        {ComparisonOperator::Greater, tr("is more than")},  {ComparisonOperator::GreaterOrEqual, tr("is at least")},
        {ComparisonOperator::Equal, tr("is")},              {ComparisonOperator::NotEqual, tr("is not")}};
    const QMap<ComparisonOperator, QString> dateTitles = {
        {ComparisonOperator::Less, tr("is before")},       {ComparisonOperator::LessOrEqual, tr("is on or before")},
        {ComparisonOperator::Greater, tr("is after")},     {ComparisonOperator::GreaterOrEqual, tr("is on or after")},
        {ComparisonOperator::Equal, tr("is on")},          {ComparisonOperator::NotEqual, tr("is not on")}};
    const QMap<ComparisonOperator, QString> textTitles = {
        {ComparisonOperator::Contains, tr("contains")},  {ComparisonOperator::BeginsWith, tr("begins with")},
        {ComparisonOperator::EndsWith, tr("ends with")}, {ComparisonOperator::Equal, tr("is")},
        {ComparisonOperator::NotEqual, tr("is not")}};
    const QMap<ComparisonOperator, QString> choiceTitles = {{ComparisonOperator::Equal, tr("is")},
                                                           {ComparisonOperator::NotEqual, tr("is not")}};
    const QMap<ComparisonOperator, QString> periodTitles = {{ComparisonOperator::Equal, tr("is in")},
                                                           {ComparisonOperator::NotEqual, tr("is not in")}};
    // Text rows ignore case and accents by default; the flags go into each new row and from there
    // into its predicate.
    const unsigned folded = store::CaseInsensitive | store::DiacriticInsensitive;

    QList<QVPredicateRowTemplate> list;
    // The initializers follow the member order of QVPredicateRowTemplate: identifier, left
    // expressions, operators, operator titles, value kind, choices, options. Being first, this
    // template also gives the row that defaultRow() returns when no identifier is passed.
    list.append({QStringLiteral("text"),
                 {{QStringLiteral("payer.payerName.displayName"), tr("Payer name")},
                  {QStringLiteral("payer.payerEmail"), tr("Payer e-mail")},
                  {QStringLiteral("payer.payerBusiness"), tr("Payer business")},
                  {QStringLiteral("payer.payerCountry"), tr("Payer country")},
                  {QStringLiteral("receiver.receiver"), tr("Receiver e-mail")},
                  {QStringLiteral("subject"), tr("Subject")},
                  {QStringLiteral("transactionID"), tr("Transaction ID")},
                  {QStringLiteral("additionalInfo.searchableNote"), tr("Note")}},
                 kTextOperators, textTitles, QVRowValueKind::Text, {}, folded});
    list.append({QStringLiteral("amount"),
                 {{QStringLiteral("grossAmount.amount"), tr("Gross amount")},
                  {QStringLiteral("netAmount.amount"), tr("Net amount")},
                  {QStringLiteral("feeAmount.amount"), tr("Fee")},
                  {QStringLiteral("taxAmount.amount"), tr("Tax")},
                  {QStringLiteral("settleAmount.amount"), tr("Settled amount")}},
                 kOrderOperators, numberTitles, QVRowValueKind::Number, {}, store::NoComparisonOptions});
    list.append({QStringLiteral("date"),
                 {{QStringLiteral("paymentDate"), tr("Payment date")}},
                 kOrderOperators, dateTitles, QVRowValueKind::Date, {}, store::NoComparisonOptions});
    // The left expression is only a title with an empty key path. The choices are the real key
    // paths, so "Payment period is in today" is stored as today == true, and "is not in" as today
    // != true.
    list.append({QStringLiteral("period"),
                 {{QString(), tr("Payment period")}},
                 kEqualityOperators, periodTitles, QVRowValueKind::Period,
                 {{QStringLiteral("today"), tr("today")},
                  {QStringLiteral("yesterday"), tr("yesterday")},
                  {QStringLiteral("thisWeek"), tr("this week")},
                  {QStringLiteral("lastWeek"), tr("last week")},
                  {QStringLiteral("thisMonth"), tr("this month")},
                  {QStringLiteral("lastMonth"), tr("last month")},
                  {QStringLiteral("thisQuarter"), tr("this quarter")},
                  {QStringLiteral("lastQuarter"), tr("last quarter")},
                  {QStringLiteral("thisYear"), tr("this year")},
                  {QStringLiteral("lastYear"), tr("last year")}},
                 store::NoComparisonOptions});
    list.append({QStringLiteral("age"),
                 {{QStringLiteral("ageInDays"), tr("Age in days")},
                  {QStringLiteral("ageInWeeks"), tr("Age in weeks")},
                  {QStringLiteral("ageInMonths"), tr("Age in months")}},
                 kOrderOperators, numberTitles, QVRowValueKind::Integer, {}, store::NoComparisonOptions});
    // defaultRow() tests for this identifier to start with the current year, so the two must
    // change together.
    list.append({QStringLiteral("year"),
                 {{QStringLiteral("year"), tr("Year")}},
                 kOrderOperators, numberTitles, QVRowValueKind::Integer, {}, store::NoComparisonOptions});
    // Choice values are compared with case, so "send-money" and "Send-Money (instant)" must keep
    // their exact spelling. The first choice is the value of a new row.
    list.append({QStringLiteral("type"),
                 {{QStringLiteral("transactionTypeForSmartFolder"), tr("Type")}},
                 kEqualityOperators, choiceTitles, QVRowValueKind::Choice,
                 {{QStringLiteral("web-accept"), tr("Website payment")},
                  {QStringLiteral("express-checkout"), tr("Express checkout")},
                  {QStringLiteral("cart"), tr("Shopping cart")},
                  {QStringLiteral("send-money"), tr("Money sent")},
                  {QStringLiteral("Send-Money (instant)"), tr("Money sent (instant)")},
                  {QStringLiteral("Send-Money (echeck)"), tr("Money sent (eCheck)")},
                  {QStringLiteral("masspay"), tr("Mass payment")},
                  {QStringLiteral("subscr-payment"), tr("Subscription payment")},
                  {QStringLiteral("virtual-terminal"), tr("Virtual terminal")},
                  {QStringLiteral("mercht-pmt"), tr("Merchant payment")},
                  {QStringLiteral("credit"), tr("Credit")},
                  {QStringLiteral("debit"), tr("Debit")}},
                 store::NoComparisonOptions});
    list.append({QStringLiteral("status"),
                 {{QStringLiteral("statusForSmartFolder"), tr("Status")}},
                 kEqualityOperators, choiceTitles, QVRowValueKind::Choice,
                 {{QStringLiteral("Completed"), tr("Completed")},
                  {QStringLiteral("Pending"), tr("Pending")},
                  {QStringLiteral("Pending (echeck)"), tr("Pending (eCheck)")},
                  {QStringLiteral("Pending (multi-currency)"), tr("Pending (currency not accepted yet)")},
                  {QStringLiteral("Pending (unilateral)"), tr("Pending (receiver not registered)")},
                  {QStringLiteral("Pending (verify)"), tr("Pending (account not verified)")},
                  {QStringLiteral("Pending (paymentreview)"), tr("Pending (under review)")},
                  {QStringLiteral("Refunded"), tr("Refunded")},
                  {QStringLiteral("Partially-Refunded"), tr("Partially refunded")},
                  {QStringLiteral("Reversed"), tr("Reversed")},
                  {QStringLiteral("Canceled-Reversal"), tr("Reversal canceled")},
                  {QStringLiteral("Denied"), tr("Denied")},
                  {QStringLiteral("Failed"), tr("Failed")},
                  {QStringLiteral("Expired"), tr("Expired")},
                  {QStringLiteral("Voided"), tr("Voided")},
                  {QStringLiteral("Processed"), tr("Processed")},
                  {QStringLiteral("In-Progress"), tr("In progress")}},
                 store::NoComparisonOptions});
    list.append({QStringLiteral("address"),
                 {{QStringLiteral("addressForSmartFolder"), tr("Address")}},
                 kTextOperators, textTitles, QVRowValueKind::Text, {}, folded});
    // A single choice, so that the row reads as a sentence: "Payment is from an auction" or
    // "Payment is not from an auction".
    list.append({QStringLiteral("tradingPlatform"),
                 {{QStringLiteral("paymentItemInfo.tradingPlatform"), tr("Payment")}},
                 kEqualityOperators, choiceTitles, QVRowValueKind::Choice,
                 {{QStringLiteral("auction"), tr("from an auction")}},
                 store::NoComparisonOptions});
    return list;
}

QVPredicateRowTemplates::QVPredicateRowTemplates(QList<QVPredicateRowTemplate> templates)
    : m_templates(std::move(templates))
{
}

// The pointer refers into m_templates, so it must not be held across insertTemplate(). An unknown
// identifier gives null.
const QVPredicateRowTemplate* QVPredicateRowTemplates::templateWithIdentifier(const QString& identifier) const
{
    for (const QVPredicateRowTemplate& rowTemplate : m_templates)
        if (rowTemplate.identifier == identifier)
            return &rowTemplate;
    return nullptr;
}

// Clamping keeps the insertion in range: with ten templates, position 99 appends and -1 inserts at
// the front.
void QVPredicateRowTemplates::insertTemplate(const QVPredicateRowTemplate& rowTemplate, qsizetype position)
{
    m_templates.insert(std::clamp<qsizetype>(position, 0, m_templates.size()), rowTemplate);
}

// Fills a row from the first left expression, the first operator and a starting value that fits
// the value kind. Without arguments the standard list gives "Payer name contains" with an empty
// text.
QVPredicateRow QVPredicateRowTemplates::defaultRow(const QString& templateIdentifier) const
{
    const QVPredicateRowTemplate* rowTemplate =
        templateIdentifier.isEmpty() ? (m_templates.isEmpty() ? nullptr : &m_templates.front())
                                     : templateWithIdentifier(templateIdentifier);
    QVPredicateRow row;
    // With an empty list or an unknown identifier there is nothing to choose from, so the row
    // keeps an always-true condition instead of being half filled.
    if (!rowTemplate) {
        row.keptCondition = Predicate::truePredicate();
        return row;
    }
    row.templateIdentifier = rowTemplate->identifier;
    // value(0) gives an empty item for an empty list, where an index would be out of range.
    row.keyPath = rowTemplate->leftExpressions.value(0).value;
    row.op = rowTemplate->operators.value(0, ComparisonOperator::Equal);
    row.options = rowTemplate->options;
    switch (rowTemplate->valueKind) {
    case QVRowValueKind::Number:
        row.value = 0.0;
        break;
    case QVRowValueKind::Integer:
        // The cast makes the value a 64-bit integer; ages start at 7.
        row.value = qint64(rowTemplate->identifier == QStringLiteral("year") ? QDate::currentDate().year() : 7);
        break;
    case QVRowValueKind::Date: {
        const QDate today = QDate::currentDate();
        // startOfDay() gives the first instant of the day in local time, also where a clock change
        // skips midnight. Milliseconds times 1000 are microseconds: one second after the epoch is
        // 1000 ms and becomes 1000000.
        row.value = store::Timestamp{today.startOfDay().toMSecsSinceEpoch() * 1000};
        break;
    }
    case QVRowValueKind::Text:
        row.value = QString();
        break;
    case QVRowValueKind::Choice:
        row.value = rowTemplate->choices.value(0).value;
        break;
    case QVRowValueKind::Period:
        // Replaces the empty key path set above with the first period, because a period is stored
        // as a key path compared with true.
        row.keyPath = rowTemplate->choices.value(0).value;
        row.value = true;
        break;
    }
    return row;
}

// A kept condition goes back exactly as it was read. Other rows become key path, operator,
// constant, with the options of the row and not of its template.
Predicate QVPredicateRowTemplates::predicateForRow(const QVPredicateRow& row) const
{
    if (row.keptCondition)
        return *row.keptCondition;
    return Predicate::comparison(Expression::keyPath(row.keyPath), row.op, Expression::constant(row.value), row.options);
}

// Tries the templates in order and returns the first row whose operator, key path and value type
// all fit. The kept row is prepared first, so each way of failing ends with the condition
// preserved.
QVPredicateRow QVPredicateRowTemplates::rowForPredicate(const Predicate& predicate) const
{
    QVPredicateRow kept;
    kept.keptCondition = predicate;
    // Only a direct comparison of a key path with a constant can be shown in editors; "5 < year",
    // with the sides swapped, is kept.
    if (predicate.kind() != Predicate::Kind::Comparison || predicate.modifier() != store::ComparisonModifier::Direct
        || predicate.left().kind() != Expression::Kind::KeyPath || predicate.right().kind() != Expression::Kind::Constant)
        return kept;
    const QString keyPath = predicate.left().keyPath();
    const Value& value = predicate.right().constantValue();
    for (const QVPredicateRowTemplate& rowTemplate : m_templates) {
        if (!rowTemplate.operators.contains(predicate.op()))
            continue;
        // For a period the key path is looked up among the choices: thisWeek != true is found here
        // and becomes a Period row with the key path thisWeek and NotEqual.
        const bool periodMatch = rowTemplate.valueKind == QVRowValueKind::Period
                                 && std::any_of(rowTemplate.choices.begin(), rowTemplate.choices.end(),
                                                [&](const QVRowItem& item) { return item.value == keyPath; });
        const bool leftMatch = std::any_of(rowTemplate.leftExpressions.begin(), rowTemplate.leftExpressions.end(),
                                           [&](const QVRowItem& item) { return item.value == keyPath; });
        // The left expressions of a Period template do not count as a match, since its entry there
        // is only a title with an empty key path.
        if (!periodMatch && !(leftMatch && rowTemplate.valueKind != QVRowValueKind::Period))
            continue;
        QVPredicateRow row;
        row.templateIdentifier = rowTemplate.identifier;
        row.keyPath = keyPath;
        row.op = predicate.op();
        // Taken from the stored comparison, so a case-sensitive text condition stays
        // case-sensitive when it is written back.
        row.options = predicate.options();
        switch (rowTemplate.valueKind) {
        case QVRowValueKind::Number:
            if (!value.isNumeric())
                continue;
            row.value = value.toDouble();
            break;
        case QVRowValueKind::Integer:
            // A whole number stored as a double is accepted, so 7.0 becomes 7. With 7.5 the
            // template is passed over, because an integer row would change the condition.
            if (!value.isNumeric() || value.toDouble() != std::floor(value.toDouble()))
                continue;
            row.value = value.toInt();
            break;
        case QVRowValueKind::Date:
            if (value.kind() != Value::Kind::Date)
                continue;
            // The stored instant is taken over without rounding it to the start of its day.
            row.value = value;
            break;
        case QVRowValueKind::Text:
        case QVRowValueKind::Choice:
            if (value.kind() != Value::Kind::String)
                continue;
            row.value = value;
            break;
        case QVRowValueKind::Period:
            row.value = value;
            break;
        }
        return row;
    }
    return kept;
}

// The joining predicate is written even for a single row, so the choice of "all" or "any" survives
// saving and reading.
Predicate QVPredicateRowTemplates::predicateForRows(const QVPredicateRows& rows) const
{
    std::vector<Predicate> predicates;
    predicates.reserve(size_t(rows.rows.size()));
    for (const QVPredicateRow& row : rows.rows)
        predicates.push_back(predicateForRow(row));
    return rows.matchAll ? Predicate::andPredicate(std::move(predicates)) : Predicate::orPredicate(std::move(predicates));
}

// Splits one level only. "A and (B or C)" gives two rows under "all", the second a kept condition,
// because rowForPredicate() does not look inside a compound.
QVPredicateRows QVPredicateRowTemplates::rowsForPredicate(const std::optional<Predicate>& predicate) const
{
    QVPredicateRows rows;
    if (!predicate)
        return rows;
    switch (predicate->kind()) {
    case Predicate::Kind::True: // what no rows are stored as
        break;
    case Predicate::Kind::False:
        // An always-false predicate reads as "any" without rows, the counterpart of the
        // always-true one, which leaves matchAll at its default.
        rows.matchAll = false;
        break;
    case Predicate::Kind::And:
    case Predicate::Kind::Or:
        rows.matchAll = predicate->kind() == Predicate::Kind::And;
        for (const Predicate& sub : predicate->subpredicates())
            rows.rows.append(rowForPredicate(sub));
        break;
    default:
        // A lone comparison or a negation becomes one row under "all"; predicateForRows() then
        // writes it as an AND over one predicate.
        rows.rows.append(rowForPredicate(*predicate));
        break;
    }
    return rows;
}
