// The smart-folder editor driven as a user would: rows from the stored predicate, the account row
// with a deleted account, adding and changing rows, OK and Cancel on new and existing folders.
#include "app/sheets/QVSheetCommands.h"
#include "app/smartfolders/QVPredicateEditor.h"
#include "app/smartfolders/QVSmartlistEditorWindowController.h"

#include "tests/support/app/SheetTestSupport.h"
#include "tests/support/platform/Screenshot.h"
#include "tests/support/sync/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

using quorvel::test::spinFor;

namespace {

// Runs the smart-folder editor against a small store and reads back what it leaves there. SetUp
// fills the context with two accounts and one saved folder whose predicate has five conditions.
// Each test opens the editor over mainWindow, works its widgets, and then compares the folder's
// name and predicate with the expected ones. The save and reload counters in services show how
// often the editor touched the store.
class SmartFolderEditor : public ::testing::Test, public sheettest::SheetFixture {
protected:
    void SetUp() override
    {
        mainWindow.resize(900, 600);
        mainWindow.show();
        addAccount(QStringLiteral("ACC-SHOP"), QStringLiteral("Shop"), QStringLiteral("shop_api1.example.com"));
        // This account has no name, so the account popup has to fall back on its ID and show
        // "ACC-2".
        addAccount(QStringLiteral("ACC-2"), QString(), QStringLiteral("second_api1.example.com"));
        folder = context->insertNewObject<QVSmartFolder>();
        folder->setUniqueID(QStringLiteral("FOLDER-1"));
        folder->setName(QStringLiteral("Big payments"));
        // "GONE" is the ID of no account added above, which is what makes the account row show a
        // deleted one. The other conditions cover an amount, a number of days, a text and a
        // choice.
        folder->setPredicate(store::Predicate::parse(QStringLiteral(
                                 "grossAmount.amount > 100 AND account.uniqueID == \"GONE\" AND ageInDays <= 30 AND "
                                 "payer.payerEmail CONTAINS[cd] \"example.com\" AND statusForSmartFolder == \"Completed\""))
                                 .value());
        // A fatal failure in SetUp keeps the test body from running, so no test starts on a folder
        // that was not saved.
        ASSERT_TRUE(context->save());
    }

    static QStringList items(QComboBox* popup)
    {
        QStringList list;
        for (int i = 0; i < popup->count(); ++i)
            list << popup->itemText(i);
        return list;
    }

    QMainWindow mainWindow;
    // Kept so that a test can read the edited values from the same object after OK, without
    // fetching it again.
    std::shared_ptr<QVSmartFolder> folder;
};

} // namespace

