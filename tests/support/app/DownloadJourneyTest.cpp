/*
 * Drives the program as a new user would, through clicks, keys and menu actions, and compares what
 * the list and the store file hold with the fake service's history. firstRunWithDownload comes
 * first: it launches the program and leaves the account's ID in m_accountID, which the source list
 * lookups and TearDown rely on. Each later download is then asked for with downloadRange and
 * awaited with downloadDone, which carries the service's call count from one download to the next.
 * Both sides are reduced to a Ledger of plain strings, so one map comparison finds missing, extra
 * and altered records.
 */
#include "tests/support/app/DownloadJourneyTest.h"

#include "app/QVAppDelegate.h"
#include "app/accounts/CredentialFields.h"
#include "app/help/QVAgreementPanelController.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/preferences/QVPreferencesWindowController.h"
#include "app/sheets/QVRangeChooserWindowController.h"
#include "app/sourcelist/SourceListModel.h"
#include "app/welcome/QVWelcomeWindowController.h"
#include "app/welcome/ZLVLinkedView.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVAccountManager.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/PersistentStore.h"
#include "sync/QVOperationManager.h"
#include "tests/support/platform/Screenshot.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

namespace testsupport {

namespace {

QString entry(double gross, const QString& currency)
{
    return QString::number(gross, 'f', 2) + u'|' + currency;
}

} // namespace

Ledger ledgerOf(const QList<FakeTransaction>& transactions)
{
    Ledger ledger;
    for (const FakeTransaction& t : transactions)
        ledger.insert(t.transactionID, entry(QString(t.grossAmount.value).remove(u',').toDouble(),
                                             t.grossAmount.currencyID));
    return ledger;
}

Ledger storedLedger(const QString& storePath)
{
    auto opened = store::PersistentStore::open(storePath, qv::quorvelModel());
    // The error becomes an entry of its own, so a comparison with the fake's ledger fails and
    // prints the message. A failed fetch gives an empty ledger instead.
    if (!opened)
        return {{QStringLiteral("error"), opened.error().message}};
    store::ManagedObjectContext context(opened.value());
    auto all = context.fetch<QVPayPalTransaction>(store::FetchRequest(QString::fromLatin1(QVPayPalTransaction::entityName)));
    Ledger ledger;
    for (const auto& t : all ? all.value() : std::vector<std::shared_ptr<QVPayPalTransaction>>{}) {
        // A record without a gross amount becomes "0.00|" with no currency, which can't match a
        // served entry that names one.
        const auto gross = t->grossAmount();
        // A record stored twice shows as a key of its own.
        const QString key = ledger.contains(t->transactionID()) ? t->transactionID() + QStringLiteral(" again")
                                                                : t->transactionID();
        ledger.insert(key, entry(gross ? gross->amount().value_or(0.0) : 0.0, gross ? gross->currencyID() : QString()));
    }
    return ledger;
}

FakeHistoryOptions DownloadJourneyTest::history() const
{
    FakeHistoryOptions history;
    history.seed = 7;
    history.accounts = 2; // the second for the preferences
    history.transactionsPerAccount = 40;
    history.days = 10; // within the first download's reach
    return history;
}

void DownloadJourneyTest::SetUp()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs a QApplication (QUORVEL_GUI_TEST=1)";
    if (!qEnvironmentVariableIsSet("QUORVEL_SECRET_SERVICE_AVAILABLE"))
        GTEST_SKIP() << "needs the throw-away keyring of scripts/with-test-keyring.sh";
    platform::Keychain::install(nullptr);
    m_journey = std::make_unique<ProgramJourney>(history());
    // Every record listed, the internal ones too, so that the list can be counted against the fake.
    platform::UserDefaults::standardUserDefaults().setBool(QStringLiteral("doShowInternalTransactions"), true);
}

