/*
 * Describes a six-entity schema and opens real store files with it. testModel builds the
 * description, taking the Transaction part from TestTransaction; TestStore then opens a file in
 * its own temporary folder with that model and puts a context over it. Trouble in building the
 * model or opening the file is reported as a gtest failure and leaves null pointers behind, so a
 * test should look at store or context before using them.
 */
#include "tests/support/store/TestModel.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

namespace store::testing {

const RelationshipDescription& relationship(const ManagedObjectContext& context, const char* entity, const char* name)
{
    // An unknown entity leaves r null just as an unknown relationship does, so both end in the
    // same failure, which names the pair.
    const EntityDescription* e = context.model().entity(QString::fromLatin1(entity));
    const RelationshipDescription* r = e ? e->relationship(QString::fromLatin1(name)) : nullptr;
    EXPECT_TRUE(r) << entity << "." << name;
    return *r;
}

void TestTransaction::describe(EntityBuilder& e)
{
    // Targets and inverses are plain names that must agree with testModel: "transactions" on
    // Account and "transaction" on Payer. Deleting a transaction cascades to its payer and gross
    // amount, and from the payer on to its name.
    e.attribute(QStringLiteral("transactionID"), AttributeType::String, {.indexed = true})
        .attribute(QStringLiteral("subject"), AttributeType::String)
        .attribute(QStringLiteral("status"), AttributeType::String)
        .attribute(QStringLiteral("paymentDate"), AttributeType::Date)
        .attribute(QStringLiteral("year"), AttributeType::Int64)
        .attribute(QStringLiteral("exchangeRate"), AttributeType::Double)
        .attribute(QStringLiteral("isHidden"), AttributeType::Bool)
        .attribute(QStringLiteral("blob"), AttributeType::Binary)
        .attribute(QStringLiteral("xml"), AttributeType::String, {.lazy = true})
        .toOne(QStringLiteral("account"), QStringLiteral("Account"), QStringLiteral("transactions"))
        .toOne(QStringLiteral("payer"), QStringLiteral("Payer"), QStringLiteral("transaction"), DeleteRule::Cascade)
        .toOne(QStringLiteral("grossAmount"), QStringLiteral("Amount"), QString(), DeleteRule::Cascade)
        .index(QStringLiteral("listByDate"), {{QStringLiteral("paymentDate"), true},
                                              {QStringLiteral("id")},
                                              {QStringLiteral("status")},
                                              {QStringLiteral("subject")},
                                              {QStringLiteral("payer")}})
        .index(QStringLiteral("listByAccount"),
               {{QStringLiteral("account")}, {QStringLiteral("paymentDate"), true}, {QStringLiteral("id")}, {QStringLiteral("status")}});
}

void TestTransaction::didChangeValue(const AttributeDescription& a)
{
    ++derivedChanges;
    if (a.name == QLatin1String("paymentDate")) {
        // The year is taken in UTC, so it does not depend on the machine's time zone; without a
        // date the year is emptied. Should setting "year" be reported here as well, it goes no
        // further, as only "paymentDate" leads to another set.
        auto d = dateValue(u"paymentDate");
        setValue(u"year", d ? Value(qint64(QDateTime::fromMSecsSinceEpoch(d->microseconds / 1000, QTimeZone::utc()).date().year()))
                            : Value());
    }
}

std::shared_ptr<const Model> testModel(int version)
{
    // The entities are the same for every version; only the number given to the builder differs.
    // Relationships refer to entities by name, so Account can point at Transaction before that is
    // added.
    ModelBuilder b(version);
    b.entity(QStringLiteral("Account"))
        .attribute(QStringLiteral("uniqueID"), AttributeType::String, {.indexed = true})
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("index"), AttributeType::Int64)
        .toMany(QStringLiteral("transactions"), QStringLiteral("Transaction"), QStringLiteral("account"), DeleteRule::Cascade)
        .toMany(QStringLiteral("balances"), QStringLiteral("Amount"), QString(), DeleteRule::Cascade)
        .toMany(QStringLiteral("folders"), QStringLiteral("Folder"), QStringLiteral("account"), DeleteRule::Deny);
    b.add<TestTransaction>();
    b.entity(QStringLiteral("Payer"))
        .attribute(QStringLiteral("payerEmail"), AttributeType::String)
        .toOne(QStringLiteral("payerName"), QStringLiteral("PayerName"), QStringLiteral("payer"), DeleteRule::Cascade)
        .toOne(QStringLiteral("transaction"), QStringLiteral("Transaction"), QStringLiteral("payer"));
    b.entity(QStringLiteral("PayerName"))
        .attribute(QStringLiteral("firstName"), AttributeType::String)
        .attribute(QStringLiteral("lastName"), AttributeType::String)
        .toOne(QStringLiteral("payer"), QStringLiteral("Payer"), QStringLiteral("payerName"));
    b.entity(QStringLiteral("Amount"))
        .attribute(QStringLiteral("amount"), AttributeType::Double)
        .attribute(QStringLiteral("currencyID"), AttributeType::String);
    b.entity(QStringLiteral("Folder"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .toOne(QStringLiteral("account"), QStringLiteral("Account"), QStringLiteral("folders"));
    auto m = b.build();
    if (!m) {
        ADD_FAILURE() << m.error().message.toStdString();
        return nullptr;
    }
    return m.value();
}

TestStore::TestStore(int version)
{
    // dir is declared before the other members and so destroyed after them, which keeps the folder
    // in place until context and store are gone.
    path = dir.filePath(QStringLiteral("Test.data"));
    reopen(version);
}

void TestStore::close()
{
    // The context works on the store, so it goes first. Nothing is saved here: changes a test
    // wants back after reopen must be saved before.
    context.reset();
    store.reset();
}

void TestStore::reopen(int version)
{
    // Closing first also means that a failed open leaves both pointers null, not the old store.
    close();
    auto opened = PersistentStore::open(path, testModel(version));
    if (!opened) {
        ADD_FAILURE() << opened.error().message.toStdString();
        return;
    }
    store = opened.value();
    context = std::make_unique<ManagedObjectContext>(store);
}

} // namespace store::testing
