// The context over a real store file: values and links survive a save, one object per record,
// inverses in step, delete rules, fetches that see unsaved changes, all-or-nothing saves.
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/Sqlite.h"
#include "store/persistence/UndoManager.h"
#include "tests/support/store/TestModel.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace store;
using store::testing::TestStore;
using store::testing::TestTransaction;

namespace {

std::shared_ptr<ManagedObject> insert(ManagedObjectContext& c, const char* entity)
{
    auto o = c.insertNewObject(QString::fromLatin1(entity));
    EXPECT_TRUE(o);
    return o;
}

std::vector<std::shared_ptr<ManagedObject>> fetch(ManagedObjectContext& c, const char* entity, const QString& predicate = {},
                                                   std::vector<SortDescriptor> sorts = {}, int limit = 0)
{
    FetchRequest r(QString::fromLatin1(entity));
    if (!predicate.isEmpty()) {
        auto p = Predicate::parse(predicate);
        EXPECT_TRUE(p) << p.error().message.toStdString();
        r.predicate = p.value();
    }
    r.sortDescriptors = std::move(sorts);
    r.limit = limit;
    auto result = c.fetch(r);
    EXPECT_TRUE(result) << (result ? "" : result.error().message.toStdString());
    return result ? result.value() : std::vector<std::shared_ptr<ManagedObject>>{};
}

QStringList ids(const std::vector<std::shared_ptr<ManagedObject>>& objects)
{
    QStringList out;
    for (auto& o : objects)
        out << o->stringValue(u"transactionID");
    return out;
}

} // namespace

TEST(StoreContext, ValuesOfEveryTypeSurviveASaveAndReopen)
{
    TestStore s;
    auto t = s.context->insertNewObject<TestTransaction>();
    ASSERT_TRUE(t);
    const Timestamp date{1714564800000000 + 10}; // with the factory's microsecond offsets
    t->setValue(u"transactionID", Value("T1"));
    t->setValue(u"subject", Value(QStringLiteral("Grüße \"quoted\" ✓")));
    t->setValue(u"paymentDate", Value(date));
    t->setValue(u"exchangeRate", Value(1.0 / 3.0));
    t->setValue(u"isHidden", Value(true));
    t->setValue(u"blob", Value(QByteArray("\0\1\2", 3)));
    t->setValue(u"xml", Value(QStringLiteral("<a/>")));
    EXPECT_EQ(t->intValue(u"year"), 2024) << "derived in didChangeValue";
    ASSERT_TRUE(s.context->save());

    s.reopen();
    auto all = fetch(*s.context, "Transaction");
    ASSERT_EQ(all.size(), 1u);
    auto& r = *all.front();
    EXPECT_TRUE(dynamic_cast<TestTransaction*>(&r)) << "made as the entity's class";
    EXPECT_EQ(r.stringValue(u"subject"), QStringLiteral("Grüße \"quoted\" ✓"));
    EXPECT_EQ(r.dateValue(u"paymentDate"), date);
    EXPECT_EQ(r.doubleValue(u"exchangeRate"), 1.0 / 3.0);
    EXPECT_TRUE(r.boolValue(u"isHidden"));
    EXPECT_EQ(r.binaryValue(u"blob"), QByteArray("\0\1\2", 3));
    EXPECT_EQ(r.intValue(u"year"), 2024);
    EXPECT_EQ(r.stringValue(u"xml"), QStringLiteral("<a/>")) << "lazy attribute read on demand";
    EXPECT_TRUE(r.value(u"status").isNull());
    EXPECT_EQ(static_cast<TestTransaction&>(r).derivedChanges, 0) << "loading is no change";
    EXPECT_FALSE(s.context->hasChanges());
}

