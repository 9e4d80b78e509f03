/*
 * Rewrites a smart folder's condition tree into one over stored payment attributes. The public
 * entry recurses through and, or and not nodes and hands each comparison to translateComparison,
 * which looks for a known key path and returns its replacement, or nullopt to keep the comparison
 * as it stands. Date conditions first become a calendar range, through rangeOfUnit and addUnits,
 * and then bounds on paymentDate that depend on the operator. The moment, zone and first weekday
 * are fixed at construction, so a translator kept past midnight goes on answering for the day it
 * was made.
 */
#include "app/smartfolders/QVSmartFolderPredicateTranslator.h"

#include "platform/Log.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <array>
#include <cmath>

using store::ComparisonModifier;
using store::ComparisonOperator;
using store::Expression;
using store::Predicate;
using store::Timestamp;
using store::Value;
using Op = store::ComparisonOperator;

namespace {

// These are compared without their sign: a condition "greater than 50" also finds an amount of
// -80.
constexpr std::array kAmountKeyPaths{"grossAmount.amount", "netAmount.amount", "taxAmount.amount",
                                     "feeAmount.amount", "settleAmount.amount"};
constexpr std::array kAddressKeyPaths{"payer.address.street1", "payer.address.street2", "payer.address.cityName",
                                      "payer.address.postalCode", "payer.address.stateOrProvince"};
// translateComparison reads the period out of the name itself. A name added here that is neither
// "today" nor "yesterday" and does not end in Week, Month or Year is handled as a quarter.
constexpr std::array kPeriodKeyPaths{"today",    "yesterday", "thisWeek", "lastWeek",    "thisMonth",
                                     "lastMonth", "thisYear",  "lastYear", "thisQuarter", "lastQuarter"};

// An age condition steps back from now by a number of these lengths, then widens the moment it
// reaches to the calendar unit around it.
struct AgeUnit {
    const char* keyPath;
    // The length used for stepping back; a month counts as an average of 30.4375 days, 30.4375 *
    // 86400 = 2629800. It is also the width of the range when the calendar gives none.
    double seconds;
    QVSmartFolderPredicateTranslator::CalendarUnit unit;
};
constexpr std::array kAgeUnits{
    AgeUnit{"ageInDays", 86400, QVSmartFolderPredicateTranslator::CalendarUnit::Day},
    AgeUnit{"ageInWeeks", 604800, QVSmartFolderPredicateTranslator::CalendarUnit::Week},
    AgeUnit{"ageInMonths", 2629800, QVSmartFolderPredicateTranslator::CalendarUnit::Month},
};

// Equality counts as an ordering here, so this accepts what makes sense for numbers and dates and
// turns away the text operators.
bool isOrdering(Op op)
{
    return op == Op::Less || op == Op::LessOrEqual || op == Op::Greater || op == Op::GreaterOrEqual ||
           op == Op::Equal || op == Op::NotEqual;
}

bool isEquality(Op op)
{
    return op == Op::Equal || op == Op::NotEqual;
}

Predicate compare(const QString& keyPath, Op op, const Value& value, unsigned options = store::NoComparisonOptions)
{
    return Predicate::comparison(Expression::keyPath(keyPath), op, Expression::constant(value), options);
}

Predicate compare(const char* keyPath, Op op, const Value& value, unsigned options = store::NoComparisonOptions)
{
    return compare(QString::fromLatin1(keyPath), op, value, options);
}

Timestamp shiftedSeconds(Timestamp t, double seconds)
{
    // Rounds to the nearest whole microsecond, so a fractional age such as 1.5 days (129600
    // seconds) can be used.
    return Timestamp{t.microseconds + qint64(std::llround(seconds * 1e6))};
}

// A stored predicate the translation cannot handle matches nothing, instead of a guess; it is logged.
Predicate unsupported(const Predicate& p, const QString& why)
{
    platform::logError(QStringLiteral("Smart folder condition \"%1\" is not supported: %2").arg(p.toString(), why));
    return Predicate::falsePredicate();
}

// "Send-Money (instant)" with the prefix "Send-Money (" gives {"instant"}; the value loses a leading "=".
struct SplitValue {
    QString value;
    std::optional<QString> detail;
};

// The prefix test is case-sensitive. A value without the prefix comes back whole and without a
// detail, and the replacement is then not used.
SplitValue splitValue(QString value, QLatin1StringView prefix, const QString& replacement)
{
    // The "=" must go first, or a value such as "=Pending (hold)" would fail the prefix test
    // below.
    if (value.startsWith(QLatin1Char('=')))
        value.remove(0, 1);
    if (!value.startsWith(prefix))
        return {value, std::nullopt};
    // What follows the prefix still ends in the closing parenthesis, which chop takes off:
    // "Pending (hold)" leaves "hold".
    QString detail = value.mid(prefix.size());
    detail.chop(1);
    return {replacement, detail};
}

} // namespace

