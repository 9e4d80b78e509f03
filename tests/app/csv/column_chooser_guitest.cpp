// The CSV column chooser driven as a user would on the offscreen platform, over a real store file:
// first use, check boxes, drags, the only-unexported choice, OK and Cancel, and one export through
// the chooser and a save dialog, compared byte for byte.
#include "app/csv/QVCSVPropertyChooserWindowController.h"

#include "platform/UserDefaults.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalPaymentItemInfo.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "tests/support/app/WindowDriving.h"
#include "tests/support/platform/Screenshot.h"
#include "tests/support/store/GeneratedStore.h"
#include "tests/support/sync/NotificationRecorder.h"
#include "tests/support/sync/QuorvelTestStore.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeView>

namespace {

using quorvel::test::spinUntil;

// Keeps only the keys, in list order, so a check of the order is not disturbed by header texts or
// switches.
QStringList keyPaths(const QVCSVColumnEntryList& entries)
{
    QStringList keys;
    for (const QVCSVColumnEntry& e : entries)
        keys.append(e.keyPath);
    return keys;
}

// Lists the preview's columns from left to right. Columns that are switched off are absent, so a
// position here is a preview column and not a row of the chooser's table.
QStringList previewIdentifiers(const QVCSVPreviewModel& model)
{
    QStringList ids;
    for (const auto& column : model.columns())
        ids.append(column.identifier);
    return ids;
}

// Gives -1 when the preview lacks the column, which the tests take as the sign that it is switched
// off. The position is looked up anew on each call because every toggle and drag can shift it.
int previewColumnOf(const QVCSVPreviewModel& model, const QString& identifier)
{
    const QStringList ids = previewIdentifiers(model);
    return int(ids.indexOf(identifier));
}

// Toggles the row's check box with the keyboard, as a user does with Space.
void toggleRow(QTreeView* view, int row)
{
    view->setFocus();
    // The key press acts on the view's current index, so this has to come before it. Going through
    // the view tests the keyboard path and the model together.
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Space);
}

// A point in the upper margin of the row: a drop above it.
QPoint aboveRow(QTreeView* view, int row)
{
    // visualRect is in viewport coordinates and depends on the scroll position, so the point holds
    // only for a drop made right after it is computed. One pixel below the top edge is still
    // inside this row and not in the one above.
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    return {rect.center().x(), rect.top() + 1};
}

// The centre of a row, which Qt reports as a drop on the item itself and not between two items.
QPoint ontoRow(QTreeView* view, int row)
{
    return view->visualRect(view->model()->index(row, 0)).center();
}

// Gives each test a store of 40 generated transactions and a way to build choosers on the shared
// user defaults. The members are destroyed in reverse order: the transaction list goes before the
// store that its objects belong to, and the window environment goes last.
class ColumnChooser : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests may rely on exactly
    // 40 transactions being present.
    void SetUp() override
    {
        qv::testing::GeneratedStoreOptions options;
        options.transactions = 40;
        options.smartFolders = false;
        // The exact row counts below depend on this. The preview test at the end leaves the option
        // at its default and expects more rows than the number of transactions it asked for.
        options.awkwardRecords = false;
        ASSERT_EQ(qv::testing::fillGeneratedStore(*db.context, options), QString());
        transactions = fetchTransactions();
        ASSERT_EQ(transactions.size(), 40u);
    }

    // Sorts by payment date, and the tests then use an index into this list as the row of the same
    // transaction in the preview. A failed fetch gives an empty list, which the size check in
    // SetUp reports.
    QVCSVTransactionList fetchTransactions()
    {
        auto fetched = QVPayPalTransaction::transactionsWithPredicate(
            std::nullopt, {store::SortDescriptor{QStringLiteral("paymentDate"), false}}, *db.context);
        return fetched ? fetched.value() : QVCSVTransactionList{};
    }

    // Each call builds a new controller that knows only what the standard user defaults hold. A
    // second chooser therefore stands for a restart of the program, while one used again keeps its
    // unsaved state.
    std::unique_ptr<QVCSVPropertyChooserWindowController> makeChooser()
    {
        return std::make_unique<QVCSVPropertyChooserWindowController>(platform::UserDefaults::standardUserDefaults());
    }

    // Declared first so that it exists before the store and any window, and outlives both.
    testsupport::WindowTestEnvironment environment;
    quorvel::test::QuorvelTestStore db;
    QVCSVTransactionList transactions;
};

} // namespace

