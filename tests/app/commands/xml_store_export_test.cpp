// The debug menu's XML form of a store: read back by the example database's importer, it gives the
// same objects with the same values and links.
#include "app/commands/XmlStoreExport.h"

#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QVSmartFolder.h"
#include "store/entities/QuorvelModel.h"
#include "store/stack/QVExampleDatabase.h"
#include "tests/support/platform/ScopedLocale.h"
#include "tests/support/store/GeneratedStore.h"
#include "tests/support/sync/QuorvelTestStore.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QMap>

#include <algorithm>

namespace {

// entity -> count, and a digest of every transaction's values that matter to the lists.
struct Summary {
    QMap<QString, qsizetype> counts;
    QMap<QString, QString> transactions; // transactionID -> account, payer e-mail, gross, note, date

    // The member-wise comparison lets the locale test check a whole summary in one expectation,
    // while the round-trip test compares the two maps one by one so that a failure shows which of
    // them differs.
    bool operator==(const Summary&) const = default;
};

// Walks the entities of the model rather than a fixed list, so a new entity is counted without a
// change here. An entity without objects gets a count of 0; one whose fetch fails is recorded as a
// test failure and stays out of the map.
Summary summarize(store::ManagedObjectContext& context)
{
    Summary s;
    for (const auto& entity : context.model().entities()) {
        auto all = context.fetch(store::FetchRequest(entity->name()));
        EXPECT_TRUE(all);
        if (all)
            s.counts[entity->name()] = qsizetype(all.value().size());
    }
    auto transactions = context.fetch<QVPayPalTransaction>(store::FetchRequest(QStringLiteral("QVPayPalTransaction")));
    EXPECT_TRUE(transactions);
    for (const auto& t : transactions.value()) {
        const auto info = t->additionalInfo();
        const auto note = info ? info->note() : std::nullopt;
        // Joins account ID, payer e-mail, payment date, direction and note text, in that order. A
        // missing link or note becomes an empty field, so each digest keeps its four bars and a
        // value can't slip into its neighbour's place. Transactions with the same ID overwrite
        // each other here; only the counts would show the extra one.
        s.transactions[t->transactionID()] = QStringList{
            t->account() ? t->account()->uniqueID() : QString(),
            t->payer() ? t->payer()->payerEmail() : QString(),
            t->value(u"paymentDate").toString(),
            t->direction(),
            note ? note->string : QString(),
        }.join(u'|');
    }
    return s;
}

} // namespace

TEST(XmlStoreExport, RoundTripsThroughTheExampleDatabaseImporter)
{
    quorvel::test::QuorvelTestStore original;
    qv::testing::GeneratedStoreOptions options;
    options.transactions = 40;
    // The generator reports success as an empty string, so comparing with one prints its error
    // text on failure.
    ASSERT_EQ(qv::testing::fillGeneratedStore(*original.context, options), QString());
    auto xml = app::commands::xmlFromStore(*original.context);
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml.value().startsWith("<?xml"));

    // The import goes into a second store, so the objects compared later can only have come from
    // the XML.
    quorvel::test::QuorvelTestStore copy;
    const auto imported = qv::example::importXmlStore(xml.value(), *copy.context);
    ASSERT_TRUE(imported) << imported.error().message.toStdString();
    const Summary before = summarize(*original.context);
    const Summary after = summarize(*copy.context);
    EXPECT_EQ(before.counts, after.counts);
    EXPECT_EQ(before.transactions, after.transactions);
}

// The example database is data: its amounts and dates read the same in every user's locale, and it
// is written back the same.
TEST(XmlStoreExport, TheShippedExampleDatabaseReadsTheSameInEveryLocale)
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/QuorvelExampleDatabase.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray shipped = file.readAll();
    struct Read {
        Summary summary;
        QList<double> amounts;
        QByteArray exported;
    };
    // Each call imports into a new store, so no objects carry over between locales. The checks
    // inside are EXPECT and not ASSERT because a fatal assertion returns without a value, which a
    // lambda returning Read doesn't allow.
    const auto read = [&]() {
        Read r;
        quorvel::test::QuorvelTestStore store;
        const auto imported = qv::example::importXmlStore(shipped, *store.context);
        EXPECT_TRUE(imported) << imported.error().message.toStdString();
        r.summary = summarize(*store.context);
        auto amounts = store.context->fetch(store::FetchRequest(QStringLiteral("QVPayPalCurrencyAmount")));
        EXPECT_TRUE(amounts);
        for (const auto& amount : amounts.value())
            r.amounts.append(amount->value(u"amount").toDouble());
        // The fetch asks for no sort order, so the amounts are sorted before two lists are
        // compared.
        std::sort(r.amounts.begin(), r.amounts.end());
        auto xml = app::commands::xmlFromStore(*store.context);
        EXPECT_TRUE(xml);
        r.exported = xml ? xml.value() : QByteArray();
        return r;
    };
    // The baseline is read before any ScopedLocale exists, under whatever locale the test program
    // runs in.
    const Read plain = read();
    // Two known amounts pin the baseline itself: if every read misparsed 4821.37 in the same way,
    // for example by dropping the point, the comparisons below would still agree.
    EXPECT_TRUE(plain.amounts.contains(4821.37));
    EXPECT_TRUE(plain.amounts.contains(1290.05));
    // German and French write a decimal comma, which a locale-dependent parser or formatter would
    // trip over.
    for (const char* name : {"en_US", "de_DE", "fr_FR", "ja_JP"}) {
        SCOPED_TRACE(name);
        const testsupport::ScopedLocale locale{QString::fromLatin1(name)};
        // Stops the test if the C locale was not set, as the comparisons would then prove nothing
        // about that locale.
        ASSERT_TRUE(locale.cLocaleSet());
        const Read here = read();
        EXPECT_EQ(here.summary, plain.summary);
        EXPECT_EQ(here.amounts, plain.amounts);
        // Compares bytes with the baseline's export, not with the shipped file, so object order
        // and number format must also be the same on every run.
        EXPECT_EQ(here.exported, plain.exported);
    }
}
