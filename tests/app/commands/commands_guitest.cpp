// The menus and the toolbar of the main window over a generated store: which commands the
// selection enables, what a few of them do, and screenshots of every menu and of the toolbar.
#include "app/QVAppDelegate.h"
#include "app/commands/CommandController.h"
#include "app/commands/MainMenus.h"
#include "app/csv/QVCSVPropertyChooserWindowController.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/sheets/QVRangeChooserWindowController.h"
#include "app/sourcelist/QVOutlineView.h"
#include "app/sourcelist/SourceListModel.h"
#include "app/transactions/TransactionColumns.h"
#include "app/transactions/TransactionListModel.h"
#include "platform/AlertRunner.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/preferences/QVPreferencesManager.h"
#include "sync/QVProgressState.h"
#include "tests/support/platform/Screenshot.h"
#include "tests/support/store/GeneratedStore.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <optional>

using app::commands::Command;

namespace {

// Collects the links the desktop would open.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The desktop services call this by its name, "open", so it must remain a slot with a single
    // QUrl parameter.
    void open(const QUrl& url) { urls << url; }
};

// Runs the real delegate and main window on a temporary folder, with alerts answered by a script
// and mail links recorded. Tests either call launch() or, to look at the state before the launch
// ends, build the delegate themselves and stop after awakeFromNib().
class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_support = m_dir.filePath(QStringLiteral("Quorvel"));
        // Made up front because the tests put the store or an image file into it before any
        // delegate exists.
        QDir().mkpath(m_support);
        platform::Bundle::setApplicationSupportFolderForTests(m_support);
        platform::Bundle::setResourceFolderForTests(QStringLiteral(QUORVEL_SOURCE_DIR "/resources"));
        // The settings file has to be redirected before the next line writes to it.
        platform::UserDefaults::useFileForTests(m_dir.filePath(QStringLiteral("settings.ini")));
        platform::UserDefaults::standardUserDefaults().setInteger(QStringLiteral("acceptedUserAgreementVersion"), 100);
        m_previousRunner = platform::AlertRunner::install(m_alerts);
        // Answers every account ID with a map holding that ID, so credentials are found for
        // whatever accounts the generated store contains.
        QVPayPalAccount::setCredentialsLookup([](const QString& id) -> std::optional<QVariantMap> {
            return QVariantMap{{QStringLiteral("uniqueid"), id}};
        });
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_links, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        // The delegate goes first, while the folder, the credentials lookup and the alert runner
        // it was started with are still in place.
        m_delegate.reset();
        // The shared manager outlives the test, so the flag set by the example database test is
        // cleared here for all of them.
        QVPreferencesManager::sharedQVPreferencesManager().setUsesExampleDatabase(false);
        QVPayPalAccount::setCredentialsLookup({});
        platform::AlertRunner::install(m_previousRunner);
        platform::Bundle::setApplicationSupportFolderForTests(QString());
    }

    // Writes a store, starts the delegate on it and shows the window. The store and the debug
    // setting have to be in place before the delegate is made, because the launch opens the one
    // and the menus depend on the other.
    void launch(bool debug = false)
    {
        qv::testing::GeneratedStoreOptions options;
        options.transactions = 60;
        ASSERT_EQ(qv::testing::writeGeneratedStore(m_support + QStringLiteral("/Quorvel.data"), options), QString());
        platform::UserDefaults::standardUserDefaults().setBool(QStringLiteral("debug"), debug);
        m_delegate = std::make_unique<QVAppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(m_delegate->appLaunchComplete());
        // A fixed size keeps the screenshots comparable and leaves the split view wide enough for
        // the test of its limits.
        window()->resize(1180, 720);
        window()->show();
        settle();
    }

    // The second round handles events that were queued while the first one ran.
    static void settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    app::mainwindow::MainWindowController& controller() { return *m_delegate->mainWindowController(); }
    app::mainwindow::QVMainWindow* window() { return controller().window(); }
    app::commands::CommandController& commands() { return *m_delegate->commandController(); }
    QAction* action(Command c) { return commands().action(c); }
    app::transactions::TransactionListModel& list() { return controller().transactionModel(); }

    // Rows of the list whose transaction passes the test.
    std::vector<int> rowsWhere(const std::function<bool(const QVPayPalTransaction&)>& test)
    {
        // The row numbers hold only as long as the list stays the same; removing a transaction
        // moves the ones after it.
        std::vector<int> rows;
        for (int r = 0; r < list().rowCount(); ++r)
            if (auto t = list().transactionAtRow(r); t && test(*t))
                rows.push_back(r);
        return rows;
    }

    // Replaces the current selection; an empty vector clears it. Each range runs from the first to
    // the last column so that whole rows are selected, and settling lets the commands catch up
    // with the change.
    void selectRows(const std::vector<int>& rows)
    {
        QItemSelection selection;
        for (int r : rows)
            selection.select(list().index(r, 0), list().index(r, list().columnCount() - 1));
        window()->transactionsTableView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        settle();
    }

    // Asks for more than the refund rule does: the payer's address is required too, so the same
    // rows also serve the mail and address book tests.
    static bool refundable(const QVPayPalTransaction& t)
    {
        return t.direction() == u"incoming" && t.paymentStatus() == u"Completed" && t.payer()
            && !t.payer()->payerEmail().isEmpty();
    }

    // Separators appear as "-", so a comparison covers the grouping as well as the order. A menu
    // that is not found gives an empty list.
    QStringList menuTexts(const QString& objectName)
    {
        QStringList texts;
        if (auto* menu = window()->menuBar()->findChild<QMenu*>(objectName))
            for (QAction* a : menu->actions())
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    // Declared first and therefore destroyed last, so the folder outlives the other members.
    QTemporaryDir m_dir;
    QString m_support;
    LinkRecorder m_links;
    std::shared_ptr<platform::ScriptedAlertRunner> m_alerts = std::make_shared<platform::ScriptedAlertRunner>();
    std::shared_ptr<platform::AlertRunner> m_previousRunner;
    // Held by pointer so that a test decides when the delegate is made, after its files and
    // settings are ready.
    std::unique_ptr<QVAppDelegate> m_delegate;
};

} // namespace

