// The main window driven as a user would, over a real store file made of generated transactions.
#include "app/QVAppDelegate.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/cells/QVAccountCellDelegate.h"
#include "app/commands/CommandCatalogue.h"
#include "app/quickinfo/QuickInfoModel.h"
#include "app/sheets/QVDelegateSheetServices.h"
#include "app/smartfolders/QVSmartlistEditorWindowController.h"
#include "app/smartfolders/QVSmartFolderPredicateTranslator.h"
#include "app/sourcelist/QVOutlineView.h"
#include "app/sourcelist/SourceListModel.h"
#include "app/transactions/QVFilterBar.h"
#include "app/transactions/TransactionFetchPredicate.h"
#include "app/transactions/TransactionListModel.h"
#include "platform/AlertRunner.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QVLocaleFormatting.h"
#include "store/entities/QVSmartFolder.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/PersistentStore.h"
#include "store/predicate/PredicateEvaluator.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/userdata/QVUserDataBackup.h"
#include "sync/QVDownloadFailure.h"
#include "tests/support/platform/Screenshot.h"
#include "tests/support/store/GeneratedStore.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtTest/QAbstractItemModelTester>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>

#include <set>

#include <sqlite3.h>

using app::mainwindow::MainWindowController;

namespace {

// Default size of the generated store. Tests that need a list longer than one screen, or enough
// data to expose reused memory, ask launch() or the generator for more.
constexpr int kTransactions = 120;

// Each test gets a temporary support folder, a settings file and a scripted alert runner of its
// own. launch() writes a store into that folder and starts a QVAppDelegate over it. Tests of
// saving quit, reset m_delegate and read the file again through reopenedStore(), so that they see
// what reached the disk and not what was in memory. controller(), context() and list() dereference
// m_delegate, so they may be called only while a delegate exists.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_support = m_dir.filePath(QStringLiteral("Quorvel"));
        QDir().mkpath(m_support);
        // The folders and settings are redirected before a delegate is created, because the launch
        // looks up its store, resources and preferences there.
        platform::Bundle::setApplicationSupportFolderForTests(m_support);
        platform::Bundle::setResourceFolderForTests(QStringLiteral(QUORVEL_SOURCE_DIR "/resources"));
        platform::UserDefaults::useFileForTests(m_dir.filePath(QStringLiteral("settings.ini")));
        // This comes after the switch to the test's settings file, so that the value is written
        // there and the launch finds it.
        platform::UserDefaults::standardUserDefaults().setInteger(QStringLiteral("acceptedUserAgreementVersion"), 100);
        // install() returns the runner it replaces; TearDown() puts that one back. From here on
        // the alerts go to m_alerts, which gives the queued answers and records what was shown.
        m_previousRunner = platform::AlertRunner::install(m_alerts);
        // Just the two generated accounts have credentials. For another ID the lookup answers
        // nullopt, which stands for an account without any.
        QVPayPalAccount::setCredentialsLookup([](const QString& id) -> std::optional<QVariantMap> {
            if (id == qv::testing::kGeneratedMainAccountID || id == qv::testing::kGeneratedSecondAccountID)
                return QVariantMap{{QStringLiteral("uniqueid"), id}};
            return std::nullopt;
        });
    }
    void TearDown() override
    {
        // The delegate goes first, while the credentials lookup, the alert runner and the support
        // folder it was launched with are still in place. Tests that have already reset it lose
        // nothing, as resetting an empty pointer does nothing.
        m_delegate.reset();
        QVPayPalAccount::setCredentialsLookup({});
        platform::AlertRunner::install(m_previousRunner);
        platform::Bundle::setApplicationSupportFolderForTests(QString());
    }

    // The name has to be the one the program opens in its support folder: launch() writes the
    // generated store here and the delegate then finds it.
    QString storePath() const { return m_support + QStringLiteral("/Quorvel.data"); }

    // The store file as the program left it, in a context of its own; null when it cannot be opened.
    std::unique_ptr<store::ManagedObjectContext> reopenedStore() const
    {
        // A second PersistentStore with its own context takes the objects from the file instead of
        // sharing those of the running program. The callers reset m_delegate before they call
        // this.
        auto opened = store::PersistentStore::open(storePath(), qv::quorvelModel());
        return opened ? std::make_unique<store::ManagedObjectContext>(opened.value()) : nullptr;
    }

    // The transactions with the ID in that context (none when the fetch fails).
    static std::vector<std::shared_ptr<QVPayPalTransaction>> transactionsWithID(const QString& id,
                                                                               store::ManagedObjectContext& context)
    {
        // The ID is bound to %@ as a value, so its characters are not parsed as part of the
        // predicate's text.
        auto found = QVPayPalTransaction::transactionsWithPredicate(
            store::Predicate::fromFormat(u"transactionID == %@", {store::Value(id)}).value(), context);
        return found ? found.value() : std::vector<std::shared_ptr<QVPayPalTransaction>>{};
    }

    // Puts a store of the wanted size on disk and brings the program up over it with its window
    // showing. The file has to be written first, since the launch reads it.
    void launch(int transactions = kTransactions)
    {
        qv::testing::GeneratedStoreOptions options;
        options.transactions = transactions;
        // An empty string means success; otherwise the returned text says what failed and appears
        // in the test's output.
        ASSERT_EQ(qv::testing::writeGeneratedStore(storePath(), options), QString());
        m_delegate = std::make_unique<QVAppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(m_delegate->appLaunchComplete());
        // The size is set before the window is shown, so that its first layout is already made at
        // 1180 by 720.
        controller().window()->resize(1180, 720);
        controller().window()->show();
        // Showing the window queues layout and paint events; they are handled here so that a test
        // starts from a settled window.
        QApplication::processEvents();
    }

    MainWindowController& controller() { return *m_delegate->mainWindowController(); }
    store::ManagedObjectContext& context() { return *m_delegate->managedObjectContext(); }
    app::transactions::TransactionListModel& list() { return controller().transactionModel(); }

    // Goes through m_delegate because the accessors above are not const. The result is a set, so
    // comparisons with it ignore the order of the rows; tests of the order read objectIDs()
    // directly.
    QSet<qint64> listedIDs() const
    {
        const auto& ids = m_delegate->mainWindowController()->transactionModel().objectIDs();
        return QSet<qint64>(ids.begin(), ids.end());
    }

    // The IDs of the transactions the predicate selects, evaluated in memory over every transaction.
    QSet<qint64> evaluated(const store::Predicate& predicate)
    {
        // This is the yardstick for the list: all transactions are loaded and the predicate is run
        // on each object in memory. The list gets its rows by another way, so equal sets show that
        // both understand the predicate alike.
        QSet<qint64> ids;
        auto all = context().fetch<QVPayPalTransaction>(store::FetchRequest(QStringLiteral("QVPayPalTransaction")));
        EXPECT_TRUE(all);
        for (const auto& t : all.value())
            if (store::evaluatePredicate(predicate, *t))
                ids.insert(t->objectID());
        return ids;
    }

    // Selects through the outline's selection model, which sends the same signals as a click.
    // ClearAndSelect drops the earlier selection, and the events are processed so that the list
    // has followed before the caller looks at it.
    void selectSourceRow(const QModelIndex& index)
    {
        auto* outline = controller().window()->outlineView();
        outline->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QApplication::processEvents();
    }

    // Declared before m_delegate and therefore destroyed after it, so the folder is not removed
    // while a delegate still uses the files in it.
    QTemporaryDir m_dir;
    QString m_support;
    // Shared with the installed runner, so a test can queue answers before an alert appears and
    // read shown() afterwards.
    std::shared_ptr<platform::ScriptedAlertRunner> m_alerts = std::make_shared<platform::ScriptedAlertRunner>();
    std::shared_ptr<platform::AlertRunner> m_previousRunner;
    std::unique_ptr<QVAppDelegate> m_delegate;
};

} // namespace