// Reads the clock, the system time zone and the default locale's first weekday once, here.
QVSmartFolderPredicateTranslator::QVSmartFolderPredicateTranslator()
    : QVSmartFolderPredicateTranslator(Timestamp::now(), QTimeZone::systemTimeZone(), QLocale().firstDayOfWeek())
{
}

QVSmartFolderPredicateTranslator::QVSmartFolderPredicateTranslator(Timestamp now, QTimeZone zone,
                                                                   Qt::DayOfWeek firstDayOfWeek)
    : m_now(now), m_zone(std::move(zone)), m_firstDayOfWeek(firstDayOfWeek)
{
}

// Builds a new tree of the same shape in which the comparisons are replaced; the predicate passed
// in is not changed.
Predicate QVSmartFolderPredicateTranslator::migratedSmartFolderPredicateForPredicate(const Predicate& p) const
{
    switch (p.kind()) {
    case Predicate::Kind::And:
    case Predicate::Kind::Or: {
        std::vector<Predicate> translated;
        translated.reserve(p.subpredicates().size());
        for (const Predicate& sub : p.subpredicates())
            translated.push_back(migratedSmartFolderPredicateForPredicate(sub));
        return p.kind() == Predicate::Kind::And ? Predicate::andPredicate(std::move(translated))
                                                : Predicate::orPredicate(std::move(translated));
    }
    case Predicate::Kind::Not:
        // Checked before front() below, which is undefined on an empty list.
        if (p.subpredicates().size() != 1)
            return unsupported(p, QStringLiteral("NOT must have one subpredicate"));
        return Predicate::notPredicate(migratedSmartFolderPredicateForPredicate(p.subpredicates().front()));
    case Predicate::Kind::Comparison:
        // An empty result means that no virtual key path was found, so the comparison already
        // suits the store. A condition that was recognised but cannot be handled comes back as a
        // false predicate instead.
        if (auto t = translateComparison(p))
            return *t;
        return p;
    case Predicate::Kind::True:
    case Predicate::Kind::False:
        return p;
    }
    return p;
}

// Accepts the key path on either side of the operator, so that callers need to handle only one
// order.
std::optional<QVSmartFolderPredicateTranslator::ConstantMatch>
QVSmartFolderPredicateTranslator::constantValueExpressionFromPredicate(const Predicate& p, const QString& keyPath)
{
    if (p.kind() != Predicate::Kind::Comparison)
        return std::nullopt;
    const Expression& left = p.left();
    const Expression& right = p.right();
    if (left.kind() == Expression::Kind::KeyPath && left.keyPath() == keyPath) {
        if (right.kind() == Expression::Kind::Constant)
            return ConstantMatch{right.constantValue(), p.op()};
        return std::nullopt;
    }
    if (right.kind() == Expression::Kind::KeyPath && right.keyPath() == keyPath &&
        left.kind() == Expression::Kind::Constant) {
        // With the constant on the left the operator has to be turned round: 7 < ageInDays is
        // reported as ageInDays > 7.
        Op mirrored = p.op();
        switch (p.op()) {
        case Op::Less: mirrored = Op::Greater; break;
        case Op::LessOrEqual: mirrored = Op::GreaterOrEqual; break;
        case Op::Greater: mirrored = Op::Less; break;
        case Op::GreaterOrEqual: mirrored = Op::LessOrEqual; break;
        default: break; // equalities and text operators read the same both ways
        }
        return ConstantMatch{left.constantValue(), mirrored};
    }
    return std::nullopt;
}

