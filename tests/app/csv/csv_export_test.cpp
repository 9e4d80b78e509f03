// The CSV export without a window: column entries as the defaults keep them, the catalogue, the
// exact bytes of header and lines for the documented cases, the formula guard, locale-independent
// numbers, and the file writer that replaces the chosen file only when everything was written.
#include "app/csv/QVCSVExport.h"
#include "tests/support/app/CsvTestSupport.h"
#include "app/csv/QVCSVTransactionColumns.h"

#include "store/entities/QVEntities.h"
#include "store/entities/QVLocaleFormatting.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "tests/support/sync/QuorvelTestStore.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <unistd.h>

namespace {

using Kind = QVCSVExport::FieldKind;

// Builds enabled columns whose header text is the last part of the key path, so "payer.payerEmail"
// gets the header "payerEmail" and a key without a dot is its own header. The expected header
// lines below rely on this.
QVCSVColumnEntryList entries(const QStringList& keyPaths)
{
    QVCSVColumnEntryList list;
    for (const QString& keyPath : keyPaths)
        list.append({keyPath, keyPath.section(u'.', -1), true});
    return list;
}

// Keeps the order of the list, so a comparison of the result checks the order of the columns as
// well as which ones are there.
QStringList keyPathsOf(const QVCSVColumnEntryList& list)
{
    QStringList keys;
    for (const auto& entry : list)
        keys << entry.keyPath;
    return keys;
}

// googletest makes a new fixture object for each test, so no test sees the transactions of
// another. The helpers insert into the context without saving; a test that wants to read from the
// file must call save() and then reopen().
class CsvExport : public ::testing::Test {
protected:
    quorvel::test::QuorvelTestStore db;

    // Sets the ID and attaches no related object. Tests use it where payer, additional information
    // or item information has to be missing.
    std::shared_ptr<QVPayPalTransaction> bare(const QString& id)
    {
        auto t = db.context->insertNewObject<QVPayPalTransaction>();
        t->setTransactionID(id);
        return t;
    }
    // The counterpart of bare(): the factory attaches the related objects. withNote() and
    // addItem() build on this, because they call straight through additionalInfo() and
    // paymentItemInfo() without a null check.
    std::shared_ptr<QVPayPalTransaction> transaction(const QString& id)
    {
        auto t = bare(id);
        QVPayPalTransactionFactory::sharedInstance().addAllSubObjectsToTransaction(t, *db.context);
        return t;
    }
    // Every transaction of the store, fetched as the window fetches them, by transaction ID.
    QVCSVTransactionList fetchedByID()
    {
        store::FetchRequest request(QString::fromUtf8(QVPayPalTransaction::entityName));
        // The IDs are sorted as text. The large tests therefore pad their numbers to four digits
        // ("T0040"), which makes the index in the fetched list equal to the loop counter that made
        // the transaction.
        request.sortDescriptors = {{QStringLiteral("transactionID"), true}};
        auto fetched = db.context->fetch<QVPayPalTransaction>(request);
        // A function that returns a value cannot use ASSERT, so a failed fetch is recorded here
        // and the caller goes on with an empty list.
        EXPECT_TRUE(fetched);
        return fetched ? fetched.value() : QVCSVTransactionList();
    }
    // The note is set as attributed text without attributes, while the export tests read it
    // through the key path additionalInfo.searchableNote.
    std::shared_ptr<QVPayPalTransaction> withNote(const QString& id, const QString& note)
    {
        auto t = transaction(id);
        t->additionalInfo()->setNote(QVAttributedText{note, {}});
        return t;
    }
    std::shared_ptr<QVPayPalCurrencyAmount> amount(double value, const QString& currency = QStringLiteral("USD"))
    {
        return QVPayPalCurrencyAmount::amountForAmount(value, currency, nullptr, *db.context);
    }
    // Needs a transaction that has item information, so one from transaction() and not from
    // bare(). Items are numbered in the output in the order they are added here.
    std::shared_ptr<QVPayPalPaymentItem> addItem(const std::shared_ptr<QVPayPalTransaction>& t, const QString& name)
    {
        auto item = db.context->insertNewObject<QVPayPalPaymentItem>();
        item->setName(name);
        t->paymentItemInfo()->addPaymentItemsObject(item);
        return item;
    }
};

TEST(CsvColumnEntry, KeepsItsThreeKeysInTheDefaultsAndReadsStoredListsSafely)
{
    const QVCSVColumnEntryList list = {{QStringLiteral("gross"), QStringLiteral("gross amount"), true},
                                       {QStringLiteral("payer.payerEmail"), QStringLiteral("payer email"), false}};
    const QVariantList stored = variantListFromColumnEntries(list);
    // ASSERT rather than EXPECT, because the next check indexes the second element.
    ASSERT_EQ(stored.size(), 2);
    // Comparing whole maps also fails on an extra key, so the stored form is exactly these three
    // keys.
    EXPECT_EQ(stored[1].toMap(), (QVariantMap{{QStringLiteral("keyPath"), QStringLiteral("payer.payerEmail")},
                                              {QStringLiteral("description"), QStringLiteral("payer email")},
                                              {QStringLiteral("enabled"), false}}));
    EXPECT_EQ(columnEntriesFromVariant(stored), list);

    // A stored entry without "enabled" is off; elements that are no entry are left out; no list is nothing.
    const QVariantList odd = {QVariantMap{{QStringLiteral("keyPath"), QStringLiteral("net")}}, QStringLiteral("x"),
                              QVariantMap{{QStringLiteral("description"), QStringLiteral("no key")}}};
    const auto read = columnEntriesFromVariant(odd);
    // The result is an optional and is dereferenced next, so the test has to stop here if it is
    // empty.
    ASSERT_TRUE(read);
    // Of the three elements one survives: the plain string is no map and the last map has no
    // keyPath. The missing description is read as an empty string.
    EXPECT_EQ(*read, (QVCSVColumnEntryList{{QStringLiteral("net"), QString(), false}}));
    // A value that is no list gives an empty optional, which a caller can tell apart from a stored
    // list without entries.
    EXPECT_FALSE(columnEntriesFromVariant(QVariant()));
    EXPECT_FALSE(columnEntriesFromVariant(QStringLiteral("gross")));
}

TEST_F(CsvExport, CatalogueListsTheOwnColumnsThenEachRelatedObjectOfTheFirstTransaction)
{
    const auto full = transaction(QStringLiteral("T1"));
    const QVCSVColumnEntryList catalogue = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*full);
    // The sum is 82: 39 columns of the transaction itself and 43 of related objects. A column
    // added to the catalogue changes one of these terms, and the indexes 38 and 39 below move if
    // it is one of the transaction's own.
    ASSERT_EQ(catalogue.size(), 39 + 6 + 15 + 5 + 2 + 1 + 4 + 5 + 2 + 3);
    EXPECT_EQ(catalogue.front(), (QVCSVColumnEntry{QStringLiteral("paymentDateString"), QStringLiteral("date"), true}));
    EXPECT_EQ(catalogue[38].keyPath, QStringLiteral("subject"));
    EXPECT_EQ(catalogue[39], (QVCSVColumnEntry{QStringLiteral("payer.payerName.salutation"),
                                               QStringLiteral("salutation"), true}));
    EXPECT_EQ(catalogue.back(), (QVCSVColumnEntry{QStringLiteral("paymentItemInfo.auctionInfo.multiItem"),
                                                  QStringLiteral("multi item"), true}));
    // The related objects come in the documented order of paths.
    QStringList prefixes;
    // Starts behind the 39 own columns and reduces each run of equal prefixes to one. A path whose
    // columns were split by another path's would appear twice and fail the comparison below.
    for (qsizetype i = 39; i < catalogue.size(); ++i) {
        // Drops the last part of the path, so "payer.payerName.salutation" gives
        // "payer.payerName".
        const QString prefix = catalogue[i].keyPath.section(u'.', 0, -2);
        if (prefixes.isEmpty() || prefixes.back() != prefix)
            prefixes << prefix;
    }
    EXPECT_EQ(prefixes, QVCSVExport::entityKeyValuePaths());
    for (const auto& entry : catalogue)
        EXPECT_TRUE(entry.enabled) << entry.keyPath.toStdString();
    EXPECT_EQ(QVPayPalTransactionCSVExport::fullKeys(), keyPathsOf(catalogue.mid(0, 39)));

