// Undo and redo of edits in a context: inserts, value changes, deletions with their cascades and
// links, groups and their names, typing merged into one group, redo dropped by a new edit, undo
// after a save, and what the program changes without registration.
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/UndoManager.h"
#include "tests/support/store/TestModel.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace store;
using store::testing::TestStore;

namespace {

// An empty predicate fetches every object of the entity. The parsed predicate is used without a
// check, so the text passed in must be valid.
std::vector<std::shared_ptr<ManagedObject>> all(ManagedObjectContext& c, const char* entity, const QString& predicate = {})
{
    FetchRequest r(QString::fromLatin1(entity));
    if (!predicate.isEmpty())
        r.predicate = Predicate::parse(predicate).value();
    auto result = c.fetch(r);
    EXPECT_TRUE(result) << (result ? "" : result.error().message.toStdString());
    return result ? result.value() : std::vector<std::shared_ptr<ManagedObject>>{};
}

// Records a failure unless exactly one object matches, but still returns the first of several.
// With no match it returns null, which many callers would dereference.
std::shared_ptr<ManagedObject> only(ManagedObjectContext& c, const char* entity, const QString& predicate = {})
{
    auto found = all(c, entity, predicate);
    EXPECT_EQ(found.size(), 1u) << entity << " " << predicate.toStdString();
    return found.empty() ? nullptr : found.front();
}

// A missing object gives a text that matches no expected name, so the comparison fails instead of
// the test crashing.
QString name(const std::shared_ptr<ManagedObject>& o)
{
    return o ? o->stringValue(u"name") : QStringLiteral("<none>");
}

// An account "Shop" with one transaction T1 (payer with a name, a gross amount) and a balance, saved.
void seed(ManagedObjectContext& c)
{
    // Nothing here runs inside an edit, so the undo history stays empty and the first undo of a
    // test belongs to the test. Note that there are two Amount objects, the gross amount and the
    // balance.
    auto account = c.insertNewObject(u"Account");
    account->setValue(u"name", Value("Shop"));
    auto t = c.insertNewObject(u"Transaction");
    t->setValue(u"transactionID", Value("T1"));
    t->setValue(u"xml", Value("<original/>"));
    t->setToOne(u"account", account);
    auto payer = c.insertNewObject(u"Payer");
    payer->setValue(u"payerEmail", Value("p@example.com"));
    auto payerName = c.insertNewObject(u"PayerName");
    payerName->setValue(u"firstName", Value("Ada"));
    payer->setToOne(u"payerName", payerName);
    t->setToOne(u"payer", payer);
    auto gross = c.insertNewObject(u"Amount");
    gross->setValue(u"amount", Value(12.5));
    t->setToOne(u"grossAmount", gross);
    auto balance = c.insertNewObject(u"Amount");
    balance->setValue(u"amount", Value(100.0));
    account->addToMany(u"balances", balance);
    // Saved, so a test that finds unsaved changes later has made them itself.
    ASSERT_TRUE(c.save());
}

} // namespace

TEST(StoreUndo, InsertUndoneAndRedoneBeforeAndAfterSave)
{
    TestStore s;
    auto& c = *s.context;
    UndoManager& undo = c.undoManager();
    EXPECT_FALSE(undo.canUndo());
    // Declared outside the block because the same pointer is compared after undo and redo.
    std::shared_ptr<ManagedObject> account;
    {
        // The edit gathers what happens until the end of its block; the group can be undone only
        // once the block is left.
        UndoableEdit edit(c, QStringLiteral("New Account"));
        account = c.insertNewObject(u"Account");
        account->setValue(u"name", Value("Shop"));
    }
    ASSERT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoMenuItemTitle(), QStringLiteral("Undo New Account"));

    // Unsaved: the insertion simply goes away.
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(all(c, "Account").empty());
    EXPECT_FALSE(c.hasChanges()) << "an undone insertion leaves nothing to save";
    EXPECT_EQ(undo.redoMenuItemTitle(), QStringLiteral("Redo New Account"));
    ASSERT_TRUE(undo.redo());
    // Compares pointers, not values: code that kept the object from before the undo can go on
    // using it after the redo.
    EXPECT_EQ(only(c, "Account"), account) << "the same object comes back";
    EXPECT_EQ(name(account), QStringLiteral("Shop"));

    // Saved: undo deletes the record, redo writes it again with its ID.
    ASSERT_TRUE(c.save());
    const qint64 id = account->objectID();
    // The same step is undone a second time, but now the record is in the file, so the undo has to
    // leave a deletion for the next save.
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(c.save());
    EXPECT_TRUE(all(c, "Account").empty());
    ASSERT_TRUE(undo.redo());
    ASSERT_TRUE(c.save());
    s.reopen();
    auto again = only(*s.context, "Account");
    ASSERT_TRUE(again);
    // Other records may refer to this one by its ID, so a new record with the same values would
    // not do.
    EXPECT_EQ(again->objectID(), id);
    EXPECT_EQ(name(again), QStringLiteral("Shop"));
}

