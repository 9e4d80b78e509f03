// The streamed CSV export of a long, uneven list (several batches, null entries, transactions
// without payer, items or amounts, more and fewer items than the item groups, payment dates across
// the DST changes of Europe/Berlin and before 1970, texts that need cleaning, a text of 100,000
// characters) against the line of each transaction on its own, and each field against the value
// functions of the transaction and its related objects, under a locale whose medium time is filled
// without ICU and one that needs ICU. The same export after the store was saved and reopened (read
// from the file, read ahead) gives the same bytes.
#include "app/csv/QVCSVExport.h"
#include "app/csv/QVCSVTransactionColumns.h"

#include "store/entities/QVEntities.h"
#include "store/entities/QVLocaleFormatting.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "tests/support/app/CsvTestSupport.h"
#include "tests/support/sync/QuorvelTestStore.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

#include <unicode/ucal.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <random>

namespace {

using Kind = QVCSVExport::FieldKind;
using qv::csv::RelatedObjects;

// Items per transaction run from 0 to 4 (i % 5 in makeTransactions), so two groups cover lines
// with blank groups, exactly filled ones, and ones whose third and fourth items must be left out.
constexpr quint64 kItemGroups = 2;

// Microseconds since 1970, the unit store::Timestamp is given in this test. Dates before 1970 come
// out negative.
qint64 utcMicroseconds(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()).toMSecsSinceEpoch() * 1000;
}

// Puts the default locale back afterwards.
struct LocaleScope {
    const QLocale saved;
    ~LocaleScope() { QLocale::setDefault(saved); }
};

// Makes the locale current with formatters made afresh (under the zone now in force).
void useLocale(const QString& name)
{
    // The detour over the C locale makes the next setDefault a real change even if the same name
    // was already in force. The call after it is made for its effect on the formatters, so its
    // result is dropped.
    QLocale::setDefault(QLocale::c());
    (void)qv::format::mediumTimeIsFilledWithoutIcu();
    QLocale::setDefault(QLocale(name));
}

// Texts a field must be cleaned of, or guarded against.
const QStringList& awkwardTexts()
{
    // The text with the embedded NUL passes its length, 18 UTF-16 units, because fromUtf16 would
    // otherwise stop at the NUL. The list has 16 entries, and makeTransactions picks from it
    // modulo its size, so entries can be added freely.
    static const QStringList texts = {
        QStringLiteral("plain"),
        QStringLiteral("a,b;c"),
        QStringLiteral("\"quoted\" text"),
        QStringLiteral("two\r\nlines\nand\rmore"),
        QStringLiteral("=SUM(A1:A9)"),
        QStringLiteral("+49 30 1234"),
        QStringLiteral("-minus"),
        QStringLiteral("@home"),
        QStringLiteral("tab\there"),
        QString::fromUtf16(u"nul\u0000in\u000Bthe\u000Cmiddle\u0085", 18),
        QString::fromUtf16(u"line\u2028and\u2029paragraph"),
        QString::fromUtf8("Grüße ✓ 😀, ok"),
        QString::fromUtf8("שלום, עולם"),
        QStringLiteral("\n=after a break"),
        QString(),
        QStringLiteral("  spaced  "),
    };
    return texts;
}