// Equal short texts of a context's objects, set or read from the file, share one copy; each object
// still reads its own value, also after another object's equal text was changed or released.
TEST(StoreContext, EqualTextsShareOneCopyAndKeepTheirValues)
{
    TestStore s;
    const QStringList statuses{QStringLiteral("Completed"), QStringLiteral("Pending"), QStringLiteral("Completed"),
                               QString(), QStringLiteral("Completed"), QStringLiteral("")};
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        auto t = insert(*s.context, "Transaction");
        t->setValue(u"transactionID", Value(QStringLiteral("T%1").arg(i)));
        if (!statuses[i].isNull())
            t->setValue(u"status", Value(QString(statuses[i].constData(), statuses[i].size())));
    }
    const auto status = [](const std::shared_ptr<ManagedObject>& o) {
        return o->storedValue(o->entity().attributeIndex(u"status")).stringPointer();
    };
    auto inMemory = fetch(*s.context, "Transaction", {}, {{QStringLiteral("transactionID"), true}});
    ASSERT_EQ(inMemory.size(), 6u);
    EXPECT_EQ(status(inMemory[0]), status(inMemory[2])) << "texts set on objects";
    ASSERT_TRUE(s.context->save());
    inMemory.clear();

    s.reopen();
    auto read = fetch(*s.context, "Transaction", {}, {{QStringLiteral("transactionID"), true}});
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(status(read[0]), status(read[2])) << "texts read from the file";
    EXPECT_EQ(status(read[0]), status(read[4]));
    EXPECT_NE(status(read[0]), status(read[1]));
    EXPECT_EQ(status(read[3]), nullptr);
    read[2]->setValue(u"status", Value(QStringLiteral("Refunded")));
    read.erase(read.begin() + 4);
    const QStringList expected{QStringLiteral("Completed"), QStringLiteral("Pending"), QStringLiteral("Refunded"),
                               QString(), QStringLiteral("")};
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i]->value(u"status").isNull(), expected[qsizetype(i)].isNull()) << i;
        EXPECT_EQ(read[i]->stringValue(u"status"), expected[qsizetype(i)]) << i;
    }
}

// Objects keep only the values they were given: an attribute set, cleared and set again, or given
// a value by undo and redo, reads the same as before, after a save, and after the object was
// released and read again; a lazy value read later moves no value already read.
TEST(StoreContext, AttributesSetClearedUndoneAndReadAgainKeepTheirValues)
{
    TestStore s;
    auto t = s.context->insertNewObject<TestTransaction>();
    ASSERT_TRUE(t);
    t->setValue(u"transactionID", Value("T1"));
    t->setValue(u"status", Value("Pending"));
    t->setValue(u"status", Value());
    t->setValue(u"exchangeRate", Value());
    t->setValue(u"xml", Value(QStringLiteral("<a/>")));
    {
        UndoableEdit edit(*s.context, QStringLiteral("Edit"));
        t->setValue(u"subject", Value("Order"));
        t->setValue(u"isHidden", Value(true));
    }
    ASSERT_TRUE(s.context->undoManager().undo());
    EXPECT_TRUE(t->value(u"subject").isNull());
    EXPECT_TRUE(t->value(u"isHidden").isNull());
    ASSERT_TRUE(s.context->undoManager().redo());
    EXPECT_EQ(t->stringValue(u"subject"), QStringLiteral("Order"));
    ASSERT_TRUE(s.context->save());
    const qint64 id = t->objectID();
    t.reset();

    auto again = fetch(*s.context, "Transaction");
    ASSERT_EQ(again.size(), 1u);
    ManagedObject& r = *again.front();
    EXPECT_EQ(r.objectID(), id);
    const Value* subject = &r.storedValue(r.entity().attributeIndex(u"subject"));
    EXPECT_EQ(r.stringValue(u"xml"), QStringLiteral("<a/>")) << "lazy attribute read on demand";
    EXPECT_EQ(&r.storedValue(r.entity().attributeIndex(u"subject")), subject) << "the lazy read moved a value";
    EXPECT_EQ(*subject, Value("Order"));
    EXPECT_EQ(r.stringValue(u"transactionID"), QStringLiteral("T1"));
    EXPECT_TRUE(r.boolValue(u"isHidden"));
    for (const char16_t* empty : {u"status", u"exchangeRate", u"paymentDate", u"blob"})
        EXPECT_TRUE(r.value(empty).isNull()) << QString::fromUtf16(empty).toStdString();
    r.setValue(u"subject", Value());
    r.setValue(u"status", Value("Completed"));
    ASSERT_TRUE(s.context->save());
    s.reopen();
    auto reopened = fetch(*s.context, "Transaction");
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_TRUE(reopened.front()->value(u"subject").isNull());
    EXPECT_EQ(reopened.front()->stringValue(u"status"), QStringLiteral("Completed"));
    EXPECT_EQ(reopened.front()->stringValue(u"xml"), QStringLiteral("<a/>"));
}