TEST(StoreUndo, ValueChangesWithDerivedAndLazyValues)
{
    TestStore s;
    auto& c = *s.context;
    seed(c);
    auto t = only(c, "Transaction");
    // A time in 2024. Setting paymentDate also sets the year, which is never set directly here.
    const Timestamp date{1714564800000000};
    {
        UndoableEdit edit(c, QStringLiteral("Edit"));
        t->setValue(u"paymentDate", Value(date));
        t->setValue(u"xml", Value("<changed/>"));
        // Goes from null to "first" to "second". One undo must end at null; going back by one
        // change only would leave "first".
        t->setValue(u"subject", Value("first"));
        t->setValue(u"subject", Value("second"));
    }
    EXPECT_EQ(t->intValue(u"year"), 2024);
    // Saved before the undo, so the old values can no longer be had by reading the file again.
    ASSERT_TRUE(c.save());

    ASSERT_TRUE(c.undoManager().undo());
    EXPECT_TRUE(c.hasChanges()) << "undone changes wait for the next save";
    EXPECT_TRUE(t->value(u"paymentDate").isNull());
    EXPECT_TRUE(t->value(u"year").isNull()) << "the derived value goes back with it";
    EXPECT_TRUE(t->value(u"subject").isNull()) << "two changes of a value in one group: back to the first";
    EXPECT_EQ(t->stringValue(u"xml"), QStringLiteral("<original/>"));
    // Saved and reopened to show that the old values reached the file and not only the objects in
    // memory.
    ASSERT_TRUE(c.save());
    s.reopen();
    auto r = only(*s.context, "Transaction");
    EXPECT_EQ(r->stringValue(u"xml"), QStringLiteral("<original/>"));
    EXPECT_TRUE(r->value(u"subject").isNull());
    EXPECT_TRUE(r->value(u"year").isNull());
}

TEST(StoreUndo, DeletionWithCascadesAndLinksComesBackAfterSave)
{
    TestStore s;
    auto& c = *s.context;
    seed(c);
    {
        auto t = only(c, "Transaction");
        UndoableEdit edit(c, QStringLiteral("Remove"));
        // Takes the payer, the payer's name and the gross amount with it. The balance belongs to
        // the account and is deleted by its own call, in the same group, so one undo has to bring
        // all of them back.
        ASSERT_TRUE(c.deleteObject(t));
        auto account = only(c, "Account");
        ASSERT_TRUE(c.deleteObject(account->toMany(u"balances").front()));
    }
    // The records are gone from the file now; the undo has only what the history kept.
    ASSERT_TRUE(c.save());
    EXPECT_TRUE(all(c, "Transaction").empty());
    EXPECT_TRUE(all(c, "Payer").empty()) << "cascaded";
    EXPECT_TRUE(all(c, "Amount").empty());
    EXPECT_EQ(only(c, "Account")->toManyCount(u"transactions"), 0);

    ASSERT_TRUE(c.undoManager().undo());
    ASSERT_TRUE(c.save());
    s.reopen();
    // A new name for the new context, as c still refers to the one from before reopening.
    auto& c2 = *s.context;
    auto t = only(c2, "Transaction");
    ASSERT_TRUE(t);
    auto account = only(c2, "Account");
    // Checked from both sides, here and in the account's count, because restoring only one end
    // would leave the two disagreeing.
    EXPECT_EQ(t->toOne(u"account"), account);
    EXPECT_EQ(account->toManyCount(u"transactions"), 1);
    ASSERT_EQ(account->toMany(u"balances").size(), 1u) << "the link table row is back";
    EXPECT_EQ(account->toMany(u"balances").front()->doubleValue(u"amount"), 100.0);
    auto payer = t->toOne(u"payer");
    ASSERT_TRUE(payer);
    EXPECT_EQ(payer->toOne(u"transaction"), t);
    ASSERT_TRUE(payer->toOne(u"payerName"));
    EXPECT_EQ(payer->toOne(u"payerName")->stringValue(u"firstName"), QStringLiteral("Ada"));
    ASSERT_TRUE(t->toOne(u"grossAmount"));
    EXPECT_EQ(t->toOne(u"grossAmount")->doubleValue(u"amount"), 12.5);
    EXPECT_EQ(t->stringValue(u"xml"), QStringLiteral("<original/>")) << "lazy value kept for the way back";
}