TEST_F(MainWindow, LaunchShowsAccountsFoldersAndEveryVisibleTransaction)
{
    launch();
    // The testers stay attached until the end of the test and check the models' consistency at
    // each change they signal. In Warning mode they log what they find and do not fail the test.
    QAbstractItemModelTester sourceTester(&controller().sourceListModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester listTester(&list(), QAbstractItemModelTester::FailureReportingMode::Warning);
    const auto& sources = controller().sourceListModel();
    // Only top-level rows are counted: the 2 accounts and 3 smart folders would otherwise make 5.
    EXPECT_EQ(sources.rowCount(), 2);
    EXPECT_EQ(sources.accountIDs(), QStringList({qv::testing::kGeneratedMainAccountID, qv::testing::kGeneratedSecondAccountID}));
    ASSERT_EQ(sources.smartFolders().size(), 3u);
    EXPECT_EQ(sources.smartFolders().front()->name(), QStringLiteral("Big payments")); // by name
    // Nothing selected: every transaction that is not hidden.
    EXPECT_EQ(listedIDs(), evaluated(app::transactions::hiddenTransactionsPredicate()));
    EXPECT_EQ(controller().window()->windowTitle(),
              QStringLiteral("Quorvel - %1 transactions").arg(list().rowCount()));
    testsupport::saveScreenshot(controller().window(), QStringLiteral("main-window-all-transactions"));
}

TEST_F(MainWindow, TheDefaultWindowShowsWholeRowsWithoutScrollBarOrEarlyArrow)
{
    // Before the sort order is read (while a launch question is up) no column carries the arrow.
    m_delegate = std::make_unique<QVAppDelegate>();
    // Calling awakeFromNib() without applicationDidFinishLaunching() builds the window but does
    // not go through the launch. A section of -1 is how the header says that no column has the
    // indicator.
    m_delegate->awakeFromNib();
    EXPECT_EQ(controller().window()->transactionsTableView()->horizontalHeader()->sortIndicatorSection(), -1);
    // The half-started delegate has to go before launch() writes the store and creates the real
    // one.
    m_delegate.reset();

    launch(); // the window's default size
    auto* table = controller().window()->transactionsTableView();
    QApplication::processEvents();
    // On failure the message gives both widths: the scroll bar appears once the columns together
    // are wider than the viewport.
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible()) << table->horizontalHeader()->length() << " > "
                                                              << table->viewport()->width();
    selectSourceRow(controller().sourceListModel().indexOfSmartFolder(QStringLiteral("generated 1")));
    auto* quickInfo = controller().window()->quickInfoTableView();
    ASSERT_GE(quickInfo->model()->rowCount(), 7); // two currencies: more rows than fit
    const int rowHeight = quickInfo->rowHeight(0);
    // A remainder of 0 means that no row is cut off at the bottom. With rows of 20 pixels, a
    // viewport of 120 shows 6 whole rows, while 130 would show 10 pixels of a seventh.
    EXPECT_EQ(quickInfo->viewport()->height() % rowHeight, 0) << quickInfo->viewport()->height() << " / " << rowHeight;
    EXPECT_GE(quickInfo->viewport()->height() / rowHeight, 6);
}

TEST_F(MainWindow, AccountRowsShowTheMediumDateAndOneLineWithoutPrimaryBalance)
{
    launch();
    auto& sources = controller().sourceListModel();
    auto account = QVPayPalAccount::accountWithUniqueID(qv::testing::kGeneratedSecondAccountID, context());
    ASSERT_TRUE(account && account.value());
    // The timestamp is in microseconds: 7 days are 604,800,000 milliseconds, taken from the
    // current time in milliseconds, and the difference is multiplied by 1000.
    const qint64 lastWeek = (QDateTime::currentMSecsSinceEpoch() - 7 * 86400000LL) * 1000;
    account.value()->setLastUpdateOfPrimBalance(store::Timestamp{lastWeek});
    // The row is looked up anew at each call, because a QModelIndex taken before
    // reloadOutlineView() need not be valid after it.
    auto subtitle = [&] {
        const QModelIndex row = sources.indexOfAccount(qv::testing::kGeneratedSecondAccountID);
        return app::cells::QVAccountCellDelegate::subtitle(row.data(app::sourcelist::BalanceRole),
                                                           row.data(app::sourcelist::DateRole).toString());
    };
    controller().reloadOutlineView();
    const QString date = qv::format::mediumDateString(lastWeek);
    // Two spaces part the balance from the date, so the date has to be the end of the line.
    EXPECT_TRUE(subtitle().endsWith(QStringLiteral("  ") + date)) << subtitle().toStdString();
    EXPECT_FALSE(subtitle().startsWith(date)); // the balance comes first

    account.value()->setPrimaryBalanceCurrencyID(QStringLiteral("XTS")); // no balance in it
    controller().reloadOutlineView();
    EXPECT_EQ(subtitle(), QString()); // one line: the name alone

    // The account is put into the set before the handler refreshes the rows, so that the refresh
    // sees it. The warning shows although this row has no balance and its subtitle was empty a
    // moment ago.
    m_delegate->accountsWithCredentialTroubles().insert(qv::testing::kGeneratedSecondAccountID);
    m_delegate->handleAccountsDidChange();
    EXPECT_EQ(subtitle(), QStringLiteral("Invalid credentials!"));
}