TEST_F(ColumnChooser, FirstUseOffersTheWholeCatalogueAndThePreviewShowsExactlyTheEnabledColumns)
{
    auto chooser = makeChooser();
    QVSaveCSVAccessoryViewController* view = chooser->viewController();
    view->prepareWithTransactions(transactions);
    chooser->show();

    // The expected lists come from the first transaction, because the view also takes its
    // catalogue from the front of the list it is given.
    const QVCSVColumnEntryList catalogue = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*transactions.front());
    const QVCSVColumnEntryList itemCatalogue =
        QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*transactions.front());
    ASSERT_GT(catalogue.size(), 39);
    ASSERT_FALSE(itemCatalogue.isEmpty());
    // With nothing stored, the merge has no earlier choices to respect, so the lists must equal
    // the catalogue in order, texts and switches.
    EXPECT_EQ(view->allProperties(), catalogue);
    EXPECT_EQ(view->allItemProperties(), itemCatalogue);
    EXPECT_EQ(view->propertiesTableView()->model()->rowCount(), catalogue.size());
    EXPECT_EQ(view->itemPropertiesTableView()->model()->rowCount(), itemCatalogue.size());

    // Two items per generated transaction: two item groups in the automatic count.
    const QVCSVPreviewModel& preview = *view->previewModel();
    EXPECT_EQ(preview.rowCount(), 40);
    // The transaction columns come first, then one full set of item columns per group. With 40
    // transaction columns and 5 item columns this would be 40 + 2 * 5 = 50.
    EXPECT_EQ(preview.columnCount(), catalogue.size() + 2 * itemCatalogue.size());
    // The first item column sits directly behind the last transaction column, and its header
    // carries the group number counted from 1.
    EXPECT_EQ(preview.headerData(int(catalogue.size()), Qt::Horizontal, Qt::DisplayRole).toString(),
              itemCatalogue.front().description + QStringLiteral(" 1"));
    // The second group begins one item catalogue further on. Key paths count groups from 0, so
    // this group is item1 although its headers end in 2.
    EXPECT_EQ(preview.columns()[size_t(catalogue.size() + itemCatalogue.size())].valueKeyPath,
              QStringLiteral("paymentItemInfo.item1.") + itemCatalogue.front().keyPath);

    // A row's cells are the fields of that transaction's CSV line.
    const int idColumn = previewColumnOf(preview, QStringLiteral("transactionID"));
    // Without this check a missing column would give -1 and an invalid index, and the comparison
    // below would fail without showing why.
    ASSERT_GE(idColumn, 0);
    EXPECT_EQ(preview.data(preview.index(3, idColumn), Qt::DisplayRole).toString(), transactions[3]->transactionID());
    const int subjectColumn = previewColumnOf(preview, QStringLiteral("subject"));
    EXPECT_EQ(preview.data(preview.index(0, subjectColumn), Qt::DisplayRole).toString(), transactions[0]->subject());

    // Switching a column off takes it out of the preview at once; on again puts it back.
    const int subjectRow = int(keyPaths(view->allProperties()).indexOf(QStringLiteral("subject")));
    // The row is found through the full column list, since the table also shows the columns that
    // are switched off. A toggle does not move the entry, so the same row serves for switching it
    // on again.
    toggleRow(view->propertiesTableView(), subjectRow);
    EXPECT_FALSE(view->allProperties().at(subjectRow).enabled);
    EXPECT_EQ(previewColumnOf(preview, QStringLiteral("subject")), -1);
    EXPECT_EQ(preview.columnCount(), catalogue.size() - 1 + 2 * itemCatalogue.size());
    toggleRow(view->itemPropertiesTableView(), 0);
    // One switch in the item table governs that column in both groups, so the preview loses two
    // columns here and not one.
    EXPECT_EQ(preview.columnCount(), catalogue.size() - 1 + 2 * (itemCatalogue.size() - 1));
    toggleRow(view->propertiesTableView(), subjectRow);
    // The column returns to its old position because its entry never left its place in the list.
    EXPECT_EQ(previewColumnOf(preview, QStringLiteral("subject")), subjectColumn);
}