TEST(StoreUndo, RedoOfADeletionLeavesOtherRecordsAlone)
{
    TestStore s;
    auto& c = *s.context;
    seed(c);
    auto account = only(c, "Account");
    // A record with no part in the edit, saved beforehand. Redoing the deletion must leave it in
    // the file.
    auto folder = c.insertNewObject(u"Folder");
    folder->setValue(u"name", Value("Big ones"));
    ASSERT_TRUE(c.save());
    {
        UndoableEdit edit(c, QStringLiteral("Delete"));
        ASSERT_TRUE(c.deleteObject(only(c, "Transaction")));
    }
    ASSERT_TRUE(c.undoManager().undo());
    // The account is held all through the test, so its count has to follow in memory: 1 after the
    // undo, 0 after the redo.
    EXPECT_EQ(account->toManyCount(u"transactions"), 1);
    ASSERT_TRUE(c.undoManager().redo());
    EXPECT_EQ(account->toManyCount(u"transactions"), 0);
    ASSERT_TRUE(c.save());
    s.reopen();
    EXPECT_TRUE(all(*s.context, "Transaction").empty());
    // The redo repeats the cascade too; otherwise the payer's name would stay behind without its
    // payer.
    EXPECT_TRUE(all(*s.context, "PayerName").empty());
    EXPECT_EQ(all(*s.context, "Folder").size(), 1u);
}

TEST(StoreUndo, GroupsNamesAndRedoDroppedByANewEdit)
{
    TestStore s;
    auto& c = *s.context;
    seed(c);
    UndoManager& undo = c.undoManager();
    // Counts signals from here on. The two nested edits below must give one signal together, not
    // one each.
    QSignalSpy state(&undo, &UndoManager::stateChanged);
    auto account = only(c, "Account");
    {
        UndoableEdit outer(c, QString());
        account->setValue(u"name", Value("A"));
        {
            UndoableEdit inner(c, QStringLiteral("Rename"));
            account->setValue(u"index", Value(3));
        }
        // The inner edit has ended but the outer one is still open, so there is no finished group
        // yet.
        EXPECT_FALSE(undo.canUndo()) << "the group closes with the outermost edit";
    }
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename")) << "an unnamed outer edit takes the inner name";
    {
        UndoableEdit edit(c, QString());
        account->setValue(u"name", Value("B"));
    }
    // With no name from any edit the title is the bare word, without a trailing space.
    EXPECT_EQ(undo.undoMenuItemTitle(), QStringLiteral("Undo"));

    // The history holds two groups: Shop to A together with the index, then A to B. The first undo
    // gives A, the second gives Shop.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(name(account), QStringLiteral("A"));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(name(account), QStringLiteral("Shop"));
    EXPECT_TRUE(account->value(u"index").isNull()) << "both changes of the group";
    EXPECT_FALSE(undo.canUndo());
    // With nothing left, undo returns false and does not fail in any other way.
    EXPECT_FALSE(undo.undo());
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(name(account), QStringLiteral("A"));
    // Two groups were undone and one redone, so the change to B is still waiting. The next edit is
    // what drops it.
    EXPECT_TRUE(undo.canRedo());

    {
        UndoableEdit edit(c, QStringLiteral("Rename"));
        account->setValue(u"name", Value("C"));
    }
    EXPECT_FALSE(undo.canRedo()) << "a new edit drops what was undone";
    {
        // The name starts as C, becomes D and ends as C. The first and last values are equal, so
        // nothing is registered and the Rename before it stays on top.
        UndoableEdit edit(c, QStringLiteral("Nothing"));
        account->setValue(u"name", Value("D"));
        account->setValue(u"name", Value("C"));
    }
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename")) << "an edit that changed nothing is no group";
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(name(account), QStringLiteral("A"));
}