TEST(StoreContext, OneObjectPerRecordAndInversesInStep)
{
    TestStore s;
    auto& c = *s.context;
    auto account = insert(c, "Account");
    auto t1 = insert(c, "Transaction");
    auto t2 = insert(c, "Transaction");
    t1->setValue(u"transactionID", Value("T1"));
    t2->setValue(u"transactionID", Value("T2"));
    t1->setToOne(u"account", account);
    account->addToMany(u"transactions", t2);
    EXPECT_EQ(t2->toOne(u"account"), account);
    EXPECT_EQ(account->toManyCount(u"transactions"), 2);

    // One-to-one: moving a payer takes it from its previous transaction.
    auto payer = insert(c, "Payer");
    t1->setToOne(u"payer", payer);
    EXPECT_EQ(payer->toOne(u"transaction"), t1);
    payer->setToOne(u"transaction", t2);
    EXPECT_EQ(t2->toOne(u"payer"), payer);
    EXPECT_EQ(t1->toOne(u"payer"), nullptr);

    auto amount = insert(c, "Amount");
    account->addToMany(u"balances", amount);
    ASSERT_TRUE(c.save());

    s.reopen();
    auto accounts = fetch(*s.context, "Account");
    ASSERT_EQ(accounts.size(), 1u);
    auto txs = accounts.front()->toMany(u"transactions");
    ASSERT_EQ(txs.size(), 2u);
    auto again = fetch(*s.context, "Transaction", QStringLiteral("transactionID == 'T2'"));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again.front() == txs[0] || again.front() == txs[1]) << "the same object for the same record";
    EXPECT_EQ(again.front()->toOne(u"account"), accounts.front());
    EXPECT_EQ(again.front()->toOne(u"payer")->toOne(u"transaction"), again.front());
    EXPECT_EQ(accounts.front()->toMany(u"balances").size(), 1u);

    // Removing from the to-many side clears the to-one side.
    accounts.front()->removeToMany(u"transactions", again.front());
    EXPECT_EQ(again.front()->toOne(u"account"), nullptr);
    ASSERT_TRUE(s.context->save());
    s.reopen();
    EXPECT_EQ(fetch(*s.context, "Account").front()->toManyCount(u"transactions"), 1);
}

TEST(StoreContext, DeleteFollowsTheRules)
{
    TestStore s;
    auto& c = *s.context;
    auto account = insert(c, "Account");
    auto t = insert(c, "Transaction");
    auto payer = insert(c, "Payer");
    auto name = insert(c, "PayerName");
    auto gross = insert(c, "Amount");
    auto balance = insert(c, "Amount");
    t->setToOne(u"account", account);
    t->setToOne(u"payer", payer);
    payer->setToOne(u"payerName", name);
    t->setToOne(u"grossAmount", gross);
    account->addToMany(u"balances", balance);
    auto folder = insert(c, "Folder");
    folder->setToOne(u"account", account);
    ASSERT_TRUE(c.save());

    // Deny: the account keeps a folder, so nothing is deleted.
    auto denied = c.deleteObject(account);
    ASSERT_FALSE(denied);
    EXPECT_TRUE(denied.error().message.contains(QLatin1String("folders")));
    EXPECT_FALSE(account->isDeleted());
    EXPECT_FALSE(t->isDeleted());

    // Nullify: deleting the payer's name leaves the payer without one.
    ASSERT_TRUE(c.deleteObject(name));
    EXPECT_EQ(payer->toOne(u"payerName"), nullptr);

    // Cascade: the transaction takes its payer and its amount with it; the account stays.
    ASSERT_TRUE(c.deleteObject(t));
    EXPECT_TRUE(payer->isDeleted());
    EXPECT_TRUE(gross->isDeleted());
    EXPECT_EQ(account->toManyCount(u"transactions"), 0);
    EXPECT_TRUE(fetch(c, "Transaction").empty()) << "unsaved deletes are seen";
    ASSERT_TRUE(c.save());
    EXPECT_EQ(t->context(), nullptr) << "detached after the save";

    ASSERT_TRUE(c.deleteObject(folder));
    ASSERT_TRUE(c.deleteObject(account));
    EXPECT_TRUE(balance->isDeleted()) << "cascade through a to-many without inverse";
    ASSERT_TRUE(c.save());
    s.reopen();
    for (const char* e : {"Account", "Transaction", "Payer", "PayerName", "Amount", "Folder"})
        EXPECT_TRUE(fetch(*s.context, e).empty()) << e;
}