TEST_F(Commands, MenusHoldEveryCommandOnceAndTheToolbarSharesTheActions)
{
    launch();
    QStringList titles;
    for (QAction* a : window()->menuBar()->actions())
        titles << a->text();
    // The "&" marks the letter that opens the menu from the keyboard and is part of the title's
    // text.
    EXPECT_EQ(titles, QStringList({QStringLiteral("&Quorvel"), QStringLiteral("&File"), QStringLiteral("&Edit"),
                                   QStringLiteral("&Transactions"), QStringLiteral("&Help")}));
    EXPECT_EQ(menuTexts(QStringLiteral("Transactions")),
              QStringList({QStringLiteral("Download Transactions…"), QStringLiteral("-"), QStringLiteral("Refund…"),
                           QStringLiteral("Send Money…"), QStringLiteral("-"), QStringLiteral("Send Mail"),
                           QStringLiteral("Add to Address Book"), QStringLiteral("-"), QStringLiteral("Remove Transaction…")}));
    // No legacy image: no decryption item; no "debug": no debug menu.
    EXPECT_FALSE(menuTexts(QStringLiteral("Quorvel")).contains(QStringLiteral("Remove Encryption from Database")));
    EXPECT_EQ(window()->menuBar()->findChild<QMenu*>(QStringLiteral("Debug")), nullptr);

    // Toolbar buttons are the menu's actions, so they are enabled together.
    QToolBar* toolbar = commands().toolbar();
    ASSERT_NE(toolbar, nullptr);
    // Compares pointers: the toolbar must hold the very action the menu uses, not a second one
    // with the same text.
    EXPECT_TRUE(toolbar->actions().contains(action(Command::RefundTransaction)));
    EXPECT_TRUE(toolbar->isEnabled());
    // Separators are actions too but carry no icon, so they are left out.
    for (QAction* a : toolbar->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
        }
    }

    // Shortcuts: the standard keys.
    EXPECT_EQ(action(Command::Save)->shortcut(), QKeySequence(QKeySequence::Save));
    // Quit is tied to Ctrl+Q, while Save and Undo take whatever keys the platform defines as
    // standard.
    EXPECT_EQ(action(Command::Quit)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(action(Command::Undo)->shortcut(), QKeySequence(QKeySequence::Undo));
    // The action's object name equals the selector name of its command, which is how it can be
    // found from the window.
    EXPECT_EQ(window()->findChild<QAction*>(QStringLiteral("exportCSVAction")), action(Command::ExportCSV));
}