TEST(StoreUndo, ARecordInsertedAndDeletedInOneEditLeavesNoStep)
{
    TestStore s;
    auto& c = *s.context;
    seed(c);
    auto account = only(c, "Account");
    {
        // An editor that inserts a new record and is cancelled.
        UndoableEdit edit(c, QStringLiteral("New Folder"));
        auto folder = c.insertNewObject(u"Folder");
        folder->setValue(u"name", Value("Untitled"));
        folder->setToOne(u"account", account);
        // Insertion and deletion cancel out within the group. The link to the account has to go as
        // well, which the count of folders checks.
        ASSERT_TRUE(c.deleteObject(folder));
    }
    EXPECT_FALSE(c.undoManager().canUndo());
    EXPECT_EQ(account->toManyCount(u"folders"), 0);
}

TEST(StoreUndo, FetchesFindUndoneValuesAmongUnsavedRecords)
{
    TestStore s;
    auto& c = *s.context;
    seed(c);
    // The edit that follows is never saved: the file goes on saying T1 while the object says T2,
    // so a fetch that trusted the file alone would find the wrong one.
    auto t = only(c, "Transaction", QStringLiteral("transactionID == 'T1'"));
    for (int i = 0; i < 3; ++i)
        c.insertNewObject(u"Transaction")->setValue(u"transactionID", Value(QStringLiteral("N%1").arg(i)));
    {
        UndoableEdit edit(c, QStringLiteral("Edit"));
        t->setValue(u"transactionID", Value("T2"));
    }
    EXPECT_EQ(only(c, "Transaction", QStringLiteral("transactionID == 'T2'")), t);
    ASSERT_TRUE(c.undoManager().undo());
    EXPECT_EQ(only(c, "Transaction", QStringLiteral("transactionID == 'T1'")), t);
    // The undone value must also stop matching, not only the old value match again.
    EXPECT_TRUE(all(c, "Transaction", QStringLiteral("transactionID == 'T2'")).empty());
    ASSERT_TRUE(c.undoManager().redo());
    // One match is a changed record and the other, N1, has never been saved, so both must be found
    // in memory.
    EXPECT_EQ(all(c, "Transaction", QStringLiteral("transactionID IN {'T2', 'N1'}")).size(), 2u);
}

TEST(StoreUndo, ADraftInsertedBeforeTheEditJoinsIt)
{
    TestStore s;
    auto& c = *s.context;
    seed(c);
    // Both passes use the same store. Each ends without a folder and without history, which the
    // single-folder check in the next pass relies on.
    for (const bool savedMeanwhile : {false, true}) {
        SCOPED_TRACE(savedMeanwhile);
        // An editor window inserts its draft when it opens; OK stores the user's values.
        auto folder = c.insertNewObject(u"Folder");
        folder->setValue(u"name", Value("Untitled"));
        if (savedMeanwhile) {
            ASSERT_TRUE(c.save());
        }
        {
            UndoableEdit edit(c, QStringLiteral("New Folder"));
            // The folder was inserted before the edit began. Without this call the undo would only
            // set the name back to "Untitled" and leave the folder there.
            edit.includeInsertion(folder);
            folder->setValue(u"name", Value("Big ones"));
        }
        ASSERT_TRUE(c.undoManager().undo());
        EXPECT_TRUE(all(c, "Folder").empty());
        // A save between undo and redo, so the redo cannot count on the record still being in the
        // file.
        ASSERT_TRUE(c.save());
        ASSERT_TRUE(c.undoManager().redo());
        EXPECT_EQ(name(only(c, "Folder")), QStringLiteral("Big ones"));
        ASSERT_TRUE(c.save());
        // Done outside any edit, so it adds no step of its own and clears the way for the next
        // pass.
        ASSERT_TRUE(c.deleteObject(folder));
        ASSERT_TRUE(c.save());
        EXPECT_FALSE(c.undoManager().canUndo()) << "deleted without an edit: the history that names it goes";
    }
}