TEST_F(MainWindow, SelectingAccountsAndFoldersListsWhatTheyPredicate)
{
    launch();
    QAbstractItemModelTester listTester(&list(), QAbstractItemModelTester::FailureReportingMode::Warning);
    auto& sources = controller().sourceListModel();
    // Despite its name this predicate selects the transactions that are not hidden. The list
    // applies it to whatever is selected, so each expected set below is combined with it.
    const store::Predicate hidden = app::transactions::hiddenTransactionsPredicate();

    selectSourceRow(sources.indexOfAccount(qv::testing::kGeneratedMainAccountID));
    const auto mainOnly = store::Predicate::andPredicate(
        {*app::transactions::accountPredicateForIDs({qv::testing::kGeneratedMainAccountID}), hidden});
    EXPECT_EQ(listedIDs(), evaluated(mainOnly));
    EXPECT_FALSE(controller().quickInfoModel().rows().empty()); // balances of the account
    EXPECT_EQ(controller().quickInfoModel().rows().front().name, QStringLiteral("Euro"));

    // Two accounts and a smart folder: either.
    auto* outline = controller().window()->outlineView();
    // The three rows go into one selection and are applied in one call, so the list reacts to the
    // whole combination and not to each row in turn.
    QItemSelection both;
    for (const QModelIndex& i : {sources.indexOfAccount(qv::testing::kGeneratedMainAccountID),
                                 sources.indexOfAccount(qv::testing::kGeneratedSecondAccountID),
                                 sources.indexOfSmartFolder(QStringLiteral("generated 1"))})
        both.select(i, i);
    outline->selectionModel()->select(both, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    // Selected sources are joined by "or". The two accounts together already cover all visible
    // transactions, so the smart folder can add nothing and must not narrow the result either.
    EXPECT_EQ(listedIDs(), evaluated(hidden));
    EXPECT_TRUE(controller().quickInfoModel().rows().empty()); // accounts and folders together: none
}

TEST_F(MainWindow, SmartFolderTranslationsListWhatTheEvaluatorSelects)
{
    launch();
    // Each string becomes a smart folder of its own. They cover a constant on either side of the
    // comparison, ages, calendar periods, negation, and values that need translation. The checks
    // after the loop refer to positions 16 and 17, counted from 0, so new entries belong at the
    // end.
    const char* stored[] = {
        "grossAmount.amount > 100",
        "100 < grossAmount.amount",
        "feeAmount.amount >= 2 AND netAmount.amount != 50",
        "ageInDays <= 2",
        "ageInDays > 3",
        "NOT ageInWeeks < 1",
        "ageInMonths == 0",
        "today == 1 OR yesterday == 1",
        "thisWeek != 1",
        "thisMonth == 1 AND lastMonth != 1",
        "thisQuarter == 1",
        "lastYear == 1",
        "addressForSmartFolder CONTAINS[cd] \"krakow\"",
        "addressForSmartFolder != \"Berlin\"",
        "transactionTypeForSmartFolder == \"cart\"",
        "transactionTypeForSmartFolder != \"=Send-Money (instant)\"",
        "statusForSmartFolder == \"Pending (echeck)\"",
        "statusForSmartFolder != \"Pending (echeck)\"",
        "statusForSmartFolder != \"Completed\"",
        "paymentItemInfo.tradingPlatform == \"x\"",
        "paymentItemInfo.tradingPlatform != \"x\"",
        "paymentDate >= DATE(\"2024-01-01T00:00:00.000000Z\")",
        "payer.payerEmail CONTAINS[cd] \"anna\"",
    };
    const store::Predicate hidden = app::transactions::hiddenTransactionsPredicate();
    int n = 0;
    for (const char* text : stored) {
        auto folder = context().insertNewObject<QVSmartFolder>();
        folder->setName(QStringLiteral("zz %1").arg(n));
        // n is raised here, after the name has used it, so "zz 0" and "test 0" are the same
        // folder.
        folder->setUniqueID(QStringLiteral("test %1").arg(n++));
        folder->setPredicate(store::Predicate::parse(QString::fromUtf8(text)).value());
        // The folder is saved before the outline is reloaded, and its row has to exist before it
        // can be looked up and selected.
        ASSERT_TRUE(context().save());
        controller().reloadOutlineView();
        selectSourceRow(controller().sourceListModel().indexOfSmartFolder(folder->uniqueID()));
        // The stored form is translated first, and the in-memory evaluation then runs the
        // translated predicate. What is compared is thus how the list and the evaluator treat the
        // same translation.
        const store::Predicate translated =
            QVSmartFolderPredicateTranslator().migratedSmartFolderPredicateForPredicate(*folder->predicate());
        EXPECT_EQ(listedIDs(), evaluated(store::Predicate::andPredicate({translated, hidden}))) << text;
    }
    // The status rule's "not" is the negation of its "is".
    selectSourceRow(controller().sourceListModel().indexOfSmartFolder(QStringLiteral("test 16")));
    // The listed IDs are copied before the next folder is selected, since that replaces the list.
    const QSet<qint64> is = listedIDs();
    selectSourceRow(controller().sourceListModel().indexOfSmartFolder(QStringLiteral("test 17")));
    EXPECT_TRUE(listedIDs().intersect(is).isEmpty());
    // No overlap and a union of all visible transactions together make the two folders exact
    // complements. A transaction without a status must therefore be in one of them, though a plain
    // SQL comparison with NULL would leave it out of both.
    EXPECT_EQ(listedIDs().unite(is), evaluated(hidden));
}

TEST_F(MainWindow, TypingInTheSearchFieldFiltersTheList)
{
    launch();
    QAbstractItemModelTester listTester(&list(), QAbstractItemModelTester::FailureReportingMode::Warning);
    auto* bar = controller().window()->filterBar();
    // Typing filters the prepared search texts once they are ready (the store answers before).
    QTRY_VERIFY_WITH_TIMEOUT(controller().searchIndexReady(), 10000);
    // The extra spaces are deliberate: the search string keeps them as typed, while the predicate
    // made from it has only the two words.
    QTest::keyClicks(bar->searchField(), QStringLiteral("  krakow   ceramic "));
    // The typed text reaches the filter controller after a short pause, so the test waits for it
    // instead of checking at once.
    QTRY_COMPARE_WITH_TIMEOUT(controller().filterController().searchString(), QStringLiteral("  krakow   ceramic "), 2000);
    const auto filter = controller().filterController().predicate();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->kind(), store::Predicate::Kind::And); // two words
    EXPECT_EQ(listedIDs(), evaluated(store::Predicate::andPredicate({*filter, app::transactions::hiddenTransactionsPredicate()})));
    EXPECT_GT(list().rowCount(), 0);
    // Of 120 transactions fewer than 30 may remain. A filter that let almost everything through
    // would otherwise pass the comparison above, because the expected set is made from that same
    // filter.
    EXPECT_LT(list().rowCount(), kTransactions / 4);
    testsupport::saveScreenshot(controller().window(), QStringLiteral("main-window-filtered"));

    // The outgoing button narrows further; "All" removes the direction again.
    const int withText = list().rowCount();
    // The group's button 2 stands for outgoing and button 0 for all directions.
    bar->directionButtons()->button(2)->click();
    QApplication::processEvents();
    // Equal counts are allowed, because all the matches may already be outgoing; the loop then
    // checks each row that is left.
    EXPECT_LE(list().rowCount(), withText);
    for (int row = 0; row < list().rowCount(); ++row)
        EXPECT_EQ(list().transactionAtRow(row)->direction(), QStringLiteral("outgoing"));
    bar->directionButtons()->button(0)->click();
    QApplication::processEvents();
    // Going back to all directions must leave the text filter in force, hence the earlier count
    // and not that of the whole list.
    EXPECT_EQ(list().rowCount(), withText);
}

TEST_F(MainWindow, SavesInABurstAreSearchedOnceTheBurstPauses)
{
    launch();
    auto* bar = controller().window()->filterBar();
    QTRY_VERIFY_WITH_TIMEOUT(controller().searchIndexReady(), 10000);
    // Saves as a download makes them: the texts are not read again while they keep coming.
    for (int i = 0; i < 5; ++i) {
        // Each round changes another row, so five saved changes are waiting by the time the burst
        // ends.
        list().transactionAtRow(i)->setTransactionID(QStringLiteral("BURST%1ZQ").arg(i));
        ASSERT_TRUE(context().save());
        QApplication::processEvents();
        // The index must count as outdated right after the save, and the events just processed
        // must not have rebuilt it.
        EXPECT_FALSE(controller().searchIndexReady()) << "save " << i;
    }
    // Once they pause, the texts hold every saved change.
    QTRY_VERIFY_WITH_TIMEOUT(controller().searchIndexReady(), 10000);
    // The last save of the burst is the one sought, as it would be missing if the texts had been
    // read too early. The lower-case letters must find "BURST4ZQ", so case does not matter.
    QTest::keyClicks(bar->searchField(), QStringLiteral("burst4zq"));
    // flushSearch() applies the typed text at once, without waiting for the pause after the last
    // key.
    bar->flushSearch();
    QApplication::processEvents();
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_EQ(list().transactionAtRow(0)->transactionID(), QStringLiteral("BURST4ZQ"));
}