TEST_F(ColumnChooser, DraggingReordersEachTableAndThePreview)
{
    auto chooser = makeChooser();
    QVSaveCSVAccessoryViewController* view = chooser->viewController();
    view->prepareWithTransactions(transactions);
    chooser->show();
    QTreeView* table = view->propertiesTableView();
    // The expected orders below are built from this copy with QStringList::move, whose second
    // argument is the final index. A drop names the row to land above, so the two numbers differ
    // when a row moves down.
    const QStringList before = keyPaths(view->allProperties());

    // Row 0 dropped above row 3 ends at index 2.
    testsupport::dropRows(table, {0}, aboveRow(table, 3));
    QStringList expected = before;
    // Taking row 0 out shifts the rows behind it up by one, so landing above row 3 means index 3 -
    // 1 = 2: a b c d becomes b c a d.
    expected.move(0, 2);
    EXPECT_EQ(keyPaths(view->allProperties()), expected);
    // All columns are still enabled, so the start of the preview matches the start of the list.
    // Four columns cover every position this move can change.
    EXPECT_EQ(previewIdentifiers(*view->previewModel()).mid(0, 4), expected.mid(0, 4));

    // Row 3 dropped above row 0 ends at index 0.
    testsupport::dropRows(table, {3}, aboveRow(table, 0));
    // When a row moves up, nothing in front of the target shifts, so the final index equals the
    // row it was dropped above.
    expected.move(3, 0);
    EXPECT_EQ(keyPaths(view->allProperties()), expected);

    // A drop onto row 2 acts as a drop above row 2; of several dragged rows only the first moves.
    testsupport::dropRows(table, {5, 6}, ontoRow(table, 2));
    // Only row 5 moves, to index 2. The old rows 2 to 4 close the gap, and row 6 keeps its index
    // although it was dragged along.
    expected.move(5, 2);
    EXPECT_EQ(keyPaths(view->allProperties()), expected);
    EXPECT_EQ(previewIdentifiers(*view->previewModel()).mid(0, 6), expected.mid(0, 6));

    // The item table reorders too, but refuses rows dragged from the transaction table.
    QTreeView* items = view->itemPropertiesTableView();
    const QStringList itemsBefore = keyPaths(view->allItemProperties());
    // The drag below takes row 2, so the item table needs at least three rows.
    ASSERT_GE(itemsBefore.size(), 3);
    testsupport::dropRows(items, {2}, aboveRow(items, 0));
    QStringList itemsExpected = itemsBefore;
    itemsExpected.move(2, 0);
    EXPECT_EQ(keyPaths(view->allItemProperties()), itemsExpected);

    QModelIndexList fromOther{table->model()->index(1, 0)};
    // The caller owns what mimeData returns, while the drop event only points to it. The data is
    // therefore declared before the event and outlives its delivery.
    std::unique_ptr<QMimeData> foreign(table->model()->mimeData(fromOther));
    QDropEvent drop(QPointF(aboveRow(items, 0)), Qt::MoveAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the viewport of the item table, so the event really carries the data type
    // of the other table. Neither list may change.
    QApplication::sendEvent(items->viewport(), &drop);
    EXPECT_EQ(keyPaths(view->allItemProperties()), itemsExpected);
    EXPECT_EQ(keyPaths(view->allProperties()), expected);

    // The item order lasts until the next preparation, which restores the catalogue's order.
    view->prepareWithTransactions(transactions);
    EXPECT_EQ(keyPaths(view->allItemProperties()), itemsBefore);
    // The dragged order of the transaction columns survives, because their merge starts from the
    // user's list, while the merge of the item columns walks the catalogue.
    EXPECT_EQ(keyPaths(view->allProperties()), expected);
}

TEST_F(ColumnChooser, OnlyUnexportedHidesMarkedTransactionsFromThePreview)
{
    // Every 7th generated transaction has additional information; mark two of them, and one more
    // that gets its information now. Those without any information count as not exported.
    int marked = 0;
    for (const auto& transaction : transactions) {
        // Uses only transactions that already have additional information and stops after two, so
        // the number of marks is known exactly.
        if (auto info = transaction->additionalInfo(); info && marked < 2) {
            info->setIsAlreadyCSVExported(true);
            ++marked;
        }
    }
    auto extra = db.context->insertNewObject<QVAdditionalTransactionInfo>();
    extra->setIsAlreadyCSVExported(true);
    // Covers a transaction that gets its information only now. It must not be one of the two
    // marked above, or the filter would hide 38 rows' complement instead of the expected three.
    transactions[1]->setAdditionalInfo(extra);
    ASSERT_EQ(marked, 2);

    auto chooser = makeChooser();
    QVSaveCSVAccessoryViewController* view = chooser->viewController();
    view->prepareWithTransactions(transactions);
    chooser->show();
    EXPECT_EQ(view->previewModel()->rowCount(), 40);
    EXPECT_EQ(view->previewCountLabel()->text(), QStringLiteral("Transactions: 40"));

    view->onlyUnexportedBox()->click();
    EXPECT_TRUE(view->exportOnlyUnexported());
    // Two marked in the loop and one more through the new information: 40 - 3 = 37.
    EXPECT_EQ(view->previewModel()->rowCount(), 37);
    EXPECT_EQ(view->previewCountLabel()->text(), QStringLiteral("Transactions: 37 of 40"));
    for (int row = 0; row < view->previewModel()->rowCount(); ++row) {
        const auto info = view->previewModel()->transactionAtRow(row)->additionalInfo();
        // A transaction without any information passes as well, as the filter takes it for not yet
        // exported.
        EXPECT_TRUE(!info || !info->isAlreadyCSVExported());
    }
    // The filter affects only the preview; the user default waits for OK.
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(kQVExportOnlyUnexportedKey));

    // A new preparation sees marks set since.
    ASSERT_FALSE(transactions[2]->additionalInfo());
    transactions[2]->setAdditionalInfo(db.context->insertNewObject<QVAdditionalTransactionInfo>());
    transactions[2]->additionalInfo()->setIsAlreadyCSVExported(true);
    view->prepareWithTransactions(transactions);
    EXPECT_EQ(view->previewModel()->rowCount(), 36);

    view->onlyUnexportedBox()->click();
    // Four transactions carry a mark by now, yet all 40 rows return: the filter hides rows and
    // leaves the list it was given untouched.
    EXPECT_EQ(view->previewModel()->rowCount(), 40);
}

