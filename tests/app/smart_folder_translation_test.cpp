/*
 * Compares the translation of stored smart-folder conditions with predicates built by hand over
 * the transaction's stored attributes. Both sides go through Predicate and are compared as
 * toString() text, so spacing and number or date formatting cannot cause a difference. The table
 * tests share a translator fixed to one moment, zone and first weekday, which makes expected dates
 * constants rather than values that move with the clock. The last test builds its own translator,
 * because it needs a zone with daylight saving time.
 */
#include "app/smartfolders/QVSmartFolderPredicateTranslator.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>

using store::Predicate;
using store::Timestamp;

namespace {

// Wednesday 2025-05-14 15:30:00 UTC; weeks start on Monday.
const QTimeZone kUtc = QTimeZone::utc();
Timestamp at(int y, int m, int d, int h = 0, int min = 0)
{
    // Timestamp counts microseconds while Qt gives milliseconds, hence the factor of 1000: one
    // minute after the epoch is 60,000 ms and becomes 60,000,000.
    return Timestamp{QDateTime(QDate(y, m, d), QTime(h, min), kUtc).toMSecsSinceEpoch() * 1000};
}
// Must stay below kUtc, which at() reads: globals of one file are initialised in the order of
// their definition.
const Timestamp kNow = at(2025, 5, 14, 15, 30);

QVSmartFolderPredicateTranslator translator()
{
    return QVSmartFolderPredicateTranslator(kNow, kUtc, Qt::Monday);
}

// Parses the stored text, translates it and prints the result. The check is an EXPECT because
// gtest's ASSERT macros return without a value and so only compile in void functions.
QString translated(const QString& stored)
{
    auto p = Predicate::parse(stored);
    EXPECT_TRUE(p) << stored.toStdString();
    return translator().migratedSmartFolderPredicateForPredicate(p.value()).toString();
}

// Takes the dates and numbers as arguments, so a case can name a moment with at() instead of
// spelling out the stored date syntax.
QString expected(const QString& format, const store::ValueList& args = {})
{
    auto p = Predicate::fromFormat(format, args);
    EXPECT_TRUE(p) << format.toStdString();
    return p.value().toString();
}

} // namespace

