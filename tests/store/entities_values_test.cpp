/*
 * Pins down the free functions that turn raw transaction, payer, address and item fields into cell
 * texts, sort values, icon names, colours and CSV columns. Literal inputs go in, and the results
 * are compared with exact texts or values, so spacing, part order and fallbacks all count as
 * behaviour. Two tests depend on locale formats and install a default locale for their scope. The
 * receiver test passes one cache and one recording lookup through several calls, so its steps must
 * stay in order.
 */
#include "store/entities/SubEntityValues.h"
#include "store/entities/TransactionValues.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

using namespace qv::transaction;
using namespace qv::values;

namespace {

// Goes through local time so that the expected calendar parts hold in whatever time zone the test
// runs. Milliseconds times 1000 gives the microseconds that the tested functions take.
std::int64_t localMicroseconds(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime).toMSecsSinceEpoch() *
           1000;
}

// Swaps the process-wide default locale for one scope and puts the previous one back on every way
// out. Instances may nest, since they are destroyed in reverse order.
class DefaultLocale {
public:
    // The initialiser runs before the body, so QLocale() still reads the old default here. Setting
    // the new default first would save the wrong locale.
    explicit DefaultLocale(const char* name) : m_saved(QLocale()) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~DefaultLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

TEST(TransactionValues, DatePartsFollowTheLocalCalendar)
{
    // March and October are the last and first months of their quarters, so an off-by-one in the
    // division shows up. The month text is padded to two digits, while the year is a number.
    const struct {
        int year, month;
        const char *expectedMonth, *expectedQuarter;
    } cases[] = {{2024, 1, "01", "q1"}, {2024, 3, "03", "q1"}, {2024, 5, "05", "q2"},
                 {2023, 9, "09", "q3"}, {2023, 10, "10", "q4"}, {1999, 12, "12", "q4"}};
    for (const auto& c : cases) {
        const auto date = localMicroseconds(c.year, c.month, 28, 23, 59, 59);
        const DateParts parts = datePartsForDate(date);
        EXPECT_EQ(parts.month, QString::fromLatin1(c.expectedMonth));
        EXPECT_EQ(parts.quarter, QString::fromLatin1(c.expectedQuarter));
        EXPECT_EQ(parts.year, c.year);
        EXPECT_EQ(componentString(CalendarUnit::Year, date), QString::number(c.year));
    }
    const auto date = localMicroseconds(2021, 11, 7, 8, 9, 10) + 999; // microseconds never round up
    // The component form gives the bare quarter number, 4 for November, where DateParts gives a
    // text such as "q4".
    EXPECT_EQ(component(CalendarUnit::Quarter, date), 4);
    EXPECT_EQ(component(CalendarUnit::Day, date), 7);
    EXPECT_EQ(component(CalendarUnit::Hour, date), 8);
    EXPECT_EQ(component(CalendarUnit::Minute, date), 9);
    EXPECT_EQ(component(CalendarUnit::Second, date), 10);
    // Before 1970 the millisecond is floored, not truncated towards zero.
    EXPECT_EQ(component(CalendarUnit::Second, localMicroseconds(1960, 1, 1, 0, 0, 10) - 1), 9);
}

TEST(TransactionValues, ConsolidatedTypeAndStatus)
{
    // The first two rows show that matching is case-sensitive: "send-money" becomes "Send-Money
    // (instant)", but "Send-Money" comes back unchanged and its payment type is dropped.
    const struct {
        const char *type, *paymentType, *expected;
    } types[] = {
        {"send-money", "instant", "Send-Money (instant)"}, {"Send-Money", "instant", "Send-Money"},
        {"cart", "", "Cart"},                              {"express-checkout", "", "Express-Checkout"},
        {"web-accept", "", "Web-Accept"},                  {"subscr-payment", "", "Subscription Payment"},
        {"mercht-pmt", "", "Merchant Payment"},            {"Bill", "", "Bill"},
        {"", "", ""},
    };
    for (const auto& t : types)
        EXPECT_EQ(consolidatedTransactionType(QString::fromLatin1(t.type), QString::fromLatin1(t.paymentType)),
                  QString::fromLatin1(t.expected));

    // A reason is appended only to the exact spelling "Pending", and only when it isn't empty.
    // "pending" and "Completed" ignore the reason they are given.
    const struct {
        const char *status, *reason, *expected;
    } statuses[] = {
        {"Pending", "", "Pending"},       {"Pending", "echeck", "Pending (echeck)"},
        {"pending", "echeck", "pending"}, {"Completed", "echeck", "Completed"},
        {"", "", ""},
    };
    for (const auto& s : statuses) {
        const QString consolidated = consolidatedStatus(QString::fromLatin1(s.status), QString::fromLatin1(s.reason));
        EXPECT_EQ(consolidated, QString::fromLatin1(s.expected));
        // The smart folder form is the consolidated text with "=" in front, so an empty status
        // still yields "=" and not an empty string.
        EXPECT_EQ(statusForSmartFolder(consolidated), u'=' + QString::fromLatin1(s.expected));
    }
}

TEST(TransactionValues, StatusIconNamesFirstMatchWins)
{
    // Rows that fit several rules fix their order. "Partially Refunded" also contains "Refunded"
    // but gives halfRefund, a partial refund of type "Bill" still gives halfRefund, and "Billing"
    // beats the direction "incoming". Direction decides last, and an unknown one gives an empty
    // name.
    const struct {
        const char *status, *type, *direction, *expected;
    } cases[] = {
        {"Partially Refunded", "cart", "incoming", "halfRefund"},
        {"Partially-Refunded x", "Bill", "outgoing", "halfRefund"},
        {"Refunded", "cart", "incoming", "Refund"},
        {"Reversed", "cart", "incoming", "Wechsel"},
        {"Completed", "Billing", "incoming", "bill"},
        {"Completed", "cart", "incoming", "In"},
        {"Completed", "cart", "outgoing", "Out"},
        {"Completed", "cart", "neutral", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusImageName(QString::fromLatin1(c.status), QString::fromLatin1(c.type),
                                  QString::fromLatin1(c.direction)),
                  QString::fromLatin1(c.expected))
            << c.status;
    // Each flag that is set adds its suffix in a fixed order, and a cleared flag leaves no gap or
    // extra dash.
    EXPECT_EQ(statusImageKey(QStringLiteral("In"), true, true, true), QStringLiteral("In-pending-message-paid"));
    EXPECT_EQ(statusImageKey(QStringLiteral("Out"), false, true, false), QStringLiteral("Out-message"));
    for (const char* pending : {"Pending", "Uncleared", "Created"})
        EXPECT_TRUE(isPendingStatus(QString::fromLatin1(pending)));
    // The whole status is compared, so callers must pass the raw status and not the consolidated
    // text with its reason.
    EXPECT_FALSE(isPendingStatus(QStringLiteral("Pending (echeck)")));
    EXPECT_TRUE(isPaidStatus(QStringLiteral("Paid")));
}

TEST(TransactionValues, Colours)
{
    // The flag outranks the direction: "outgoing" is grey when it is set and has its own colour
    // otherwise. A direction that is neither incoming nor outgoing gets the plain label colour.
    EXPECT_EQ(directionColor(true, QStringLiteral("outgoing")), CellColor::SecondaryLabel);
    EXPECT_EQ(directionColor(false, QStringLiteral("outgoing")), CellColor::Outgoing);
    EXPECT_EQ(directionColor(false, QStringLiteral("incoming")), CellColor::Incoming);
    EXPECT_EQ(directionColor(false, QStringLiteral("bill")), CellColor::Label);
    EXPECT_EQ(otherCellsColor(true), CellColor::SecondaryLabel);
    EXPECT_EQ(otherCellsColor(false), CellColor::Label);
}

TEST(TransactionValues, TwoLineCellsWithAndWithoutValues)
{
    // The date order, the 12-hour clock and the dollar format below are American, so the locale
    // must be set before the first cell is built.
    DefaultLocale locale("en_US");
    const auto date = localMicroseconds(2024, 5, 3, 14, 5, 9);
    const QVTwoLinesData dateCell = twoLineDate(date);
    EXPECT_EQ(dateCell.first(), QStringLiteral("5/3/24"));
    // Only the start is compared, because the text after the seconds, including the kind of space
    // before the day period, depends on the locale data.
    EXPECT_TRUE(dateCell.second().startsWith(QStringLiteral("2:05:09"))) << dateCell.second().toStdString();
    // The sort value keeps the full microseconds, so sorting doesn't depend on the formatted text.
    // A missing date has no sort value at all, which differs from a date of zero.
    EXPECT_EQ(dateCell.objectToCompare().timeValue(), date);
    EXPECT_TRUE(twoLineDate(std::nullopt).first().isEmpty());
    EXPECT_TRUE(twoLineDate(std::nullopt).objectToCompare().isNone());

    const QVTwoLinesData amountCell = twoLineAmount(-12.5, QStringLiteral("USD"));
    EXPECT_EQ(amountCell.first(), QStringLiteral("-$12.50"));
    EXPECT_TRUE(amountCell.second().isEmpty());
    EXPECT_DOUBLE_EQ(amountCell.objectToCompare().numberValue(), -12.5);
    EXPECT_TRUE(twoLineAmount(std::nullopt, QStringLiteral("USD")).objectToCompare().isNone());

    // The locale decides the layout and the currency code the symbol, so euros are still written
    // the American way. A missing amount gives an empty text, not a zero amount.
    EXPECT_EQ(localizedShipAmount(3, QStringLiteral("EUR")), QStringLiteral("\u20ac3.00"));
    EXPECT_EQ(localizedShipAmount(std::nullopt, QStringLiteral("EUR")), QString());
}

TEST(TransactionValues, ItemLineNamesTheLargestItem)
{
    // Two items tie at 9.0 and the earlier one is shown, so a later item must be strictly larger
    // to replace it. The second line counts all the items, not just the largest.
    const QVTwoLinesData three = twoLineItems({{"five", 5.0}, {"first nine", 9.0}, {"second nine", 9.0}});
    EXPECT_EQ(three.first(), QStringLiteral("first nine"));
    EXPECT_EQ(three.second(), QStringLiteral("3 items"));
    EXPECT_EQ(three.objectToCompare().textValue(), QStringLiteral("first nine"));

    // A single item is named even without an amount, and the count switches to the singular.
    const QVTwoLinesData one = twoLineItems({{"only", std::nullopt}});
    EXPECT_EQ(one.first(), QStringLiteral("only"));
    EXPECT_EQ(one.second(), QStringLiteral("1 item"));

    // An item without an amount never beats one with an amount, wherever it stands.
    EXPECT_EQ(twoLineItems({{"none", std::nullopt}, {"negative", -1.0}}).first(), QStringLiteral("negative"));

    // No items means a blank cell without a sort value, not "0 items".
    const QVTwoLinesData none = twoLineItems({});
    EXPECT_TRUE(none.first().isEmpty());
    EXPECT_TRUE(none.second().isEmpty());
    EXPECT_TRUE(none.objectToCompare().isNone());
}

TEST(SubEntityValues, Names)
{
    // Empty parts are skipped together with their space, so "Mr" and "Smith" are one space apart.
    // The sixth field is a fallback used only when the others are empty, which is why "shown"
    // doesn't appear.
    EXPECT_EQ(fullName({"Mr", "", "", "Smith", "", ""}), QStringLiteral("Mr Smith"));
    EXPECT_EQ(fullName({"", "Ann", "B.", "Lee", "Jr.", "shown"}), QStringLiteral("Ann B. Lee Jr."));
    EXPECT_EQ(fullName({"", "", "", "", "", "Display"}), QStringLiteral("Display"));
    EXPECT_EQ(fullName({}), QString());
    // Here each name part brings its own trailing space, unlike in fullName, so "Ann Lee " ends in
    // one. The display name fallback has none.
    EXPECT_EQ(payerNameForTableView("", "Smith", "x"), QStringLiteral("Smith "));
    EXPECT_EQ(payerNameForTableView("Ann", "Lee", "x"), QStringLiteral("Ann Lee "));
    EXPECT_EQ(payerNameForTableView("", "", "Display"), QStringLiteral("Display"));

    // The payer's name goes in parentheses only after a business name; without one it stands
    // alone. This cell carries no sort value.
    const QVTwoLinesData business = payerTwoLineDescription("Shop", "Ann Lee", "ann@example.com");
    EXPECT_EQ(business.first(), QStringLiteral("Shop (Ann Lee)"));
    EXPECT_EQ(business.second(), QStringLiteral("ann@example.com"));
    EXPECT_TRUE(business.objectToCompare().isNone());
    EXPECT_EQ(payerTwoLineDescription("", "Ann Lee", "").first(), QStringLiteral("Ann Lee"));

    EXPECT_EQ(addressBookDisplayName("Ann", "Lee", "Org"), QStringLiteral("Ann Lee"));
    EXPECT_EQ(addressBookDisplayName("", "Lee", "Org"), QStringLiteral("Lee"));
    EXPECT_EQ(addressBookDisplayName("", "", "Org"), QStringLiteral("Org"));
}

TEST(SubEntityValues, PostalAddress)
{
    DefaultLocale locale("en_US");
    // The address's own name wins over the payer name passed in, the postal code precedes the
    // city, and the country name comes from the locale, so "Deutschland" gives way to "Germany".
    AddressParts de;
    de.name = "Max Muster";
    de.street1 = "Hauptstr. 1";
    de.cityName = "Berlin";
    de.postalCode = "10115";
    de.countryCode = "DE";
    de.countryNameFromPayPal = "Deutschland";
    EXPECT_EQ(fullAddress(de, "ignored", ""), QStringLiteral("Max Muster\nHauptstr. 1\n10115 Berlin\nGermany"));

    // With a state, a US address puts city, state and postal code on one line. The lower-case
    // country code is still recognised, both street fields share a line, and the payer's name and
    // phone fill in for those the address lacks.
    AddressParts us;
    us.street1 = "1 Main St";
    us.street2 = "Apt 2";
    us.cityName = "Springfield";
    us.postalCode = "12345";
    us.stateOrProvince = "IL";
    us.countryCode = "us";
    EXPECT_EQ(fullAddress(us, "Ann Lee", "555-1"),
              QStringLiteral("Ann Lee\n1 Main St Apt 2\nSpringfield IL 12345\nUnited States\n555-1"));
    us.stateOrProvince.clear(); // no state: the general rule, city first
    EXPECT_EQ(fullAddress(us, "", ""), QStringLiteral("1 Main St Apt 2\nSpringfield 12345\nUnited States"));

    // Without a city, the postal code and the state each take their own line. The address's own
    // phone "020" wins over the "999" passed in.
    AddressParts gb;
    gb.street2 = "Flat 3";
    gb.postalCode = "SW1";
    gb.stateOrProvince = "London";
    gb.countryCode = "XQ"; // no name in the locale: PayPal's name
    gb.countryNameFromPayPal = "Somewhere";
    gb.phone = "020";
    EXPECT_EQ(fullAddress(gb, "", "999"), QStringLiteral("Flat 3\nSW1\nLondon\nSomewhere\n020"));

    // A name alone doesn't make an address, so the result is empty, whereas a phone number alone
    // is enough, as the next case shows.
    AddressParts nameOnly;
    nameOnly.name = "Only A Name";
    EXPECT_EQ(fullAddress(nameOnly, "Payer", ""), QString());
    AddressParts phoneFromPayer;
    EXPECT_EQ(fullAddress(phoneFromPayer, "", "555-2"), QStringLiteral("555-2"));

    EXPECT_EQ(country("", "PayPal name"), QStringLiteral("PayPal name"));
    {
        // The country name follows the default locale at the time of the call. The inner scope
        // ends before the next checks, which brings en_US back.
        DefaultLocale german("de_DE");
        EXPECT_EQ(country("fr", "x"), QStringLiteral("Frankreich"));
    }
    EXPECT_EQ(localizedAddressStatus("Confirmed"), QStringLiteral("(Confirmed)"));
    EXPECT_EQ(localizedAddressStatus(""), QString());
}

TEST(SubEntityValues, ReceiverLooksEachAddressUpOnce)
{
    // The caller owns the cache and the function fills it, so results last as long as this map
    // does.
    QHash<QString, QString> cache;
    QStringList asked;
    // Recording each query lets the test count real lookups apart from answers taken from the
    // cache.
    const auto addressBook = [&](const QString& email) {
        asked << email;
        return email.compare(QStringLiteral("PRIMARY@example.com"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Ann Lee")
                                                                                       : QString();
    };
    // The used address is looked up first and has no name, so the name found for the primary
    // address goes on the first line and the used address on the second.
    const QVTwoLinesData cell = receiverTwoLineDescription("used@example.com", "primary@example.com", cache, addressBook);
    EXPECT_EQ(cell.first(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(cell.second(), QStringLiteral("used@example.com"));
    EXPECT_EQ(cell.objectToCompare().textValue(), QStringLiteral("Ann Lee"));
    const QVTwoLinesData again = receiverTwoLineDescription("used@example.com", "primary@example.com", cache, addressBook);
    EXPECT_EQ(again.first(), QStringLiteral("Ann Lee"));
    // Two calls needed just two lookups, so the second call also reused the empty answer for the
    // used address.
    EXPECT_EQ(asked, (QStringList{"used@example.com", "primary@example.com"}));

    // Not found: the address itself, and the empty answer is cached too.
    const QVTwoLinesData unknown = receiverTwoLineDescription("", "nobody@example.com", cache, addressBook);
    EXPECT_EQ(unknown.first(), QStringLiteral("nobody@example.com"));
    EXPECT_TRUE(unknown.second().isEmpty());
    receiverTwoLineDescription("", "nobody@example.com", cache, addressBook);
    EXPECT_EQ(asked.count(QStringLiteral("nobody@example.com")), 1);
    EXPECT_TRUE(receiverTwoLineDescription("", "", cache, addressBook).first().isEmpty());
}

TEST(SubEntityValues, ChangeDatesItemKeysAndCsvForms)
{
    // The date changes when the old or the new text is non-empty, so clearing a note counts as a
    // change. Going from empty to empty yields no date.
    EXPECT_EQ(noteChangeDateAfterSettingNote("old", "", 42), 42);
    EXPECT_EQ(noteChangeDateAfterSettingNote("", "new", 42), 42);
    EXPECT_EQ(noteChangeDateAfterSettingNote("", "", 42), std::nullopt);
    EXPECT_EQ(stageChangeDateAfterSettingStage("", "", 42), std::nullopt);
    EXPECT_EQ(stageChangeDateAfterSettingStage("a", "", 42), 42);

    // A key is lower-case "item" followed by digits and nothing else. The last rejected key,
    // 99999999999, exceeds a 32-bit integer and is refused instead of wrapping round.
    EXPECT_EQ(itemIndexFromKey(u"item0"), 0);
    EXPECT_EQ(itemIndexFromKey(u"item12"), 12);
    for (const char16_t* key : {u"item", u"item-1", u"items", u"Item1", u"item1x", u"item99999999999"})
        EXPECT_EQ(itemIndexFromKey(key), std::nullopt);

    // Values keep the order in which they first appear, so the result is "b a" and not the sorted
    // "a b". The empty value and the second "b" are dropped.
    EXPECT_EQ(joinedDistinctValues({"b", "", "a", "b"}), QStringLiteral("b a"));
    EXPECT_EQ(closingDateDescription(std::nullopt), QString());
    // 86400 seconds in microseconds is one day after the epoch. The extra 5 microseconds vanish,
    // and the output is in UTC, so the local zone has no influence.
    EXPECT_EQ(closingDateDescription(std::int64_t(86400) * 1000000 + 5), QStringLiteral("1970-01-02 00:00:00 +0000"));
    EXPECT_EQ(csvFlag(true), QStringLiteral("1"));
    EXPECT_EQ(csvFlag(false), QStringLiteral("0"));
}

TEST(SubEntityValues, CsvKeysHaveHeaderTexts)
{
    // A new column set is checked only once it is added to this list.
    const CsvColumns* all[] = {&payerColumns(),          &addressColumns(),   &payerNameColumns(),
                               &receiverColumns(),       &additionalInfoColumns(), &paymentItemInfoColumns(),
                               &paymentItemColumns(),    &auctionInfoColumns(),    &giftInfoColumns(),
                               &userSelectedOptionsColumns()};
    for (const CsvColumns* columns : all) {
        // value() returns an empty string for an unknown key, so this one check catches both a
        // missing and a blank header.
        for (const QString& key : columns->fullKeys)
            EXPECT_FALSE(columns->headerNames.value(key).isEmpty()) << key.toStdString();
    }
    EXPECT_EQ(addressColumns().fullKeys.size(), 15);
    EXPECT_EQ(addressColumns().headerNames.value("internationalStateAndCity"), QStringLiteral("intl state and city"));
    EXPECT_EQ(payerColumns().fullKeys.last(), QStringLiteral("contactPhone"));
    EXPECT_EQ(paymentItemColumns().fullKeys,
              (QStringList{"quantity", "name", "number", "salesTax", "csvAmount", "shippingAmount", "handlingAmount",
                           "options"}));
    // Header texts may exist for keys outside fullKeys: this one isn't in the list just compared.
    EXPECT_EQ(paymentItemColumns().headerNames.value("eBayItemTxnId"), QStringLiteral("eBay item transaction id"));
    EXPECT_EQ(normalKeysItem(), (QStringList{"quantity", "name", "number", "csvAmount"}));
    EXPECT_EQ(userSelectedOptionsColumns().fullKeys.first(), QStringLiteral("csvInsuranceOptionSelected"));
}