void DownloadJourneyTest::TearDown()
{
    // TearDown also runs when SetUp skipped the test: the ID is then empty and resetting the null
    // journey does nothing.
    if (!m_accountID.isEmpty())
        QVAccountManager::sharedQVAccountManager().removePaypalAPICredentialsForUniqueID(m_accountID);
    m_journey.reset();
}

int DownloadJourneyTest::listedRows()
{
    return m_journey->mainWindow().transactionsTableView()->model()->rowCount();
}

bool DownloadJourneyTest::downloadDone(int expectedRows)
{
    // The call count guards against an early yes. With 40 rows listed and a download that should
    // bring nothing new, the row count is right before anything has started; only a further call
    // to the service shows that the download took place.
    const bool done = QTest::qWaitFor(
        [&] {
            return m_journey->paypal().service().callCount() > m_callsBefore
                && !m_journey->delegate().isDownloadingTransaction() && listedRows() == expectedRows;
        },
        kJourneyPatienceMs);
    // Starting point for the next download, taken after a timeout as well.
    m_callsBefore = m_journey->paypal().service().callCount();
    return done;
}

bool DownloadJourneyTest::everyOperationEnded()
{
    // All four signs are needed, since the queue, the delegate and the window need not change in
    // the same turn of the event loop. isHidden() asks whether the indicator itself was hidden, so
    // a window that is merely not visible doesn't pass for an ended download.
    QAction* update = m_journey->action(QStringLiteral("updateTransactions"));
    return QVOperationManager::sharedQVOperationManager().operationQueue()->operationCount() == 0
        && !m_journey->delegate().isDownloadingTransaction() && update && update->isEnabled()
        && m_journey->mainWindow().progressIndicator()->isHidden();
}

void DownloadJourneyTest::enterFirstAccount()
{
    const FakePayPalAccount& account = m_journey->paypal().account(0);
    auto* wizard = QVWelcomeWindowController::existingController();
    ASSERT_TRUE(wizard && wizard->isVisible());
    // Clicks through to the page that has no next view. The view is asked for anew on each pass
    // because the click changes it.
    while (wizard->currentView()->nextView())
        QTest::mouseClick(wizard->currentView()->nextButton(), Qt::LeftButton);
    CredentialFields* fields = wizard->fields();
    typeInto(fields->accountNameField(), QStringLiteral("shop@example.com"));
    typeInto(fields->usernameField(), account.username);
    typeInto(fields->passwordField(), account.password);
    typeInto(fields->signatureField(), account.signature);
    // The first download depends on this box, so its default is checked here and not set.
    ASSERT_TRUE(wizard->downloadBox()->isChecked());
    QTest::mouseClick(wizard->doneButton(), Qt::LeftButton);
    ASSERT_FALSE(wizard->isVisible());
    // A second opening of the file shows that the wizard stored the account before it closed.
    // Exactly one account is expected, and its ID is kept for the lookups and for removing its
    // credentials in TearDown.
    auto reopened = store::PersistentStore::open(m_journey->storePath(), qv::quorvelModel());
    ASSERT_TRUE(reopened);
    store::ManagedObjectContext check(reopened.value());
    auto accounts = check.fetch<QVPayPalAccount>(QVPayPalAccount::fetchRequest());
    ASSERT_TRUE(accounts && accounts.value().size() == 1u);
    m_accountID = accounts.value().front()->uniqueID();
}

void DownloadJourneyTest::firstRunWithDownload(Ledger* served)
{
    // Arranged before launch() so that the click is ready when the modal agreement comes up.
    whenModalShowsUp<QVAgreementPanelController>(
        [](QVAgreementPanelController* panel) { QTest::mouseClick(panel->agreeButton(), Qt::LeftButton); });
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    // A failed ASSERT inside a helper leaves only that helper; the wrapper ends this method too.
    ASSERT_NO_FATAL_FAILURE(enterFirstAccount());
    *served = ledgerOf(m_journey->paypal().transactions(0));
    // With an empty history the comparisons below could pass without anything having been
    // downloaded.
    ASSERT_FALSE(served->isEmpty());
    ASSERT_TRUE(downloadDone(int(served->size()))) << listedRows() << " rows listed of " << served->size();
    EXPECT_TRUE(m_journey->alertHeadlines().isEmpty()) << m_journey->alertHeadlines().join(u'\n').toStdString();
    // The list fills from the search while the details still come; a download shown as ended is on disk.
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kJourneyPatienceMs));
    EXPECT_EQ(storedLedger(m_journey->storePath()), *served);
    saveScreenshot(&m_journey->mainWindow(), QStringLiteral("journey-list-after-first-download"));
}