TEST_F(SmartFolderEditor, EditsAnExistingFolderRowByRow)
{
    QVSmartlistEditorWindowController* editor = app::beginSmartFolderEditor(&mainWindow, QStringLiteral("FOLDER-1"));
    ASSERT_TRUE(editor);
    std::optional<int> result;
    // The pointer turns null when the editor is destroyed, so the checks after OK can ask for it
    // without touching a dead object.
    QPointer<QVSmartlistEditorWindowController> alive(editor);
    EXPECT_FALSE(editor->isNewSmartGroup());
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Big payments"));
    QVPredicateEditor* rows = editor->predicateEditor();
    // Fatal, because the lines below index rows 0 to 4.
    ASSERT_EQ(rows->numberOfRows(), 5);
    EXPECT_EQ(rows->matchPopup()->currentText(), QStringLiteral("all"));
    EXPECT_EQ(rows->leftPopup(0)->currentText(), QStringLiteral("Gross amount"));
    EXPECT_EQ(rows->operatorPopup(0)->currentText(), QStringLiteral("is more than"));
    // The kind of value widget follows the left-hand side: a double spin box for amounts, an
    // integer one for days, a line edit for the email and a popup for accounts and statuses. The
    // casts here and below rely on that.
    EXPECT_EQ(static_cast<QDoubleSpinBox*>(rows->valueEditor(0))->value(), 100.0);
    // The account row: the store's accounts (by name, else by ID) and the deleted one.
    EXPECT_EQ(rows->leftPopup(1)->currentText(), QStringLiteral("Account"));
    auto* accounts = static_cast<QComboBox*>(rows->valueEditor(1));
    EXPECT_EQ(items(accounts), (QStringList{QStringLiteral("Shop"), QStringLiteral("ACC-2"), QStringLiteral("Deleted Account")}));
    EXPECT_EQ(accounts->currentText(), QStringLiteral("Deleted Account"));
    EXPECT_EQ(items(rows->operatorPopup(1)), (QStringList{QStringLiteral("is"), QStringLiteral("is not")}));
    EXPECT_EQ(rows->leftPopup(2)->currentText(), QStringLiteral("Age in days"));
    EXPECT_EQ(static_cast<QSpinBox*>(rows->valueEditor(2))->value(), 30);
    EXPECT_EQ(rows->operatorPopup(3)->currentText(), QStringLiteral("contains"));
    EXPECT_EQ(static_cast<QLineEdit*>(rows->valueEditor(3))->text(), QStringLiteral("example.com"));
    EXPECT_EQ(static_cast<QComboBox*>(rows->valueEditor(4))->currentText(), QStringLiteral("Completed"));
    // The account row sits third among the templates.
    const QStringList lefts = items(rows->leftPopup(0));
    // If "Account" were missing, its index would be -1 while the right side is at least 0, so the
    // check would still fail.
    EXPECT_EQ(lefts.indexOf(QStringLiteral("Account")), lefts.indexOf(QStringLiteral("Settled amount")) + 1);
    testsupport::saveScreenshot(editor, QStringLiteral("smart-folder-editor"));

    // Choose the shop, remove the age row, add a status row after the last one.
    accounts->setCurrentIndex(0);
    rows->operatorPopup(1)->setCurrentIndex(1);
    // The email and status rows move up to 2 and 3, which is why the new row is added after row 3
    // and appears as row 4.
    rows->removeRow(2);
    ASSERT_EQ(rows->numberOfRows(), 4);
    rows->addRow(3);
    ASSERT_EQ(rows->numberOfRows(), 5);
    EXPECT_EQ(rows->leftPopup(4)->currentText(), QStringLiteral("Status")) << "a new row repeats the row before";
    static_cast<QComboBox*>(rows->valueEditor(4))->setCurrentText(QStringLiteral("Refunded"));
    rows->operatorPopup(4)->setCurrentIndex(1);
    // Only the left side changes. The operator and the value 100 must survive, giving
    // "feeAmount.amount > 100.0" below.
    rows->leftPopup(0)->setCurrentText(QStringLiteral("Fee"));
    rows->matchPopup()->setCurrentIndex(1);
    // Moves the cursor behind the existing name, so that the typed text extends it and replaces no
    // selection.
    QTest::keyClick(editor->nameField(), Qt::Key_End);
    QTest::keyClicks(editor->nameField(), QStringLiteral(" & more"));
    QTest::mouseClick(editor->okButton(), Qt::LeftButton);

    // Holds whether the editor is already destroyed or only hidden; its destruction is awaited at
    // the end.
    EXPECT_FALSE(alive && alive->isVisible());
    EXPECT_EQ(services.saves, 1);
    EXPECT_EQ(services.reloads, 1);
    EXPECT_EQ(folder->name(), QStringLiteral("Big payments & more"));
    // The match popup's second entry turns every AND into OR, the age condition is gone, and 100
    // comes back as 100.0 from the double spin box.
    EXPECT_EQ(folder->predicate()->toString(),
              QStringLiteral("feeAmount.amount > 100.0 OR account.uniqueID != \"ACC-SHOP\" OR "
                             "payer.payerEmail CONTAINS[cd] \"example.com\" OR statusForSmartFolder == \"Completed\" OR "
                             "statusForSmartFolder != \"Refunded\""));
    ASSERT_TRUE(quorvel::test::spinUntil([&] { return alive.isNull(); }, 2000));
}

