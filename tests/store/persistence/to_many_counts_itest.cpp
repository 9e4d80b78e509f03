// The grouped count of to-many sets over a real store file, checked against counting object by
// object: with nothing in memory, and after unsaved inserts, deletes and link changes.
#include "store/persistence/ManagedObjectContext.h"
#include "tests/support/store/TestModel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace store;
using store::testing::TestStore;

namespace {

using Objects = std::vector<std::shared_ptr<ManagedObject>>;

std::shared_ptr<ManagedObject> insert(ManagedObjectContext& c, const char* entity)
{
    auto o = c.insertNewObject(QString::fromLatin1(entity));
    EXPECT_TRUE(o);
    return o;
}

// Fetches without a predicate. A failed fetch is recorded and gives an empty list, so the caller's
// loops simply do nothing.
Objects all(ManagedObjectContext& c, const char* entity)
{
    auto r = c.fetch(FetchRequest(QString::fromLatin1(entity)));
    EXPECT_TRUE(r) << (r ? "" : r.error().message.toStdString());
    return r ? r.value() : Objects{};
}

// Compares in memory, one object after the other, and returns the first match. Several callers use
// the result without a check, so the names must exist in the store at that point.
std::shared_ptr<ManagedObject> byName(ManagedObjectContext& c, const char* entity, const char* attribute, const char* value)
{
    for (auto& o : all(c, entity))
        if (o->stringValue(QString::fromLatin1(attribute)) == QLatin1String(value))
            return o;
    ADD_FAILURE() << "no " << entity << " " << value;
    return nullptr;
}

// The reference: follow each link and ask the set, one object at a time.
std::vector<qsizetype> oneByOne(const Objects& objects, const QString& keyPath)
{
    // "account.balances" gives one link to follow and the set to count; a path without a dot has
    // no link to follow.
    const QStringList names = keyPath.split(u'.');
    std::vector<qsizetype> out;
    for (const auto& object : objects) {
        // A null, deleted or contextless object starts as null and ends as 0, the same rule the
        // grouped count has to keep.
        std::shared_ptr<ManagedObject> at = object && !object->isDeleted() && object->context() ? object : nullptr;
        // Stops before the last name, which is the set. A missing link makes the object null and
        // ends the loop, so t5, which has no account, counts 0 for "account.transactions".
        for (qsizetype i = 0; at && i + 1 < names.size(); ++i)
            at = at->toOne(names[i]);
        out.push_back(at ? at->toManyCount(names.back()) : 0);
    }
    return out;
}

// Three accounts: "A" with transactions t1..t3 (t1 paid by p1 "Ann") and balances a1, a2; "B" with
// t4 and no balance; "C" with no transaction and balance c1. Transaction t5 has no account.
void fillStore(TestStore& s)
{
    ManagedObjectContext& c = *s.context;
    auto account = [&](const char* name) {
        auto a = insert(c, "Account");
        a->setValue(u"name", Value(name));
        return a;
    };
    // The owner may be null, which leaves the transaction without an account.
    auto transaction = [&](const char* id, const std::shared_ptr<ManagedObject>& owner) {
        auto t = insert(c, "Transaction");
        t->setValue(u"transactionID", Value(id));
        if (owner)
            t->setToOne(u"account", owner);
        return t;
    };
    // Linked from the account's side, since an amount has no link back. Unlike a transaction's
    // owner, this one must not be null.
    auto balance = [&](const char* currency, const std::shared_ptr<ManagedObject>& owner) {
        auto b = insert(c, "Amount");
        b->setValue(u"currencyID", Value(currency));
        owner->addToMany(u"balances", b);
    };
    auto a = account("A"), b = account("B"), cc = account("C");
    // Only t1 is kept in a variable, because it gets the payer further down.
    auto t1 = transaction("t1", a);
    transaction("t2", a);
    transaction("t3", a);
    transaction("t4", b);
    transaction("t5", nullptr);
    balance("a1", a);
    balance("a2", a);
    balance("c1", cc);
    auto payer = insert(c, "Payer");
    auto name = insert(c, "PayerName");
    name->setValue(u"firstName", Value("Ann"));
    payer->setToOne(u"payerName", name);
    t1->setToOne(u"payer", payer);
    // Saving and reopening puts everything into the file, so a scenario begins without the objects
    // made here. Callers take the context from the store again afterwards.
    ASSERT_TRUE(c.save());
    s.reopen();
}

// The change runs on a freshly filled store. Objects put into keep stay alive after the function
// returns, so they are still in memory while the counts are taken.
struct Scenario {
    const char* name;
    std::function<void(ManagedObjectContext&, Objects& keep)> change;
};

const Scenario kScenarios[] = {
    {"nothing in memory", [](ManagedObjectContext&, Objects&) {}},
    {"sets read before, unchanged",
     [](ManagedObjectContext& c, Objects& keep) {
         // The sets are read only for the effect of loading them; the results are dropped.
         for (auto& a : all(c, "Account")) {
             a->toMany(u"transactions");
             a->toMany(u"balances");
             keep.push_back(a); // their sets stay in memory, their members do not
         }
     }},
    {"unsaved inserts",
     [](ManagedObjectContext& c, Objects& keep) {
         // A goes from 3 transactions to 4, C from 1 balance to 2, and the new account D starts
         // with 1 transaction, none of it in the file yet.
         auto a = byName(c, "Account", "name", "A");
         auto t = insert(c, "Transaction");
         t->setToOne(u"account", a);
         auto balance = insert(c, "Amount");
         byName(c, "Account", "name", "C")->addToMany(u"balances", balance);
         auto d = insert(c, "Account");
         d->setValue(u"name", Value("D"));
         auto td = insert(c, "Transaction");
         td->setToOne(u"account", d);
         keep = {t, balance, d, td};
     }},
    {"unsaved deletes",
     [](ManagedObjectContext& c, Objects& keep) {
         // A goes from 3 transactions to 2, and with a1 gone from 2 balances to 1, though the file
         // still has the old figures.
         auto t2 = byName(c, "Transaction", "transactionID", "t2");
         ASSERT_TRUE(c.deleteObject(t2));
         // A balance has no link back to its account: the account's set is not touched.
         auto a1 = byName(c, "Amount", "currencyID", "a1");
         ASSERT_TRUE(c.deleteObject(a1));
         keep = {t2, a1};
     }},
    {"an inserted member deleted again",
     [](ManagedObjectContext& c, Objects& keep) {
         // B had 1 transaction, briefly has 2 and must be back at 1. The deleted object is kept so
         // that it is also counted itself.
         auto t = insert(c, "Transaction");
         t->setToOne(u"account", byName(c, "Account", "name", "B"));
         ASSERT_TRUE(c.deleteObject(t));
         keep = {t};
     }},
    {"unsaved link changes",
     [](ManagedObjectContext& c, Objects& keep) {
         // A loses t1 and t3 and gains t5, leaving 2 transactions; B has t4 and t3, also 2. Moving
         // a2 leaves each of them with 1 balance.
         auto a = byName(c, "Account", "name", "A"), b = byName(c, "Account", "name", "B");
         byName(c, "Transaction", "transactionID", "t3")->setToOne(u"account", b);
         byName(c, "Transaction", "transactionID", "t1")->setToOne(u"account", nullptr);
         byName(c, "Transaction", "transactionID", "t5")->setToOne(u"account", a);
         auto a2 = byName(c, "Amount", "currencyID", "a2");
         a->removeToMany(u"balances", a2);
         b->addToMany(u"balances", a2);
         // Ann now pays t4 (of account B).
         auto payer = byName(c, "PayerName", "firstName", "Ann")->toOne(u"payer");
         // The three-hop path from Ann now runs through t4 to B and gives 2. By way of t1 it would
         // give 0, since t1 has just lost its account.
         payer->setToOne(u"transaction", byName(c, "Transaction", "transactionID", "t4"));
         keep = {a, b, a2};
     }},
    {"a deleted account",
     [](ManagedObjectContext& c, Objects& keep) {
         // Kept so that the unsaved run also counts the deleted account itself, which must give 0.
         auto a = byName(c, "Account", "name", "A");
         ASSERT_TRUE(c.deleteObject(a));
         keep = {a};
     }},
};

// The last name of the path is the to-many set to count; the names before it are to-one links.
struct CountCase {
    const char* entity;
    const char* keyPath;
};

// In the untouched store the longest path goes from Ann's name to her payer, to t1, to account A,
// and gives 3.
const CountCase kCounts[] = {
    {"Account", "transactions"},                         // stored in the member's column
    {"Account", "balances"},                             // a link table, no inverse
    {"Transaction", "account.transactions"},             // one hop
    {"Transaction", "account.balances"},
    {"PayerName", "payer.transaction.account.transactions"}, // three hops
};

} // namespace

