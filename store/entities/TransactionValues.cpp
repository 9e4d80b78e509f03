/*
 * Turns the stored fields of a transaction into calendar parts, display texts, icon names, colours
 * and two-line table cells. The functions work on their arguments and keep no state between calls,
 * so they may be called in any order. Times go through localDateTime() before a calendar part is
 * taken, so the result depends on the local time zone. Status, type and direction are compared as
 * untranslated, case-sensitive text, so a translated value must not be passed back in. The cells
 * pair formatted text with a separate sort value.
 */
#include "store/entities/TransactionValues.h"

#include "store/entities/CurrencyValues.h"
#include "store/entities/Localized.h"
#include "store/entities/QVLocaleFormatting.h"

#include <QtCore/QDateTime>

namespace qv::transaction {

namespace {

// Rounds towards minus infinity, where C++ division rounds towards zero. The divisor must not be
// 0.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor)
{
    std::int64_t quotient = value / divisor;
    // Only an inexact quotient with operands of different sign was rounded up and needs lowering:
    // -1 / 1000 gives 0 with remainder -1, so the result becomes -1. 1999 / 1000 stays 1, and
    // -2000 / 1000 stays -2.
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
        --quotient;
    return quotient;
}

QDateTime localDateTime(std::int64_t microseconds)
{
    // Qt counts in milliseconds. Rounding down keeps a time just before 1970 on its own side of
    // the epoch: -1 microsecond becomes -1 ms, not 0, which would be the next second, day and year
    // in UTC.
    return QDateTime::fromMSecsSinceEpoch(floorDiv(microseconds, 1000), Qt::LocalTime);
}

// PayPal's values that the table and the detail view show through the strings table: statuses, pending
// reasons, transaction and payment types, and the payer's and address's status. Only the strings table
// reads this list; a value not in it is shown as PayPal sent it.
[[maybe_unused]] constexpr const char* kPayPalValueTexts[] = {
    QT_TRANSLATE_NOOP("Localizable", "None"),
    QT_TRANSLATE_NOOP("Localizable", "Completed"),
    QT_TRANSLATE_NOOP("Localizable", "Completed-Funds-Held"),
    QT_TRANSLATE_NOOP("Localizable", "Cleared"),
    QT_TRANSLATE_NOOP("Localizable", "Uncleared"),
    QT_TRANSLATE_NOOP("Localizable", "Pending"),
    QT_TRANSLATE_NOOP("Localizable", "Pending (address)"),
    QT_TRANSLATE_NOOP("Localizable", "Pending (authorization)"),
    QT_TRANSLATE_NOOP("Localizable", "Pending (echeck)"),
    QT_TRANSLATE_NOOP("Localizable", "Pending (intl)"),
    QT_TRANSLATE_NOOP("Localizable", "Pending (multi-currency)"),
    QT_TRANSLATE_NOOP("Localizable", "Pending (order)"),
    QT_TRANSLATE_NOOP("Localizable", "Pending (paymentreview)"),
    QT_TRANSLATE_NOOP("Localizable", "Pending (unilateral)"),
    QT_TRANSLATE_NOOP("Localizable", "Pending (upgrade)"),
    QT_TRANSLATE_NOOP("Localizable", "Pending (verify)"),
    QT_TRANSLATE_NOOP("Localizable", "Pending (other)"),
    QT_TRANSLATE_NOOP("Localizable", "In-Progress"),
    QT_TRANSLATE_NOOP("Localizable", "Processed"),
    QT_TRANSLATE_NOOP("Localizable", "Created"),
    QT_TRANSLATE_NOOP("Localizable", "Paid"),
    QT_TRANSLATE_NOOP("Localizable", "Placed"),
    QT_TRANSLATE_NOOP("Localizable", "Held"),
    QT_TRANSLATE_NOOP("Localizable", "Unclaimed"),
    QT_TRANSLATE_NOOP("Localizable", "Returned"),
    QT_TRANSLATE_NOOP("Localizable", "Removed"),
    QT_TRANSLATE_NOOP("Localizable", "Denied"),
    QT_TRANSLATE_NOOP("Localizable", "Failed"),
    QT_TRANSLATE_NOOP("Localizable", "Expired"),
    QT_TRANSLATE_NOOP("Localizable", "Voided"),
    QT_TRANSLATE_NOOP("Localizable", "Canceled"),
    QT_TRANSLATE_NOOP("Localizable", "Canceled-Reversal"),
    QT_TRANSLATE_NOOP("Localizable", "Refunded"),
    QT_TRANSLATE_NOOP("Localizable", "Partially-Refunded"),
    QT_TRANSLATE_NOOP("Localizable", "Partially Refunded"),
    QT_TRANSLATE_NOOP("Localizable", "Reversed"),
    QT_TRANSLATE_NOOP("Localizable", "Payment"),
    QT_TRANSLATE_NOOP("Localizable", "Refund"),
    QT_TRANSLATE_NOOP("Localizable", "Transfer"),
    QT_TRANSLATE_NOOP("Localizable", "Bill"),
    QT_TRANSLATE_NOOP("Localizable", "Donation"),
    QT_TRANSLATE_NOOP("Localizable", "Fee"),
    QT_TRANSLATE_NOOP("Localizable", "Currency Conversion"),
    QT_TRANSLATE_NOOP("Localizable", "Authorization"),
    QT_TRANSLATE_NOOP("Localizable", "Reversal"),
    QT_TRANSLATE_NOOP("Localizable", "Shipping"),
    QT_TRANSLATE_NOOP("Localizable", "Subscription Creation"),
    QT_TRANSLATE_NOOP("Localizable", "Subscription Cancellation"),
    QT_TRANSLATE_NOOP("Localizable", "Subscription Payment"),
    QT_TRANSLATE_NOOP("Localizable", "Cart"),
    QT_TRANSLATE_NOOP("Localizable", "Express-Checkout"),
    QT_TRANSLATE_NOOP("Localizable", "Web-Accept"),
    QT_TRANSLATE_NOOP("Localizable", "Merchant Payment"),
    QT_TRANSLATE_NOOP("Localizable", "Send-Money (instant)"),
    QT_TRANSLATE_NOOP("Localizable", "Send-Money (echeck)"),
    QT_TRANSLATE_NOOP("Localizable", "Send-Money (none)"),
    QT_TRANSLATE_NOOP("Localizable", "verified"),
    QT_TRANSLATE_NOOP("Localizable", "unverified"),
    QT_TRANSLATE_NOOP("Localizable", "Confirmed"),
    QT_TRANSLATE_NOOP("Localizable", "Unconfirmed"),
};

} // namespace

// Breaks the time down in the local zone, so the same instant can give different values on two
// machines: 0 microseconds is year 1970 in UTC but 1969 in New York.
long component(CalendarUnit unit, std::int64_t microseconds)
{
    const QDateTime local = localDateTime(microseconds);
    const QDate date = local.date();
    const QTime time = local.time();
    switch (unit) {
    case CalendarUnit::Year:
        return date.year();
    case CalendarUnit::Quarter:
        // The cast cuts off the fraction: March gives 2 / 3.0 = 0.67, so 0 + 1 = 1; April gives 3
        // / 3.0 = 1, so quarter 2.
        return long(double(date.month() - 1) / 3.0) + 1;
    case CalendarUnit::Month:
        return date.month();
    case CalendarUnit::Day:
        return date.day();
    case CalendarUnit::Hour:
        return time.hour();
    case CalendarUnit::Minute:
        return time.minute();
    case CalendarUnit::Second:
        return time.second();
    }
    // Reached only by a value outside the enumerators, since each of them returns above. A new
    // unit needs its own case, or it yields 0.
    return 0;
}

QString componentString(CalendarUnit unit, std::int64_t microseconds)
{
    return QString::number(component(unit, microseconds));
}

// Takes month, quarter and year from one converted date, so they cannot disagree. A local date in
// November 2021 gives "11", "q4" and 2021.
DateParts datePartsForDate(std::int64_t microseconds)
{
    const QDate date = localDateTime(microseconds).date();
    DateParts parts;
    // Padding to two digits makes the months sort correctly as text: "02" comes before "10", while
    // "2" would not.
    parts.month = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    // Same formula as the Quarter case of component(); change both together, or the two will group
    // dates differently.
    parts.quarter = QStringLiteral("q%1").arg(long(double(date.month() - 1) / 3.0) + 1);
    parts.year = date.year();
    return parts;
}

QString consolidatedTransactionType(const QString& transactionType, const QString& paymentType)
{
    // The payment type becomes part of the text: "instant" gives "Send-Money (instant)", which
    // must match an entry of kPayPalValueTexts letter by letter to be translated.
    if (transactionType == u"send-money")
        return QStringLiteral("Send-Money (%1)").arg(paymentType);
    // The shown texts also serve as strings-table keys, so a new or changed row needs the same
    // text in kPayPalValueTexts.
    static const struct {
        const char16_t* stored;
        const char16_t* shown;
    } table[] = {
        {u"cart", u"Cart"},
        {u"express-checkout", u"Express-Checkout"},
        {u"web-accept", u"Web-Accept"},
        {u"subscr-payment", u"Subscription Payment"},
        {u"mercht-pmt", u"Merchant Payment"},
    };
    for (const auto& row : table) {
        if (transactionType == QStringView(row.stored))
            return QString::fromUtf16(row.shown);
    }
    // A type without a row passes through unchanged, so an unfamiliar type stays visible instead
    // of turning empty.
    return transactionType;
}

QString consolidatedStatus(const QString& paymentStatus, const QString& pendingReason)
{
    // The reason counts only for the exact status "Pending": with "echeck" it gives "Pending
    // (echeck)", while "Completed" with a reason stays "Completed".
    if (paymentStatus == u"Pending" && !pendingReason.isEmpty())
        return QStringLiteral("Pending (%1)").arg(pendingReason);
    return paymentStatus;
}

QString statusForSmartFolder(const QString& consolidatedStatus)
{
    // Expects the result of consolidatedStatus() and does not combine the reason itself: "Pending
    // (echeck)" becomes "=Pending (echeck)".
    return u'=' + consolidatedStatus;
}

QString statusImageName(const QString& paymentStatus, const QString& transactionType, const QString& direction)
{
    // The order sets the priority: status first, then type, then direction. A refunded incoming
    // payment therefore gets "Refund" and not "In", and a bill gets "bill" whichever way the money
    // goes.
    if (paymentStatus.startsWith(u"Partially-Refunded") || paymentStatus.startsWith(u"Partially Refunded"))
        return QStringLiteral("halfRefund");
    if (paymentStatus.startsWith(u"Refunded"))
        return QStringLiteral("Refund");
    if (paymentStatus.startsWith(u"Reversed"))
        return QStringLiteral("Wechsel");
    if (transactionType.startsWith(u"Bill"))
        return QStringLiteral("bill");
    if (direction.startsWith(u"incoming"))
        return QStringLiteral("In");
    if (direction.startsWith(u"outgoing"))
        return QStringLiteral("Out");
    return {};
}

bool isPendingStatus(const QString& paymentStatus)
{
    // Compares whole texts, so this takes the plain payment status. The consolidated "Pending
    // (echeck)" would not count as pending.
    return paymentStatus == u"Pending" || paymentStatus == u"Uncleared" || paymentStatus == u"Created";
}

bool isPaidStatus(const QString& paymentStatus)
{
    return paymentStatus == u"Paid";
}

QString statusImageKey(const QString& name, bool pending, bool message, bool paid)
{
    // The suffixes are added in a fixed order, so equal flags give equal keys: "In" with pending
    // and paid is "In-pending-paid". Another order would miss icons stored under the old keys.
    QString key = name;
    if (pending)
        key += u"-pending";
    if (message)
        key += u"-message";
    if (paid)
        key += u"-paid";
    return key;
}

CellColor directionColor(bool isInternal, const QString& direction)
{
    // Tested before the direction, so an internal transaction stays in the secondary colour even
    // when it is incoming or outgoing.
    if (isInternal)
        return CellColor::SecondaryLabel;
    if (direction == u"outgoing")
        return CellColor::Outgoing;
    if (direction == u"incoming")
        return CellColor::Incoming;
    return CellColor::Label;
}

CellColor otherCellsColor(bool isInternal)
{
    return isInternal ? CellColor::SecondaryLabel : CellColor::Label;
}

QVTwoLinesData twoLineDate(std::optional<std::int64_t> paymentDate)
{
    if (!paymentDate)
        return QVTwoLinesData(QString(), QString());
    // Sorts by the microseconds, because localized date text does not sort in time order.
    return QVTwoLinesData(qv::format::shortDateString(*paymentDate), qv::format::mediumTimeString(*paymentDate),
                          QVSortValue::time(*paymentDate));
}

QVTwoLinesData twoLineAmount(std::optional<double> grossAmount, const QString& currencyID)
{
    // The number itself is the sort value, since as text "10" would come before "9". Without an
    // amount the sort value is a default one, not 0, which would be a real amount.
    return QVTwoLinesData(qv::currency::localizedDescription(grossAmount, currencyID), QString(),
                          grossAmount ? QVSortValue::number(*grossAmount) : QVSortValue());
}

// Finds the item to name in one pass, keeping a pointer into the caller's list. With amounts none,
// 5, 5, 3 it starts at the first item, moves to the first 5 and stays there, as the second 5 is
// not strictly larger.
QVTwoLinesData twoLineItems(const QList<ItemSummary>& items)
{
    const ItemSummary* largest = nullptr;
    for (const ItemSummary& item : items) {
        // The first item is taken even without an amount, so a list with no amounts still shows a
        // name. Any later item with an amount replaces it.
        if (!largest) {
            largest = &item;
            continue;
        }
        // A present amount beats an absent one; only a strictly larger amount beats an earlier item.
        if (item.amount && (!largest->amount || *item.amount > *largest->amount))
            largest = &item;
    }
    QString countLine;
    // The number is put in after the lookup, so the table needs one key for all counts. A
    // translation must keep "%lu", or the count is not shown.
    if (items.size() >= 2)
        countLine = qv::localized(QT_TRANSLATE_NOOP("Localizable", "%lu items"))
                        .replace(QStringLiteral("%lu"), QString::number(items.size()));
    else if (items.size() == 1)
        countLine = qv::localized(QT_TRANSLATE_NOOP("Localizable", "1 item"));
    const QString name = largest ? largest->name : QString();
    // An empty list gives two empty lines and a default sort value, which keeps it apart from an
    // item whose name is empty.
    return QVTwoLinesData(name, countLine, largest ? QVSortValue::text(name) : QVSortValue());
}

QString localizedShipAmount(std::optional<double> shipAmount, const QString& netCurrencyID)
{
    return qv::currency::localizedDescription(shipAmount, netCurrencyID);
}

} // namespace qv::transaction