TEST_F(ColumnChooser, SeparatorAndItemCountControlsWriteTheirDefaultsDirectly)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    auto chooser = makeChooser();
    QVSaveCSVAccessoryViewController* view = chooser->viewController();
    view->prepareWithTransactions(transactions);
    chooser->show();
    // Both sizes are taken while every column is enabled, so they can be used directly in the sums
    // for the preview's column count.
    const qsizetype itemColumns = view->allItemProperties().size();
    const qsizetype transactionColumns = view->allProperties().size();

    // The entry is found by the tag it stores as item data, not by its position in the popup. A
    // combo box signals only a real change, and going to 2 first makes the later step to 1 one.
    view->separatorPopup()->setCurrentIndex(view->separatorPopup()->findData(2));
    EXPECT_EQ(defaults.integerForKey(kQVCSVValueSeparatorTagKey), 2);
    view->separatorPopup()->setCurrentIndex(view->separatorPopup()->findData(1));
    EXPECT_EQ(defaults.integerForKey(kQVCSVValueSeparatorTagKey), 1);
    // The preview still splits every line right with a TAB separator.
    const int idColumn = previewColumnOf(*view->previewModel(), QStringLiteral("transactionID"));
    EXPECT_EQ(view->previewModel()->data(view->previewModel()->index(5, idColumn), Qt::DisplayRole).toString(),
              transactions[5]->transactionID());

    // The count can be edited only in fixed mode. The default written below is true for the fixed
    // count and false for the automatic one.
    EXPECT_FALSE(view->fixedItemCountField()->isEnabled());
    view->fixedItemCountButton()->click();
    EXPECT_TRUE(defaults.boolForKey(kQVFixedAutomaticItemTagKey));
    EXPECT_TRUE(view->fixedItemCountField()->isEnabled());
    view->fixedItemCountField()->setValue(3);
    EXPECT_EQ(defaults.integerForKey(kQVFixedItemCountKey), 3);
    // A fixed count wins over the data: three groups are shown although the generated transactions
    // have only two items.
    EXPECT_EQ(view->previewModel()->columnCount(), transactionColumns + 3 * itemColumns);
    // Zero is a valid fixed count and removes the item columns altogether, whatever their switches
    // say.
    view->fixedItemCountField()->setValue(0);
    EXPECT_EQ(view->previewModel()->columnCount(), transactionColumns);
    // A negative count cannot be entered.
    view->fixedItemCountField()->setValue(-4);
    // The spin box limits -4 to its minimum, so the stored count stays at the 0 set before.
    EXPECT_EQ(defaults.integerForKey(kQVFixedItemCountKey), 0);

    view->automaticItemCountButton()->click();
    EXPECT_FALSE(defaults.boolForKey(kQVFixedAutomaticItemTagKey));
    // Back in automatic mode the stored count of 0 no longer matters, and the two groups found in
    // the data return.
    EXPECT_EQ(view->previewModel()->columnCount(), transactionColumns + 2 * itemColumns);

    // A new window shows the stored choices.
    auto second = makeChooser();
    // The second chooser was never given any transactions, so these controls take their state from
    // the user defaults alone.
    EXPECT_EQ(second->viewController()->separatorPopup()->currentData().toInt(), 1);
    EXPECT_TRUE(second->viewController()->automaticItemCountButton()->isChecked());
}

TEST_F(ColumnChooser, CancelStoresNothingButTheRunKeepsItsStateAndOkStores)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    auto chooser = makeChooser();

    // Cancel after switching a column off: nothing stored.
    chooser->prepareWithTransactions(transactions);
    // runModal blocks in an event loop of its own, so the user's actions are queued before it and
    // run inside it. The captured references stay valid because runModal returns before this scope
    // ends. The last click ends the loop; without it the test would hang.
    QTimer::singleShot(0, chooser.get(), [&] {
        EXPECT_TRUE(chooser->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), chooser.get());
        toggleRow(chooser->viewController()->propertiesTableView(), 0);
        chooser->viewController()->onlyUnexportedBox()->click();
        chooser->cancelButton()->click();
    });
    EXPECT_FALSE(chooser->runModal());
    EXPECT_FALSE(chooser->didClickOk());
    EXPECT_FALSE(chooser->isVisible());
    // An invalid value means the key was never written, which is stricter than finding an empty
    // list. For the export choice below, a missing value and a stored false are both accepted.
    EXPECT_FALSE(defaults.objectForKey(kQVPropertiesDefaultKey).isValid());
    EXPECT_FALSE(defaults.objectForKey(kQVExportOnlyUnexportedKey).toBool());

    // A second export of the same run starts from the switched-off state; Escape cancels too.
    chooser->prepareWithTransactions(transactions);
    // Preparing the same controller again merges into the lists it holds in memory, so the
    // cancelled changes are still there although nothing was stored.
    EXPECT_FALSE(chooser->viewController()->allProperties().front().enabled);
    EXPECT_TRUE(chooser->viewController()->exportOnlyUnexported());
    QTimer::singleShot(0, chooser.get(), [&] { QTest::keyClick(chooser.get(), Qt::Key_Escape); });
    EXPECT_FALSE(chooser->runModal());

    // After a restart the stored state (none) applies.
    auto restarted = makeChooser();
    restarted->prepareWithTransactions(transactions);
    EXPECT_TRUE(restarted->viewController()->allProperties().front().enabled);
    EXPECT_FALSE(restarted->viewController()->exportOnlyUnexported());

    // OK stores both lists and the choice.
    QTimer::singleShot(0, chooser.get(), [&] { chooser->okButton()->click(); });
    EXPECT_TRUE(chooser->runModal());
    const auto stored = QVCSVColumnChoice::propertiesForDefaultKey(defaults, kQVPropertiesDefaultKey);
    // A missing or unusable list gives no value, so this has to hold before the result is
    // dereferenced below.
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, chooser->viewController()->allProperties());
    EXPECT_FALSE(stored->front().enabled);
    EXPECT_EQ(QVCSVColumnChoice::propertiesForDefaultKey(defaults, kQVItemPropertiesDefaultKey),
              chooser->viewController()->allItemProperties());
    EXPECT_TRUE(defaults.boolForKey(kQVExportOnlyUnexportedKey));

    // Closes the circle: what OK stored must survive the merge with the catalogue in a fresh
    // controller, including the column that is off.
    auto afterOk = makeChooser();
    afterOk->prepareWithTransactions(transactions);
    EXPECT_EQ(afterOk->viewController()->allProperties(), chooser->viewController()->allProperties());
    EXPECT_TRUE(afterOk->viewController()->exportOnlyUnexported());
}

