// Fetches in a context with unsaved records look the records up by value instead of testing each:
// their results must equal a full test of every unsaved record, and the saved store's.
#include "store/persistence/ManagedObjectContext.h"
#include "tests/support/store/TestModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace store;
using store::testing::TestStore;

namespace {

// Each once as written and once in a form the look-up cannot answer (NOT NOT: every unsaved record
// is tested), over several sorts and limits.
const char* const kPredicates[] = {
    "transactionID == 'N1'",
    "transactionID == 'X'",
    "transactionID == 'T03'",
    "transactionID IN {'T01', 'N1', 'X', 'T07', 'N2', 'T99'}",
    "transactionID IN {'N3'}",
    "transactionID == nil",
    "transactionID == ''",
    "transactionID == 3",
    "transactionID IN {3, nil}",
    "transactionID IN {'T03', 'N1'} AND status == 'done'",
    "status == 'open' AND transactionID IN {'N2', 'T05', 'X', 'N1'}",
    "transactionID ==[c] 'n1'",
    "transactionID == 'T04' OR transactionID == 'N2'",
    "subject == 'moved'",
    "payer.payerEmail == 'p@example.com' AND transactionID IN {'T02', 'N1'}",
};

struct Shape {
    std::vector<SortDescriptor> sorts;
    int limit;
};

QStringList fetchIDs(ManagedObjectContext& c, const QString& predicate, const Shape& shape)
{
    auto p = Predicate::parse(predicate);
    EXPECT_TRUE(p) << predicate.toStdString();
    FetchRequest r(QStringLiteral("Transaction"), p ? std::optional<Predicate>(p.value()) : std::nullopt, shape.sorts,
                   shape.limit);
    auto found = c.fetch(r);
    EXPECT_TRUE(found) << predicate.toStdString() << ": " << (found ? "" : found.error().message.toStdString());
    QStringList out;
    if (found)
        for (const auto& o : found.value())
            out << QStringLiteral("%1:%2").arg(o->objectID()).arg(o->stringValue(u"transactionID"));
    return out;
}

const std::vector<Shape>& shapes()
{
    static const std::vector<Shape> all = {
        {{}, 0},
        {{{QStringLiteral("transactionID"), false}}, 0},
        {{{QStringLiteral("status"), true}}, 2},
    };
    return all;
}

// Every predicate's result, checked against the full test of the unsaved records.
std::map<QString, QStringList> resultsCheckedAgainstFullTest(ManagedObjectContext& c, const char* step)
{
    std::map<QString, QStringList> results;
    for (const char* text : kPredicates) {
        const QString predicate = QString::fromUtf8(text);
        for (size_t s = 0; s < shapes().size(); ++s) {
            const QStringList looked = fetchIDs(c, predicate, shapes()[s]);
            EXPECT_EQ(looked, fetchIDs(c, QStringLiteral("NOT (NOT (%1))").arg(predicate), shapes()[s]))
                << step << ": " << text << " (shape " << s << ")";
            results[QStringLiteral("%1/%2").arg(predicate).arg(s)] = looked;
        }
    }
    return results;
}

std::shared_ptr<ManagedObject> transaction(ManagedObjectContext& c, const QString& id)
{
    auto found = c.fetch(FetchRequest(QStringLiteral("Transaction"),
                                      Predicate::fromFormat(u"transactionID == %@", {Value(id)}).value()));
    EXPECT_TRUE(found && found.value().size() == 1) << id.toStdString();
    return found && !found.value().empty() ? found.value().front() : nullptr;
}

} // namespace