TEST_F(MainWindow, TypingAfterEveryCategoryChangeListsThatCategorysMatches)
{
    // Thousands of transactions, so that a freed search text is reused memory, not a lucky leftover.
    launch(3000);
    auto* bar = controller().window()->filterBar();
    const QList<QAction*> categories = bar->searchMenu()->actions();
    ASSERT_EQ(categories.size(), 8);
    // The expected set is computed from the filter's current predicate, so one check serves all
    // categories and any text. The search is flushed first, or the check would see the state
    // before the last key.
    auto listsTheCategorysMatches = [&](const char* when) {
        bar->flushSearch();
        QApplication::processEvents();
        const auto filter = controller().filterController().predicate();
        ASSERT_TRUE(filter) << when;
        EXPECT_EQ(listedIDs(), evaluated(store::Predicate::andPredicate({*filter, app::transactions::hiddenTransactionsPredicate()})))
            << when << ", category " << controller().filterController().searchCategory();
    };
    QTRY_VERIFY_WITH_TIMEOUT(controller().searchIndexReady(), 10000);
    QTest::keyClicks(bar->searchField(), QStringLiteral("e"));
    listsTheCategorysMatches("first letter");
    // Each category's texts are read anew; the next letter and a longer word then search them.
    for (QAction* category : categories) {
        category->trigger();
        // This check comes before the new category's texts are awaited, so the answer has to be
        // right while they may still be missing. The checks after the wait then cover the search
        // in the prepared texts.
        listsTheCategorysMatches("category chosen");
        QTRY_VERIFY_WITH_TIMEOUT(controller().searchIndexReady(), 10000);
        QTest::keyClicks(bar->searchField(), QStringLiteral("a"));
        listsTheCategorysMatches("a letter typed");
        // Removing the "a" leaves the "e" typed before the loop, so each category starts from the
        // same text.
        QTest::keyClick(bar->searchField(), Qt::Key_Backspace);
        listsTheCategorysMatches("a letter removed");
    }
    // A hundred changes while typing, without waiting for the texts.
    bar->searchField()->clear();
    for (int i = 0; i < 100; ++i) {
        // 5 and 8 have no common factor, so the steps go through all eight categories before
        // repeating: 0, 5, 2, 7, 4, 1, 6, 3. The category is a different one in each round.
        categories[(i * 5) % categories.size()]->trigger();
        // The letters run from a to e and start again. Together with the space after each tenth,
        // the field fills with words such as "abcdeabcde ".
        QTest::keyClick(bar->searchField(), char('a' + i % 5));
        if (i % 10 == 9)
            QTest::keyClick(bar->searchField(), Qt::Key_Space);
        QApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(controller().searchIndexReady(), 10000);
    listsTheCategorysMatches("after a hundred changes");
    // Starting over with a single letter widens the result again, so leftovers from the longer
    // text would show up as missing rows.
    bar->searchField()->clear();
    QTest::keyClicks(bar->searchField(), QStringLiteral("e"));
    listsTheCategorysMatches("a new word after a hundred changes");
}

TEST_F(MainWindow, TypingKeepsTheSelectedTransactionsThatStayListed)
{
    launch();
    auto* bar = controller().window()->filterBar();
    auto* table = controller().window()->transactionsTableView();
    QTRY_VERIFY_WITH_TIMEOUT(controller().searchIndexReady(), 10000);
    // One selected transaction, and more than are sought one by one.
    for (const int count : {1, 100}) {
        // There must be more rows than are selected, so that the selection is a real part of the
        // list.
        ASSERT_GT(list().rowCount(), count);
        table->selectionModel()->select(QItemSelection(list().index(0, 0), list().index(count - 1, 0)),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QApplication::processEvents();
        QSet<qint64> selected;
        for (const auto& t : controller().selectedTransactions())
            selected << t->objectID();
        ASSERT_EQ(selected.size(), count);
        const QString firstID = list().transactionAtRow(0)->transactionID();
        // In turn these leave the first transaction, those sharing the first three characters of
        // its ID, none, and the whole list again.
        for (const QString& words : {firstID, firstID.left(3), QStringLiteral("no such words"), QString()}) {
            bar->searchField()->setText(words);
            bar->flushSearch();
            QApplication::processEvents();
            QSet<qint64> kept;
            for (const auto& t : controller().selectedTransactions())
                kept << t->objectID();
            const std::string when = std::to_string(count) + " selected, words \"" + words.toStdString() + '"';
            // The comparison is with the selection made at the start, not with that of the step
            // before. After "no such words" has emptied the list, clearing the search must
            // therefore bring back all 100 selected transactions and not just their rows.
            EXPECT_EQ(kept, QSet<qint64>(selected).intersect(listedIDs())) << when;
            // The other texts keep at least row 0, which is selected for both counts and whose ID
            // begins with the text.
            EXPECT_EQ(kept.isEmpty(), words == QStringLiteral("no such words")) << when;
        }
    }
}

TEST_F(MainWindow, ClickingAColumnSortsAndKeepsTheOrder)
{
    launch();
    auto* header = controller().window()->transactionsTableView()->horizontalHeader();
    const int amount = 4;
    // The indicator is set on the header itself, which signals the change as a click on the column
    // would.
    header->setSortIndicator(amount, Qt::AscendingOrder);
    QApplication::processEvents();
    // The start value lies below any real amount, so the first row that has one passes.
    double previous = -1e300;
    for (int row = 0; row < list().rowCount(); ++row) {
        auto gross = list().transactionAtRow(row)->grossAmount();
        const double value = gross && gross->amount() ? *gross->amount() : -1e300;
        // Rows without an amount are passed over and leave previous as it is, so the comparison
        // runs between neighbouring amounts.
        if (gross && gross->amount()) {
            EXPECT_GE(value, previous) << row;
            previous = value;
        }
    }
    // The order chosen in the header must also be stored as a preference, expressed by the
    // column's key path and not by its number.
    const auto stored = QVPreferencesManager::sharedQVPreferencesManager().mainTableViewSortDescriptors();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->front().keyPath, QStringLiteral("grossAmount.amount"));
    EXPECT_TRUE(stored->front().ascending);
}

TEST_F(MainWindow, EditingANoteSavesItAtQuitAndLoadingOneStampsNothing)
{
    launch();
    auto* table = controller().window()->transactionsTableView();
    // A transaction with a note: selecting it shows the note without touching its change date.
    int noted = -1;
    for (int row = 0; row < list().rowCount() && noted < 0; ++row)
        if (auto info = list().transactionAtRow(row)->additionalInfo(); info && info->note())
            noted = row;
    ASSERT_GE(noted, 0);
    // The change date is read before the row is selected. If filling the editor counted as an
    // edit, the date would move and the context would have changes.
    const auto before = list().transactionAtRow(noted)->additionalInfo()->noteChangeDate();
    table->selectRow(noted);
    QApplication::processEvents();
    auto* notes = controller().window()->userNotesTextView();
    EXPECT_TRUE(notes->toPlainText().startsWith(QStringLiteral("note ")));
    EXPECT_FALSE(notes->isReadOnly());
    EXPECT_EQ(list().transactionAtRow(noted)->additionalInfo()->noteChangeDate(), before);
    EXPECT_FALSE(context().hasChanges());

    // The user's edit goes into the transaction at once and into the list after the pause.
    const QString id = list().transactionAtRow(noted)->transactionID();
    notes->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes, QStringLiteral(" - call back"));
    // The row is looked up by object ID, and the note is read before any waiting: the edit has to
    // be in the transaction already, even though the list follows later.
    EXPECT_TRUE(list().transactionAtRow(list().rowOfObjectID(list().transactionAtRow(noted)->objectID()))
                    ->additionalInfo()->note()->string.endsWith(QStringLiteral("call back")));
    // 700 ms outlasts the pause after which the list takes up the edit. That refresh must not lose
    // the selected row.
    QTest::qWait(700);
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);

    // No selection: the editor is empty and read-only.
    table->clearSelection();
    QApplication::processEvents();
    EXPECT_TRUE(notes->isReadOnly());
    EXPECT_TRUE(notes->toPlainText().isEmpty());

    // The quit sequence does the saving, so it has to run before the delegate is destroyed and the
    // file is opened again.
    ASSERT_TRUE(m_delegate->applicationShouldTerminate());
    m_delegate.reset();
    auto check = reopenedStore();
    ASSERT_TRUE(check);
    const auto t = transactionsWithID(id, *check);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(t.front()->additionalInfo()->note()->string.endsWith(QStringLiteral("call back")));
    EXPECT_TRUE(t.front()->additionalInfo()->noteChangeDate());
}