// Each family of key paths checks the operators it can express before it builds anything. The key
// paths are compared whole, so at most one family matches.
std::optional<Predicate> QVSmartFolderPredicateTranslator::translateComparison(const Predicate& p) const
{
    auto match = [&p](const char* keyPath) { return constantValueExpressionFromPredicate(p, QString::fromLatin1(keyPath)); };
    const bool direct = p.modifier() == ComparisonModifier::Direct;

    for (const char* keyPath : kAmountKeyPaths) {
        if (auto m = match(keyPath)) {
            if (!direct || !isOrdering(m->op))
                return unsupported(p, QStringLiteral("operator or modifier"));
            return predicateForAmount(m->value.toDouble(), QString::fromLatin1(keyPath), m->op);
        }
    }
    if (auto m = match("paymentDate")) {
        if (!direct || !isOrdering(m->op))
            return unsupported(p, QStringLiteral("operator or modifier"));
        const Timestamp value = m->value.toTimestamp().value_or(Timestamp{});
        // The date stands for its whole day: 5 March 14:30 becomes 5 March 00:00 to 6 March 00:00
        // in the translator's zone. Without a calendar range it is 12 hours (43200 seconds) to
        // either side.
        const Range r = rangeOfUnit(CalendarUnit::Day, value)
                            .value_or(Range{shiftedSeconds(value, -43200), shiftedSeconds(value, 43200)});
        if (isEquality(m->op))
            return predicateForPaymentDateBetween(r.start, r.end, m->op);
        return predicateForPaymentDate(r.start, r.end, m->op);
    }
    for (const AgeUnit& age : kAgeUnits) {
        if (auto m = match(age.keyPath)) {
            if (!direct || !isOrdering(m->op))
                return unsupported(p, QStringLiteral("operator or modifier"));
            // With now at 10 March 15:00, ageInDays 3 gives 7 March 15:00, and the range below
            // becomes 7 March 00:00 to 8 March 00:00. Ages therefore count calendar days, not
            // spans of 24 hours.
            const Timestamp reference = shiftedSeconds(m_now, -m->value.toDouble() * age.seconds);
            const Range r = rangeOfUnit(age.unit, reference)
                                .value_or(Range{shiftedSeconds(reference, -age.seconds / 2),
                                                shiftedSeconds(reference, age.seconds / 2)});
            if (isEquality(m->op))
                return predicateForPaymentDateBetween(r.start, r.end, m->op);
            // A greater age is an earlier date, so the orderings need the age version and not
            // predicateForPaymentDate.
            return agePredicateForPaymentDate(r.start, r.end, m->op);
        }
    }
    if (auto m = match("addressForSmartFolder")) {
        if (!direct)
            return unsupported(p, QStringLiteral("modifier"));
        // Text operators are allowed here, so the options of the original comparison, such as
        // ignoring case, have to travel along.
        return addressPredicate(m->value, m->op, p.options());
    }
    if (auto m = match("transactionTypeForSmartFolder")) {
        if (!direct || !isEquality(m->op))
            return unsupported(p, QStringLiteral("operator or modifier"));
        // "Send-Money (instant)" covers two attributes: transactionType "send-money" and
        // paymentType "instant". Other values are compared with transactionType alone.
        const SplitValue v = splitValue(m->value.toString(), QLatin1StringView("Send-Money ("), QStringLiteral("send-money"));
        const unsigned cd = store::CaseInsensitive | store::DiacriticInsensitive;
        Predicate equal = v.detail ? Predicate::andPredicate({compare("transactionType", Op::Like, v.value, cd),
                                                              compare("paymentType", Op::Like, *v.detail, cd)})
                                   : compare("transactionType", Op::Like, v.value, cd);
        if (m->op == Op::Equal)
            return equal;
        // Not equal is the negation of equal: with two values, a transaction differing in either one.
        return v.detail ? Predicate::notPredicate(equal) : compare("transactionType", Op::NotEqual, v.value);
    }
    if (auto m = match("statusForSmartFolder")) {
        if (!direct || !isEquality(m->op))
            return unsupported(p, QStringLiteral("operator or modifier"));
        // "Pending (hold)" is split in the same way, into paymentStatus "Pending" and
        // pendingReason "hold".
        const SplitValue v = splitValue(m->value.toString(), QLatin1StringView("Pending ("), QStringLiteral("Pending"));
        if (m->op == Op::Equal)
            return v.detail ? Predicate::andPredicate({compare("paymentStatus", Op::Equal, v.value),
                                                       compare("pendingReason", Op::Equal, *v.detail)})
                            : compare("paymentStatus", Op::Equal, v.value);
        // The negation of the pair above: it is enough that either attribute differs, hence or in
        // place of and.
        return v.detail ? Predicate::orPredicate({compare("paymentStatus", Op::NotEqual, v.value),
                                                  compare("pendingReason", Op::NotEqual, *v.detail)})
                        : compare("paymentStatus", Op::NotEqual, v.value);
    }
    if (auto m = match("paymentItemInfo.tradingPlatform")) {
        if (!direct || !isEquality(m->op))
            return unsupported(p, QStringLiteral("operator or modifier"));
        // The constant plays no part, only the operator does: equal requires auction info with a
        // buyer ID.
        if (m->op == Op::Equal)
            return Predicate::andPredicate({compare("paymentItemInfo.auctionInfo", Op::NotEqual, Value()),
                                            compare("paymentItemInfo.auctionInfo.buyerID", Op::NotEqual, Value()),
                                            compare("paymentItemInfo.auctionInfo.buyerID", Op::NotEqual, Value(""))});
        // The exact opposite of the condition above, with each test reversed and or in place of
        // and; change the two together.
        return Predicate::orPredicate({compare("paymentItemInfo.auctionInfo", Op::Equal, Value()),
                                       compare("paymentItemInfo.auctionInfo.buyerID", Op::Equal, Value()),
                                       compare("paymentItemInfo.auctionInfo.buyerID", Op::Equal, Value(""))});
    }
    for (const char* keyPath : kPeriodKeyPaths) {
        if (auto m = match(keyPath)) {
            // Here too the constant is not read: equal means inside the period, not equal means
            // outside it.
            if (!direct || !isEquality(m->op))
                return unsupported(p, QStringLiteral("operator or modifier"));
            const QLatin1StringView k(keyPath);
            Range r;
            // Both kinds of period hang on the start of the current unit. On 10 March, "today"
            // runs from the 10th to the 11th and "yesterday" from the 9th to the 10th.
            auto thisAndLast = [&](CalendarUnit unit, bool last) {
                const Timestamp start = startDateForCalendarUnitRange(unit);
                return last ? Range{addUnits(start, unit, -1), start} : Range{start, addUnits(start, unit, 1)};
            };
            if (k == QLatin1String("today") || k == QLatin1String("yesterday"))
                r = thisAndLast(CalendarUnit::Day, k == QLatin1String("yesterday"));
            else if (k.endsWith(QLatin1String("Week")))
                r = thisAndLast(CalendarUnit::Week, k.startsWith(QLatin1String("last")));
            else if (k.endsWith(QLatin1String("Month")))
                r = thisAndLast(CalendarUnit::Month, k.startsWith(QLatin1String("last")));
            else if (k.endsWith(QLatin1String("Year")))
                r = thisAndLast(CalendarUnit::Year, k.startsWith(QLatin1String("last")));
            else {
                const Timestamp year = startDateForCalendarUnitRange(CalendarUnit::Year);
                const int month = QDateTime::fromMSecsSinceEpoch(m_now.microseconds / 1000, m_zone).date().month();
                // The integer division finds the quarter: August gives 3 * (7 / 3) = 6, and six
                // months after 1 January is 1 July.
                const Timestamp quarter = addUnits(year, CalendarUnit::Month, 3 * ((month - 1) / 3));
                // Calendar months carry across the year, so in February the last quarter starts on
                // 1 October of the year before.
                r = k.startsWith(QLatin1String("last")) ? Range{addUnits(quarter, CalendarUnit::Month, -3), quarter}
                                                         : Range{quarter, addUnits(quarter, CalendarUnit::Month, 3)};
            }
            return predicateForPaymentDateBetween(r.start, r.end, m->op);
        }
    }
    return std::nullopt;
}