TEST(StoreToManyCounts, MatchesCountingObjectByObject)
{
    for (const Scenario& scenario : kScenarios) {
        // Each scenario runs twice: with its changes only in memory, then with the same changes
        // saved and read from the file.
        for (bool saved : {false, true}) {
            SCOPED_TRACE(std::string(scenario.name) + (saved ? ", saved and reopened" : ", unsaved"));
            // A new store for each run, so one scenario's changes cannot reach the next.
            TestStore s;
            fillStore(s);
            Objects keep;
            scenario.change(*s.context, keep);
            if (saved) {
                ASSERT_TRUE(s.context->save());
                // Lets go of the old context's objects before reopening. With the list empty, the
                // loop below adds no deleted objects in the saved run.
                keep.clear();
                s.reopen();
            }
            for (const CountCase& count : kCounts) {
                SCOPED_TRACE(std::string(count.entity) + " " + count.keyPath);
                // A fetch leaves out deleted objects, so those still held are added by hand.
                Objects objects = all(*s.context, count.entity);
                // Deleted objects still held count 0.
                for (auto& k : keep)
                    if (k->isDeleted() && k->entity().name() == QLatin1String(count.entity))
                        objects.push_back(k);
                const QString keyPath = QString::fromLatin1(count.keyPath);
                // First the grouped counts (by ID, then by object), so the reference's loading
                // cannot help them.
                std::vector<qint64> ids;
                for (const auto& o : objects)
                    ids.push_back(o->objectID());
                // An ID without a record, which must give 0 and not an error or a missing entry.
                ids.push_back(0);
                // The IDs alone do not say which entity they belong to, so it is passed along.
                const store::EntityDescription* entity = s.context->model().entity(QString::fromLatin1(count.entity));
                ASSERT_TRUE(entity);
                auto byID = s.context->toManyCounts(*entity, ids, keyPath);
                ASSERT_TRUE(byID) << byID.error().message.toStdString();
                auto grouped = s.context->toManyCounts(objects, keyPath);
                ASSERT_TRUE(grouped) << grouped.error().message.toStdString();
                // The reference runs only here, after both grouped calls have finished.
                EXPECT_EQ(grouped.value(), oneByOne(objects, keyPath));
                // One count for each ID, in the order given, with the extra one last. It is
                // checked and taken off so that the two lists can be compared.
                ASSERT_EQ(byID.value().size(), objects.size() + 1);
                EXPECT_EQ(byID.value().back(), 0);
                byID.value().pop_back();
                EXPECT_EQ(byID.value(), grouped.value());
                // Again with everything the reference loaded now in memory.
                auto again = s.context->toManyCounts(objects, keyPath);
                // Everything the reference loaded may now be used in place of the file, and the
                // figures must not move.
                ASSERT_TRUE(again);
                EXPECT_EQ(again.value(), grouped.value());
            }
        }
    }
}