TEST(StoreUndo, TypingIntoOneRecordMergesUntilBroken)
{
    TestStore s;
    auto& c = *s.context;
    seed(c);
    UndoManager& undo = c.undoManager();
    auto account = only(c, "Account");
    // The key holds the record's ID, so typing into another record would not merge with this.
    const QString key = QStringLiteral("note:%1").arg(account->objectID());
    // Each call is a complete edit, like one keystroke. Edits that follow each other with the same
    // key become one group.
    auto type = [&](const char* text, const QString& k) {
        UndoableEdit edit(c, QStringLiteral("Typing"), k);
        account->setValue(u"name", Value(text));
    };
    type("S", key);
    type("Sh", key);
    type("Sho", key);
    // The key stays the same, yet the next keystroke has to start a group of its own.
    undo.breakCoalescing();
    type("Shop!", key);
    // Takes back only "Shop!". The second undo takes back S, Sh and Sho at once and returns to the
    // name from the seed.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(name(account), QStringLiteral("Sho"));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(name(account), QStringLiteral("Shop")) << "three keystrokes, one group";
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.redo());
    // The redo has just brought back the group ending in "Sho", with the same key. Had "x" merged
    // into it, the undo would go back to "Shop".
    type("x", key);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(name(account), QStringLiteral("Sho")) << "no merging into a group that was undone and redone";
}

TEST(StoreUndo, ChangesWithoutAnEditAreNotUndone)
{
    TestStore s;
    auto& c = *s.context;
    seed(c);
    UndoManager& undo = c.undoManager();
    auto account = only(c, "Account");
    auto t = only(c, "Transaction");
    {
        // Touches both the account and the transaction, so the history names these two records;
        // the deletions further down depend on that.
        UndoableEdit edit(c, QStringLiteral("Rename"));
        account->setValue(u"name", Value("Mine"));
        t->setValue(u"subject", Value("noted"));
    }
    // A download changes other values of the same records, and adds a record.
    account->setValue(u"index", Value(7));
    // Inserted without an edit: the undo must not remove it, which is why the account still has 2
    // transactions afterwards.
    auto t2 = c.insertNewObject(u"Transaction");
    t2->setToOne(u"account", account);
    ASSERT_TRUE(c.save());
    EXPECT_TRUE(undo.canUndo());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(name(account), QStringLiteral("Shop"));
    EXPECT_EQ(account->intValue(u"index"), 7) << "only what the edit changed goes back";
    EXPECT_EQ(account->toManyCount(u"transactions"), 2);

    // A deletion without registration of a record the history names drops the history.
    ASSERT_TRUE(undo.redo());
    // The order matters: the record the history does not name goes first, to show that an
    // unregistered deletion alone does not clear anything.
    ASSERT_TRUE(c.deleteObject(t2));
    EXPECT_TRUE(undo.canUndo()) << "the history does not name that record";
    // The history holds a change to this record's subject, which could not be put back on a
    // deleted record, so undo and redo are both emptied.
    ASSERT_TRUE(c.deleteObject(t));
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
}

TEST(StoreUndo, UndoTellsObserversWhatChanged)
{
    TestStore s;
    auto& c = *s.context;
    seed(c);
    auto t = only(c, "Transaction");
    std::shared_ptr<ManagedObject> payer = t->toOne(u"payer");
    std::shared_ptr<ManagedObject> folder;
    {
        // One change of each kind, a value, an insertion and a deletion, so a single undo has to
        // report all three lists.
        UndoableEdit edit(c, QStringLiteral("Edit"));
        t->setValue(u"subject", Value("x"));
        folder = c.insertNewObject(u"Folder");
        ASSERT_TRUE(c.deleteObject(payer));
    }
    // Saved before the observer is connected, so what it sees comes from the undo alone.
    ASSERT_TRUE(c.save());
    std::vector<ChangedObjects> seen;
    QObject::connect(&c.notifier(), &ContextNotifier::objectsDidChange, [&](const ChangedObjects& ch) { seen.push_back(ch); });
    ASSERT_TRUE(c.undoManager().undo());
    // One notification for the whole group; observers never see it half undone.
    ASSERT_EQ(seen.size(), 1u);
    auto has = [](const std::vector<std::shared_ptr<ManagedObject>>& v, const std::shared_ptr<ManagedObject>& o) {
        return std::find(v.begin(), v.end(), o) != v.end();
    };
    EXPECT_TRUE(has(seen[0].updated, t));
    EXPECT_TRUE(has(seen[0].inserted, payer)) << "a deleted record comes back as inserted";
    // The reverse of the edit: what it inserted is reported as deleted.
    EXPECT_TRUE(has(seen[0].deleted, folder));
    EXPECT_EQ(t->toOne(u"payer"), payer);
}