    const QVCSVColumnEntryList items = QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*full);
    // Item keys are relative to one item, such as "name", and carry no path prefix, unlike the
    // keys of related objects above.
    EXPECT_EQ(keyPathsOf(items), QVPayPalPaymentItemInfo::fullKeysItem());
    EXPECT_EQ(items.front().description, QStringLiteral("quantity of item"));

    // A first transaction without payer offers no payer, payer-name or address column, and one without
    // item information no item column.
    const auto lean = bare(QStringLiteral("T2"));
    // The receiver is the one related object given here, and it accounts for the 2 columns added
    // to the 39 below.
    lean->setReceiver(db.context->insertNewObject<QVPayPalReceiver>());
    const QStringList leanKeys = keyPathsOf(QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*lean));
    EXPECT_EQ(leanKeys.size(), 39 + 2);
    // filter() matches anywhere in the key, so payer.payerName and payer.address are covered too.
    // One of the transaction's own columns with "payer" in its key would also fail here.
    EXPECT_TRUE(leanKeys.filter(QStringLiteral("payer")).isEmpty());
    EXPECT_TRUE(QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*lean).isEmpty());
}

// The documented cases and the mended ones, as the exact bytes of the file.
TEST_F(CsvExport, WritesTheDocumentedCasesByteForByte)
{
    const QString gross = QStringLiteral("gross");
    const QString note = QStringLiteral("additionalInfo.searchableNote");
    // One row of the table. The transactions come from functions, so they are created when the row
    // runs and not while the table is being built.
    struct Case {
        const char* name;
        qint64 separatorTag;
        QVCSVColumnEntryList columns;
        QVCSVColumnEntryList itemColumns;
        std::optional<qint64> fixedCount; // none: automatic
        // The list given to the constructor, from which the automatic item count is taken. It may
        // be longer than the list that is written.
        std::function<QVCSVTransactionList()> prepared;
        std::function<QVCSVTransactionList(const QVCSVTransactionList&)> written; // default: all prepared
        QByteArray expected;
    };
    // The amount -12.5 must come out as "-12.50" and the note "a,b" as "a_b". The comma is
    // replaced even when the separator is a tab or a semicolon, which the first three rows show
    // with the same data.
    const auto negativeWithNote = [&] {
        auto t = withNote(QStringLiteral("A"), QStringLiteral("a,b"));
        t->setGrossAmount(amount(-12.5));
        return QVCSVTransactionList{t};
    };
    // Names the items after their transaction, as in "L-item0", so an expected line shows which
    // item was written and that counting starts at the first one.
    const auto withItems = [&](const QString& id, int count) {
        auto t = transaction(id);
        for (int i = 0; i < count; ++i)
            addItem(t, QStringLiteral("%1-item%2").arg(id).arg(i));
        return t;
    };
    const auto nameColumn = QVCSVColumnEntryList{{QStringLiteral("name"), QStringLiteral("name of item"), true}};
    // Common to the rows: the last field of a line is followed by a separator too. Comma and
    // semicolon become an underscore, a double quote becomes two apostrophes, a tab becomes four
    // spaces, and line breaks disappear. With a count of 3, a transaction without items gives "J,"
    // followed by three empty fields, hence "J,,,,".
    const std::vector<Case> cases = {
        {"comma: amount and note with a comma", 0, entries({gross, note}), {}, std::nullopt, negativeWithNote, {},
         "gross,searchableNote,\n-12.50,a_b,\n"},
        {"tab after every field", 1, entries({gross, note}), {}, std::nullopt, negativeWithNote, {},
         "gross\tsearchableNote\t\n-12.50\ta_b\t\n"},
        {"semicolon after every field", 2, entries({gross, note}), {}, std::nullopt, negativeWithNote, {},
         "gross;searchableNote;\n-12.50;a_b;\n"},
        {"another tag writes commas", 7, entries({gross}), {}, std::nullopt, negativeWithNote, {},
         "gross,\n-12.50,\n"},
        {"quote, TAB, semicolon and line break in a note", 0, entries({note}), {}, std::nullopt,
         [&] { return QVCSVTransactionList{withNote(QStringLiteral("B"), QStringLiteral("x\"y\tz;w\r\nv"))}; }, {},
         "searchableNote,\nx''y    z_wv,\n"},
        {"header texts are cleaned as values are", 0,
         {{gross, QStringLiteral("gross, in \"USD\""), true}, {note, QStringLiteral("note"), false}}, {}, std::nullopt,
         negativeWithNote, {}, "gross_ in ''USD'',\n-12.50,\n"},
        {"header texts are cleaned with the semicolon as separator", 2,
         {{gross, QStringLiteral("gross; net"), true}, {note, QStringLiteral("=note"), true}}, {}, std::nullopt,
         negativeWithNote, {}, "gross_ net;'=note;\n-12.50;a_b;\n"},
        {"automatic count from the prepared list, also for lines without items", 0, entries({QStringLiteral("transactionID")}),
         nameColumn, std::nullopt,
         [&] { return QVCSVTransactionList{withItems(QStringLiteral("I"), 3), transaction(QStringLiteral("J"))}; },
         [](const QVCSVTransactionList& l) { return QVCSVTransactionList{l[1]}; },
         "transactionID,name of item 1,name of item 2,name of item 3,\nJ,,,,\n"},
        {"fixed count 0 writes no item columns", 0, entries({QStringLiteral("transactionID")}), nameColumn, 0,
         [&] { return QVCSVTransactionList{withItems(QStringLiteral("K"), 2)}; }, {}, "transactionID,\nK,\n"},
        {"a fixed count below the items writes the first ones", 0, entries({QStringLiteral("transactionID")}),
         nameColumn, 1, [&] { return QVCSVTransactionList{withItems(QStringLiteral("L"), 2)}; }, {},
         "transactionID,name of item 1,\nL,L-item0,\n"},
        {"no payer: empty payer, name and address fields", 0,
         entries({QStringLiteral("payer.payerEmail"), QStringLiteral("payer.payerName.firstName"),
                  QStringLiteral("payer.address.cityName"), QStringLiteral("transactionID")}),
         {}, std::nullopt, [&] { return QVCSVTransactionList{bare(QStringLiteral("M"))}; }, {},
         "payerEmail,firstName,cityName,transactionID,\n,,,M,\n"},
        {"unknown and disabled columns", 0,
         {{QStringLiteral("nosuch.path.key"), QStringLiteral("x"), true}, {QStringLiteral("payer.noKey"), QStringLiteral("y"), true},
          {QStringLiteral("shippingMethod"), QStringLiteral("z"), true}, {gross, QStringLiteral("off"), false}},
         {}, std::nullopt,
         [&] {
             // A path that leads nowhere keeps its header and gives an empty field, so later
             // columns do not shift. The disabled column has neither header nor field. Setting the
             // shipping method shows that a valid column after the unknown ones still gets its
             // value.
             auto t = transaction(QStringLiteral("N"));
             t->setShippingMethod(QStringLiteral("post"));
             return QVCSVTransactionList{t};
         },
         {}, "x,y,z,\n,,post,\n"},
        {"formula guard on text, numbers unchanged", 0,
         entries({note, gross, QStringLiteral("subject")}),
         {{QStringLiteral("name"), QStringLiteral("name of item"), true},
          {QStringLiteral("salesTax"), QStringLiteral("sales tax of item"), true},
          {QStringLiteral("quantity"), QStringLiteral("quantity of item"), true}},
         std::nullopt,
         [&] {
             // Text that starts with a formula character gets a leading apostrophe. The quotes
             // inside are replaced as well, which gives '=HYPERLINK(''x'') in the expected line.
             auto a = withNote(QStringLiteral("F1"), QStringLiteral("=HYPERLINK(\"x\")"));
             // A negative amount starts with a minus but is a number, so it must stay "-5.00" for
             // a spreadsheet to calculate with it.
             a->setGrossAmount(amount(-5));
             a->setSubject(QStringLiteral("+1"));
             auto item = addItem(a, QStringLiteral("@SUM(A1)"));
             // The sales tax is stored as text, yet "-1.00" reads as a number and stays unchanged.
             // The quantity "-1+2" below starts the same way but is an expression, so it gets the
             // apostrophe.
             item->setSalesTax(QStringLiteral("-1.00"));
             item->setQuantity(QStringLiteral("-1+2"));
             auto b = withNote(QStringLiteral("F2"), QStringLiteral("-2 cups"));
             // The line break has to be removed before the first character is checked. In the
             // other order the guard would see the carriage return, and the field would end up as
             // a bare "=1".
             b->setSubject(QStringLiteral("\r=1"));
             return QVCSVTransactionList{a, b};
         },
         {},
         "searchableNote,gross,subject,name of item 1,sales tax of item 1,quantity of item 1,\n"
         "'=HYPERLINK(''x''),-5.00,'+1,'@SUM(A1),-1.00,'-1+2,\n"
         "'-2 cups,,'=1,,,,\n"},
        {"NUL, other line breaks and control characters", 0, entries({note}), {}, std::nullopt,
         [&] {
             // The length 15 is passed because the text contains a NUL, at which fromUtf16 would
             // otherwise stop after the "a". NUL, vertical tab, form feed, next line and the two
             // Unicode separators are dropped; the control character U+0001 stays.
             return QVCSVTransactionList{withNote(
                 QStringLiteral("C"),
                 QString::fromUtf16(u"a\u0000b\u000Bc\u000Cd\u0085e\u2028f\u2029g\u0001h", 15))};
         },
         {}, "searchableNote,\nabcdefg\x01h,\n"},
        {"right-to-left text as it is", 0, entries({note}), {}, std::nullopt,
         [&] { return QVCSVTransactionList{withNote(QStringLiteral("R"), QString::fromUtf8("שלום, עולם"))}; }, {},
         QByteArray("searchableNote,\n") + QString::fromUtf8("שלום_ עולם,\n").toUtf8()},
        {"numbers with missing values", 0,
         entries({QStringLiteral("insurance"), QStringLiteral("ship"), QStringLiteral("exchangeRateCSVDescription"),
                  QStringLiteral("net"), QStringLiteral("currencyCode"), QStringLiteral("settle")}),
         {}, std::nullopt, [&] { return QVCSVTransactionList{transaction(QStringLiteral("Z"))}; }, {},
         "insurance,ship,exchangeRateCSVDescription,net,currencyCode,settle,\n0.00,0.00,0.0000,,,,\n"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVCSVTransactionList prepared = c.prepared();
        // An empty function means that the whole prepared list is written.
        const QVCSVTransactionList written = c.written ? c.written(prepared) : prepared;
        QVCSVExportSettings settings;
        settings.separatorTag = c.separatorTag;
        // A fixed count of 0 and no fixed count are different settings: the first writes no item
        // columns, the second counts the items. The optional keeps them apart, and value_or(0)
        // merely fills the unused number.
        settings.fixedItemCount = c.fixedCount.has_value();
        settings.fixedCount = c.fixedCount.value_or(0);
        QVCSVExport csv(c.columns, c.itemColumns, prepared, settings);
        // The same exporter is run twice, once into a device and once into a string. Both ways
        // must give the same bytes, and the first run must leave nothing behind that changes the
        // second.
        EXPECT_EQ(testsupport::streamedCsv(csv, written), c.expected);
        EXPECT_EQ(csv.csvFromTransactions(written).toUtf8(), c.expected);
    }
}

TEST_F(CsvExport, ANoteOfAHundredThousandCharactersIsWrittenWhole)
{
    QString text;
    // Ten characters repeated 10000 times give the 100000 of the test's name. Both separators
    // occur in each repetition, so characters are replaced along the whole length of the text.
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("abc;defgh,");
    const auto t = withNote(QStringLiteral("LONG"), text);
    QVCSVExport csv(entries({QStringLiteral("additionalInfo.searchableNote")}), {}, {t}, {});
    const QByteArray bytes = testsupport::streamedCsv(csv, {t});
    QString expected = text;
    // Each replacement is one character for one, so "abc;defgh," becomes "abc_defgh_" and the
    // length stays the same. A cut anywhere in the note would show in the comparison.
    expected.replace(u';', u'_').replace(u',', u'_');
    EXPECT_EQ(bytes, "searchableNote,\n" + expected.toUtf8() + ",\n");
}

TEST_F(CsvExport, NumbersAreTheSameUnderEveryLocaleAndDatesHaveTheirForms)
{
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // the loop changes that default.
    const QLocale saved;
    // The expected strings contain clock times and the offset +0000, so the zone is fixed to UTC
    // for this test and does not depend on the machine.
    const testsupport::ZoneScope zone("UTC");
    const auto t = transaction(QStringLiteral("D"));
    // Timestamps count microseconds while Qt gives milliseconds, hence the factor 1000.
    t->setPaymentDate(store::Timestamp{
        QDateTime(QDate(2024, 11, 5), QTime(14, 7, 9), QTimeZone::utc()).toMSecsSinceEpoch() * 1000});
    t->setGrossAmount(amount(1234.5, QStringLiteral("EUR")));
    t->setExchangeRate(12.25);
    t->setShipAmount(3);
    // 0.125 is exact in binary and lies halfway between two results. The expected "0.12" pins the
    // rounding to the even digit; rounding half up would give "0.13".
    t->setInsuranceAmount(0.125);
    const QStringList keys = {QStringLiteral("gross"), QStringLiteral("currencyCode"),
                              QStringLiteral("exchangeRateCSVDescription"), QStringLiteral("ship"),
                              QStringLiteral("insurance"), QStringLiteral("paymentDateDesciption"),
                              QStringLiteral("dateOnlyDescription"), QStringLiteral("timeOnlyDescription"),
                              QStringLiteral("yearString"), QStringLiteral("quarter"), QStringLiteral("month"),
                              QStringLiteral("day"), QStringLiteral("hour"), QStringLiteral("minute"),
                              QStringLiteral("second")};
    // Two forms of number meet here. Amounts have two decimals and the exchange rate four, without
    // a thousands separator. Inside dates and times the parts are padded ("14:07:09"), but the
    // single columns are not, so day and minute are "5" and "7". November falls into quarter "q4".
    const QByteArray fixedPart = "1234.50,EUR,12.2500,3.00,0.12,2024-11-05 14:07:09 +0000,2024-11-05,14:07:09,2024,q4,11,"
                                 "5,14,7,9,\n";
    // The locales are chosen for their different number forms: German, for instance, has a decimal
    // comma and Egyptian Arabic its own digits. Text made through the default locale would
    // therefore differ from the fixed part.
    for (const char* locale : {"en_US", "de_DE", "fr_CH", "ar_EG", "hi_IN"}) {
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        // Built after the switch, so a locale taken in the constructor would be noticed as well.
        QVCSVExport csv(entries(keys), {}, {t}, {});
        // The second argument is the number of item groups, here none. The result is a whole line
        // with its last separator and line break.
        EXPECT_EQ(csv.csvValuesWithTransaction(*t, 0).toUtf8(), fixedPart);
        // The localized columns follow the locale.
        const qint64 us = t->paymentDate()->microseconds;
        EXPECT_EQ(QVPayPalTransactionCSVExport::localizedDateOnlyDescription(*t), qv::format::shortDateString(us));
        EXPECT_EQ(QVPayPalTransactionCSVExport::paymentDateString(*t),
                  qv::format::shortDateString(us) + u' ' + qv::format::mediumTimeString(us));
    }
    EXPECT_EQ(QVPayPalTransactionCSVExport::year(*t), 2024);
    t->setExchangeRate(0.5);
    // A rate below one keeps its leading zero and is filled up to four decimals.
    EXPECT_EQ(QVPayPalTransactionCSVExport::exchangeRateCSVDescription(*t), QStringLiteral("0.5000"));
    // The default locale belongs to the whole process, so later tests would run in the last locale
    // of the loop without this. The checks above are EXPECT so that a failure still reaches this
    // line; an ASSERT before it would return early.
    QLocale::setDefault(saved);
}

// After a launch the related objects come from the file, read ahead in chunks: the bytes must be
// those of the same export from memory, unsaved edits of items included.
TEST_F(CsvExport, AnExportReadFromTheFileEqualsTheSameExportFromMemory)
{
    constexpr int kCount = 1100; // more than two read-ahead chunks
    for (int i = 0; i < kCount; ++i) {
        auto t = withNote(QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("note %1").arg(i));
        t->setGrossAmount(amount(i * 1.25, i % 3 ? QStringLiteral("EUR") : QStringLiteral("USD")));
        // Each fifth transaction has no fee, so missing amounts are compared along with present
        // ones.
        if (i % 5)
            t->setFeeAmount(amount(-0.3));
        t->payer()->setPayerEmail(QStringLiteral("p%1@example.com").arg(i));
        t->payer()->payerName()->setLastName(QStringLiteral("Name %1").arg(i % 17));
        // Alternates between no city and a name with a non-ASCII letter, so null values and UTF-8
        // both take the way through the file.
        t->payer()->address()->setCityName(i % 2 ? QStringLiteral("Köln") : QString());
        // The counter modulo 4 gives zero to three items. The edits below depend on it: number 3
        // has three items, number 700 none and number 1001 exactly one.
        for (int k = 0; k < i % 4; ++k)
            addItem(t, QStringLiteral("item %1.%2").arg(i).arg(k))->setAmount(amount(k + 0.5));
    }
    ASSERT_TRUE(db.context->save());

    const auto list = [&] { return fetchedByID(); };
    // The same unsaved edits each time: an item renamed, one moved to another transaction, one deleted.
    const auto edited = [&] {
        QVCSVTransactionList transactions = list();
        // EXPECT, because a lambda that returns a value cannot contain ASSERT. The indexes used
        // below still need the full list.
        EXPECT_EQ(transactions.size(), size_t(kCount));
        // A list of shared pointers taken before the edits. items[1] therefore stays valid after
        // it is removed from its transaction and can be added to another.
        auto items = transactions[3]->paymentItemInfo()->paymentItems();
        EXPECT_EQ(items.size(), 3u);
        items[0]->setName(QStringLiteral("renamed"));
        transactions[3]->paymentItemInfo()->removePaymentItemsObject(items[1]);
        transactions[700]->paymentItemInfo()->addPaymentItemsObject(items[1]);
        // Number 1001 has one item, so this leaves a transaction whose item information exists but
        // is empty.
        EXPECT_TRUE(db.context->deleteObject(transactions[1001]->paymentItemInfo()->paymentItems().front()));
        return transactions;
    };
    // The text in memory reads each object when first used; the streamed file reads ahead.
    const auto exported = [&](const QVCSVTransactionList& transactions, bool readAhead) {
        QVCSVExport csv(QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*transactions.front()),
                        QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*transactions.front()), transactions,
                        {});
        return readAhead ? testsupport::streamedCsv(csv, transactions) : csv.csvFromTransactions(transactions).toUtf8();
    };

    // Drops the objects still in memory from building the data, so that they are read anew. The
    // edits were not saved, so edited() has to make them again after each reopening.
    db.reopen();
    const QByteArray fromMemory = exported(edited(), false);
    // If the rename were missing from both exports they would still be equal. This makes sure that
    // the reference contains the edit.
    EXPECT_TRUE(fromMemory.contains("renamed,"));
    db.reopen();
    const QByteArray fromTheFile = exported(edited(), true);
    // Values never contain a line break after cleaning, so counting them counts lines: 1100
    // transactions and the header.
    EXPECT_EQ(fromTheFile.count('\n'), kCount + 1);
    // A plain comparison, because EXPECT_EQ would print both complete exports on a failure.
    EXPECT_TRUE(fromTheFile == fromMemory);

    // A failed read-ahead only costs time, so it is checked here: every path exists in the model.
    db.reopen();
    const QVCSVTransactionList transactions = list();
    const auto read = db.context->prefetch({transactions.begin(), transactions.end()}, qv::csv::StoreLinks::readAheadPaths());
    ASSERT_TRUE(read) << read.error().message.toStdString();
    // More than 5500 objects for 1100 transactions, so the read must have followed the paths to
    // the related objects and not stopped at the first step.
    EXPECT_GT(read->size(), size_t(kCount) * 5);
}