TEST(StoreContext, FetchSeesUnsavedInsertsChangesAndDeletes)
{
    TestStore s;
    auto& c = *s.context;
    for (int i = 0; i < 5; ++i) {
        auto t = insert(c, "Transaction");
        t->setValue(u"transactionID", Value(QStringLiteral("T%1").arg(i)));
        t->setValue(u"exchangeRate", Value(double(i)));
        auto payer = insert(c, "Payer");
        payer->setValue(u"payerEmail", Value(QStringLiteral("p%1@example.com").arg(i)));
        t->setToOne(u"payer", payer);
    }
    // Unsaved, with a predicate through a relationship and a sort.
    EXPECT_EQ(ids(fetch(c, "Transaction", QStringLiteral("payer.payerEmail ENDSWITH 'example.com' AND exchangeRate >= 2"),
                        {{QStringLiteral("exchangeRate"), false}})),
              QStringList({"T4", "T3", "T2"}));
    ASSERT_TRUE(c.save());

    auto all = fetch(c, "Transaction", {}, {{QStringLiteral("transactionID"), true}});
    ASSERT_EQ(all.size(), 5u);
    all[0]->setValue(u"exchangeRate", Value(10.0)); // changed on the fetched entity
    ASSERT_TRUE(c.deleteObject(all[4]));             // deleted
    auto fresh = insert(c, "Transaction");           // inserted
    fresh->setValue(u"transactionID", Value("T9"));
    fresh->setValue(u"exchangeRate", Value(5.0));
    EXPECT_EQ(ids(fetch(c, "Transaction", QStringLiteral("exchangeRate > 1.5"), {{QStringLiteral("exchangeRate"), false}})),
              QStringList({"T0", "T9", "T3", "T2"}));
    EXPECT_EQ(ids(fetch(c, "Transaction", QStringLiteral("exchangeRate > 1.5"), {{QStringLiteral("exchangeRate"), false}}, 2)),
              QStringList({"T0", "T9"}));
    auto counted = c.count(FetchRequest(QStringLiteral("Transaction")));
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted.value(), 5);

    // A change on a related record (payer e-mail) is seen through the key path.
    all[1]->toOne(u"payer")->setValue(u"payerEmail", Value("someone@elsewhere.org"));
    EXPECT_EQ(ids(fetch(c, "Transaction", QStringLiteral("payer.payerEmail ENDSWITH 'elsewhere.org'"))), QStringList({"T1"}));
    EXPECT_EQ(ids(fetch(c, "Transaction", QStringLiteral("payer == nil"))), QStringList({"T9"}));
    // The look-ahead left nothing behind in the file.
    s.reopen();
    EXPECT_EQ(fetch(*s.context, "Transaction").size(), 5u);
    EXPECT_TRUE(fetch(*s.context, "Transaction", QStringLiteral("payer.payerEmail ENDSWITH 'elsewhere.org'")).empty());
}

TEST(StoreContext, AFailedSaveKeepsTheChangesPending)
{
    TestStore s;
    auto t = insert(*s.context, "Transaction");
    t->setValue(u"transactionID", Value("T1"));

    // Another connection holds the file's write lock: the save fails as a whole.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(s.path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto failed = s.context->save();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().sqliteCode, SQLITE_BUSY);
    EXPECT_TRUE(failed.error().message.contains(QLatin1String("could not be saved")));
    EXPECT_TRUE(s.context->hasChanges());
    EXPECT_TRUE(t->isInserted());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ASSERT_TRUE(s.context->save());
    EXPECT_FALSE(s.context->hasChanges());
    s.reopen();
    EXPECT_EQ(ids(fetch(*s.context, "Transaction")), QStringList({"T1"}));
}

TEST(StoreContext, PrefetchKeepsRelatedObjectsWithTheResult)
{
    TestStore s;
    for (int i = 0; i < 3; ++i) {
        auto t = insert(*s.context, "Transaction");
        auto payer = insert(*s.context, "Payer");
        auto name = insert(*s.context, "PayerName");
        name->setValue(u"lastName", Value(QStringLiteral("N%1").arg(i)));
        payer->setToOne(u"payerName", name);
        t->setToOne(u"payer", payer);
    }
    ASSERT_TRUE(s.context->save());
    s.reopen();
    FetchRequest r(QStringLiteral("Transaction"));
    r.prefetchKeyPaths = {QStringLiteral("payer.payerName")};
    auto txs = s.context->fetch(r);
    ASSERT_TRUE(txs);
    ASSERT_EQ(txs->size(), 3u);
    EXPECT_EQ(txs.value()[2]->valueForKeyPath(u"payer.payerName.lastName"), Value("N2"));
}