TEST_F(MainWindow, UndoPutsAnEditedNoteBackAndTheBackupAgrees)
{
    launch();
    auto* window = controller().window();
    auto* table = window->transactionsTableView();
    int noted = -1;
    for (int row = 0; row < list().rowCount() && noted < 0; ++row)
        if (auto info = list().transactionAtRow(row)->additionalInfo(); info && info->note())
            noted = row;
    ASSERT_GE(noted, 0);
    table->selectRow(noted);
    QApplication::processEvents();
    const auto transaction = list().transactionAtRow(noted);
    const QString id = transaction->transactionID();
    const QString original = transaction->additionalInfo()->note()->string;
    // Loading the note into the editor must not leave a step to undo.
    EXPECT_FALSE(window->undoAction()->isEnabled());

    auto* notes = window->userNotesTextView();
    notes->setFocus();
    notes->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes, QStringLiteral(" - call back"));
    const QString edited = original + QStringLiteral(" - call back");
    ASSERT_EQ(transaction->additionalInfo()->note()->string, edited);
    // Once saved, the edit can no longer be undone by dropping unsaved changes. The undo has to
    // make a new change, which the next save carries into both the store and the backup.
    ASSERT_TRUE(m_delegate->save()) << "the edit is in the file and the backup before it is undone";
    EXPECT_TRUE(window->undoAction()->isEnabled());
    // Qt marks the keyboard mnemonic with an ampersand in the action's text; it is taken out for
    // the comparison.
    EXPECT_EQ(window->undoAction()->text().remove(QLatin1Char('&')), QStringLiteral("Undo Typing")) << "the keystrokes are one step";

    // The keys go to the window's actions from the list (the note editor keeps its own undo).
    window->activateWindow();
    table->setFocus();
    QApplication::processEvents();
    QTest::keySequence(table, QKeySequence::Undo);
    QApplication::processEvents();
    EXPECT_EQ(transaction->additionalInfo()->note()->string, original);
    EXPECT_EQ(notes->toPlainText(), original) << "the editor shows the note that came back";
    // The file still holds the edited note, so putting the original back has to count as an
    // unsaved change.
    EXPECT_TRUE(context().hasChanges());
    EXPECT_FALSE(window->undoAction()->isEnabled());
    EXPECT_EQ(window->redoAction()->text().remove(QLatin1Char('&')), QStringLiteral("Redo Typing"));
    QTest::keySequence(table, QKeySequence::Redo);
    QApplication::processEvents();
    EXPECT_EQ(notes->toPlainText(), edited);
    // Undone once more after the redo, so that the original note is what the quit saves and what
    // the checks of the file and the backup expect.
    QTest::keySequence(table, QKeySequence::Undo);
    QApplication::processEvents();
    EXPECT_EQ(notes->toPlainText(), original);
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1) << "the selection stays";

    ASSERT_TRUE(m_delegate->applicationShouldTerminate());
    m_delegate.reset();
    auto check = reopenedStore();
    ASSERT_TRUE(check);
    const auto t = transactionsWithID(id, *check);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t.front()->additionalInfo()->note()->string, original);
    // The backup is read on its own from its default path, after the program has quit.
    QVUserDataBackup backup([] { return QVUserDataBackup::defaultPathToUserDataBackup(); });
    const auto record = backup.transactionDictForTransactionID(id);
    ASSERT_TRUE(record && record->note);
    EXPECT_EQ(record->note->string, original) << "the backup agrees with the store";
}

TEST_F(MainWindow, QuitWithAPendingNoteEditCommitsItFirst)
{
    launch();
    auto* table = controller().window()->transactionsTableView();
    table->selectRow(1);
    QApplication::processEvents();
    const QString id = list().transactionAtRow(1)->transactionID();
    auto* notes = controller().window()->userNotesTextView();
    // The keys go straight to the editor and nothing waits or processes events afterwards, so the
    // edit is still fresh when the quit asks for it.
    QTest::keyClicks(notes, QStringLiteral("typed just before quitting"));
    // No wait for the pause: the quit takes the edit as it is.
    ASSERT_TRUE(m_delegate->applicationShouldTerminate());
    m_delegate.reset();
    auto check = reopenedStore();
    ASSERT_TRUE(check);
    const auto t = transactionsWithID(id, *check);
    ASSERT_EQ(t.size(), 1u);
    // The text is sought anywhere in the note, because this row may already have one and the
    // cursor was not moved to its end.
    EXPECT_TRUE(t.front()->additionalInfo()->note()->string.contains(QStringLiteral("typed just before quitting")));
}