TEST_F(ColumnChooser, TheSingleWindowRunsAppModallyForTheExportCommand)
{
    QVCSVPropertyChooserWindowController& single = QVCSVPropertyChooserWindowController::controller();
    // Both calls must give the same object, since the static methods below work on the state of
    // this one window.
    EXPECT_EQ(&single, &QVCSVPropertyChooserWindowController::controller());
    // Shows that the queued block really ran. Otherwise its expectations could be skipped without
    // the test noticing.
    bool checked = false;
    QTimer::singleShot(0, &single, [&] {
        checked = true;
        EXPECT_TRUE(single.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &single);
        EXPECT_EQ(single.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(single.viewController()->transactions(), transactions);
        single.cancelButton()->click();
    });
    // The call prepares the window with the list by itself, as the check of the transactions
    // inside the block shows, and works without a parent window.
    EXPECT_FALSE(QVCSVPropertyChooserWindowController::runCSVPropertyChooserWindowForParentWindow(nullptr, transactions));
    EXPECT_TRUE(checked);
    EXPECT_FALSE(single.isVisible());

    QTimer::singleShot(0, &single, [&] { single.okButton()->click(); });
    EXPECT_TRUE(QVCSVPropertyChooserWindowController::runCSVPropertyChooserWindowForParentWindow(nullptr, transactions));
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().objectForKey(kQVPropertiesDefaultKey).isValid());
    // The class method writes with the single window's columns.
    const QVCSVTransactionList one{transactions.front()};
    // Both sides use the same window's columns and the same user defaults, so the texts must agree
    // whatever the catalogue contains.
    EXPECT_EQ(QVCSVPropertyChooserWindowController::csvFromTransactions(one),
              single.viewController()->makeExport()->csvFromTransactions(one));
    // It keeps no objects of this test's store beyond the test.
    single.prepareWithTransactions({});
}

TEST_F(ColumnChooser, HeaderTextsOfAnotherLanguageReplaceTheStoredOnes)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    const QVCSVColumnEntryList catalogue = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*transactions.front());
    const QVCSVColumnEntryList itemCatalogue =
        QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*transactions.front());
    // Stored by an older version in another language: reversed, some off, one key no longer offered.
    QVCSVColumnEntryList stored;
    // Prepending reverses the order, and the size before each step decides the switch: the first
    // entry is on, the second off, and so on. A catalogue of a, b, c gives c on, b off, a on.
    for (const QVCSVColumnEntry& entry : catalogue)
        stored.prepend({entry.keyPath, QStringLiteral("alt ") + entry.description, stored.size() % 2 == 0});
    // With a, b, c in the catalogue, the list is now c, b without the a at its end. The next line
    // makes it c, former, b, and the merge must give c, former, b, a.
    stored.removeLast(); // the first catalogue column is "new" to this user
    stored.insert(1, {QStringLiteral("payer.formerKey"), QStringLiteral("former"), true});
    defaults.setObject(kQVPropertiesDefaultKey, variantListFromColumnEntries(stored));
    // Only the last item column is stored, and it is off. The others are unknown to the user
    // defaults and have to come from the catalogue.
    defaults.setObject(kQVItemPropertiesDefaultKey,
                       variantListFromColumnEntries({{itemCatalogue.back().keyPath, QStringLiteral("alt"), false}}));

    auto chooser = makeChooser();
    chooser->prepareWithTransactions(transactions);
    const QVCSVColumnEntryList& merged = chooser->viewController()->allProperties();
    // The merge keeps every stored entry, even the one the catalogue no longer offers, and adds
    // the one missing column.
    ASSERT_EQ(merged.size(), stored.size() + 1);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(merged[i].keyPath, stored[i].keyPath);
        EXPECT_EQ(merged[i].enabled, stored[i].enabled);
        // The former key has no counterpart in the catalogue, so it is the one entry whose stored
        // text must survive.
        if (stored[i].keyPath != QStringLiteral("payer.formerKey")) {
            EXPECT_FALSE(merged[i].description.startsWith(QStringLiteral("alt "))) << merged[i].keyPath.toStdString();
        }
    }
    EXPECT_EQ(merged[1].description, QStringLiteral("former"));
    // The full comparison covers key, text and switch: the new column arrives at the end with the
    // catalogue's text and enabled.
    EXPECT_EQ(merged.back(), catalogue.front());
    // The stored item entry keeps its switch and takes the catalogue's text and place.
    const QVCSVColumnEntryList& items = chooser->viewController()->allItemProperties();
    ASSERT_EQ(items.size(), itemCatalogue.size());
    // The only stored item entry would come first in its own list, but it ends up last because the
    // item columns follow the catalogue's order.
    EXPECT_EQ(items.back(), (QVCSVColumnEntry{itemCatalogue.back().keyPath, itemCatalogue.back().description, false}));
}