// A prefetch over to-many paths reads what one read per object reads, unsaved changes included, and
// hands back what it read so that it stays in memory while the caller uses it.
TEST(StoreContext, PrefetchOfToManyPathsReadsWhatSingleReadsRead)
{
    TestStore s;
    {
        auto a = insert(*s.context, "Account");
        a->setValue(u"uniqueID", Value("A"));
        auto b = insert(*s.context, "Account");
        b->setValue(u"uniqueID", Value("B"));
        insert(*s.context, "Account")->setValue(u"uniqueID", Value("C")); // without members
        auto e = insert(*s.context, "Account"); // untouched by the edits below
        e->setValue(u"uniqueID", Value("E"));
        for (int i = 1; i <= 8; ++i) {
            if (i == 6)
                continue;
            auto t = insert(*s.context, "Transaction");
            t->setValue(u"transactionID", Value(QStringLiteral("T%1").arg(i)));
            auto payer = insert(*s.context, "Payer");
            auto name = insert(*s.context, "PayerName");
            name->setValue(u"lastName", Value(QStringLiteral("N%1").arg(i)));
            payer->setToOne(u"payerName", name);
            t->setToOne(u"payer", payer);
            t->setToOne(u"account", i <= 3 ? a : (i <= 5 ? b : e));
            auto balance = insert(*s.context, "Amount");
            balance->setValue(u"amount", Value(double(i)));
            (i > 5 ? e : (i % 2 ? a : b))->addToMany(u"balances", balance);
        }
    }
    ASSERT_TRUE(s.context->save());

    // The same edits after each reopen: a member moved, one deleted, a new account with a new member.
    const auto editedAccounts = [&] {
        auto accounts = fetch(*s.context, "Account", {}, {{QStringLiteral("uniqueID"), true}});
        auto moved = fetch(*s.context, "Transaction", QStringLiteral("transactionID == 'T2'"));
        auto gone = fetch(*s.context, "Transaction", QStringLiteral("transactionID == 'T5'"));
        EXPECT_EQ(accounts.size(), 4u);
        EXPECT_EQ(moved.size(), 1u);
        EXPECT_EQ(gone.size(), 1u);
        moved.front()->setToOne(u"account", accounts[1]);
        EXPECT_TRUE(s.context->deleteObject(gone.front()));
        auto d = insert(*s.context, "Account");
        d->setValue(u"uniqueID", Value("D"));
        auto t = insert(*s.context, "Transaction");
        t->setValue(u"transactionID", Value("T6"));
        t->setToOne(u"account", d);
        accounts.push_back(d);
        return accounts;
    };
    const auto contents = [](const std::vector<std::shared_ptr<ManagedObject>>& accounts) {
        QStringList out;
        for (const auto& account : accounts) {
            QStringList members;
            for (const auto& t : account->toMany(u"transactions"))
                members << t->stringValue(u"transactionID") + u'/' + t->valueForKeyPath(u"payer.payerName.lastName").toString();
            for (const auto& balance : account->toMany(u"balances"))
                members << QString::number(balance->doubleValue(u"amount").value_or(-1));
            out << account->stringValue(u"uniqueID") + u':' + members.join(u',');
        }
        return out;
    };

    s.reopen();
    const QStringList oneByOne = contents(editedAccounts());

    s.reopen();
    const auto accounts = editedAccounts();
    auto held = s.context->prefetch(accounts, {QStringLiteral("transactions.payer.payerName"), QStringLiteral("balances")});
    ASSERT_TRUE(held) << held.error().message.toStdString();
    EXPECT_FALSE(held->empty());
    // Behind the context's back the rows go: what the prefetch read is still in memory.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(s.path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "DELETE FROM \"Transaction\"; DELETE FROM \"Payer\"; DELETE FROM \"PayerName\"; "
                                  "DELETE FROM \"Amount\"",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(contents(accounts), oneByOne);
    EXPECT_EQ(oneByOne, QStringList({"A:T1/N1,T3/N3,1,3,5", "B:T4/N4,T2/N2,2,4", "C:", "E:T7/N7,T8/N8,7,8", "D:T6/"}));

    EXPECT_FALSE(s.context->prefetch(accounts, {QStringLiteral("transactions.noSuchLink")}));
    // Objects of several entities are refused, not read with another entity's links.
    const auto someTransaction = accounts[0]->toMany(u"transactions").front();
    EXPECT_FALSE(s.context->prefetch({accounts[0], someTransaction, accounts[1]}, {QStringLiteral("balances")}));
    // A fetch keeps only what its results hold, so it takes no to-many path.
    FetchRequest request(QStringLiteral("Account"));
    request.prefetchKeyPaths = {QStringLiteral("transactions")};
    EXPECT_FALSE(s.context->fetch(request));
}