QString DownloadJourneyTest::accountSubtitle()
{
    auto& sources = m_journey->delegate().mainWindowController()->sourceListModel();
    // An invalid index yields an empty string here.
    return sources.indexOfAccount(m_accountID).data(app::sourcelist::DateRole).toString();
}

QString DownloadJourneyTest::downloadFailureText()
{
    const auto* field = m_journey->mainWindow().findChild<QLabel*>(QStringLiteral("downloadFailureTextField"));
    // A hidden label counts as silence, whatever text it still holds.
    return field && !field->isHidden() ? field->text() : QString();
}

bool DownloadJourneyTest::downloadFailureShown(const QString& text)
{
    // A text can be waited for, but silence can't: it would hold at once, before a failure had
    // time to arrive. For an empty text the operations are therefore awaited first, then the
    // pending events are run so that their results reach the label, and only then is it read.
    if (!text.isEmpty())
        return QTest::qWaitFor([&] { return downloadFailureText() == text; }, kJourneyPatienceMs);
    if (!QTest::qWaitFor([&] { return everyOperationEnded(); }, kJourneyPatienceMs))
        return false;
    QApplication::processEvents();
    return downloadFailureText().isEmpty();
}

QString DownloadJourneyTest::downloadFailureMessage(const QString& reason)
{
    auto& sources = m_journey->delegate().mainWindowController()->sourceListModel();
    const QString account = sources.indexOfAccount(m_accountID).data(Qt::DisplayRole).toString();
    return QStringLiteral("The last download from %1 failed: %2. Nothing stored was lost; try again later.")
        .arg(account, reason);
}

void DownloadJourneyTest::downloadRange(int tag)
{
    QAction* update = m_journey->action(QStringLiteral("updateTransactions"));
    ASSERT_TRUE(update);
    // Enabled again once every operation of the last download has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return update->isEnabled(); }, kJourneyPatienceMs));
    // The sheet is looked up after trigger() returns, so this works only while the sheet opens
    // without blocking.
    update->trigger();
    QVRangeChooserWindowController* sheet = nullptr;
    // Sheets from earlier downloads may still be children of the window, so only a visible one is
    // taken.
    for (auto* shown : m_journey->mainWindow().findChildren<QVRangeChooserWindowController*>())
        sheet = shown->isVisible() ? shown : sheet;
    ASSERT_TRUE(sheet);
    QComboBox* popup = sheet->timeIntervalPopup();
    // findData gives -1 for a tag the popup doesn't offer. Otherwise Home goes to row 0 and each
    // Down moves one row, so index 3 takes three presses. Down passes over disabled rows, which is
    // why the tag is checked before OK is clicked.
    const int index = popup->findData(tag);
    ASSERT_GE(index, 0);
    popup->setFocus();
    // Stepped to with the keyboard, as a user would.
    QTest::keyClick(popup, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(popup, Qt::Key_Down);
    ASSERT_EQ(sheet->currentTag(), tag);
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
}

QVPreferencesWindowController* DownloadJourneyTest::openPreferences()
{
    QAction* command = m_journey->action(QStringLiteral("preferencesAction"));
    if (!command)
        return nullptr;
    command->trigger();
    // A closed preferences window may still exist, so visibility decides here as well.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QVPreferencesWindowController*>(widget); shown && shown->isVisible())
            return shown;
    return nullptr;
}

} // namespace testsupport