TEST(StoreUnsavedLookups, FetchesEqualTheFullTestAndTheSavedStore)
{
    TestStore s;
    auto& c = *s.context;
    for (int i = 0; i < 10; ++i) {
        auto t = c.insertNewObject(QStringLiteral("Transaction"));
        t->setValue(u"transactionID", Value(QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'))));
        t->setValue(u"status", Value(i % 2 ? "open" : "done"));
    }
    ASSERT_TRUE(c.save());
    resultsCheckedAgainstFullTest(c, "saved");

    // Unsaved inserts, one with the ID of a saved record changed to it.
    auto n1 = c.insertNewObject(QStringLiteral("Transaction"));
    n1->setValue(u"transactionID", Value("N1"));
    n1->setValue(u"status", Value("open"));
    auto n2 = c.insertNewObject(QStringLiteral("Transaction"));
    n2->setValue(u"transactionID", Value("N2"));
    auto t03 = transaction(c, QStringLiteral("T03"));
    auto t05 = transaction(c, QStringLiteral("T05"));
    t03->setValue(u"transactionID", Value("N1"));
    t05->setValue(u"status", Value("done"));
    resultsCheckedAgainstFullTest(c, "inserted");

    // Values of looked-up records change after the look-up was first used, back and forth.
    n2->setValue(u"transactionID", Value("X"));
    n1->setValue(u"transactionID", Value("T03"));
    n1->setValue(u"transactionID", Value("N1"));
    t03->setValue(u"transactionID", Value("T03"));
    t05->setValue(u"transactionID", Value("X"));
    auto payer = c.insertNewObject(QStringLiteral("Payer"));
    payer->setValue(u"payerEmail", Value("p@example.com"));
    n1->setToOne(u"payer", payer);
    resultsCheckedAgainstFullTest(c, "changed");

    // Deletes of a saved and of an unsaved record; nil and empty IDs; a change through a link only.
    ASSERT_TRUE(c.deleteObject(transaction(c, QStringLiteral("T07"))));
    ASSERT_TRUE(c.deleteObject(n2));
    auto n3 = c.insertNewObject(QStringLiteral("Transaction"));
    n3->setValue(u"transactionID", Value("N3"));
    n3->setValue(u"transactionID", Value());
    transaction(c, QStringLiteral("T08"))->setValue(u"transactionID", Value(""));
    transaction(c, QStringLiteral("T09"))->setToOne(u"payer", c.insertNewObject(QStringLiteral("Payer")));
    transaction(c, QStringLiteral("T02"))->setValue(u"subject", Value("moved"));
    const auto unsaved = resultsCheckedAgainstFullTest(c, "deleted");

    // Saved and read back in a fresh context, every fetch gives what it gave before the save.
    ASSERT_TRUE(c.save());
    EXPECT_EQ(resultsCheckedAgainstFullTest(c, "after the save"), unsaved);
    n1.reset();
    n2.reset();
    n3.reset();
    t03.reset();
    t05.reset();
    payer.reset();
    s.reopen();
    EXPECT_EQ(resultsCheckedAgainstFullTest(*s.context, "reopened"), unsaved);
}

TEST(StoreUnsavedLookups, ManyUnsavedRecordsAreFoundByValue)
{
    TestStore s;
    auto& c = *s.context;
    for (int i = 0; i < 2000; ++i) {
        auto t = c.insertNewObject(QStringLiteral("Transaction"));
        t->setValue(u"transactionID", Value(QStringLiteral("ID%1").arg(i)));
        if (i % 100 == 0) {
            // The first look-up sets the index up halfway through.
            auto found = c.fetch(FetchRequest(QStringLiteral("Transaction"),
                                              Predicate::fromFormat(u"transactionID IN %@",
                                                                    {Value(ValueList{Value(QStringLiteral("ID%1").arg(i)),
                                                                                     Value(QStringLiteral("ID%1").arg(i / 2))})})
                                                  .value(),
                                              {{QStringLiteral("transactionID"), true}}));
            ASSERT_TRUE(found);
            ASSERT_EQ(found.value().size(), i ? 2u : 1u) << i;
            EXPECT_TRUE(std::any_of(found.value().begin(), found.value().end(), [&](const auto& o) { return o == t; })) << i;
        }
    }
    // A save empties what was pending; later changes are looked up again.
    ASSERT_TRUE(c.save());
    auto t = transaction(c, QStringLiteral("ID1999"));
    t->setValue(u"transactionID", Value("renamed"));
    EXPECT_TRUE(fetchIDs(c, QStringLiteral("transactionID == 'ID1999'"), {}).isEmpty());
    EXPECT_EQ(fetchIDs(c, QStringLiteral("transactionID == 'renamed'"), {}).size(), 1);
}