// Records read by ID come back in the order asked, each record once in memory however often it is
// named, with the values it was saved with (some attributes left empty); 0, an unknown ID and a
// deleted record read as nothing, and a record in memory with an unsaved change is taken from
// there. Their to-one targets are read the same way.
TEST(StoreContext, RecordsReadByIDFollowTheListGiven)
{
    TestStore s;
    std::vector<qint64> saved;
    for (int i = 0; i < 6; ++i) {
        auto t = insert(*s.context, "Transaction");
        t->setValue(u"transactionID", Value(QStringLiteral("T%1").arg(i)));
        t->setValue(u"exchangeRate", Value(i + 0.5));
        if (i % 3 == 0)
            t->setValue(u"subject", Value(QStringLiteral("S%1").arg(i)));
        if (i % 2) {
            auto payer = insert(*s.context, "Payer");
            payer->setValue(u"payerEmail", Value(QStringLiteral("p%1@example.com").arg(i)));
            t->setToOne(u"payer", payer);
        }
        saved.push_back(t->objectID());
    }
    ASSERT_TRUE(s.context->save());
    s.reopen();
    const EntityDescription& entity = *s.context->model().entity(u"Transaction");
    // Changed in memory: a value, and a payer the file does not have yet; deleted with a payer.
    auto changed = s.context->existingObject(entity, saved[4]);
    ASSERT_TRUE(changed && changed.value());
    changed.value()->setValue(u"subject", Value("changed"));
    changed.value()->setToOne(u"payer", insert(*s.context, "Payer"));
    auto deleted = s.context->existingObject(entity, saved[3]);
    ASSERT_TRUE(deleted && deleted.value());
    ASSERT_TRUE(s.context->deleteObject(deleted.value()));

    // Which saved record each ID names (-1: none).
    const std::vector<qint64> asked{saved[5], 0, saved[1], saved[4], 999'999, saved[1], saved[3], saved[0], saved[5], saved[2]};
    const std::vector<int> record{5, -1, 1, 4, -1, 1, -1, 0, 5, 2};
    // The payers' IDs first, while most records are not in memory: those in memory answer from there
    // (the deleted one has none, the changed one the payer the file does not have yet).
    auto targets = s.context->toOneTargets(entity, u"payer", asked);
    ASSERT_TRUE(targets) << targets.error().message.toStdString();
    ASSERT_EQ(targets->size(), asked.size());
    auto objects = s.context->existingObjects(entity, asked);
    ASSERT_TRUE(objects) << objects.error().message.toStdString();
    ASSERT_EQ(objects->size(), asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& o = objects.value()[i];
        ASSERT_EQ(o != nullptr, record[i] >= 0);
        if (!o)
            continue;
        const int r = record[i];
        EXPECT_EQ(o->objectID(), saved[size_t(r)]);
        EXPECT_EQ(o->stringValue(u"transactionID"), QStringLiteral("T%1").arg(r));
        EXPECT_EQ(o->doubleValue(u"exchangeRate"), std::optional<double>(r + 0.5));
        EXPECT_EQ(o->value(u"subject"), r == 4 ? Value("changed") : r % 3 == 0 ? Value(QStringLiteral("S%1").arg(r)) : Value());
        EXPECT_EQ(o->toOne(u"payer") != nullptr, r % 2 == 1 || r == 4);
    }
    EXPECT_EQ(objects.value()[0], objects.value()[8]) << "one object per record";
    EXPECT_EQ(objects.value()[2], objects.value()[5]);
    EXPECT_EQ(objects.value()[3], changed.value());

    for (size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& o = objects.value()[i];
        const auto payer = o ? o->toOne(u"payer") : nullptr;
        EXPECT_EQ(targets.value()[i], payer ? payer->objectID() : 0);
    }
    EXPECT_NE(targets.value()[3], 0);
    EXPECT_EQ(targets.value()[6], 0);
}