TEST_F(ColumnChooser, ThePreviewsHeadersAreTheFilesHeaderInAnotherLanguage)
{
    // The item catalogue's texts are read before the table below is installed, as stored entries
    // of an earlier run in English would be.
    const QVCSVColumnEntryList itemCatalogue =
        QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*transactions.front());
    ASSERT_TRUE(keyPaths(itemCatalogue).contains(QStringLiteral("name")));
    // Translates just two header texts. For everything else it returns a null string, which makes
    // Qt fall back to the source text, so the other headers stay as they are.
    class German : public QTranslator {
    public:
        QString translate(const char* context, const char* sourceText, const char*, int) const override
        {
            if (QByteArray(context) == "Localizable" && QByteArray(sourceText) == "name of item")
                return QStringLiteral("Artikelname");
            // The comma matters: it is also the separator used here, so an uncleaned header would
            // split into two fields.
            if (QByteArray(context) == "Localizable" && QByteArray(sourceText) == "quantity of item")
                return QString::fromUtf8("Stückzahl, Artikel");
            return {};
        }
        // A translator without a loaded file counts as empty, and installTranslator then returns
        // false.
        bool isEmpty() const override { return false; }
    } german;
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));

    auto chooser = makeChooser();
    QVSaveCSVAccessoryViewController* view = chooser->viewController();
    view->prepareWithTransactions(transactions);
    const QVCSVPreviewModel& preview = *view->previewModel();
    const auto exporter = view->makeExport();
    const quint64 groups = exporter->itemCount();
    ASSERT_EQ(groups, 2u);
    // Removes the line break and splits what is left. As every field is followed by the separator,
    // "a,b,\n" gives a, b and an empty last field.
    QStringList fileHeaders = exporter->csvHeaderWithItemCount(groups).chopped(1).split(exporter->csvValueSeparator());
    // Every field is followed by the separator; the header has as many fields as each line.
    ASSERT_TRUE(fileHeaders.endsWith(QString()));
    // A plain split is enough for this comparison because cleaned fields do not contain the
    // separator. A separator left inside a value would show up as a wrong number of fields.
    for (const auto& t : transactions)
        EXPECT_EQ(exporter->csvValuesWithTransaction(*t, groups).chopped(1).split(exporter->csvValueSeparator()).size(),
                  fileHeaders.size());
    // Drops the empty field behind the last separator, which has no column in the preview.
    fileHeaders.removeLast();
    QStringList previewHeaders;
    for (int column = 0; column < preview.columnCount(); ++column)
        previewHeaders << preview.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    // Removed only after the headers of both sides have been read, since the texts are translated
    // while it is installed. The comparisons below work on these copies.
    QCoreApplication::removeTranslator(&german);

    const QString comma = QString::fromUtf8("Stückzahl, Artikel");
    for (const QString& text : {QStringLiteral("Artikelname 1"), QStringLiteral("Artikelname 2"), comma + QStringLiteral(" 2")})
        EXPECT_TRUE(previewHeaders.contains(text)) << text.toStdString();
    // The file's headers are the preview's, cleaned as values are: the comma can shift no column.
    ASSERT_EQ(fileHeaders.size(), previewHeaders.size());
    // The preview shows the readable text and the file its cleaned form, so the two are compared
    // through the same cleaning function that is used for text fields.
    for (qsizetype i = 0; i < previewHeaders.size(); ++i)
        EXPECT_EQ(fileHeaders[i], QVCSVExport::csvFieldString(previewHeaders[i], QVCSVExport::FieldKind::Text));
    // Checks the result itself and not only that both sides agree: the comma becomes an
    // underscore, and the blank behind it stays.
    EXPECT_TRUE(fileHeaders.contains(QString::fromUtf8("Stückzahl_ Artikel 2")));
}