TEST_F(MainWindow, AFailedSaveAtQuitIsShownAndCancelKeepsTheWindowUntilTheNextQuit)
{
    launch();
    auto* table = controller().window()->transactionsTableView();
    table->selectRow(1);
    QApplication::processEvents();
    const QString id = list().transactionAtRow(1)->transactionID();
    QTest::keyClicks(controller().window()->userNotesTextView(), QStringLiteral("kept through a failed quit"));
    // Another connection holds the store's write lock, so the save at quit fails.
    sqlite3* blocker = nullptr;
    // The lock has to come from a connection of its own; SQLite then refuses the program's write
    // until that transaction ends.
    ASSERT_EQ(sqlite3_open(storePath().toUtf8().constData(), &blocker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The answers are used in the order of the alerts and must be queued before the event loop
    // starts. The 1 picks the second button, which the check of buttonTitles below confirms to be
    // Cancel.
    m_alerts->answerNext({0});  // the save error: OK
    m_alerts->answerNext({1});  // "Quit anyway?": Cancel

    // The real event loop: the close button, then, once the quit was cancelled, the Quit command.
    QWidget* window = controller().window();
    bool visibleAfterCancel = false;
    // A timer of 0 ms puts the close inside exec(), so that the quit runs within a real event
    // loop.
    QTimer::singleShot(0, window, [window] { window->close(); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Two recorded alerts mean that the save error and the quit question have both come up.
        // Before that there is nothing to do in this tick.
        if (m_alerts->shown().size() < 2)
            return;
        // Stopped before anything else, so that the rest runs once even though the second quit
        // processes events.
        poll.stop();
        // The visibility has to be read now, because the quit triggered below closes the window.
        visibleAfterCancel = window->isVisible();
        // Ending the blocking transaction frees the store, so the second quit can save. It must
        // come before the Quit command.
        sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
        controller().window()->commandCatalogue().action(app::commands::Command::Quit)->trigger();
    });
    poll.start(20);
    // Guards against a quit that never ends the loop (status 1 then).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(120000);
    // The status tells a real quit, 0, from the guard's exit after two minutes, 1.
    EXPECT_EQ(QApplication::exec(), 0);
    sqlite3_close(blocker);

    // Exactly two alerts: the second quit saved without another error or question.
    ASSERT_EQ(m_alerts->shown().size(), 2u);
    EXPECT_FALSE(m_alerts->shown()[0].informativeText.isEmpty()); // the store's own words
    EXPECT_EQ(m_alerts->shown()[1].informativeText, QStringLiteral("Could not save changes while quitting. Quit anyway?"));
    EXPECT_EQ(m_alerts->shown()[1].buttonTitles, (QStringList{QStringLiteral("Quit anyway"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(visibleAfterCancel);
    m_delegate.reset();
    auto check = reopenedStore();
    ASSERT_TRUE(check);
    const auto t = transactionsWithID(id, *check);
    ASSERT_EQ(t.size(), 1u);
    // The edit was neither lost with the failed save nor dropped by the cancel, and the second
    // quit wrote it.
    EXPECT_TRUE(t.front()->additionalInfo()->note()->string.contains(QStringLiteral("kept through a failed quit")));
}

TEST_F(MainWindow, SelectionsComeBackAfterReloadsAndRelaunch)
{
    launch();
    auto& sources = controller().sourceListModel();
    selectSourceRow(sources.indexOfSmartFolder(QStringLiteral("generated 2")));
    auto* table = controller().window()->transactionsTableView();
    ASSERT_GT(list().rowCount(), 2);
    table->selectRow(2);
    QApplication::processEvents();
    const QString selectedID = list().transactionAtRow(2)->transactionID();
    // A reload makes the rows anew, so the selection has to be restored from what was selected and
    // not from old indexes.
    controller().reloadOutlineView();
    EXPECT_EQ(controller().selectedSmartFolders().size(), 1u);
    ASSERT_TRUE(m_delegate->applicationShouldTerminate());
    m_delegate.reset();

    m_delegate = std::make_unique<QVAppDelegate>();
    // The relaunch does not use launch(), which would write a new generated store in place of the
    // one just saved.
    m_delegate->applicationDidFinishLaunching();
    ASSERT_EQ(controller().selectedSmartFolders().size(), 1u);
    EXPECT_EQ(controller().selectedSmartFolders().front()->uniqueID(), QStringLiteral("generated 2"));
    const auto selected = controller().selectedTransactions();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front()->transactionID(), selectedID);
}

TEST_F(MainWindow, DeleteKeyRemovesSmartFoldersAndBeepsForAccounts)
{
    launch();
    auto& sources = controller().sourceListModel();
    auto* outline = controller().window()->outlineView();
    // An account and a smart folder are selected together, to show that Delete takes the folder
    // and leaves the account alone.
    QItemSelection both;
    for (const QModelIndex& i : {sources.indexOfAccount(qv::testing::kGeneratedMainAccountID),
                                 sources.indexOfSmartFolder(QStringLiteral("generated 3"))})
        both.select(i, i);
    outline->selectionModel()->select(both, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    outline->setFocus();
    QTest::keyClick(outline, Qt::Key_Delete);
    EXPECT_EQ(sources.smartFolders().size(), 2u);
    EXPECT_FALSE(sources.indexOfSmartFolder(QStringLiteral("generated 3")).isValid());
    EXPECT_EQ(sources.accountIDs().size(), 2);
    // The deletion is saved at once, so undoing it has to create the folder again and not merely
    // discard a pending change.
    EXPECT_FALSE(context().hasChanges());

    // The deletion was saved; Undo puts the folder back, Redo takes it away again.
    auto* window = controller().window();
    ASSERT_TRUE(window->undoAction()->isEnabled());
    EXPECT_EQ(window->undoAction()->text(), QStringLiteral("Undo Delete Smart Folder"));
    window->undoAction()->trigger();
    EXPECT_TRUE(sources.indexOfSmartFolder(QStringLiteral("generated 3")).isValid());
    window->redoAction()->trigger();
    EXPECT_FALSE(sources.indexOfSmartFolder(QStringLiteral("generated 3")).isValid());
    window->undoAction()->trigger();
    ASSERT_TRUE(m_delegate->applicationShouldTerminate());
    m_delegate.reset();
    auto check = reopenedStore();
    ASSERT_TRUE(check);
    // The outer result tells whether the fetch worked and the inner pointer whether the folder
    // exists; hence the two checks.
    auto folder = QVSmartFolder::existingSmartFolderWithUniqueID(QStringLiteral("generated 3"), *check);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder.value()) << "the undone deletion is saved at quit";
}

TEST_F(MainWindow, BadInputShowsWhatItCan)
{
    launch();
    // A damaged stored predicate and one that names a deleted account.
    auto damaged = context().insertNewObject<QVSmartFolder>();
    damaged->setName(QStringLiteral("Damaged"));
    damaged->setUniqueID(QStringLiteral("damaged"));
    // The raw bytes are set by key, because setPredicate() takes a predicate that has already been
    // parsed and these bytes cannot be.
    damaged->setValue(u"predicate", store::Value(QByteArray("((( not a predicate")));
    auto gone = context().insertNewObject<QVSmartFolder>();
    gone->setName(QStringLiteral("Gone account"));
    gone->setUniqueID(QStringLiteral("gone"));
    gone->setPredicate(store::Predicate::parse(u"account.uniqueID == \"deleted\"").value());
    ASSERT_TRUE(context().save());
    controller().reloadOutlineView();
    selectSourceRow(controller().sourceListModel().indexOfSmartFolder(QStringLiteral("damaged")));
    // A predicate that cannot be read must list nothing; falling back to no filter would show all
    // transactions.
    EXPECT_EQ(list().rowCount(), 0);
    selectSourceRow(controller().sourceListModel().indexOfSmartFolder(QStringLiteral("gone")));
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_EQ(controller().window()->windowTitle(), QStringLiteral("Quorvel - no transactions"));

    // Every row paints, odd records included.
    selectSourceRow(controller().sourceListModel().indexOfAccount(qv::testing::kGeneratedMainAccountID));
    // The data is asked for cell by cell, because painting the window reaches just the rows in
    // view.
    for (int row = 0; row < list().rowCount(); ++row)
        for (int column = 0; column < list().columnCount(); ++column)
            (void)list().data(list().index(row, column), Qt::DisplayRole);
    controller().window()->grab();

    // A window frame saved for a screen that is gone comes back onto the screen.
    controller().window()->move(40000, 40000);
    // The position far off the screen is saved first, and restoreLayout() then has to correct it.
    // The limit of 10000 only tells the two apart and leaves room for wide desktops.
    controller().window()->saveLayout();
    controller().window()->restoreLayout();
    EXPECT_LT(controller().window()->x(), 10000);
}

TEST_F(MainWindow, ProgressLineShowsTheDownload)
{
    launch();
    m_delegate->updateProgressWithMessage(QStringLiteral("Downloading transactions of Main Shop…"), 0.42);
    // The download state follows the progress line: a message turns it on and hideProgress() turns
    // it off.
    EXPECT_TRUE(m_delegate->isDownloadingTransaction());
    selectSourceRow(controller().sourceListModel().indexOfSmartFolder(QStringLiteral("generated 1")));
    // A smart folder selected alone has quick info, also while a download is shown.
    EXPECT_FALSE(controller().quickInfoModel().rows().empty());
    testsupport::saveScreenshot(controller().window(), QStringLiteral("main-window-progress-and-quick-info"));
    m_delegate->hideProgress();
    EXPECT_FALSE(m_delegate->isDownloadingTransaction());
}

// The message of a failed download names the account and says why: every word of it must be on the
// screen, in German too, with long account names, for two accounts and in the narrowest window.
TEST_F(MainWindow, TheWholeDownloadFailureCanBeReadInTheNarrowestWindow)
{
    QTranslator german;
    ASSERT_TRUE(german.load(qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") +
                            QStringLiteral("/resources/translations/quorvel_de.qm")));
    // Installed before launch(), so that the texts set while the window is built are already
    // German.
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    // The guard also runs when an ASSERT leaves the test early, so the German texts do not reach
    // the tests that follow.
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&german); });
    launch();
    QMainWindow& window = *controller().window();
    // expandedTo() takes the larger value for width and height separately: 600 by 400 with 500 by
    // 450 gives 600 by 450. Both limits hold for a window, so this is the smallest size it can
    // have.
    const QSize narrowest = window.minimumSize().expandedTo(window.minimumSizeHint());
    window.resize(narrowest);
    QApplication::processEvents();
    ASSERT_EQ(window.width(), narrowest.width());
    const auto* field = window.findChild<QLabel*>(QStringLiteral("downloadFailureTextField"));
    ASSERT_NE(field, nullptr);

    QVDownloadFailure refused = QVDownloadFailure::ofKind(QVDownloadFailure::Kind::Refused);
    refused.errorCode = QStringLiteral("10001");
    refused.shortMessage = QStringLiteral("Internal Error");
    const QString first = QVDownloadFailure::ofKind(QVDownloadFailure::Kind::HttpStatus, 500)
                              .messageForAccount(QStringLiteral("a-rather-long-address-of-the-main-shop@example.com"));
    const QString second =
        refused.messageForAccount(QStringLiteral("Second shop <billing.department.second-shop@example.org>"));
    // Checks that the translation is in use; otherwise the measurements below would be made with
    // the English text.
    ASSERT_TRUE(first.startsWith(QStringLiteral("Der letzte Download von a-rather-long-address"))) << "German";
    ASSERT_TRUE(second.contains(QStringLiteral("Internal Error")));

    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"one account", first},
        {"two accounts", first + QLatin1Char('\n') + second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The progress message is up at the same time, so the failure text has to find its space
        // above a progress line in use.
        m_delegate->updateProgressWithMessage(QStringLiteral("Suche nach Transaktionen (17.12.2026 oder fr\u00fcher)"), 0.3);
        controller().showDownloadFailures(c.text);
        QApplication::processEvents();
        ASSERT_TRUE(field->isVisible());
        EXPECT_EQ(field->text(), c.text);
        // The space the text needs, wrapped at its words in the field's width, is all there.
        const QRect inside = field->contentsRect();
        // The height of 100000 leaves the text as much room as it wants, so the result is what it
        // really needs at this width. A width above that of the field would mean a single word too
        // long for a line.
        const QRect needed =
            field->fontMetrics().boundingRect(QRect(0, 0, inside.width(), 100000), Qt::TextWordWrap, c.text);
        EXPECT_LE(needed.width(), inside.width());
        EXPECT_LE(needed.height(), inside.height());
        // ... and on the screen: inside the window, above the progress line.
        const QRect onWindow(field->mapTo(&window, QPoint(0, 0)), field->size());
        EXPECT_TRUE(window.rect().contains(onWindow));
        EXPECT_LE(onWindow.bottom(), window.statusBar()->geometry().top());
        EXPECT_EQ(window.width(), narrowest.width()) << "the message does not widen the window";
        testsupport::saveScreenshot(&window, QStringLiteral("main-window-download-failed-%1-de")
                                                 .arg(QString::fromLatin1(c.name).replace(u' ', u'-')));
        m_delegate->hideProgress();
    }
    // An empty text takes the message away, and the field is hidden instead of keeping an empty
    // space.
    controller().showDownloadFailures(QString());
    QApplication::processEvents();
    EXPECT_TRUE(field->isHidden());
}

TEST_F(MainWindow, LargeGeneratedStore)
{
    // Building 100,000 transactions takes time and the test only makes a picture, so it runs just
    // when screenshots are asked for.
    if (!testsupport::screenshotsWanted())
        GTEST_SKIP() << "only for screenshots";
    launch(100000);
    selectSourceRow(controller().sourceListModel().indexOfAccount(qv::testing::kGeneratedMainAccountID));
    testsupport::saveScreenshot(controller().window(), QStringLiteral("main-window-100000-transactions"));
}

TEST_F(MainWindow, ExampleDatabase)
{
    // The example database, as the first-run wizard places it.
    QVPreferencesManager::sharedQVPreferencesManager().setUsesExampleDatabase(true);
    const QString example = m_support + QStringLiteral("/QuorvelExampleDatabase.data");
    // The program gets a copy in the test's folder under the name it looks for, so the file in the
    // source tree is not the one it opens.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/QuorvelExampleDatabase.xml"), example));
    m_delegate = std::make_unique<QVAppDelegate>();
    m_delegate->applicationDidFinishLaunching();
    QVPreferencesManager::sharedQVPreferencesManager().setUsesExampleDatabase(false);
    ASSERT_TRUE(m_delegate->appLaunchComplete());
    controller().window()->resize(1180, 720);
    controller().window()->show();
    auto& sources = controller().sourceListModel();
    ASSERT_TRUE(sources.indexOfAccount(QStringLiteral("ExampleDatabase")).isValid());
    selectSourceRow(sources.indexOfAccount(QStringLiteral("ExampleDatabase")));
    EXPECT_GT(list().rowCount(), 0);
    EXPECT_EQ(listedIDs(), evaluated(store::Predicate::andPredicate(
                               {*app::transactions::accountPredicateForIDs({QStringLiteral("ExampleDatabase")}),
                                app::transactions::hiddenTransactionsPredicate()})));
    controller().window()->transactionsTableView()->selectRow(0);
    QApplication::processEvents();
    testsupport::saveScreenshot(controller().window(), QStringLiteral("main-window-example-database"));
}

// A launch over more rows than a screen shows lists the first screen, then (once painted) the rest:
// in the end the list, its order, the title's count and the restored row selection are those of one
// fetch of everything.
TEST_F(MainWindow, ASearchTypedBeforeTheRestOfALongListArrivesFindsEveryMatch)
{
    // launch() is not used here: it shows the window and processes events, which could bring the
    // rest of the list before the search is typed.
    qv::testing::GeneratedStoreOptions options;
    options.transactions = 1200;
    ASSERT_EQ(qv::testing::writeGeneratedStore(storePath(), options), QString());
    m_delegate = std::make_unique<QVAppDelegate>();
    m_delegate->applicationDidFinishLaunching();
    // Not painted, the first screen waits for its rest; the search texts are ready before it comes.
    controller().window()->hide();
    // 1200 rows are more than a screen shows, so right after the launch only the first part is
    // listed.
    ASSERT_FALSE(controller().listComplete());
    QTRY_VERIFY_WITH_TIMEOUT(controller().searchIndexReady(), 10000);
    // Whether the rest or the search texts come first depends on timing. If the rest was quicker,
    // the situation to be tested did not arise.
    if (controller().listComplete())
        GTEST_SKIP() << "the rest of the list came before the search texts";
    auto* bar = controller().window()->filterBar();
    QTest::keyClicks(bar->searchField(), QStringLiteral("e"));
    bar->flushSearch();
    QApplication::processEvents();
    const auto filter = controller().filterController().predicate();
    ASSERT_TRUE(filter);
    const QSet<qint64> expected = evaluated(store::Predicate::andPredicate({*filter, app::transactions::hiddenTransactionsPredicate()}));
    // More than 500 matches cannot all lie on the first screen, so the search must also have found
    // those not listed yet.
    EXPECT_GT(expected.size(), 500);
    EXPECT_EQ(listedIDs(), expected);
}

TEST_F(MainWindow, ALongListShowsItsFirstScreenFirstThenTheWholeListAsOneFetchWould)
{
    // What happens between the first screen and the rest of the list: the window stays shown, is
    // hidden before it is painted, or a new transaction is saved.
    enum class Then { Shown, HiddenAtOnce, StoreChangedFirst };
    const struct {
        const char* what;
        int selectedRow; // of the whole list, stored as the selected transaction; -1: none
        Then then;
        bool firstScreenFirst;
    } cases[] = {
        {"nothing selected", -1, Then::Shown, true},
        {"a selected row on the first screen", 7, Then::Shown, true},
        {"a selected row further down: everything at once", 900, Then::Shown, false},
        {"a window hidden before it was painted", -1, Then::HiddenAtOnce, true},
        {"a transaction saved before the rest is listed", -1, Then::StoreChangedFirst, true},
    };
    qv::testing::GeneratedStoreOptions options;
    options.transactions = 1200;
    ASSERT_EQ(qv::testing::writeGeneratedStore(storePath(), options), QString());
    auto& preferences = QVPreferencesManager::sharedQVPreferencesManager();
    // Filled once from a complete launch and used by all cases as the expected content and order.
    std::vector<qint64> whole; // the list one fetch gives, in order
    {
        m_delegate = std::make_unique<QVAppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        QTRY_VERIFY_WITH_TIMEOUT(controller().listComplete(), 10000);
        // The fetch uses the controller's own predicate and sort order, so it is the single query
        // whose result the two-step listing has to equal.
        auto all = context().fetchObjectIDs(store::FetchRequest(QStringLiteral("QVPayPalTransaction"),
                                                                controller().transactionsFetchPredicate(),
                                                                controller().transactionsSortDescriptors()));
        ASSERT_TRUE(all);
        whole = all.value();
        // Makes sure that the list is much longer than a screen and that row 900, used below,
        // exists.
        ASSERT_GT(whole.size(), 1000u);
        ASSERT_TRUE(m_delegate->applicationShouldTerminate());
        m_delegate.reset();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString selectedID;
        if (c.selectedRow >= 0) {
            auto check = reopenedStore();
            ASSERT_TRUE(check);
            // The rows are known by object ID but the preference stores transaction IDs, so the
            // object is fetched to translate one into the other. No delegate is running here,
            // hence the separate context.
            auto selected = check->existingObject(*check->model().entity(u"QVPayPalTransaction"), whole[size_t(c.selectedRow)]);
            ASSERT_TRUE(selected && selected.value());
            selectedID = std::static_pointer_cast<QVPayPalTransaction>(selected.value())->transactionID();
        }
        // Stored before the launch, which reads it. Cases without a selection write an empty list,
        // so the selection of the case before does not carry over.
        preferences.setSelectedTransactionIDs(selectedID.isEmpty() ? QStringList() : QStringList{selectedID});

        m_delegate = std::make_unique<QVAppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        const std::vector<qint64>& listed = list().objectIDs();
        ASSERT_FALSE(listed.empty());
        // Row 900 cannot be selected while only the first screen is listed, so in that case the
        // list has to be complete as soon as the launch returns.
        EXPECT_EQ(controller().listComplete(), !c.firstScreenFirst);
        if (c.firstScreenFirst) {
            EXPECT_LT(listed.size(), whole.size());
            // The first part must match the beginning of the whole list in order as well, so that
            // adding the rest moves no row already shown.
            EXPECT_TRUE(std::equal(listed.begin(), listed.end(), whole.begin())) << "the first rows of the whole list";
            EXPECT_EQ(controller().window()->windowTitle(), QStringLiteral("Quorvel")) << "no count before the whole list";
        }
        if (c.then == Then::HiddenAtOnce)
            controller().window()->hide();
        std::vector<qint64> expected = whole;
        std::shared_ptr<QVPayPalTransaction> added;
        if (c.then == Then::StoreChangedFirst) {
            added = context().insertNewObject<QVPayPalTransaction>();
            added->setTransactionID(QStringLiteral("T-NEWEST"));
            // Dated now, it is the newest transaction and comes first in the stored order. That is
            // why it goes to the front of the expected list below.
            added->setPaymentDate(store::Timestamp::now());
            ASSERT_TRUE(m_delegate->save().ok());
            expected.insert(expected.begin(), added->objectID());
        }
        QTRY_VERIFY_WITH_TIMEOUT(controller().listComplete(), 10000);
        // Compared as ordered lists, so a row that is doubled, left out or misplaced when the rest
        // is added makes this fail.
        EXPECT_EQ(list().objectIDs(), expected);
        EXPECT_EQ(controller().window()->windowTitle(), QStringLiteral("Quorvel - %1 transactions").arg(expected.size()));
        const auto selected = controller().selectedTransactions();
        if (c.selectedRow >= 0) {
            ASSERT_EQ(selected.size(), 1u);
            EXPECT_EQ(selected.front()->transactionID(), selectedID);
            auto* table = controller().window()->transactionsTableView();
            // The current row must be the one stored, so keyboard moves start from the restored
            // selection.
            EXPECT_EQ(table->currentIndex().row(), c.selectedRow);
        } else {
            EXPECT_TRUE(selected.empty());
        }
        if (added) {
            // The added transaction is deleted and the deletion saved, so that the store matches
            // the list in whole again for any case that follows.
            ASSERT_TRUE(context().deleteObject(added).ok());
            ASSERT_TRUE(m_delegate->save().ok());
        }
        ASSERT_TRUE(m_delegate->applicationShouldTerminate());
        m_delegate.reset();
    }
}