TEST(SmartFolderTranslation, RulesTranslateToStoredAttributes)
{
    const Timestamp today = at(2025, 5, 14), tomorrow = at(2025, 5, 15);
    // The stored field is the translator's input; format and args together build the predicate it
    // should produce.
    struct Case {
        QString stored;
        QString format;
        store::ValueList args;
    };
    // An age of n means the whole calendar unit n back from the current one, with a start and an
    // end. "Older than" turns the comparison round: "<" becomes later than the end, "<=" from the
    // start on, ">" before the start, ">=" up to the end. So ageInDays < 1 takes yesterday, which
    // ends on 14 May at 00:00, and gives paymentDate > 14 May. ageInWeeks >= 1 takes the week of 5
    // May, which ends on Monday 12 May, and gives paymentDate <= 12 May.
    const std::vector<Case> cases = {
        // amounts in absolute value; a constant on the left mirrors the operator
        {"grossAmount.amount > 100", "abs(grossAmount.amount) > %f", {100.0}},
        {"5 < feeAmount.amount", "abs(feeAmount.amount) > %f", {5.0}},
        {"5 == netAmount.amount", "abs(netAmount.amount) == %f", {5.0}},
        {"settleAmount.amount != 2.5", "abs(settleAmount.amount) != %f", {2.5}},
        // whole days
        {"paymentDate < DATE(\"2025-05-14T15:00:00.000000Z\")", "paymentDate < %@", {today}},
        {"paymentDate <= DATE(\"2025-05-14T15:00:00.000000Z\")", "paymentDate <= %@", {tomorrow}},
        {"paymentDate == DATE(\"2025-05-14T15:00:00.000000Z\")", "paymentDate > %@ AND paymentDate < %@", {today, tomorrow}},
        {"paymentDate != DATE(\"2025-05-14T15:00:00.000000Z\")", "paymentDate < %@ OR paymentDate > %@", {today, tomorrow}},
        // ages: the built-in folders select from the start of the day seven days ago
        {"ageInDays <= 7", "paymentDate >= %@", {at(2025, 5, 7)}},
        {"ageInDays < 1", "paymentDate > %@", {today}},
        {"ageInDays > 30", "paymentDate < %@", {at(2025, 4, 14)}},
        {"ageInWeeks >= 1", "paymentDate <= %@", {at(2025, 5, 12)}},
        {"ageInMonths == 1", "paymentDate > %@ AND paymentDate < %@", {at(2025, 4, 1), at(2025, 5, 1)}},
        // periods, strict on both sides
        {"today == 1", "paymentDate > %@ AND paymentDate < %@", {today, tomorrow}},
        {"yesterday != 1", "paymentDate < %@ OR paymentDate > %@", {at(2025, 5, 13), today}},
        {"thisWeek == 1", "paymentDate > %@ AND paymentDate < %@", {at(2025, 5, 12), at(2025, 5, 19)}},
        {"lastMonth == 1", "paymentDate > %@ AND paymentDate < %@", {at(2025, 4, 1), at(2025, 5, 1)}},
        {"thisQuarter == 1", "paymentDate > %@ AND paymentDate < %@", {at(2025, 4, 1), at(2025, 7, 1)}},
        {"lastQuarter == 1", "paymentDate > %@ AND paymentDate < %@", {at(2025, 1, 1), at(2025, 4, 1)}},
        {"lastYear == 1", "paymentDate > %@ AND paymentDate < %@", {at(2024, 1, 1), at(2025, 1, 1)}},
        // address: OR over five fields, AND for not equal, options kept
        {"addressForSmartFolder CONTAINS[cd] \"main\"",
         "payer.address.street1 CONTAINS[cd] %@ OR payer.address.street2 CONTAINS[cd] %@ OR "
         "payer.address.cityName CONTAINS[cd] %@ OR payer.address.postalCode CONTAINS[cd] %@ OR "
         "payer.address.stateOrProvince CONTAINS[cd] %@",
         {"main", "main", "main", "main", "main"}},
        {"addressForSmartFolder != \"x\"",
         "payer.address.street1 != %@ AND payer.address.street2 != %@ AND payer.address.cityName != %@ AND "
         "payer.address.postalCode != %@ AND payer.address.stateOrProvince != %@",
         {"x", "x", "x", "x", "x"}},
        // types and statuses; not equal with two values is the negation of equal
        {"transactionTypeForSmartFolder == \"=Send-Money (instant)\"",
         "transactionType LIKE[cd] %@ AND paymentType LIKE[cd] %@", {"send-money", "instant"}},
        {"transactionTypeForSmartFolder == \"cart\"", "transactionType LIKE[cd] %@", {"cart"}},
        {"transactionTypeForSmartFolder != \"cart\"", "transactionType != %@", {"cart"}},
        {"transactionTypeForSmartFolder != \"Send-Money (echeck)\"",
         "NOT (transactionType LIKE[cd] %@ AND paymentType LIKE[cd] %@)", {"send-money", "echeck"}},
        {"statusForSmartFolder == \"Pending (echeck)\"", "paymentStatus == %@ AND pendingReason == %@", {"Pending", "echeck"}},
        {"statusForSmartFolder != \"Pending (echeck)\"", "paymentStatus != %@ OR pendingReason != %@", {"Pending", "echeck"}},
        {"statusForSmartFolder != \"Completed\"", "paymentStatus != %@", {"Completed"}},
        {"paymentItemInfo.tradingPlatform == \"x\"",
         "paymentItemInfo.auctionInfo != nil AND paymentItemInfo.auctionInfo.buyerID != nil AND "
         "paymentItemInfo.auctionInfo.buyerID != %@", {""}},
        {"paymentItemInfo.tradingPlatform != \"x\"",
         "paymentItemInfo.auctionInfo == nil OR paymentItemInfo.auctionInfo.buyerID == nil OR "
         "paymentItemInfo.auctionInfo.buyerID == %@", {""}},
        // stored attributes pass unchanged; compounds keep their shape
        {"payer.payerEmail CONTAINS[cd] \"shop\"", "payer.payerEmail CONTAINS[cd] %@", {"shop"}},
        {"NOT ageInDays > 30", "NOT paymentDate < %@", {at(2025, 4, 14)}},
        {"today == 1 OR grossAmount.amount >= 3", "(paymentDate > %@ AND paymentDate < %@) OR abs(grossAmount.amount) >= %f",
         {today, tomorrow, 3.0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translated(c.stored), expected(c.format, c.args)) << c.stored.toStdString();
}

TEST(SmartFolderTranslation, UnsupportedOperatorsMatchNothing)
{
    // One sample for each kind of refusal: a text operator on an age, an ordering on a yes/no
    // period, an ANY modifier, and a prefix match on a status. The answer is a false predicate
    // rather than an error, so such a folder is empty instead of showing every transaction.
    for (const char* stored : {"ageInDays CONTAINS \"3\"", "today < 1", "ANY grossAmount.amount > 3",
                               "statusForSmartFolder BEGINSWITH \"P\""})
        EXPECT_EQ(translated(QString::fromLatin1(stored)), QStringLiteral("FALSEPREDICATE")) << stored;
}

TEST(SmartFolderTranslation, CalendarRangesFollowTheZone)
{
    const QTimeZone berlin("Europe/Berlin");
    // Zone data comes from the system or from Qt, so a machine without it stops here instead of
    // failing later on a misleading length.
    ASSERT_TRUE(berlin.isValid());
    // 2025-03-30 is 23 hours long in Berlin.
    const Timestamp noon{QDateTime(QDate(2025, 3, 30), QTime(12, 0), berlin).toMSecsSinceEpoch() * 1000};
    QVSmartFolderPredicateTranslator t(noon, berlin, Qt::Monday);
    // Clocks go forward at 02:00 that day, so noon is at UTC+2 while the day began at UTC+1. The
    // start has to be found in the calendar, not by subtracting twelve hours from noon.
    auto r = t.rangeOfUnit(QVSmartFolderPredicateTranslator::CalendarUnit::Day, noon);
    ASSERT_TRUE(r);
    // Microseconds divided by 1,000,000 are seconds: 82,800 are expected here, where adding a
    // fixed 24 hours would give 86,400.
    EXPECT_EQ((r->end.microseconds - r->start.microseconds) / 1000000, 23 * 3600);
}
