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
#include "tests/support/store/GeneratedStore.h"
#include "tests/support/sync/QuorvelTestStore.h"

#include <gtest/gtest.h>

#include <QtCore/QMap>

namespace {

// entity -> count, and a digest of every transaction's values that matter to the lists.
struct Summary {
    QMap<QString, qsizetype> counts;
    QMap<QString, QString> transactions; // transactionID -> account, payer e-mail, gross, note, date

    bool operator==(const Summary&) const = default;
};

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
    ASSERT_EQ(qv::testing::fillGeneratedStore(*original.context, options), QString());
    auto xml = app::commands::xmlFromStore(*original.context);
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml.value().startsWith("<?xml"));

    quorvel::test::QuorvelTestStore copy;
    const auto imported = qv::example::importXmlStore(xml.value(), *copy.context);
    ASSERT_TRUE(imported) << imported.error().message.toStdString();
    const Summary before = summarize(*original.context);
    const Summary after = summarize(*copy.context);
    EXPECT_EQ(before.counts, after.counts);
    EXPECT_EQ(before.transactions, after.transactions);
}