// Opens three editors in turn with the same ID: one cancelled, one accepted, and one on the folder
// that the second stored. The order matters, as each block builds on what the one before left in
// the context.
TEST_F(SmartFolderEditor, NewFolderGetsAFreeNameAndCancelLeavesNothing)
{
    auto untitled = context->insertNewObject<QVSmartFolder>();
    untitled->setUniqueID(QStringLiteral("U1"));
    // Takes the default name, so the editor has to offer the next free one, ending in 2.
    untitled->setName(QStringLiteral("Untitled Smart Folder"));
    {
        QVSmartlistEditorWindowController editor(QStringLiteral("NEW-FOLDER"), *context);
        std::optional<int> result;
        // The callback keeps the code the sheet ends with. It must have run by the time the Escape
        // key call returns, since no events are processed before the check.
        editor.beginSheetForParentWindow(&mainWindow, [&](int code) { result = code; });
        EXPECT_TRUE(editor.isNewSmartGroup());
        EXPECT_EQ(editor.nameField()->text(), QStringLiteral("Untitled Smart Folder 2"));
        EXPECT_EQ(editor.predicateEditor()->numberOfRows(), 1);
        // An empty name cannot be stored.
        editor.nameField()->clear();
        EXPECT_FALSE(editor.okButton()->isEnabled());
        EXPECT_EQ(editor.messageLabel()->text(), QStringLiteral("Please give the smart folder a name."));
        testsupport::saveScreenshot(&editor, QStringLiteral("smart-folder-editor-no-name"));
        QTest::keyClick(&editor, Qt::Key_Escape);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, 0);
    }
    // Cancel too is expected to leave the count at one; the lookup that follows shows that no
    // folder with the new ID remains.
    EXPECT_EQ(services.saves, 1);
    EXPECT_FALSE(QVSmartFolder::existingSmartFolderWithUniqueID(QStringLiteral("NEW-FOLDER"), *context).value());

    {
        // The cancelled editor must have given up both ID and name, because this one is to get
        // "Untitled Smart Folder 2" again.
        QVSmartlistEditorWindowController editor(QStringLiteral("NEW-FOLDER"), *context);
        editor.beginSheetForParentWindow(&mainWindow, [](int) {});
        QVPredicateEditor* rows = editor.predicateEditor();
        // A new left side brings its own operators and values, so the value may be chosen only
        // after this.
        rows->leftPopup(0)->setCurrentText(QStringLiteral("Payment period"));
        EXPECT_EQ(rows->operatorPopup(0)->currentText(), QStringLiteral("is in"));
        static_cast<QComboBox*>(rows->valueEditor(0))->setCurrentText(QStringLiteral("this month"));
        editor.okButtonAction();
    }
    auto stored = QVSmartFolder::existingSmartFolderWithUniqueID(QStringLiteral("NEW-FOLDER"), *context).value();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name(), QStringLiteral("Untitled Smart Folder 2"));
    // The chosen period becomes the key itself, compared with YES, rather than a value on the
    // right side.
    EXPECT_EQ(stored->predicate()->toString(), QStringLiteral("thisMonth == YES"));

    // A folder without account conditions in a store without accounts has no account row.
    {
        // The accounts are deleted from the context the editor reads, without a save. The folder
        // opened next holds only "thisMonth == YES", so neither the store nor the predicate gives
        // a reason for an account row.
        const auto accounts = context->fetch<QVPayPalAccount>(QVPayPalAccount::fetchRequest());
        ASSERT_TRUE(accounts);
        for (const auto& account : accounts.value())
            ASSERT_TRUE(context->deleteObject(account));
        QVSmartlistEditorWindowController editor(QStringLiteral("NEW-FOLDER"), *context);
        EXPECT_FALSE(items(editor.predicateEditor()->leftPopup(0)).contains(QStringLiteral("Account")));
        editor.cancelButtonAction();
    }
}