// Starts with an equals sign and repeats a piece holding separators, a quote, a line break and a
// character of two UTF-16 units, so cleaning has work to do along the whole length.
QString longText()
{
    QString text = QStringLiteral("=");
    const QString piece = QString::fromUtf8("abc;d,e\"f\ng😀ü ");
    while (text.size() < 100'000)
        text += piece;
    // The cut counts UTF-16 units and could split a surrogate pair, hence the check below. With
    // the present piece of 15 units it falls after the "f": 1 + 6666 * 15 + 9 = 100,000. Another
    // piece or length may end inside the pair.
    text.truncate(100'000);
    if (text.back().isHighSurrogate())
        text.back() = u'x';
    return text;
}

// The independent functions of the own date and amount columns.
struct NamedValue {
    // Must equal the keyPath of a column letter for letter, odd spellings included, since
    // expectFieldsOfLine looks the column up by it and stops if it is not there.
    const char* key;
    QString (*value)(const QVPayPalTransaction&);
};
const std::vector<NamedValue>& namedValues()
{
    namespace X = QVPayPalTransactionCSVExport;
    // Plain function pointers, so the lambda for the year must stay without captures. It is needed
    // because year() gives an optional number rather than a string; no year means an empty field.
    static const std::vector<NamedValue> values = {
        {"paymentDateString", &X::paymentDateString},
        {"paymentDateDesciption", &X::paymentDateDesciption},
        {"dateOnlyDescription", &X::dateOnlyDescription},
        {"timeOnlyDescription", &X::timeOnlyDescription},
        {"localizedDateOnlyDescription", &X::localizedDateOnlyDescription},
        {"localizedTimeOnlyDescription", &X::localizedTimeOnlyDescription},
        {"yearString",
         [](const QVPayPalTransaction& t) {
             const auto year = X::year(t);
             return year ? QString::number(*year) : QString();
         }},
        {"quarter", &X::quarter},
        {"day", &X::day},
        {"hour", &X::hour},
        {"minute", &X::minute},
        {"second", &X::second},
        {"gross", &X::gross},
        {"fee", &X::fee},
        {"net", &X::net},
        {"tax", &X::tax},
        {"settle", &X::settle},
        {"currencyCode", &X::currencyCode},
        {"settleCurrencyCode", &X::settleCurrencyCode},
        {"insurance", &X::insurance},
        {"ship", &X::ship},
        {"shipHandle", &X::shipHandle},
        {"csvShipDiscount", &X::csvShipDiscount},
        {"exchangeRateCSVDescription", &X::exchangeRateCSVDescription},
    };
    return values;
}

class CsvBatchedExport : public ::testing::Test {
protected:
    quorvel::test::QuorvelTestStore db;

    std::shared_ptr<QVPayPalCurrencyAmount> amount(double value, const QString& currency)
    {
        return QVPayPalCurrencyAmount::amountForAmount(value, currency, nullptr, *db.context);
    }

    // About 300 entries, five of them null, in an order that jumps between days and years.
    QVCSVTransactionList makeTransactions()
    {
        std::vector<qint64> dates;
        // Every 7 minutes across both changes of 2024 in Berlin (the repeated hour included).
        for (int i = 0; i < 60; ++i) {
            // Sixty steps of 7 minutes reach from 22:00 to 04:53 UTC, and both changes happen at
            // 01:00 UTC. In March step 25 (00:55 UTC) is 01:55 in Berlin and step 26 (01:02 UTC)
            // is 03:02. In October the same steps are 02:55 and then 02:02, so local time runs
            // backwards.
            dates.push_back(utcMicroseconds(2024, 3, 30, 22, 0) + i * 7 * 60'000'000LL);
            dates.push_back(utcMicroseconds(2024, 10, 26, 22, 0) + i * 7 * 60'000'000LL);
        }
        // Edges of years, days and number ranges. 23:30 UTC on 31 December 2023 is already 2024 in
        // Berlin, and 03:14:08 on 19 January 2038 is one second past a signed 32-bit count. The
        // added 123 matters before 1970: 22:59:59 on 31 December 1969 becomes -3,600,999,877,
        // which must round down to second -3601 (23:59:59 in Berlin); cutting towards zero would
        // give -3600, midnight of the next year.
        for (qint64 date : {utcMicroseconds(2023, 12, 31, 23, 30), utcMicroseconds(2024, 12, 31, 22, 59, 59),
                            utcMicroseconds(1969, 12, 31, 23, 30), utcMicroseconds(1969, 12, 31, 22, 59, 59),
                            utcMicroseconds(1947, 6, 1, 10, 0), utcMicroseconds(1947, 6, 1, 22, 30),
                            utcMicroseconds(1955, 3, 3, 3, 3, 3), utcMicroseconds(2038, 1, 19, 3, 14, 8),
                            utcMicroseconds(2040, 3, 25, 0, 30), utcMicroseconds(2040, 3, 25, 1, 30),
                            utcMicroseconds(2011, 12, 30, 12, 0), utcMicroseconds(2000, 2, 29, 23, 59, 59),
                            utcMicroseconds(1890, 8, 1, 23, 30)})
            dates.push_back(date + 123); // with a microsecond part, as downloads have
        // The fixed seed gives the same list on each run with the same standard library, so a
        // failing transaction ID can be found again.
        std::mt19937 random(1983);
        std::uniform_int_distribution<qint64> anyDate(utcMicroseconds(2019, 1, 1, 0, 0), utcMicroseconds(2026, 1, 1, 0, 0));
        // The 120 dates around the changes and the 13 single ones are filled up to 290 with random
        // ones.
        while (dates.size() < 290)
            dates.push_back(anyDate(random));
        std::shuffle(dates.begin(), dates.end(), random);

        const QStringList& texts = awkwardTexts();
        const QString huge = longText();
        const QStringList countries = {QStringLiteral("DE"), QStringLiteral("US"), QStringLiteral("XX"), QString(),
                                       QStringLiteral("JP")};
        auto& factory = QVPayPalTransactionFactory::sharedInstance();
        QVCSVTransactionList list;
        // The index alone decides which parts a transaction has. The tests on i use different
        // divisors, so that missing parts, amounts and texts meet in many combinations.
        for (int i = 0; i < int(dates.size()); ++i) {
            auto t = db.context->insertNewObject<QVPayPalTransaction>();
            // IDs such as T007 must be unique and not empty: after the reopen the list is put
            // together again by ID, and an empty ID stands for a null entry.
            t->setTransactionID(QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')));
            // Now and then without a date, and some bare (completed by the export itself).
            if (i % 31 != 7)
                t->setPaymentDate(store::Timestamp{dates[size_t(i)]});
            // Leaves before any related object is made, so these entries carry just an ID and
            // perhaps a date. Indexes 42 and 43 must not fall in here, or the long texts would be
            // lost (they leave 19 and 20 modulo 23).
            if (i % 23 == 5) {
                list.push_back(t);
                continue;
            }
            // Has to come before the setters below, which reach through additionalInfo(),
            // payer()->address() and others without a check.
            factory.addAllSubObjectsToTransaction(t, *db.context);
            // The other text fields use the same list at shifted positions (+1, +3, +5 and so on),
            // so one line holds different awkward texts at once and a swap of two columns shows
            // up.
            const QString text = texts[i % texts.size()];
            t->setSubject(i == 42 ? huge : text);
            t->setPaymentStatus(texts[(i + 3) % texts.size()]);
            t->setTransactionType(i % 2 ? QStringLiteral("web_accept") : QStringLiteral("cart"));
            t->additionalInfo()->setNote(QVAttributedText{i == 43 ? huge : texts[(i + 5) % texts.size()], {}});
            // No gross amount for each fourth transaction. The others have values with a third
            // decimal, such as 30.015 for i = 3, or the negative -12.345, so rounding and sign are
            // both exercised.
            if (i % 4 != 0)
                t->setGrossAmount(amount(i % 8 == 1 ? -12.345 : i * 10.005, i % 3 ? QStringLiteral("EUR") : QStringLiteral("USD")));
            if (i % 3 == 0)
                t->setFeeAmount(amount(-0.3 - i / 100.0, QStringLiteral("EUR")));
            // 2.675 has no exact binary form; the stored double lies slightly below it, so
            // rounding to two places depends on the method used.
            if (i % 5 == 1)
                t->setNetAmount(amount(2.675, QStringLiteral("EUR")));
            // Near 1e15 neighbouring doubles are 0.125 apart, so this is a fraction that is only
            // just kept, in a currency normally written without decimals.
            if (i % 7 == 2)
                t->setTaxAmount(amount(1e15 + 0.125, QStringLiteral("JPY")));
            if (i % 9 == 3) {
                t->setSettleAmount(amount(99.99, QStringLiteral("GBP")));
                t->setExchangeRate(1.0 / 3.0 + i);
            }
            if (i % 6 == 1) {
                t->setShipAmount(4.5);
                t->setInsuranceAmount(0.125);
                t->setShipHandleAmount(1);
                t->setShipDiscount(-2.5);
            }
            // Of these, i % 16 == 5 is true for every other one: 13 gets false, 21 gets true.
            if (i % 8 == 5) {
                t->giftInfo()->setGiftWrapAmount(amount(3.5, QStringLiteral("EUR")));
                t->giftInfo()->setGiftMessage(texts[(i + 1) % texts.size()]);
                t->userSelectedOption()->setInsuranceOptionSelected(i % 16 == 5);
                t->userSelectedOption()->setShippingOptionIsDefault(true);
                t->userSelectedOption()->setShippingOptionAmount(amount(-7.25, QStringLiteral("EUR")));
            }
            // Deleted after it was made, so the payer alone is missing while the other related
            // objects stay, unlike the bare entries above. The payer's setters must stay in the
            // else branch.
            if (i % 11 == 3) {
                EXPECT_TRUE(db.context->deleteObject(t->payer()));
            } else {
                t->payer()->setPayerEmail(texts[(i + 7) % texts.size()]);
                t->payer()->payerName()->setLastName(QStringLiteral("Name %1").arg(i % 17));
                t->payer()->address()->setCityName(texts[(i + 9) % texts.size()]);
                t->payer()->address()->setCountryCode(countries[i % countries.size()]);
            }
            if (i % 13 == 4) {
                EXPECT_TRUE(db.context->deleteObject(t->paymentItemInfo()));
            } else {
                t->paymentItemInfo()->setMemo(texts[(i + 11) % texts.size()]);
                // Half the payment timestamp gives a different date, about 1997 for one in 2024,
                // so the two columns can't be mistaken for each other. It is also set without a
                // payment date, as for i = 162.
                if (i % 10 == 2)
                    t->paymentItemInfo()->auctionInfo()->setClosingDate(store::Timestamp{dates[size_t(i)] / 2});
                // For i = 10 there are no items and both groups stay blank; for i = 11 there is
                // one; for i = 9 there are four, of which the last two exceed the groups.
                for (int k = 0; k < i % 5; ++k) {
                    auto item = db.context->insertNewObject<QVPayPalPaymentItem>();
                    item->setName(k == 1 ? texts[(i + k) % texts.size()] : QStringLiteral("item %1.%2").arg(i).arg(k));
                    item->setQuantity(QString::number(k + 1));
                    if (k % 2 == 0)
                        item->setAmount(amount(k + 0.5, QStringLiteral("EUR")));
                    item->setSalesTax(k == 2 ? QStringLiteral("-1.00") : QString());
                    t->paymentItemInfo()->addPaymentItemsObject(item);
                }
            }
            list.push_back(t);
        }
        // Going upwards keeps the nulls already inserted in place: they end at indexes 0, 64, 65,
        // 150 and 290 of 295. The list thus starts with a null and has two in a row.
        for (size_t at : {size_t(0), size_t(64), size_t(65), size_t(150), list.size()})
            list.insert(list.begin() + qsizetype(at), nullptr);
        return list;
    }

    // Gives the transaction from which the columns are taken, so it needs the related objects;
    // nulls, bare entries and those with deleted parts are passed over.
    static std::shared_ptr<QVPayPalTransaction> firstFull(const QVCSVTransactionList& list)
    {
        for (const auto& t : list)
            if (t && t->payer() && t->paymentItemInfo() && t->additionalInfo())
                return t;
        return nullptr;
    }
};

// Every field of one line against the transaction's own value functions and those of its objects.
void expectFieldsOfLine(const QVPayPalTransaction& t, const QString& line, const QVCSVColumnEntryList& columns,
                        const QVCSVColumnEntryList& itemColumns)
{
    // Splitting at each comma works only because csvFieldString is expected to leave none inside a
    // field. A comma that slips through shifts the fields and fails the count below.
    const QStringList fields = line.split(u',');
    // Each field is followed by a comma, the last one too, which gives one more, empty, part after
    // the split.
    ASSERT_EQ(fields.size(), columns.size() + qsizetype(kItemGroups) * itemColumns.size() + 1);
    EXPECT_TRUE(fields.back().isEmpty());
    std::map<QString, qsizetype> indexOf;
    const qv::csv::StoreLinks links(t.entity());
    const RelatedObjects related(t, links);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QString& key = columns[c].keyPath;
        indexOf[key] = c;
        QString expected;
        Kind kind = Kind::Text;
        // A key is either one of the transaction's own or a path to a related object. The path is
        // split at its last dot: "a.b.c" asks the object at "a.b" for "c".
        if (const auto own = qv::csv::ownKeyForName(key)) {
            expected = QVPayPalTransactionCSVExport::csvValueForKey(t, key);
            kind = qv::csv::ownKeyIsValue(*own) ? Kind::Value : Kind::Text;
        } else {
            const qsizetype dot = key.lastIndexOf(u'.');
            const auto path = RelatedObjects::pathForName(QStringView(key).left(dot));
            ASSERT_TRUE(path) << key.toStdString();
            expected = related.value(*path, key.mid(dot + 1));
            kind = RelatedObjects::keyIsValue(*path, key.mid(dot + 1)) ? Kind::Value : Kind::Text;
        }
        // The expected value goes through the same csvFieldString as the export, so this checks
        // value, kind and position, not the cleaning rules themselves.
        EXPECT_EQ(fields[c].toStdString(), QVCSVExport::csvFieldString(expected, kind).toStdString())
            << key.toStdString();
    }
    // The loop above took own values from csvValueForKey by name. Here the single functions are
    // asked directly, so a key wired to the wrong function is noticed.
    for (const NamedValue& named : namedValues()) {
        const auto it = indexOf.find(QString::fromLatin1(named.key));
        ASSERT_NE(it, indexOf.end()) << named.key;
        EXPECT_EQ(fields[it->second].toStdString(), QVCSVExport::csvFieldString(named.value(t), Kind::Value).toStdString())
            << named.key;
    }
    const auto info = t.paymentItemInfo();
    // Without item info the list is empty, and both groups are then expected blank.
    const auto items = info ? info->paymentItems() : std::vector<std::shared_ptr<QVPayPalPaymentItem>>{};
    for (qsizetype group = 0; group < qsizetype(kItemGroups); ++group) {
        for (qsizetype k = 0; k < itemColumns.size(); ++k) {
            const QString& key = itemColumns[k].keyPath;
            const QString expected = group < qsizetype(items.size()) ? items[size_t(group)]->csvValueForKey(key) : QString();
            const Kind kind = RelatedObjects::itemKeyIsValue(key) ? Kind::Value : Kind::Text;
            // Item fields follow the transaction's columns group by group. With 100 columns and 10
            // item columns, field 3 of the second group (counted from 0) is 100 + 10 + 3 = 113.
            EXPECT_EQ(fields[columns.size() + group * itemColumns.size() + k].toStdString(),
                      QVCSVExport::csvFieldString(expected, kind).toStdString())
                << "item " << group + 1 << " " << key.toStdString();
        }
    }
}

} // namespace

TEST_F(CsvBatchedExport, StreamedLinesEqualEachTransactionsLineAndItsValueFunctionsAlsoAfterAReopen)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")))
        GTEST_SKIP() << "no time zone data for Europe/Berlin on this machine";
    // Must be in force before formatters are made and dates are formatted, and stay so for both
    // exports. It is declared before localeScope, so the locale is put back first and the zone
    // last.
    const testsupport::ZoneScope zone("Europe/Berlin");
    const LocaleScope localeScope;
    // Berlin is two hours ahead of UTC in July. Without this check a zone that did not take hold
    // would leave the DST dates testing nothing.
    ASSERT_EQ(QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::LocalTime).offsetFromUtc(), 7200) << "TZ not in effect";

    // A locale whose medium time is filled from the time of day, and one that needs ICU for it.
    QString icuLocale;
    // Which locales need ICU depends on the locale data of the Qt in use, so the first fitting
    // candidate is searched for instead of being fixed.
    for (const char* candidate : {"ar_EG", "fa_IR", "ar_SA", "mr_IN", "bn_BD"}) {
        useLocale(QString::fromLatin1(candidate));
        if (!qv::format::mediumTimeIsFilledWithoutIcu()) {
            icuLocale = QString::fromLatin1(candidate);
            break;
        }
    }
    ASSERT_FALSE(icuLocale.isEmpty()) << "no locale here needs ICU for the medium time";
    useLocale(QStringLiteral("en_US"));
    ASSERT_TRUE(qv::format::mediumTimeIsFilledWithoutIcu());
    const QStringList locales = {QStringLiteral("en_US"), icuLocale};

    QVCSVTransactionList list = makeTransactions();
    ASSERT_GT(list.size(), 290u);
    const auto first = firstFull(list);
    ASSERT_TRUE(first);
    // Taken once and used for all exports, also after the reopen, so a difference in the bytes
    // can't come from another set of columns.
    const QVCSVColumnEntryList columns = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*first);
    const QVCSVColumnEntryList itemColumns = QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*first);
    ASSERT_FALSE(itemColumns.isEmpty());
    QVCSVExportSettings settings;
    // A fixed count gives each line the same number of fields, whatever its items, which the field
    // count in expectFieldsOfLine relies on.
    settings.fixedItemCount = true;
    settings.fixedCount = qint64(kItemGroups);

    std::map<QString, QByteArray> beforeSaving;
    for (const QString& locale : locales) {
        SCOPED_TRACE(locale.toStdString());
        useLocale(locale);
        const QVCSVExport csv(columns, itemColumns, list, settings);
        const QByteArray bytes = testsupport::streamedCsv(csv, list);
        beforeSaving[locale] = bytes;

        // The whole file: the header, then each transaction's own line, nulls left out.
        testsupport::expectEachTransactionsLine(csv, list, kItemGroups, bytes);
        // Without its final newline the text splits into exactly the header and one line per
        // transaction, provided no field has kept a line break.
        const QStringList lines = QString::fromUtf8(bytes.chopped(1)).split(u'\n');

        // Each field against the value functions.
        qsizetype line = 1;
        // The line number starts at 1, behind the header, and moves on only for real entries,
        // since nulls write no line.
        for (const auto& t : list) {
            if (!t)
                continue;
            SCOPED_TRACE(t->transactionID().toStdString());
            expectFieldsOfLine(*t, lines[line++], columns, itemColumns);
        }
    }

    // Saved, reopened, the same list read from the file: the same bytes.
    QStringList ids;
    // Nulls are noted as empty IDs so that they return to the same places in the second list.
    for (const auto& t : list)
        ids << (t ? t->transactionID() : QString());
    ASSERT_TRUE(db.context->save());
    list.clear();
    db.reopen();
    store::FetchRequest request(QString::fromUtf8(QVPayPalTransaction::entityName));
    auto fetched = db.context->fetch<QVPayPalTransaction>(request);
    ASSERT_TRUE(fetched);
    // The request sets no order, so the fetched objects are looked up by ID to restore the
    // shuffled one.
    std::map<QString, std::shared_ptr<QVPayPalTransaction>> byID;
    for (const auto& t : fetched.value())
        byID[t->transactionID()] = t;
    // at() throws for an ID that was not read back, so a lost transaction fails the test and is
    // not taken for a null entry.
    for (const QString& id : ids)
        list.push_back(id.isEmpty() ? nullptr : byID.at(id));
    for (const QString& locale : locales) {
        SCOPED_TRACE(locale.toStdString());
        useLocale(locale);
        const QVCSVExport csv(columns, itemColumns, list, settings);
        const QByteArray bytes = testsupport::streamedCsv(csv, list);
        // Compared as a plain bool, because EXPECT_EQ would print both whole exports, long texts
        // included, on a difference.
        EXPECT_TRUE(bytes == beforeSaving[locale]) << "the export read from the file differs";
    }
}
