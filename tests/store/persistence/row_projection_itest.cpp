// Values read along to-one links straight from a real store file, and the members of to-many sets
// with theirs, checked against the same values read through the objects: in the list's order, with
// repeated and unknown IDs, missing links, a lazy attribute, and sets kept in the destination's
// column or in a link table.
#include "store/persistence/RowProjection.h"

#include "store/persistence/ManagedObjectContext.h"
#include "tests/support/store/TestModel.h"

#include <gtest/gtest.h>

using namespace store;
using store::testing::TestStore;

namespace {

using Objects = std::vector<std::shared_ptr<ManagedObject>>;

// A failed fetch is reported and gives an empty list, so a caller that uses front() or an index
// relies on the fetch having found something.
Objects all(ManagedObjectContext& c, const char* entity)
{
    auto r = c.fetch(FetchRequest(QString::fromLatin1(entity))); // in the order inserted
    EXPECT_TRUE(r) << (r ? "" : r.error().message.toStdString());
    return r ? r.value() : Objects{};
}

class RowProjectionTest : public ::testing::Test {
protected:
    TestStore db;

    void SetUp() override
    {
        auto& c = *db.context;
        auto account = c.insertNewObject(u"Account");
        Objects balances;
        account->setValue(u"name", QStringLiteral("main"));
        // The remainders leave gaps in different places: 0, 3, 6 and 9 have no xml, 0, 4 and 8 no
        // payer, 5 and 10 a payer without a name, and 7 no gross amount. The tests choose their
        // rows by these numbers.
        for (int i = 0; i < 12; ++i) {
            auto t = c.insertNewObject(u"Transaction");
            t->setValue(u"transactionID", QStringLiteral("T%1").arg(i));
            t->setValue(u"paymentDate", Timestamp{1'700'000'000'000'000LL + i});
            t->setValue(u"isHidden", i % 2 == 0);
            if (i % 3)
                t->setValue(u"xml", QStringLiteral("<x>%1</x>").arg(i));
            if (i % 4) {
                auto payer = c.insertNewObject(u"Payer");
                payer->setValue(u"payerEmail", QStringLiteral("p%1@example.com").arg(i));
                if (i % 5) {
                    auto name = c.insertNewObject(u"PayerName");
                    name->setValue(u"lastName", QStringLiteral("Name %1").arg(i));
                    payer->setToOne(u"payerName", name);
                }
                t->setToOne(u"payer", payer);
            }
            if (i != 7) {
                auto gross = c.insertNewObject(u"Amount");
                gross->setValue(u"amount", i * 1.5);
                t->setToOne(u"grossAmount", gross);
            }
            auto balance = c.insertNewObject(u"Amount");
            balance->setValue(u"currencyID", QStringLiteral("C%1").arg(i));
            // Each balance of an odd i goes in front of the earlier ones, so the list ends as C11,
            // C9, C7, C5, C3, C1, the reverse of their insertion.
            if (i % 2)
                balances.insert(balances.begin(), balance);
            account->addToMany(u"transactions", t);
        }
        // Added in an order other than the IDs': the link table keeps the order of adding.
        for (const auto& balance : balances)
            account->addToMany(u"balances", balance);
        // A fatal failure here keeps the test body from running on a store that was not filled.
        ASSERT_TRUE(c.save());
    }
};

TEST_F(RowProjectionTest, ReadsWhatTheObjectsHoldInTheListsOrder)
{
    const QStringList paths = {QStringLiteral("transactionID"), QStringLiteral("payer.payerName.lastName"),
                               QStringLiteral("payer.payerEmail"), QStringLiteral("grossAmount.amount"),
                               QStringLiteral("payer"), QStringLiteral("xml"), QStringLiteral("paymentDate"),
                               QStringLiteral("isHidden")};
    db.reopen();
    const Objects transactions = all(*db.context, "Transaction");
    ASSERT_EQ(transactions.size(), 12u);
    // Out of order, one twice, and an ID no record has.
    std::vector<qint64> ids;
    // The rows cover the gaps: 5 has a payer without a name, 0 and 8 have no payer, 7 has no gross
    // amount, 0 and 3 have no xml, and 11 has everything.
    for (size_t i : {5u, 0u, 11u, 5u, 7u, 3u, 8u})
        ids.push_back(transactions[i]->objectID());
    ids.push_back(999'999);

    auto projection = RowProjection::make(transactions.front()->entity(), paths);
    ASSERT_TRUE(projection) << projection.error().message.toStdString();
    ASSERT_EQ(projection->width(), paths.size());
    auto values = projection->read(db.context->persistentStore().database(), ids);
    ASSERT_TRUE(values) << values.error().message.toStdString();
    // The values lie in one flat list, row after row: 8 IDs with 8 paths give 64. The gross amount
    // of transaction 7, row 4 and column 3, is at 4 * 8 + 3 = 35 and must be null. The unknown ID
    // takes a full row too.
    ASSERT_EQ(values->size(), ids.size() * size_t(paths.size()));
    for (size_t row = 0; row < ids.size(); ++row) {
        auto object = db.context->existingObject(transactions.front()->entity(), ids[row]);
        ASSERT_TRUE(object);
        for (qsizetype c = 0; c < paths.size(); ++c) {
            // For the unknown ID the lookup succeeds with a null object, so null is expected in
            // each of its columns.
            const Value expected = object.value() ? object.value()->valueForKeyPath(paths[c]) : Value();
            EXPECT_EQ(values.value()[row * size_t(paths.size()) + size_t(c)], expected)
                << "row " << row << " " << paths[c].toStdString();
        }
    }
}

TEST_F(RowProjectionTest, ReadsEachOwnersMembersInTheOrderOfItsSet)
{
    db.reopen();
    const Objects accounts = all(*db.context, "Account");
    ASSERT_EQ(accounts.size(), 1u);
    const EntityDescription& account = accounts.front()->entity();
    const struct {
        const char* relationship;
        QStringList paths;
    } cases[] = {
        {"transactions", {QStringLiteral("transactionID"), QStringLiteral("payer.payerName.lastName")}}, // the member's column
        {"balances", {QStringLiteral("currencyID"), QStringLiteral("amount")}},                          // a link table
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.relationship);
        const RelationshipDescription* toMany = account.relationship(QString::fromLatin1(test.relationship));
        ASSERT_TRUE(toMany);
        auto projection = RowProjection::makeForMembers(*toMany, test.paths);
        ASSERT_TRUE(projection) << projection.error().message.toStdString();
        // The second ID belongs to no account and must add no members: the size check below allows
        // only those of the real one.
        auto members = projection->readMembers(db.context->persistentStore().database(),
                                               {accounts.front()->objectID(), 424'242});
        ASSERT_TRUE(members) << members.error().message.toStdString();
        const Objects expected = accounts.front()->toMany(*toMany);
        // Fatal, since the loop indexes owners and values by the expected members. Owners has one
        // entry per member, values one per member and path.
        ASSERT_EQ(members->owners.size(), expected.size());
        for (size_t m = 0; m < expected.size(); ++m) {
            EXPECT_EQ(members->owners[m], accounts.front()->objectID());
            for (qsizetype c = 0; c < test.paths.size(); ++c)
                EXPECT_EQ(members->values[m * size_t(test.paths.size()) + size_t(c)],
                          expected[m]->valueForKeyPath(test.paths[c]))
                    << "member " << m << " " << test.paths[c].toStdString();
        }
    }
}

TEST_F(RowProjectionTest, RefusesUnknownNamesAndToManyHops)
{
    const EntityDescription& transaction = all(*db.context, "Transaction").front()->entity();
    // Four reasons to refuse: an unknown name, an unknown name behind a to-one link, a path
    // through a to-many set, and a path going on past an attribute.
    for (const char* path : {"nothing", "payer.nothing", "account.transactions.transactionID", "transactionID.more"})
        EXPECT_FALSE(RowProjection::make(transaction, {QString::fromLatin1(path)})) << path;
    const RelationshipDescription* payer = transaction.relationship(u"payer");
    ASSERT_TRUE(payer);
    // The path itself is fine for a payer; the refusal is due to the relationship, which leads to
    // one object and has no members.
    EXPECT_FALSE(RowProjection::makeForMembers(*payer, {QStringLiteral("payerEmail")}));
}

} // namespace