TEST_F(ColumnChooser, AFirstTransactionWithoutItemsKeepsTheItemChoices)
{
    auto chooser = makeChooser();
    QVSaveCSVAccessoryViewController* view = chooser->viewController();
    view->prepareWithTransactions(transactions);
    // Leaves a choice that differs from the catalogue, so that a list rebuilt from scratch would
    // be noticed.
    toggleRow(view->itemPropertiesTableView(), 1);
    const QVCSVColumnEntryList items = view->allItemProperties();
    ASSERT_FALSE(items.at(1).enabled);

    // A transfer without item information on top of the list: its catalogue has no item columns.
    auto transfer = db.context->insertNewObject<QVPayPalTransaction>();
    transfer->setTransactionID(QStringLiteral("TRANSFER"));
    // The position matters: the catalogue is taken from the first transaction, so the one without
    // items has to lead the list.
    QVCSVTransactionList list{transfer};
    list.insert(list.end(), transactions.begin(), transactions.end());
    ASSERT_TRUE(QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*transfer).isEmpty());
    view->prepareWithTransactions(list);
    EXPECT_EQ(view->allItemProperties(), items);
    // The other transactions still have items, so their groups are previewed.
    EXPECT_EQ(view->previewModel()->columnCount(),
              view->allProperties().size() + 2 * (items.size() - 1));
    // The choices must also survive the way back from an empty item catalogue to a full one.
    view->prepareWithTransactions(transactions);
    EXPECT_EQ(view->allItemProperties(), items);
}

TEST_F(ColumnChooser, ScreenshotOfTheChooserWithItsPreview)
{
    auto chooser = makeChooser();
    QVSaveCSVAccessoryViewController* view = chooser->viewController();
    chooser->prepareWithTransactions(transactions);
    for (const char* key : {"paymentDateDesciption", "dateOnlyDescription", "timeOnlyDescription", "yearString",
                            "quarter", "month", "day", "hour", "minute", "second", "parentTransactionID", "receiptID"}) {
        const int row = int(keyPaths(view->allProperties()).indexOf(QString::fromUtf8(key)));
        // A key that the catalogue does not offer gives -1 and is skipped. The switch goes
        // directly through the model, which needs no visible window or keyboard focus.
        if (row >= 0)
            view->propertiesModel()->setData(view->propertiesModel()->index(row), Qt::Unchecked, Qt::CheckStateRole);
    }
    chooser->show();
    view->propertiesTableView()->setCurrentIndex(view->propertiesModel()->index(1));
    EXPECT_TRUE(testsupport::saveScreenshot(chooser.get(), QStringLiteral("csv-column-chooser")));
}