// Right after a launch the lines come from the file's rows, not from objects. They must be the lines
// the objects give for every kind of column (amounts, flags, country names, dates in UTC, items and
// their amounts, missing related objects, a transaction saved without any), and an unsaved change
// must show although the file does not hold it yet.
TEST_F(CsvExport, LinesReadFromTheFileAreTheObjectsLinesAndShowUnsavedChanges)
{
    constexpr int kCount = 700; // more than one step of rows
    // The dates run on from here by one hour per transaction. Starting at 22:00 UTC, the third one
    // is already on the next day, and the 700 hours cross the end of the month, so a shift of zone
    // would show in the date columns.
    const qint64 start = QDateTime(QDate(2024, 3, 30), QTime(22, 0), QTimeZone::utc()).toMSecsSinceEpoch() * 1000;
    for (int i = 0; i < kCount; ++i) {
        const QString id = QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0'));
        // True for 5, 102, 199 and so on up to 684, which makes eight transactions without related
        // objects. They are few enough to stay within the limit on object reads checked below.
        if (i % 97 == 5) { // saved bare: the export completes it from its objects
            bare(id)->setPaymentDate(store::Timestamp{start + i * 3'600'000'000LL});
            continue;
        }
        // The text contains a comma and quotes, so the cleaning of values is also tested on lines
        // made from rows. Each third note is null.
        auto t = withNote(id, i % 3 ? QStringLiteral("note, \"%1\"").arg(i) : QString());
        t->setPaymentDate(store::Timestamp{start + i * 3'600'000'000LL});
        // Runs from -100 upwards and is exactly zero at number 80, so negative, zero and positive
        // amounts are all covered.
        t->setGrossAmount(amount(i * 1.25 - 100, i % 3 ? QStringLiteral("EUR") : QStringLiteral("USD")));
        if (i % 4)
            t->setFeeAmount(amount(-0.3));
        t->setValue(u"paymentStatus", i % 2 ? QStringLiteral("Pending") : QStringLiteral("Completed"));
        t->setValue(u"pendingReason", i % 2 ? QStringLiteral("echeck") : QString());
        if (i % 11 == 0) {
            // Without a payer its name and address are missing as well, so several groups of
            // columns have to become empty fields.
            t->setToOne(u"payer", nullptr);
        } else {
            // The leading "=" makes the formula guard apply to lines made from rows too. The
            // remainder modulo 17 repeats names, so "=Name 3", searched for below, belongs to
            // several transactions.
            t->payer()->payerName()->setLastName(QStringLiteral("=Name %1").arg(i % 17));
            const auto address = t->payer()->toOne(u"address");
            address->setValue(u"countryCode", i % 2 ? QStringLiteral("DE") : QStringLiteral("FR"));
            // Four of five addresses have only the country code, the others also a name from
            // PayPal, so a country name column has to cope with both.
            address->setValue(u"countryNameFromPayPal", i % 5 ? QString() : QStringLiteral("Somewhere"));
        }
        if (const auto options = t->toOne(u"userSelectedOption")) {
            options->setValue(u"insuranceOptionSelected", i % 2 == 0);
            if (i % 3 == 0)
                options->setToOne(u"shippingOptionAmount", amount(4.5));
        }
        if (const auto gift = t->toOne(u"giftInfo"); gift && i % 4 == 0)
            gift->setToOne(u"giftWrapAmount", amount(1.99));
        if (const auto auction = t->paymentItemInfo()->toOne(u"auctionInfo"); auction && i % 6 == 0)
            auction->setValue(u"closingDate", store::Timestamp{start - i * 1'000'000LL});
        // An item with index 1 gets no amount, which leaves a gap between items that have one. A
        // row matched to the wrong item would show there.
        for (int k = 0; k < i % 4; ++k)
            addItem(t, QStringLiteral("item %1.%2").arg(i).arg(k))->setAmount(k == 1 ? nullptr : amount(k + 0.5));
    }
    ASSERT_TRUE(db.context->save());

    const auto streamed = [&](const QVCSVTransactionList& transactions, const char* what, quint64* groups = nullptr) {
        SCOPED_TRACE(what);
        // The columns come from the second transaction, because the first has no payer (0 is
        // divisible by 11) and would offer no payer, name or address columns to test.
        QVCSVExport csv(QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*transactions[1]),
                        QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*transactions[1]), transactions, {});
        // The counter runs on for the context, so only the difference around the export counts. It
        // is compared before the lines are checked one by one, since making lines from objects can
        // read more of them.
        const quint64 reads = db.context->readsFromFile();
        const QByteArray bytes = testsupport::streamedCsv(csv, transactions);
        // Only the bare ones, the changed ones and the first are read as objects.
        EXPECT_LT(db.context->readsFromFile() - reads, quint64(kCount / 5));
        // Compares the streamed bytes line by line with what the exporter gives for each
        // transaction, using the same item count so that the number of fields agrees.
        testsupport::expectEachTransactionsLine(csv, transactions, csv.itemCount(), bytes);
        if (groups)
            *groups = csv.itemCount();
        return bytes;
    };
    db.reopen();
    quint64 groups = 0;
    const QByteArray fromTheFile = streamed(fetchedByID(), "after a launch", &groups);
    // The automatic count is the largest number of items of one transaction, and the counter
    // modulo 4 gives at most 3.
    EXPECT_EQ(groups, 3u);
    EXPECT_EQ(fromTheFile.count('\n'), kCount + 1);

    // Unsaved: a payer's name changed without going through its transaction (found by its own fetch),
    // and a transaction's own text.
    db.reopen();
    QVCSVTransactionList transactions = fetchedByID();
    store::FetchRequest names(QString::fromUtf8(QVPayPalPayerName::entityName));
    auto byName = store::Predicate::fromFormat(u"lastName == %@", {store::Value(QStringLiteral("=Name 3"))});
    ASSERT_TRUE(byName);
    names.predicate = byName.value();
    auto fetchedNames = db.context->fetch(names);
    ASSERT_TRUE(fetchedNames);
    ASSERT_FALSE(fetchedNames->empty());
    // The comma in the new name shows that an unsaved value is cleaned like a stored one: the line
    // must contain "Changed_ not saved".
    fetchedNames.value().front()->setValue(u"lastName", QStringLiteral("Changed, not saved"));
    transactions[40]->setValue(u"subject", QStringLiteral("Subject not saved"));
    const QByteArray changed = streamed(transactions, "with unsaved changes");
    // Exactly one, although several payers had the name "=Name 3": a single name object was
    // changed, and the others must keep the value from the file.
    EXPECT_EQ(changed.count("Changed_ not saved,"), 1);
    EXPECT_TRUE(changed.contains("Subject not saved,"));
}

// Blocks of 64 lines alternately in memory (made on the worker threads) and only in the file (read
// on this thread): reading a block from the file must wait for the workers, and every line keeps
// its place. Run with few processors, the lines left to this thread are many.
TEST_F(CsvExport, LinesPartlyInMemoryPartlyInTheFileComeOutInOrder)
{
    // Three chunks of 512, or 24 blocks of 64 lines.
    constexpr int kCount = 1536; // three read-ahead chunks
    for (int i = 0; i < kCount; ++i) {
        auto t = withNote(QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("note %1").arg(i));
        t->setGrossAmount(amount(i * 1.25));
        for (int k = 0; k < 3; ++k)
            addItem(t, QStringLiteral("item %1.%2").arg(i).arg(k))->setAmount(amount(k + 0.5));
    }
    ASSERT_TRUE(db.context->save());
    const auto list = [&] { return fetchedByID(); };
    // The transaction's own columns and the items: a block's related objects are read by the workers.
    const auto exported = [&](const QVCSVTransactionList& transactions, bool streamedWithProgress) {
        // The first 39 columns are the transaction's own, so no column asks for the payer or
        // another related object.
        const QVCSVColumnEntryList columns =
            QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*transactions.front()).mid(0, 39);
        QVCSVExportSettings settings;
        settings.fixedItemCount = true;
        // Each transaction has exactly three items, so nothing is cut off, and the width of the
        // header does not depend on counting items first.
        settings.fixedCount = 3;
        QVCSVExport csv(columns, QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*transactions.front()),
                        transactions, settings);
        if (!streamedWithProgress)
            return csv.csvFromTransactions(transactions).toUtf8();
        QBuffer buffer;
        // The writer expects a device that is already open; a closed one is reported as a failure,
        // as the last test shows.
        buffer.open(QIODevice::WriteOnly);
        // The callback returns true to go on, and false would cancel the export.
        const QVCSVExportResult result =
            csv.writeCSVFromTransactions(transactions, buffer, [](qsizetype, qsizetype) { return true; });
        EXPECT_TRUE(result.ok()) << result.errorMessage.toStdString();
        return buffer.data();
    };

    db.reopen();
    const QByteArray fromMemory = exported(list(), false);
    ASSERT_EQ(fromMemory.count('\n'), kCount + 1);
    // The order in which threads finish can differ from run to run, so the comparison is repeated,
    // each time with a freshly opened store.
    for (int round = 0; round < 3; ++round) {
        db.reopen();
        const QVCSVTransactionList transactions = list();
        ASSERT_EQ(transactions.size(), size_t(kCount));
        // The first chunk and every other block in memory; the rest with its additional information
        // only, so that no transaction is completed on the way.
        std::vector<std::shared_ptr<store::ManagedObject>> inMemory;
        for (int i = 0; i < kCount; ++i) {
            // The first 512 are held in memory. After that the blocks alternate: 512 to 575 have
            // block number 8 and are held, 576 to 639 have number 9 and are left to the file.
            if (i < 512 || (i / 64) % 2 == 0)
                inMemory.push_back(transactions[size_t(i)]);
            else
                ASSERT_TRUE(transactions[size_t(i)]->additionalInfo());
        }
        // The result stays in a variable until the export is done and is not dropped after the
        // check.
        auto held = db.context->prefetch(inMemory, qv::csv::StoreLinks::readAheadPaths());
        ASSERT_TRUE(held) << held.error().message.toStdString();
        EXPECT_TRUE(exported(transactions, true) == fromMemory) << "round " << round;
    }
}