TEST(StoreToManyCounts, KnownFiguresAndLinksLeftByADeletedMember)
{
    TestStore s;
    fillStore(s);
    ManagedObjectContext& c = *s.context;
    // The counts come back in the order of the objects: A has 3, B has 1 and C has none.
    auto accounts = Objects{byName(c, "Account", "name", "A"), byName(c, "Account", "name", "B"),
                            byName(c, "Account", "name", "C")};
    auto r = c.toManyCounts(accounts, u"transactions");
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value(), (std::vector<qsizetype>{3, 1, 0}));

    // A balance deleted and saved leaves its account's link behind (no inverse); it no longer counts,
    // whether the account's set is read from the file or was already in memory.
    ASSERT_TRUE(c.deleteObject(byName(c, "Amount", "currencyID", "a1")));
    ASSERT_TRUE(c.save());
    // The pointers belong to the context that is about to be replaced, so the accounts are looked
    // up anew below.
    accounts.clear();
    s.reopen();
    accounts = Objects{byName(*s.context, "Account", "name", "A"), byName(*s.context, "Account", "name", "C")};
    auto fromFile = s.context->toManyCounts(accounts, u"balances");
    ASSERT_TRUE(fromFile);
    // A had a1 and a2 and keeps a2; C still has c1.
    EXPECT_EQ(fromFile.value(), (std::vector<qsizetype>{1, 1}));
    // Loads the set of A only, so the next call has A's set in memory while C's was not asked for
    // here.
    accounts.front()->toMany(u"balances");
    auto fromMemory = s.context->toManyCounts(accounts, u"balances");
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(fromMemory.value(), (std::vector<qsizetype>{1, 1}));
}

TEST(StoreToManyCounts, EmptyNullAndForeignObjectsAndBadPaths)
{
    TestStore s;
    fillStore(s);
    ManagedObjectContext& c = *s.context;
    auto a = byName(c, "Account", "name", "A");

    // No object means no entity to take from the list, yet this is a success with an empty result.
    auto none = c.toManyCounts(Objects{}, u"transactions");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none.value().empty());

    // The other store is filled alike, so its account A has 3 transactions of its own; a count of
    // 3 in its place would mean that the context was not checked.
    TestStore other;
    fillStore(other);
    auto foreign = byName(*other.context, "Account", "name", "A");
    // The null comes first, so the entity cannot simply be taken from the first element.
    auto mixed = c.toManyCounts(Objects{nullptr, foreign, a}, u"transactions");
    ASSERT_TRUE(mixed) << mixed.error().message.toStdString();
    EXPECT_EQ(mixed.value(), (std::vector<qsizetype>{0, 0, 3})) << "null and another context's objects count 0";

    // In turn: a to-one link at the end, a set followed by a to-one link, an unknown name, a set
    // in the middle, and no name at all. Each must be an error, since a 0 would look like a real
    // count.
    for (const char* bad : {"account", "transactions.account", "nothing", "transactions.account.transactions", ""}) {
        SCOPED_TRACE(bad);
        auto r = c.toManyCounts(Objects{a}, QString::fromLatin1(bad));
        EXPECT_FALSE(r);
    }
    auto t1 = byName(c, "Transaction", "transactionID", "t1");
    // The set exists on accounts but the list also holds a transaction, so the whole call fails
    // and A gets no count either.
    EXPECT_FALSE(c.toManyCounts(Objects{a, t1}, u"transactions")) << "objects of two entities";
}