TEST_F(ColumnChooser, ExportThroughTheChooserAndASaveDialogWritesTheExpectedBytes)
{
    // Two transactions with known values; the columns the user keeps do not depend on the time zone.
    QVCSVTransactionList list;
    // The first transaction gets one item and the second two, so the automatic count is 2 and the
    // first line has to fill its second item column with an empty field.
    for (int n = 0; n < 2; ++n) {
        auto t = db.context->insertNewObject<QVPayPalTransaction>();
        t->setTransactionID(QStringLiteral("E2E-%1").arg(n));
        // One subject contains a comma, the other begins with an equals sign. Both must come out
        // changed in the file.
        t->setSubject(n == 0 ? QStringLiteral("a,b") : QStringLiteral("=SUM(A1)"));
        auto gross = db.context->insertNewObject<QVPayPalCurrencyAmount>();
        // One amount has a single decimal and the other none, which shows that the file writes two
        // in both cases.
        gross->setAmount(n == 0 ? -12.5 : 3);
        gross->setCurrencyID(QStringLiteral("USD"));
        t->setGrossAmount(gross);
        auto info = db.context->insertNewObject<QVPayPalPaymentItemInfo>();
        for (int i = 0; i <= n; ++i) {
            auto item = db.context->insertNewObject<QVPayPalPaymentItem>();
            // The semicolon in the name is also the separator chosen later, so it must not reach
            // the file as it is.
            item->setName(QStringLiteral("item %1;%2").arg(n).arg(i));
            item->setQuantity(QString::number(i + 1));
            info->addPaymentItemsObject(item);
        }
        t->setPaymentItemInfo(info);
        list.push_back(t);
    }
    ASSERT_TRUE(db.context->save());

    const QStringList keep{QStringLiteral("transactionID"), QStringLiteral("gross"), QStringLiteral("currencyCode"),
                           QStringLiteral("subject")};
    auto chooser = makeChooser();
    chooser->prepareWithTransactions(list);
    QVSaveCSVAccessoryViewController* view = chooser->viewController();
    QTimer::singleShot(0, chooser.get(), [&] {
        // Only four transaction columns, subject moved before the gross amount; item name only;
        // semicolons.
        for (int row = 0; row < view->propertiesModel()->rowCount(); ++row) {
            const bool wanted = keep.contains(view->allProperties().at(row).keyPath);
            // A toggle reverses the state, so only rows that differ from the wanted state are
            // touched. Toggling does not move rows, which keeps the running index valid throughout
            // the loop.
            if (view->allProperties().at(row).enabled != wanted)
                toggleRow(view->propertiesTableView(), row);
        }
        // Both rows are looked up before the drag, which changes the positions. Columns that are
        // off keep their rows, so the numbers refer to the full table.
        const int subjectRow = int(keyPaths(view->allProperties()).indexOf(QStringLiteral("subject")));
        const int grossRow = int(keyPaths(view->allProperties()).indexOf(QStringLiteral("gross")));
        testsupport::dropRows(view->propertiesTableView(), {subjectRow}, aboveRow(view->propertiesTableView(), grossRow));
        for (int row = 0; row < view->itemPropertiesModel()->rowCount(); ++row) {
            const bool wanted = view->allItemProperties().at(row).keyPath == QStringLiteral("name");
            if (view->allItemProperties().at(row).enabled != wanted)
                toggleRow(view->itemPropertiesTableView(), row);
        }
        view->separatorPopup()->setCurrentIndex(view->separatorPopup()->findData(2));
        // Comes last because it ends the modal run, and the export below takes the columns as the
        // view holds them at that moment.
        chooser->okButton()->click();
    });
    ASSERT_TRUE(chooser->runModal());

    // The save dialog, answered as a user types a name and presses Enter.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.csv"));
    QFileDialog dialog(nullptr, QStringLiteral("Export"), folder.path());
    // The file name field is looked up below by its object name, which works only in Qt's own
    // dialog and not in one drawn by the platform.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // exec blocks just as the chooser did, so the typing is queued first. The name has no path,
    // and the dialog completes it with the folder it was opened in.
    QTimer::singleShot(0, &dialog, [&] {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        testsupport::typeInto(name, QStringLiteral("export.csv"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    ASSERT_EQ(dialog.selectedFiles(), QStringList{path});

    // The exporter is built only now, after OK, and thus carries the columns, their order and the
    // separator chosen in the window.
    const QVCSVExportResult result = view->makeExport()->exportToFile(dialog.selectedFiles().front());
    ASSERT_TRUE(result.ok()) << result.errorMessage.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The separator also follows the last field of each line. "a,b" becomes a_b although the
    // separator is a semicolon, "item 0;0" becomes item 0_0, 3 becomes 3.00, and the subject with
    // the equals sign gets a leading apostrophe. The empty field in the first line is the missing
    // second item.
    const QByteArray expected = "transaction id;subject;gross amount;currency code;name of item 1;name of item 2;\n"
                                "E2E-0;a_b;-12.50;USD;item 0_0;;\n"
                                "E2E-1;'=SUM(A1);3.00;USD;item 1_0;item 1_1;\n";
    EXPECT_EQ(file.readAll(), expected);
    // The export itself sets the mark. These transactions were created without additional
    // information, so it also has to add the object that holds the mark.
    for (const auto& t : list)
        EXPECT_TRUE(t->additionalInfo() && t->additionalInfo()->isAlreadyCSVExported());
}

// Does without the fixture because it needs a much longer list than 40 transactions to tell a
// screenful from the whole.
TEST(ColumnChooserPreview, ComputesOnlyTheLinesOfPaintedRows)
{
    testsupport::WindowTestEnvironment environment;
    quorvel::test::QuorvelTestStore db;
    qv::testing::GeneratedStoreOptions options;
    options.transactions = 1500;
    options.smartFolders = false;
    ASSERT_EQ(qv::testing::fillGeneratedStore(*db.context, options), QString());
    auto fetched = QVPayPalTransaction::transactionsWithPredicate(std::nullopt, *db.context);
    ASSERT_TRUE(fetched);

    // Declared after the store, so the window and the transactions it holds are gone before the
    // store is destroyed.
    QVCSVPropertyChooserWindowController chooser(platform::UserDefaults::standardUserDefaults());
    chooser.prepareWithTransactions(fetched.value());
    chooser.show();
    QTableView* table = chooser.viewController()->previewTableView();
    table->grab(); // paints the view as the screen would
    const QVCSVPreviewModel& preview = *chooser.viewController()->previewModel();
    EXPECT_GT(preview.rowCount(), 1500);
    // Without this lower bound, a view that painted nothing at all would pass the upper bound
    // below.
    EXPECT_GT(preview.computedLineCount(), 0);
    // A screenful, not the list: the painted rows and the first rows that size the columns.
    const int visibleRows = std::max(table->viewport()->height() / table->verticalHeader()->defaultSectionSize() + 2,
                                     QVSaveCSVAccessoryViewController::kPreviewWidthSampleRows);
    EXPECT_LE(preview.computedLineCount(), visibleRows + 8);

    // Scrolling to the end computes the lines found there, not those in between.
    table->scrollToBottom();
    table->grab();
    // The bound covers two screenfuls, the lines from the first painting and those at the end, and
    // stays far below the 1500 rows of the list.
    EXPECT_LE(preview.computedLineCount(), 2 * (visibleRows + 8));
    const int last = preview.rowCount() - 1;
    // The last row must deliver its value on request, so computing lines late leaves no gaps at
    // the end.
    EXPECT_EQ(preview.data(preview.index(last, 0), Qt::DisplayRole).isValid(), true);
}