std::optional<QVSmartFolderPredicateTranslator::Range>
QVSmartFolderPredicateTranslator::rangeOfUnit(CalendarUnit unit, Timestamp moment) const
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(moment.microseconds / 1000, m_zone);
    if (!at.isValid())
        return std::nullopt;
    QDate first = at.date();
    switch (unit) {
    case CalendarUnit::Day: break;
    // Steps back to the latest first day of the week, with Monday as 1 and Sunday as 7. For weeks
    // starting on Sunday, a Wednesday gives (3 - 7 + 7) % 7 = 3 days back; adding 7 keeps the
    // result from going negative.
    case CalendarUnit::Week: first = first.addDays(-((first.dayOfWeek() - int(m_firstDayOfWeek) + 7) % 7)); break;
    case CalendarUnit::Month: first = QDate(first.year(), first.month(), 1); break;
    case CalendarUnit::Year: first = QDate(first.year(), 1, 1); break;
    }
    // Not simply 00:00, since a clock change can skip midnight in some zones and the day then
    // starts later.
    const QDateTime start = first.startOfDay(m_zone);
    if (!start.isValid())
        return std::nullopt;
    const Timestamp s{start.toMSecsSinceEpoch() * 1000};
    // The end is the start of the next unit by the calendar, so days of 23 or 25 hours and months
    // of different length come out right.
    return Range{s, addUnits(s, unit, 1)};
}

