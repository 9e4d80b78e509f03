/*
 * Checks how amounts are read from text, written for CSV, shown to the user and ordered, and how
 * times of day are formatted. Parsing, comparison and the currency tables are tested directly
 * against expected values. The CSV, display and time tests switch the process-wide default
 * QLocale, so each of them first creates a LocaleGuard, which puts the old one back for the tests
 * that follow.
 */
#include "store/entities/CurrencyValues.h"
#include "store/entities/QVLocaleFormatting.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <clocale>
#include <limits>

using namespace qv::currency;

namespace {

// Restores the default QLocale and the C locale after a test switched them.
class LocaleGuard {
public:
    // With a null second argument setlocale only reports the current name. The name is copied into
    // a std::string because a later setlocale call may overwrite the buffer it returns.
    LocaleGuard() : m_saved(QLocale()), m_cLocale(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard()
    {
        QLocale::setDefault(m_saved);
        std::setlocale(LC_ALL, m_cLocale.c_str());
    }

private:
    QLocale m_saved;
    std::string m_cLocale;
};

// Which kind of space stands between number and currency sign depends on the locale data in use,
// so no-break, narrow no-break and ordinary spaces are all dropped before comparing.
QString withoutSpaces(QString text)
{
    text.remove(QChar(0x00a0)).remove(QChar(0x202f)).remove(u' ');
    return text;
}

// Reduces the ordering to -1, 0 or 1, so that a failed expectation prints a readable number.
int sign(std::weak_ordering order) { return order < 0 ? -1 : (order > 0 ? 1 : 0); }

} // namespace

TEST(CurrencyParsing, ReadsPayPalAmountTexts)
{
    // A number at the start counts and text after it is ignored, so "12abc" gives 12 while "€5"
    // gives 0. "nan", "inf" and the overflowing "1e400" also give 0, so no non-finite amount comes
    // out of these texts.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1,234.56", 1234.56}, {"0.00", 0.0},      {"-12.50", -12.5},   {"+3.1", 3.1},
        {"  7.25", 7.25},      {"1,000,000", 1e6}, {".5", 0.5},         {"12abc", 12.0},
        {"", 0.0},             {"abc", 0.0},       {"nan", 0.0},        {"inf", 0.0},
        {"-", 0.0},            {"1e400", 0.0},     {"\u20ac5", 0.0},    {"5.5\u20ac", 5.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(amountFromPayPalText(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(CurrencyCsv, TwoDecimalsPointNoGroupingUnderEveryLocale)
{
    LocaleGuard guard;
    // Rounding follows the stored binary value: 2.675 is held slightly below that and gives
    // "2.67", while 0.125 is exact, a true tie, and goes to the even digit, "0.12".
    const struct {
        std::optional<double> amount;
        const char* expected;
    } cases[] = {
        {1234567.891, "1234567.89"}, {-12.5, "-12.50"}, {0.0, "0.00"},    {1.005, "1.00"}, // 1.005 is 1.00499...
        {2.675, "2.67"},             {0.125, "0.12"},   {1e15, "1000000000000000.00"},
        {std::nullopt, ""},
    };
    for (const char* localeName : {"C", "en_US", "de_DE", "fr_CH", "ar_EG", "hi_IN"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(localeName)));
        // Qt and the C library keep separate locales, so both are switched. Where the named C
        // locale is not installed, setlocale returns null and leaves the current one in place.
        std::setlocale(LC_ALL, (std::string(localeName) + ".UTF-8").c_str());
        for (const auto& c : cases)
            EXPECT_EQ(csvAmount(c.amount), QString::fromLatin1(c.expected)) << localeName;
    }
}

TEST(CurrencyFormatting, UsesTheRecordsCurrencyInTheCurrentLocale)
{
    LocaleGuard guard;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(localizedDescription(1234.5, QStringLiteral("USD")), QStringLiteral("$1,234.50"));
    // The shared formatter switches currency, and with it the decimals, from one call to the next.
    EXPECT_EQ(localizedDescription(1234.6, QStringLiteral("JPY")), QStringLiteral("\u00a51,235"));
    EXPECT_EQ(localizedDescription(-3, QStringLiteral("EUR")), QStringLiteral("-\u20ac3.00"));
    EXPECT_EQ(localizedDescription(std::nullopt, QStringLiteral("EUR")), QString());

    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(withoutSpaces(localizedDescription(1234.5, QStringLiteral("EUR"))), QStringLiteral("1.234,50\u20ac"));
    EXPECT_EQ(withoutSpaces(localizedDescription(1234.6, QStringLiteral("JPY"))), QStringLiteral("1.235\u00a5"));
    // A lower-case currency code finds the same symbol as an upper-case one.
    EXPECT_EQ(withoutSpaces(localizedDescription(2, QStringLiteral("usd"))), QStringLiteral("2,00$"));
    // No usable code: the locale's plain number with two decimals.
    EXPECT_EQ(localizedDescription(1234.5, QString()), QStringLiteral("1.234,50"));
    EXPECT_EQ(localizedDescription(1, QStringLiteral("E1")), QStringLiteral("1,00"));
}

TEST(CurrencyComparison, OrdersByNumberOnlyAbsentLast)
{
    EXPECT_EQ(sign(compareAmounts(3.0, 5.0)), -1);
    EXPECT_EQ(sign(compareAmounts(5.0, 3.0)), 1);
    EXPECT_EQ(sign(compareAmounts(5.0, 5.0)), 0);
    EXPECT_EQ(sign(compareAmounts(std::nullopt, -1e9)), 1);
    EXPECT_EQ(sign(compareAmounts(-1e9, std::nullopt)), -1);
    EXPECT_EQ(sign(compareAmounts(std::nullopt, std::nullopt)), 0);
    // NaN is unordered under the built-in operators, which would upset a sort. Here it ranks after
    // a number, as an absent amount does, and is equivalent to itself.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(sign(compareAmounts(nan, 1.0)), 1);
    EXPECT_EQ(sign(compareAmounts(nan, nan)), 0);
}

TEST(CurrencyTables, TwentyFiveSupportedAndThreeWithoutDecimals)
{
    const auto& currencies = supportedCurrencies();
    EXPECT_EQ(currencies.size(), 25);
    EXPECT_EQ(currencies.value(QStringLiteral("USD")), QStringLiteral("U.S. Dollar"));
    EXPECT_EQ(currencies.value(QStringLiteral("ILS")), QStringLiteral("Israeli New Shequel"));
    EXPECT_EQ(currencies.value(QStringLiteral("TWD")), QStringLiteral("Taiwan New Dollar"));
    EXPECT_FALSE(currencies.contains(QStringLiteral("CNY")));
    EXPECT_EQ(&supportedCurrencies(), &currencies);
    EXPECT_EQ(currenciesWithNoDecimals(),
              (QStringList{QStringLiteral("HUF"), QStringLiteral("JPY"), QStringLiteral("TWD")}));
    for (const QString& code : currenciesWithNoDecimals())
        EXPECT_TRUE(currencies.contains(code)) << code.toStdString();
}

// The medium time is filled from the local time of day without ICU where the locale's pattern
// allows; it must give exactly ICU's text, and ICU's own where it cannot.
TEST(TimeFormatting, MediumTimeOfALocalTimeIsIcusTextInEveryLocale)
{
    const LocaleGuard guard;
    const QDate day(2024, 3, 14);
    for (const char* locale : {"en_US", "en_GB", "de_DE", "fr_CA", "ja_JP", "ko_KR", "zh_TW", "ar_EG", "hi_IN",
                               "fa_IR", "bg_BG", "C"}) {
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        // The times sit where a 12-hour clock changes: 0:30 reads as 12:30 AM, and 11:59:59 is
        // followed by noon. 9:05:07 shows how single digits are padded.
        for (const QTime& time : {QTime(0, 0, 0), QTime(0, 30, 5), QTime(9, 5, 7), QTime(11, 59, 59), QTime(12, 0, 0),
                                  QTime(12, 34, 56), QTime(19, 1, 2), QTime(23, 59, 59)}) {
            const QDateTime local(day, time);
            // The extra 999 microseconds stay below one millisecond, so they must not push the
            // shown second up, not even at 23:59:59.
            const qint64 us = local.toMSecsSinceEpoch() * 1000 + 999;
            EXPECT_EQ(qv::format::mediumTimeString(us, local.time()), qv::format::mediumTimeString(us))
                << time.toString().toStdString();
        }
    }
    // The common locales take the quick way (otherwise this test would compare ICU with itself).
    for (const char* locale : {"en_US", "de_DE", "ja_JP"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        EXPECT_TRUE(qv::format::mediumTimeIsFilledWithoutIcu()) << locale;
    }
}