TEST_F(CsvExport, FieldRuleTable)
{
    // Text gets an apostrophe in front of =, +, - or @. A value is let through if it is a plain
    // signed number: "-12.50" and "+3" stay, "-1+2" does not. Only the first character counts, so
    // "a=b" and "2024-01-02" are unchanged, and "\n=x" is judged after its line break is gone.
    const struct {
        const char* input;
        Kind kind;
        const char* expected;
    } cases[] = {
        {"plain", Kind::Text, "plain"},
        {"=1+1", Kind::Text, "'=1+1"},
        {"+49 30 1234", Kind::Text, "'+49 30 1234"},
        {"-minus", Kind::Text, "'-minus"},
        {"@home", Kind::Text, "'@home"},
        {"-12.50", Kind::Value, "-12.50"},
        {"+3", Kind::Value, "+3"},
        {"-1+2", Kind::Value, "'-1+2"},
        {"=cmd|' /C calc'!A0", Kind::Value, "'=cmd|' /C calc'!A0"},
        {"2024-01-02", Kind::Value, "2024-01-02"},
        {"\n=x", Kind::Text, "'=x"},
        {"a=b", Kind::Text, "a=b"},
        {"", Kind::Text, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVCSVExport::csvFieldString(QString::fromUtf8(c.input), c.kind), QString::fromUtf8(c.expected))
            << c.input;
}

TEST_F(CsvExport, SeparatorAndItemCountFollowTheSettings)
{
    EXPECT_EQ(QVCSVExport::csvValueSeparator(0), QStringLiteral(","));
    EXPECT_EQ(QVCSVExport::csvValueSeparator(1), QStringLiteral("\t"));
    EXPECT_EQ(QVCSVExport::csvValueSeparator(2), QStringLiteral(";"));
    // A tag without a separator of its own falls back to the comma.
    EXPECT_EQ(QVCSVExport::csvValueSeparator(-1), QStringLiteral(","));

    auto two = transaction(QStringLiteral("two"));
    addItem(two, QStringLiteral("a"));
    addItem(two, QStringLiteral("b"));
    // Covers a transaction with empty item information, one with two items and one without item
    // information. The last must count as zero, so the maximum is 2.
    const QVCSVTransactionList list = {transaction(QStringLiteral("none")), two, bare(QStringLiteral("bare"))};
    QVCSVExportSettings automatic;
    EXPECT_EQ(QVCSVExport({}, {}, list, automatic).itemCount(), 2u);
    EXPECT_EQ(QVCSVExport({}, {}, {}, automatic).itemCount(), 0u);
    QVCSVExportSettings fixed;
    fixed.fixedItemCount = true;
    // A fixed count is kept between 0 and 999: -3 becomes 0 and 1000000 becomes 999. The items of
    // the list play no part, so 5 stays 5.
    for (const auto& [count, expected] : std::vector<std::pair<qint64, quint64>>{{5, 5}, {0, 0}, {-3, 0}, {1000000, 999}}) {
        fixed.fixedCount = count;
        EXPECT_EQ(QVCSVExport({}, {}, list, fixed).itemCount(), expected) << count;
    }
}

// --- the file ---

class CsvExportFile : public CsvExport {
protected:
    QTemporaryDir folder;
    // Members are initialised in the order of their declaration, so this has to stay below the
    // folder it uses.
    QString target = folder.filePath(QStringLiteral("export.csv"));

    QVCSVTransactionList threeTransactions(bool markSecond)
    {
        QVCSVTransactionList list;
        for (const char* id : {"X1", "X2", "X3"})
            list.push_back(withNote(QString::fromLatin1(id), QStringLiteral("note of ") + QString::fromLatin1(id)));
        // Touches the second transaction alone, so a test can see whether X2 is skipped while its
        // neighbours are written.
        list[1]->additionalInfo()->setIsAlreadyCSVExported(markSecond);
        return list;
    }
    static std::vector<bool> marks(const QVCSVTransactionList& list)
    {
        std::vector<bool> out;
        for (const auto& t : list)
            out.push_back(t->additionalInfo()->isAlreadyCSVExported());
        return out;
    }
    // Hidden files are listed too, so a leftover temporary file shows up even if its name starts
    // with a dot. Folders are not listed.
    QStringList filesInFolder() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        // The marker keeps a missing file apart from an empty one in the comparisons.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(CsvExportFile, WritesTheFileThenMarksWhatItWroteAndHonoursOnlyUnexported)
{
    const QVCSVTransactionList list = threeTransactions(true);
    const auto columns = entries({QStringLiteral("transactionID"), QStringLiteral("additionalInfo.searchableNote")});
    QVCSVExportSettings settings;
    settings.exportOnlyUnexported = true;
    QVCSVExport csv(columns, {}, list, settings);
    std::vector<std::pair<qsizetype, qsizetype>> progress;
    const QVCSVExportResult result = csv.exportToFile(target, [&](qsizetype done, qsizetype total) {
        progress.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(result.ok()) << result.errorMessage.toStdString();
    // X2 was already marked, so two of the three are counted and written.
    EXPECT_EQ(result.transactionCount, 2);
    EXPECT_EQ(contents(target), "transactionID,searchableNote,\nX1,note of X1,\nX3,note of X3,\n");
    // The byte count includes the header line, so it equals the size of the file.
    EXPECT_EQ(result.byteCount, contents(target).size());
    EXPECT_EQ(marks(list), (std::vector<bool>{true, true, true}));
    // The total is the number left after the filter, 2 and not 3. The first report comes before
    // any transaction is done and the last one when all are.
    EXPECT_EQ(progress.front(), (std::pair<qsizetype, qsizetype>(0, 2)));
    EXPECT_EQ(progress.back(), (std::pair<qsizetype, qsizetype>(2, 2)));
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("export.csv")});

    // Everything marked now: the next only-unexported export holds the header alone and replaces the file.
    QVCSVExport again(columns, {}, list, settings);
    // Runs without a progress callback, which is optional. With nothing left to write the export
    // still succeeds and replaces the earlier contents.
    ASSERT_TRUE(again.exportToFile(target).ok());
    EXPECT_EQ(contents(target), "transactionID,searchableNote,\n");
}

TEST_F(CsvExportFile, AFailedOrCancelledExportLeavesTheChosenFileAndTheMarksAsTheyWere)
{
    const QVCSVTransactionList list = threeTransactions(false);
    const auto columns = entries({QStringLiteral("transactionID")});
    {
        // In its own block, so the file is flushed and closed before the export works on the same
        // path.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents\n");
    }
    QVCSVExport csv(columns, {}, list, {});
    // Cancelled half-way.
    const QVCSVExportResult cancelled = csv.exportToFile(target, [](qsizetype done, qsizetype) { return done == 0; });
    EXPECT_EQ(cancelled.status, QVCSVExportResult::Status::Cancelled);
    EXPECT_EQ(contents(target), "old contents\n");
    EXPECT_EQ(marks(list), (std::vector<bool>{false, false, false}));
    // Nothing but the old file may remain, so the unfinished output has to be removed on
    // cancelling.
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("export.csv")});

    // A folder that does not exist.
    const QVCSVExportResult missing = csv.exportToFile(folder.filePath(QStringLiteral("no/such/folder/x.csv")));
    EXPECT_EQ(missing.status, QVCSVExportResult::Status::Failed);
    EXPECT_TRUE(missing.errorMessage.contains(QStringLiteral("x.csv"))) << missing.errorMessage.toStdString();
    EXPECT_EQ(marks(list), (std::vector<bool>{false, false, false}));

    // A "folder" that is a file, and a target that is a folder (the file is written, then cannot
    // take the name): failures even for root.
    const QVCSVExportResult notAFolder = csv.exportToFile(target + QStringLiteral("/x.csv"));
    EXPECT_EQ(notAFolder.status, QVCSVExportResult::Status::Failed);
    const QString folderTarget = folder.filePath(QStringLiteral("taken.csv"));
    ASSERT_TRUE(QDir().mkdir(folderTarget));
    const QVCSVExportResult taken = csv.exportToFile(folderTarget);
    EXPECT_EQ(taken.status, QVCSVExportResult::Status::Failed);
    EXPECT_TRUE(taken.errorMessage.contains(QStringLiteral("taken.csv"))) << taken.errorMessage.toStdString();
    EXPECT_TRUE(QFileInfo(folderTarget).isDir());
    // The folder taken.csv is not listed because only files are. An output that was written but
    // could not take its name would appear here.
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("export.csv")});
    EXPECT_EQ(contents(target), "old contents\n");
    EXPECT_EQ(marks(list), (std::vector<bool>{false, false, false}));

    // A folder without write permission (root may write anyway).
    if (::geteuid() != 0) {
        const QString locked = folder.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkdir(locked));
        // Read and execute remain, so the folder can still be listed below to prove that nothing
        // was created in it.
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QVCSVExportResult denied = csv.exportToFile(locked + QStringLiteral("/x.csv"));
        EXPECT_EQ(denied.status, QVCSVExportResult::Status::Failed);
        EXPECT_FALSE(denied.errorMessage.isEmpty());
        EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(marks(list), (std::vector<bool>{false, false, false}));
        // Gives back the write permission before the fixture removes the temporary folder.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST_F(CsvExportFile, AFullDiskIsAnErrorWithItsReason)
{
    // On Linux every write to this device fails as if the disk were full. Unbuffered mode hands
    // the bytes to the system at once, so the error appears at the write and not in a later flush.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        GTEST_SKIP() << "no /dev/full";
    const QVCSVTransactionList list = threeTransactions(false);
    QVCSVExport csv(entries({QStringLiteral("transactionID")}), {}, list, {});
    // Writes straight to the device without exportToFile(), so the error of the write itself has
    // to reach the result.
    const QVCSVExportResult result = csv.writeCSVFromTransactions(list, full);
    EXPECT_EQ(result.status, QVCSVExportResult::Status::Failed);
    EXPECT_FALSE(result.errorMessage.isEmpty());
    EXPECT_EQ(marks(list), (std::vector<bool>{false, false, false}));

    // Never opened, so writing cannot succeed; the result must say so even though there is no disk
    // involved.
    QBuffer closed;
    EXPECT_EQ(csv.writeCSVFromTransactions(list, closed).status, QVCSVExportResult::Status::Failed);
}

} // namespace