TEST_F(Commands, DebugMenuOnlyWithTheSetting)
{
    launch(true);
    QMenu* debug = window()->menuBar()->findChild<QMenu*>(QStringLiteral("Debug"));
    ASSERT_NE(debug, nullptr);
    // The tag is kept as data on the menu's own action, the entry that stands for it in the menu
    // bar.
    EXPECT_EQ(debug->menuAction()->data().toInt(), app::commands::kDebugMenuTag);
    EXPECT_EQ(menuTexts(QStringLiteral("Debug")),
              QStringList({QStringLiteral("Show Intro Panel"), QStringLiteral("Delete All Transactions"), QStringLiteral("Save as XML…")}));
}

TEST_F(Commands, LegacyImageAddsTheDecryptionItemAfterThePreferences)
{
    // An empty file is enough, since the presence of the image under this name decides whether the
    // item appears.
    QFile image(m_support + QStringLiteral("/Database.sparseimage"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.close();
    m_delegate = std::make_unique<QVAppDelegate>();
    m_delegate->awakeFromNib(); // the menus are made while waking; the launch would mount the image
    QStringList items;
    QMenu* menu = static_cast<app::mainwindow::QVMainWindow*>(m_delegate->window())->quorvelMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The whole menu is compared, which pins the new item between the preferences and the
    // separator.
    EXPECT_EQ(items, QStringList({QStringLiteral("Preferences…"), QStringLiteral("Remove Encryption from Database"),
                                  QStringLiteral("-"), QStringLiteral("Quit Quorvel")}));
}

TEST_F(Commands, FindPutsTheCursorIntoTheSearchField)
{
    launch();
    commands().perform(Command::Find);
    settle();
    auto* field = window()->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_NE(field, nullptr);
    // Asks the window for its focus widget instead of the application, which gives an answer even
    // when the window is not the active one.
    EXPECT_EQ(window()->focusWidget(), field);
}

TEST_F(Commands, ToolbarWaitsForTheLaunch)
{
    ASSERT_EQ(qv::testing::writeGeneratedStore(m_support + QStringLiteral("/Quorvel.data"), {}), QString());
    m_delegate = std::make_unique<QVAppDelegate>();
    // Stops before applicationDidFinishLaunching(), so the toolbar already exists but the launch
    // is not complete.
    m_delegate->awakeFromNib();
    EXPECT_FALSE(m_delegate->commandController()->toolbar()->isEnabled());
    // The menu's items follow their rules meanwhile.
    EXPECT_TRUE(m_delegate->commandController()->action(Command::Preferences)->isEnabled());
}

TEST_F(Commands, SelectionDecidesWhatIsEnabled)
{
    launch();
    // Nothing selected.
    selectRows({});
    // These four depend on the selection; the three after them need only a filled list, an account
    // or no running download.
    EXPECT_FALSE(action(Command::RefundTransaction)->isEnabled());
    EXPECT_FALSE(action(Command::RemoveTransaction)->isEnabled());
    EXPECT_FALSE(action(Command::SendMail)->isEnabled());
    EXPECT_FALSE(action(Command::AddToAddressBook)->isEnabled());
    EXPECT_TRUE(action(Command::ExportCSV)->isEnabled());
    EXPECT_TRUE(action(Command::SendMoney)->isEnabled());
    EXPECT_TRUE(action(Command::UpdateTransactions)->isEnabled());

    // One refundable transaction.
    const auto refundables = rowsWhere(refundable);
    // The second row is needed for the selection of two further down.
    ASSERT_GE(refundables.size(), 2u);
    selectRows({refundables[0]});
    EXPECT_TRUE(action(Command::RefundTransaction)->isEnabled());
    EXPECT_TRUE(action(Command::RemoveTransaction)->isEnabled());
    EXPECT_TRUE(action(Command::SendMail)->isEnabled());
    EXPECT_TRUE(action(Command::AddToAddressBook)->isEnabled());

    // Two: refund and remove are off, mail and address book stay on.
    selectRows({refundables[0], refundables[1]});
    EXPECT_FALSE(action(Command::RefundTransaction)->isEnabled());
    EXPECT_FALSE(action(Command::RemoveTransaction)->isEnabled());
    EXPECT_TRUE(action(Command::SendMail)->isEnabled());
    EXPECT_TRUE(action(Command::AddToAddressBook)->isEnabled());

    // A refunded payment cannot be refunded again.
    const auto refunded = rowsWhere([](const QVPayPalTransaction& t) {
        return t.direction() == u"incoming" && t.paymentStatus() == u"Refunded";
    });
    // This part runs only if the generated store happens to contain a refunded incoming payment.
    if (!refunded.empty()) {
        selectRows({refunded.front()});
        EXPECT_FALSE(action(Command::RefundTransaction)->isEnabled());
    }

    // A running download disables the download command, and its end enables it again.
    m_delegate->updateProgressWithMessage(QStringLiteral("Downloading"), 0.5);
    settle();
    // Nothing is really being downloaded: the progress line alone makes the delegate report a
    // download, and the command follows that report.
    EXPECT_FALSE(action(Command::UpdateTransactions)->isEnabled());
    m_delegate->hideProgress();
    settle();
    EXPECT_TRUE(action(Command::UpdateTransactions)->isEnabled());
}

TEST_F(Commands, MailOpensOneLinkPerTransactionWithAnAddress)
{
    launch();
    const auto withMail = rowsWhere(refundable);
    const auto outgoing = rowsWhere([](const QVPayPalTransaction& t) {
        return t.direction() == u"outgoing" && t.receiver() && !t.receiver()->receiver().isEmpty();
    });
    ASSERT_FALSE(withMail.empty());
    ASSERT_FALSE(outgoing.empty());
    // One row from each direction, so that both sources of an address are used: the payer's for
    // the incoming one and the receiver's for the outgoing one.
    selectRows({withMail.front(), outgoing.front()});
    const QString payer = list().transactionAtRow(withMail.front())->payer()->payerEmail();
    const QString receiver = list().transactionAtRow(outgoing.front())->receiver()->receiver();
    commands().perform(Command::SendMail);
    ASSERT_EQ(m_links.urls.size(), 2);
    QStringList opened;
    for (const QUrl& url : m_links.urls) {
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        opened << url.path();
    }
    // Both lists are sorted, so the test does not depend on the order in which the links open.
    opened.sort();
    QStringList expected = {payer, receiver};
    expected.sort();
    EXPECT_EQ(opened, expected);
}

TEST_F(Commands, RemoveAsksAndHidesTheTransaction)
{
    launch();
    const auto rows = rowsWhere(refundable);
    ASSERT_FALSE(rows.empty());
    const int before = list().rowCount();
    // The ID is kept because the row number will belong to another transaction, or to none, after
    // the removal.
    const QString id = list().transactionAtRow(rows.front())->transactionID();

    // "Cancel" (the first button) keeps it.
    selectRows({rows.front()});
    // The scripted answer is the index of the button to press, and it must be queued before the
    // command asks.
    m_alerts->answerNext({0});
    commands().perform(Command::RemoveTransaction);
    settle();
    ASSERT_EQ(m_alerts->shown().size(), 1u);
    EXPECT_EQ(m_alerts->shown()[0].messageText, QStringLiteral("Do you really want to remove this transaction?"));
    EXPECT_EQ(m_alerts->shown()[0].buttonTitles, QStringList({QStringLiteral("Cancel"), QStringLiteral("Remove")}));
    EXPECT_EQ(list().rowCount(), before);

    selectRows({rows.front()});
    // Index 1 is "Remove", the second of the button titles checked above.
    m_alerts->answerNext({1});
    commands().perform(Command::RemoveTransaction);
    settle();
    EXPECT_EQ(list().rowCount(), before - 1);
    // The count alone would not show which transaction went, so the remaining rows are searched
    // for its ID.
    for (int r = 0; r < list().rowCount(); ++r)
        EXPECT_NE(list().transactionAtRow(r)->transactionID(), id);

    // As the alert says, this cannot be undone.
    EXPECT_FALSE(action(Command::Undo)->isEnabled());
}

TEST_F(Commands, ExampleDatabaseRefusesDownloadsAndRemoval)
{
    launch();
    // Set after the launch, so the generated store stays open and only the flag differs. The
    // commands remain enabled in this state and refuse when they are run.
    QVPreferencesManager::sharedQVPreferencesManager().setUsesExampleDatabase(true);
    commands().perform(Command::UpdateTransactions);
    selectRows({0});
    commands().perform(Command::RemoveTransaction);
    // One alert for each refused command, in the order in which they were performed.
    ASSERT_EQ(m_alerts->shown().size(), 2u);
    EXPECT_EQ(m_alerts->shown()[0].messageText, QStringLiteral("Can't Update Example Database"));
    EXPECT_EQ(m_alerts->shown()[0].informativeText,
              QStringLiteral("Since there is no corresponding PayPal account, you can't update the example database."));
    EXPECT_EQ(m_alerts->shown()[1].messageText, QStringLiteral("Example Database"));
    EXPECT_EQ(m_alerts->shown()[1].informativeText,
              QStringLiteral("Since you're using the example database, I won't remove any transactions."));
}

TEST_F(Commands, DownloadOpensTheRangeSheetOnTheWindow)
{
    launch();
    commands().perform(Command::UpdateTransactions);
    settle();
    auto* sheet = window()->findChild<QVRangeChooserWindowController*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The sheet blocks only its own window and does not hold up the caller, which is why the test
    // can go on and look at it.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(m_alerts->shown().empty());
    // Closes the sheet without accepting a range.
    sheet->reject();
    settle();
}

TEST_F(Commands, AddressBookGetsOneCardPerPayerInTheGroup)
{
    launch();
    const auto rows = rowsWhere(refundable);
    ASSERT_GE(rows.size(), 2u);

    // The receiver column, read as the table reads it: before the command a shop's address has no
    // name (and that answer is kept).
    int receiverColumn = -1;
    // The column is looked up by its identity, so the test survives a change in the order of
    // columns.
    for (int c = 0; c < app::transactions::kColumnCount; ++c)
        if (app::transactions::columnInfo(c).column == app::transactions::Column::Receiver)
            receiverColumn = c;
    ASSERT_GE(receiverColumn, 0);
    // Reads the cell of the first row whose receiver has this address. The fallback text differs
    // from every expected value, so a missing row fails the comparison instead of passing
    // unnoticed.
    auto receiverCell = [&](const QString& address) {
        for (int r = 0; r < list().rowCount(); ++r)
            if (auto t = list().transactionAtRow(r); t && t->receiver() && t->receiver()->receiver() == address)
                return list().data(list().index(r, receiverColumn), Qt::DisplayRole).toString();
        return QStringLiteral("no such row");
    };
    const QString sales = QStringLiteral("sales@shop.example.com");
    const QString eu = QStringLiteral("eu@shop.example.com");
    // Without a name for it, the address itself is shown. Reading the cells here also fills in the
    // kept answers that the later checks must see replaced.
    EXPECT_EQ(receiverCell(sales), sales);
    EXPECT_EQ(receiverCell(eu), eu);
    // One payer writes from the shop's sales address.
    list().transactionAtRow(rows[1])->payer()->setPayerEmail(sales.toUpper());

    // The payer of the second row now has the shop's address in upper case, so the receiver column
    // can pick up that payer's name only if the lookup ignores case.
    selectRows({rows[0], rows[1]});
    commands().perform(Command::AddToAddressBook);
    const QDir folder(m_support + QStringLiteral("/AddressBook"));
    const QStringList cards = folder.entryList({QStringLiteral("*.vcf")}, QDir::Files);
    ASSERT_EQ(cards.size(), 3); // the group and two people
    int people = 0;
    // The files come in no particular role order, so each card is recognised by its content: the
    // group by its KIND line, the others counted as people.
    for (const QString& name : cards) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        if (text.contains("KIND:group")) {
            EXPECT_TRUE(text.contains("FN:Quorvel Exported"));
            // One member line for each of the two people.
            EXPECT_EQ(text.count("MEMBER:"), 2);
        } else {
            ++people;
            EXPECT_TRUE(text.contains("CATEGORIES:Quorvel Exported"));
            EXPECT_TRUE(text.contains("EMAIL;TYPE=work:"));
            // The doubled backslashes stand for a literal backslash and "n" in the file, the way a
            // vCard writes a line break inside a value.
            EXPECT_TRUE(text.contains("NOTE:exported by Quorvel\\n\\n"));
        }
    }
    EXPECT_EQ(people, 2);

    // The program searches the same folder when it names receivers: each payer added is found by
    // its e-mail, whatever its case, and the column shows the new name at once.
    for (int row : {rows[0], rows[1]}) {
        const auto payer = list().transactionAtRow(row)->payer();
        const auto name = payer->payerName();
        // The expected name is built from the payer's own parts by the naming function of the
        // program. A payer without a name object contributes empty first and last names next to
        // the business.
        const QString expected = qv::values::addressBookDisplayName(name ? name->firstName() : QString(),
                                                                    name ? name->lastName() : QString(), payer->payerBusiness());
        // An empty expectation would also match a failed lookup, so it is ruled out first.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(QVPayPalReceiver::nameInAddressBookFromEmail(payer->payerEmail().toLower()), expected);
        // Only this payer shares an address with a receiver in the list, so only this name can
        // appear in the column.
        if (row == rows[1]) {
            EXPECT_EQ(receiverCell(sales), expected);
        }
    }
    EXPECT_EQ(QVPayPalReceiver::nameInAddressBookFromEmail(QStringLiteral("nobody@example.invalid")), QString());

    // Another program adds a card for the other address: the column shows it too.
    {
        // The inner scope closes the file, so its content is on disk before the column is read
        // again.
        QFile other(folder.filePath(QStringLiteral("other-program.vcf")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Shop;Europe;;;\r\nEMAIL:eu@shop.example.com\r\nEND:VCARD\r\n");
    }
    // The N field lists the family name first, so "Shop;Europe" is displayed as "Europe Shop". The
    // cell had shown the bare address before, and that kept answer must give way to the new card.
    EXPECT_EQ(receiverCell(eu), QStringLiteral("Europe Shop"));
    // The search is shared by the whole process and would otherwise go on pointing at this test's
    // folder.
    QVPayPalReceiver::setAddressBookSearch({});
}

TEST_F(Commands, ExportRunsTheChooserThenTheSavePanelThenTheWriter)
{
    launch();
    // The steps below write to these variables by reference while the event loop runs, so they
    // must live until the waiting loop is done.
    QString writtenTo;
    size_t handed = 0;
    bool chooserRan = false;
    const QString target = m_dir.filePath(QStringLiteral("export.csv"));
    // Replaces the chooser and the writer but keeps the real save panel, so the order of the three
    // and the values passed between them can be observed.
    commands().setCsvExportSteps([&] {
        app::commands::CsvExportSteps steps;
        steps.runChooser = [&](QWidget*, const app::commands::TransactionList& l) {
            chooserRan = true;
            handed = l.size();
            return true;
        };
        // Only notes the path; no file is written in this test.
        steps.writeFile = [&](const QString& path, const app::commands::TransactionList&) {
            writtenTo = path;
            return QString();
        };
        steps.savePanelOpened = [&](QFileDialog* panel) {
            panel->selectFile(target);
            // The timer presses the button on the next turn of the event loop, once the panel is
            // open. The cast is needed because accept() is protected in QFileDialog and public in
            // QDialog. With the panel as context, the call is dropped if the panel is deleted
            // first.
            QTimer::singleShot(0, panel, [panel] { static_cast<QDialog*>(panel)->accept(); });
        };
        return steps;
    });
    commands().perform(Command::ExportCSV);
    // The export continues in the event loop after perform() returns. The limit of 20 rounds keeps
    // a failing export from hanging the test.
    for (int i = 0; i < 20 && writtenTo.isEmpty(); ++i)
        QApplication::processEvents();
    EXPECT_TRUE(chooserRan);
    // The test selects no rows, and the whole list is handed over.
    EXPECT_EQ(handed, size_t(list().rowCount()));
    EXPECT_EQ(writtenTo, target);
    // The file name and the folder are remembered separately in the preferences.
    EXPECT_EQ(QVPreferencesManager::sharedQVPreferencesManager().csvExportFilename(), QStringLiteral("export.csv"));
    EXPECT_EQ(QVPreferencesManager::sharedQVPreferencesManager().csvExportDirectory(), m_dir.path());
}

// A long export shows its progress, which runs the event loop and with it the save panel's
// deletion (it deletes itself once closed): the file is written once the panel is done closing,
// not from within its closing, where the panel would be deleted under itself.
TEST_F(Commands, TheFileIsWrittenOnceTheSavePanelHasClosed)
{
    launch();
    bool panelClosed = false;
    // Stays empty until the writer runs, which keeps "never written" apart from "written while the
    // panel was still closing".
    std::optional<bool> panelClosedWhenWritten;
    const QString target = m_dir.filePath(QStringLiteral("slow.csv"));
    commands().setCsvExportSteps([&] {
        app::commands::CsvExportSteps steps;
        steps.runChooser = [](QWidget*, const app::commands::TransactionList&) { return true; };
        steps.writeFile = [&](const QString&, const app::commands::TransactionList&) {
            panelClosedWhenWritten = panelClosed;
            // Carries out pending deletions at once, as the event loop of a long export would. If
            // the panel were still closing at this point, it would be deleted in the middle of it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return QString();
        };
        steps.savePanelOpened = [&](QFileDialog* panel) {
            // Runs after the export's own handler of the same signal, when the panel's closing ends.
            QObject::connect(panel, &QFileDialog::finished, [&panelClosed] { panelClosed = true; });
            panel->selectFile(target);
            QTimer::singleShot(0, panel, [panel] { static_cast<QDialog*>(panel)->accept(); });
        };
        return steps;
    });
    commands().perform(Command::ExportCSV);
    for (int i = 0; i < 20 && !panelClosedWhenWritten; ++i)
        QApplication::processEvents();
    // The value may be read only once it is known to exist.
    ASSERT_TRUE(panelClosedWhenWritten.has_value()) << "nothing was written";
    EXPECT_TRUE(*panelClosedWhenWritten);
}

TEST_F(Commands, ExportThroughTheChooserAndTheSavePanelWritesAndMarks)
{
    launch();
    QVCSVPropertyChooserWindowController& chooser = QVCSVPropertyChooserWindowController::controller();
    bool onlyUnexported = false;
    // The chooser runs app-modally: answer it with OK once it shows.
    QTimer answer;
    // While the chooser is open, perform() does not return, so the answer has to come from a timer
    // that fires inside the chooser's own event loop.
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // The timer keeps running through both exports and does nothing while no chooser is on
        // screen.
        if (!chooser.isVisible())
            return;
        // The option is set before the click, because the click ends the chooser and the export
        // goes on with what it holds then.
        chooser.viewController()->setExportOnlyUnexported(onlyUnexported);
        chooser.okButton()->click();
    });
    answer.start();
    QString target;
    QString expected;
    commands().setCsvExportSteps([&] {
        // Chooser, panel and writer are the real ones here; the hook only fills in the save panel.
        app::commands::CsvExportSteps steps = app::commands::defaultCsvExportSteps();
        steps.savePanelOpened = [&](QFileDialog* panel) {
            // Taken after the chooser has been answered and before the file is written, so it
            // reflects the chosen columns and the state before the transactions are marked as
            // exported.
            expected = QVCSVPropertyChooserWindowController::csvFromTransactions(list().allTransactions());
            panel->selectFile(target);
            QTimer::singleShot(0, panel, [panel] { static_cast<QDialog*>(panel)->accept(); });
        };
        return steps;
    });
    // Runs one complete export and returns the bytes of the file. The target is set first because
    // the panel's hook reads it by reference.
    auto exportTo = [&](const QString& name) {
        target = m_dir.filePath(name);
        commands().perform(Command::ExportCSV);
        // Waits at most 200 times 10 ms, about two seconds, for the file to appear, handling
        // events meanwhile.
        for (int i = 0; i < 200 && !QFile::exists(target); ++i)
            QTest::qWait(10);
        settle();
        QFile file(target);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    };

    const int listed = list().rowCount();
    ASSERT_GT(listed, 0);
    const QByteArray all = exportTo(QStringLiteral("all.csv"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(all, expected.toUtf8());
    EXPECT_EQ(all.count('\n'), listed + 1); // the header and one line per transaction
    // These marks are what the second export depends on: with all transactions marked, it finds
    // none left to write.
    for (const auto& t : list().allTransactions())
        EXPECT_TRUE(t->additionalInfo() && t->additionalInfo()->isAlreadyCSVExported()) << t->transactionID().toStdString();

    // Only the unexported ones: the same list again gives the header alone (its item columns follow
    // what is written, so none are left).
    onlyUnexported = true;
    const QByteArray again = exportTo(QStringLiteral("again.csv"));
    EXPECT_EQ(again.count('\n'), 1);
    EXPECT_TRUE(again.endsWith('\n'));
    // Only the first column title is compared, up to the first comma, because the later columns of
    // the two headers may differ.
    EXPECT_TRUE(all.startsWith(again.left(again.indexOf(','))));
    answer.stop();
}

TEST_F(Commands, SplitViewKeepsItsLimitsAndTheProgressLineFollows)
{
    launch();
    QSplitter* split = window()->horizontalSplitView();
    const int width = split->width();
    // With more than 700 the upper limit, the width less 500, lies above the lower limit of 200,
    // so both can be tested.
    ASSERT_GT(width, 700);
    // Emitting the signal stands for dragging the handle to 150, which is below the limit and must
    // be moved back to 200.
    emit split->splitterMoved(150, 1);
    settle();
    EXPECT_EQ(split->sizes().value(0), 200);
    EXPECT_EQ(commands().progressStuffX(), 200);
    // This lies 200 beyond the upper limit: for a width of 1000 it proposes 700, where at most 500
    // is allowed.
    const int proposed = width - 300;
    split->setSizes({proposed, width - proposed});
    // QSplitter does not emit this signal for setSizes(), so the test has to send it for the
    // limits to be applied.
    emit split->splitterMoved(proposed, 1);
    settle();
    // At most the width less 500 (the list's own minimum may hold it further left).
    EXPECT_LE(split->sizes().value(0), width - 500);
    EXPECT_LT(split->sizes().value(0), proposed);
    EXPECT_EQ(commands().progressStuffX(), split->sizes().value(0));
    // A window resize lines the progress line up with the left column again.
    split->setSizes({260, width - 260});
    // No splitter signal is sent this time, so the progress line can follow only by way of the
    // resize.
    window()->resize(window()->width() + 40, window()->height());
    settle();
    EXPECT_EQ(commands().progressStuffX(), split->sizes().value(0));
}

TEST_F(Commands, AboutPanelShowsTheCredits)
{
    launch();
    commands().perform(Command::ShowAboutPanel);
    QDialog* panel = commands().aboutPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Found by its object name, which therefore has to stay the same in the panel.
    auto* credits = panel->findChild<QTextBrowser*>(QStringLiteral("creditsView"));
    ASSERT_NE(credits, nullptr);
    // The plain text is searched, so markup within the credits cannot break up the word.
    EXPECT_TRUE(credits->toPlainText().contains(QStringLiteral("SQLite")));
    testsupport::saveScreenshot(panel, QStringLiteral("about-panel"));
    panel->close();
}

TEST_F(Commands, ScreenshotsOfEveryMenuAndTheToolbar)
{
    // The debug setting adds the Debug menu, so that it is opened and pictured along with the
    // others.
    launch(true);
    const auto rows = rowsWhere(refundable);
    ASSERT_FALSE(rows.empty());
    // With one refundable transaction selected, the commands that depend on the selection are
    // shown enabled in the pictures.
    selectRows({rows.front()});
    testsupport::saveScreenshot(commands().toolbar(), QStringLiteral("main-window-toolbar"));
    // The plain grab is saved only when screenshots are asked for, into the folder named by the
    // environment variable.
    if (testsupport::screenshotsWanted()) {
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        commands().toolbar()->grab().save(QDir(folder).filePath(QStringLiteral("toolbar.png")), "PNG");
    }
    for (QAction* top : window()->menuBar()->actions()) {
        QMenu* menu = top->menu();
        ASSERT_NE(menu, nullptr);
        // Unlike exec(), popup() returns at once, so the open menu can be checked and grabbed
        // here. It is placed under its title, as it would open from the menu bar.
        menu->popup(window()->mapToGlobal(window()->menuBar()->actionGeometry(top).bottomLeft()));
        settle();
        EXPECT_TRUE(menu->isVisible()) << menu->objectName().toStdString();
        if (testsupport::screenshotsWanted()) {
            const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
            // The file is named after the menu in lower case, for example menu-transactions.png.
            menu->grab().save(QDir(folder).filePath(QStringLiteral("menu-%1.png").arg(menu->objectName().toLower())), "PNG");
        }
        // Closed before the next one opens, so that only one menu is open at a time.
        menu->close();
        settle();
    }
}

#include "commands_guitest.moc"