// Moves the local date and keeps the local time of day, which adding a fixed number of seconds
// would not do across a clock change.
Timestamp QVSmartFolderPredicateTranslator::addUnits(Timestamp moment, CalendarUnit unit, int count) const
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(moment.microseconds / 1000, m_zone);
    QDate date = at.date();
    switch (unit) {
    case CalendarUnit::Day: date = date.addDays(count); break;
    case CalendarUnit::Week: date = date.addDays(7 * count); break;
    // addMonths shortens a day that the target month lacks, 31 January becoming 28 or 29 February.
    // Callers pass the start of a unit, which avoids this.
    case CalendarUnit::Month: date = date.addMonths(count); break;
    case CalendarUnit::Year: date = date.addYears(count); break;
    }
    const QDateTime shifted(date, at.time(), m_zone);
    // QDateTime holds milliseconds only, so the microseconds below that are put back here.
    return Timestamp{shifted.toMSecsSinceEpoch() * 1000 + moment.microseconds % 1000};
}

Timestamp QVSmartFolderPredicateTranslator::startDateForCalendarUnitRange(CalendarUnit unit) const
{
    if (auto r = rangeOfUnit(unit, m_now))
        return r->start;
    platform::logError(QStringLiteral("rangeOfUnit:startDate:interval:forDate: failed"));
    // Callers need some moment, so a failed calendar lookup gives now, and their period then
    // starts or ends there.
    return m_now;
}

Predicate QVSmartFolderPredicateTranslator::predicateForAmount(double value, const QString& keyPath, Op op)
{
    return Predicate::comparison(Expression::function(QStringLiteral("abs"), {Expression::keyPath(keyPath)}), op,
                                 Expression::constant(Value(value)));
}

// The operator decides which edge of the range counts. For 5 March, "before" means earlier than
// the start of the 5th, while "after" means later than the start of the 6th, so the day itself is
// left out of both.
Predicate QVSmartFolderPredicateTranslator::predicateForPaymentDate(Timestamp start, Timestamp end, Op op)
{
    switch (op) {
    case Op::Less: return compare("paymentDate", Op::Less, start);
    case Op::LessOrEqual: return compare("paymentDate", Op::LessOrEqual, end);
    case Op::Greater: return compare("paymentDate", Op::Greater, end);
    case Op::GreaterOrEqual: return compare("paymentDate", Op::GreaterOrEqual, start);
    default: return predicateForPaymentDateBetween(start, end, op);
    }
}

// The mirror image of predicateForPaymentDate. On 10 March, an age below 3 days asks for dates
// after 8 March 00:00, the end of the day three days ago, and an age above 3 for dates before 7
// March 00:00.
Predicate QVSmartFolderPredicateTranslator::agePredicateForPaymentDate(Timestamp start, Timestamp end, Op op)
{
    switch (op) {
    case Op::Less: return compare("paymentDate", Op::Greater, end);
    case Op::LessOrEqual: return compare("paymentDate", Op::GreaterOrEqual, start);
    case Op::Greater: return compare("paymentDate", Op::Less, start);
    case Op::GreaterOrEqual: return compare("paymentDate", Op::LessOrEqual, end);
    default: return predicateForPaymentDateBetween(start, end, op);
    }
}

Predicate QVSmartFolderPredicateTranslator::predicateForPaymentDateBetween(Timestamp start, Timestamp end, Op op)
{
    // Outside the range needs or, because no date is both before the start and after the end.
    if (op == Op::NotEqual)
        return Predicate::orPredicate({compare("paymentDate", Op::Less, start), compare("paymentDate", Op::Greater, end)});
    return Predicate::andPredicate({compare("paymentDate", Op::Greater, start), compare("paymentDate", Op::Less, end)});
}

Predicate QVSmartFolderPredicateTranslator::addressPredicate(const Value& value, Op op, unsigned options)
{
    std::vector<Predicate> parts;
    for (const char* keyPath : kAddressKeyPaths)
        parts.push_back(compare(keyPath, op, value, options));
    // One matching part is enough to find an address, but "not equal" must hold for all of them:
    // with or, an address whose street matches would still pass because its city differs.
    return op == Op::NotEqual ? Predicate::andPredicate(std::move(parts)) : Predicate::orPredicate(std::move(parts));
}
