#pragma once
// Derived values of a transaction computed from plain stored values, so that they need no store and
// never fail on absent values (no date, no amount, no items). Times are microseconds since
// 1970-01-01 UTC; calendar components are those of the local time zone.

#include "store/entities/QVTwoLinesData.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace qv::transaction {

enum class CalendarUnit { Year, Quarter, Month, Day, Hour, Minute, Second };

// The component of the date in the local calendar; the quarter is (month - 1) / 3 + 1.
long component(CalendarUnit unit, std::int64_t microseconds);
// "%ld" of component().
QString componentString(CalendarUnit unit, std::int64_t microseconds);

struct DateParts {
    QString month;   // "01".."12"
    QString quarter; // "q1".."q4"
    long year = 0;
};
DateParts datePartsForDate(std::int64_t microseconds);

// Display vocabulary of PayPal's type ("send-money" -> "Send-Money (%@)" with the payment type ...).
QString consolidatedTransactionType(const QString& transactionType, const QString& paymentType);
// "Pending (%@)" with the reason for status "Pending" and a non-empty reason; else the status.
QString consolidatedStatus(const QString& paymentStatus, const QString& pendingReason);
// "=%@" of the consolidated status: what smart-folder predicates compare.
QString statusForSmartFolder(const QString& consolidatedStatus);

// The base icon name, empty for none (first matching prefix test wins).
QString statusImageName(const QString& paymentStatus, const QString& transactionType, const QString& direction);
// Status flags of the composed icon.
bool isPendingStatus(const QString& paymentStatus); // "Pending", "Uncleared" or "Created"
bool isPaidStatus(const QString& paymentStatus);    // "Paid"
// The cache key of a composed icon: name + "-pending" + "-message" + "-paid" as asked.
QString statusImageKey(const QString& name, bool pending, bool message, bool paid);

// Text colours of the table, as roles the view maps to its palette.
enum class CellColor {
    Label,          // the normal text colour
    SecondaryLabel, // internal transactions
    Outgoing,       // red
    Incoming,       // RGB (0, 0.6, 0)
};
CellColor directionColor(bool isInternal, const QString& direction);
CellColor otherCellsColor(bool isInternal);

// Two-line cells.
QVTwoLinesData twoLineDate(std::optional<std::int64_t> paymentDate);
QVTwoLinesData twoLineAmount(std::optional<double> grossAmount, const QString& currencyID);

struct ItemSummary {
    QString name;
    std::optional<double> amount;
};
// The name of the item with the largest amount (first met wins a tie; items without an amount only
// when no item has one) and the count line.
QVTwoLinesData twoLineItems(const QList<ItemSummary>& items);

// The shipping amount in the currency of the net amount; empty without a shipping amount.
QString localizedShipAmount(std::optional<double> shipAmount, const QString& netCurrencyID);

} // namespace qv::transaction
