// Downloads as a user meets them, through the program's own assembly, the fake PayPal over https,
// a real store file and the real Secret Service (scripts/with-test-keyring.sh): the first account
// entered in the wizard downloads its history, once also with the start-up download on; every
// transaction is listed and stored with its amount and type; after a quit the next launch shows the
// same list, and "since the last download" fetches only what is new; failures and the service going
// down lose nothing; a note typed on a transaction outlives the quit and is in the user-data backup.
#include "app/QVAppDelegate.h"
#include "app/accounts/AccountListView.h"
#include "app/accounts/CredentialFields.h"
#include "app/accounts/QVAccountsEditor.h"
#include "app/preferences/QVPreferencesWindowController.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/sheets/QVDownloadRange.h"
#include "app/sendmoney/QVSendPaymentWindowController.h"
#include "app/sheets/QVRefundWindowController.h"
#include "app/transactions/TransactionListModel.h"
#include "app/sourcelist/SourceListModel.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVAccountManager.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/userdata/QVUserDataBackup.h"
#include "tests/support/app/DownloadJourneyTest.h"
#include "tests/support/platform/Screenshot.h"

#include <gtest/gtest.h>

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>

using testsupport::FakeTransaction;
using testsupport::Ledger;
using testsupport::ledgerOf;
using testsupport::storedLedger;

namespace {

constexpr int kPatienceMs = testsupport::kJourneyPatienceMs;
// Longer than the program waits after its launch before the start-up download.
constexpr int kStartupDownloadWaitMs = 7000;

class DownloadJourney : public testsupport::DownloadJourneyTest {};

} // namespace

TEST_F(DownloadJourney, FirstDownloadListsTheWholeHistoryAndSinceTheLastDownloadFetchesOnlyWhatIsNew)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));

    // Quit and launch again: the same list, nothing fetched again.
    EXPECT_EQ(m_journey->quit(), 0);
    m_journey->paypal().service().clearCalls();
    m_callsBefore = 0;
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    QApplication::processEvents();
    EXPECT_EQ(listedRows(), served.size());
    EXPECT_EQ(m_journey->paypal().service().callCount(), 0);

    // New payments arrive; "since the last download" brings exactly those.
    const QList<FakeTransaction> added = m_journey->paypal().addNewTransactions(0, 6);
    ASSERT_FALSE(added.isEmpty());
    Ledger expected = ledgerOf(m_journey->paypal().transactions(0));
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    ASSERT_TRUE(downloadDone(int(expected.size()))) << listedRows() << " rows listed of " << expected.size();
    // The new ones, and again those of the day before the last download (whose status may have
    // changed), never the whole history.
    const int details = m_journey->paypal().service().callCount(QStringLiteral("GetTransactionDetails"));
    EXPECT_GE(details, added.size());
    EXPECT_LT(details, served.size());
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), expected);
}

TEST_F(DownloadJourney, TheFirstAccountsHistoryIsDownloadedOnceWithTheStartupDownloadOn)
{
    // As the program ships: the start-up download on, which comes after the wizard too.
    platform::UserDefaults::standardUserDefaults().setBool(QStringLiteral("doGetTransactionsAtStartup"), true);
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));
    QTest::qWait(kStartupDownloadWaitMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kPatienceMs));

    // One download: one balance, one search (its pages share their start), each detail fetched once.
    int balances = 0;
    QSet<QString> searchStarts;
    QMap<QString, int> detailed;
    for (const fakepaypal::FakeCall& call : m_journey->paypal().service().calls()) {
        if (call.operation == u"GetBalance")
            ++balances;
        else if (call.operation == u"TransactionSearch")
            searchStarts.insert(call.fields.value(QStringLiteral("StartDate")));
        else if (call.operation == u"GetTransactionDetails")
            ++detailed[call.fields.value(QStringLiteral("TransactionID"))];
    }
    EXPECT_EQ(balances, 1);
    EXPECT_EQ(searchStarts.size(), 1) << searchStarts.values().join(u' ').toStdString();
    EXPECT_EQ(detailed.keys(), served.keys());
    for (auto fetched = detailed.cbegin(); fetched != detailed.cend(); ++fetched)
        EXPECT_EQ(fetched.value(), 1) << fetched.key().toStdString();
    EXPECT_EQ(listedRows(), served.size());
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), served);
}

TEST_F(DownloadJourney, FailuresLoseNothingAndTheNextDownloadAfterTheServiceRecoversCompletesTheHistory)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));
    m_journey->paypal().addNewTransactions(0, 5);
    const Ledger expected = ledgerOf(m_journey->paypal().transactions(0));

    struct Failure {
        const char* name;
        testsupport::FakeFault kind;
        const char* reason; // what the status area says; nullptr: nothing there
    } failures[] = {
        {"wrong credentials", testsupport::FakeFault::InvalidCredentials, nullptr},
        {"HTTP 500", testsupport::FakeFault::Http500, "PayPal answered with an error (HTTP 500)"},
        {"a SOAP fault", testsupport::FakeFault::SoapFault500, "PayPal answered with an error (HTTP 500)"},
        {"a malformed answer", testsupport::FakeFault::NonXml, "PayPal's answer could not be read"},
        {"an answer too large to read", testsupport::FakeFault::Oversized, "PayPal's answer could not be read"},
    };
    const QString password = m_journey->paypal().account(0).password;
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        m_journey->paypal().failWith(failure.kind);
        ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
        // The download ends, the window stays usable, and what was stored is all still there.
        ASSERT_TRUE(downloadDone(int(served.size())));
        EXPECT_TRUE(m_journey->action(QStringLiteral("updateTransactions"))->isEnabled());
        EXPECT_EQ(storedLedger(m_journey->storePath()), served);
        // Refused credentials are said where the account is listed.
        if (failure.kind == testsupport::FakeFault::InvalidCredentials) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return accountSubtitle() == u"Invalid credentials!"; }, kPatienceMs))
                << accountSubtitle().toStdString();
            testsupport::saveScreenshot(&m_journey->mainWindow(), QStringLiteral("journey-invalid-credentials"));
        }
        // Any other failure is said in the status area, in plain words, without the answer or a secret.
        EXPECT_TRUE(downloadFailureShown(failure.reason ? downloadFailureMessage(QString::fromUtf8(failure.reason))
                                                        : QString()))
            << downloadFailureText().toStdString();
        const QString told = downloadFailureText();
        EXPECT_FALSE(told.contains(u'<') || told.contains(password)) << told.toStdString();
        if (failure.kind == testsupport::FakeFault::Http500)
            testsupport::saveScreenshot(&m_journey->mainWindow(), QStringLiteral("journey-download-failed"));
        m_journey->paypal().recover();
    }

    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    ASSERT_TRUE(downloadDone(int(expected.size()))) << listedRows() << " rows listed of " << expected.size();
    // The download that succeeds takes the last failure's message away.
    EXPECT_TRUE(downloadFailureShown(QString())) << downloadFailureText().toStdString();
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), expected);
}

TEST_F(DownloadJourney, TheServiceGoingDownDuringADownloadLosesNothingAndTheNextDownloadAfterItIsBackCompletesTheHistory)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));
    const QList<FakeTransaction> added = m_journey->paypal().addNewTransactions(0, 5);
    const Ledger expected = ledgerOf(m_journey->paypal().transactions(0));

    // The search is answered; the service goes down while the details are being fetched, so that
    // the calls under way end without an answer and the rest find the port closed.
    m_journey->paypal().failWith(testsupport::FakeFault::Stall, QStringLiteral("GetTransactionDetails"));
    const int detailsBefore = m_journey->paypal().service().callCount(QStringLiteral("GetTransactionDetails"));
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_journey->paypal().service().callCount(QStringLiteral("GetTransactionDetails")) > detailsBefore; },
        kPatienceMs));
    m_journey->paypal().goDown();
    m_journey->paypal().recover();

    // The download ends, the window stays usable, and what was stored is all still there, once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kPatienceMs));
    EXPECT_TRUE(downloadFailureShown(downloadFailureMessage(QStringLiteral("PayPal could not be reached"))))
        << downloadFailureText().toStdString();
    // What the search brought may be kept without its details; nothing else changes.
    const Ledger afterFailure = storedLedger(m_journey->storePath());
    for (auto stored = served.cbegin(); stored != served.cend(); ++stored)
        EXPECT_EQ(afterFailure.value(stored.key()), stored.value()) << stored.key().toStdString();
    for (const QString& id : afterFailure.keys())
        EXPECT_TRUE(expected.contains(id)) << id.toStdString();
    EXPECT_EQ(listedRows(), afterFailure.size());

    // Back on the same port: "since the last download" brings what the failed one did not.
    ASSERT_TRUE(m_journey->paypal().comeBack());
    m_journey->paypal().service().clearCalls();
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    // The list may be complete already from the search; the details the failed download missed come too.
    QSet<QString> detailed;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const fakepaypal::FakeCall& call : m_journey->paypal().service().calls())
                if (call.operation == u"GetTransactionDetails")
                    detailed.insert(call.fields.value(QStringLiteral("TransactionID")));
            for (const FakeTransaction& t : added)
                if (!detailed.contains(t.transactionID))
                    return false;
            return true;
        },
        kPatienceMs))
        << detailed.size() << " transactions detailed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kPatienceMs));
    EXPECT_EQ(listedRows(), expected.size());
    EXPECT_TRUE(downloadFailureShown(QString())) << downloadFailureText().toStdString();
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), expected);
}

TEST_F(DownloadJourney, ANoteTypedUndoneAndTypedAgainIsSavedAtQuitShownAfterRelaunchAndInTheBackup)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));
    auto& list = m_journey->delegate().mainWindowController()->transactionModel();
    QTableView* table = m_journey->mainWindow().transactionsTableView();
    testsupport::clickRow(table, 0);
    QApplication::processEvents();
    const QString id = list.transactionAtRow(0)->transactionID();
    QTextEdit* notes = m_journey->mainWindow().userNotesTextView();
    ASSERT_FALSE(notes->isReadOnly());
    ASSERT_TRUE(notes->toPlainText().isEmpty());

    // Typed, then taken back with Edit > Undo: the transaction has no note again.
    QTest::mouseClick(notes->viewport(), Qt::LeftButton);
    QTest::keyClicks(notes, QStringLiteral("Call back on Monday"));
    QAction* undo = m_journey->action(QStringLiteral("undo"));
    ASSERT_TRUE(undo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isEnabled(); }, 5000));
    undo->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(notes->toPlainText().isEmpty()) << notes->toPlainText().toStdString();
    const auto undone = list.transactionAtRow(list.rowOfObjectID(list.transactionAtRow(0)->objectID()));
    EXPECT_TRUE(!undone->additionalInfo() || !undone->additionalInfo()->note()
                || undone->additionalInfo()->note()->string.isEmpty());

    // Typed again, and the program quit: saved without being asked.
    const QString typed = QStringLiteral("Call back on Tuesday");
    QTest::mouseClick(notes->viewport(), Qt::LeftButton);
    QTest::keyClicks(notes, typed);
    EXPECT_EQ(m_journey->quit(), 0);

    // Launched again: the transaction shows the note.
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    QApplication::processEvents();
    auto& relaunched = m_journey->delegate().mainWindowController()->transactionModel();
    int row = -1;
    for (int r = 0; r < relaunched.rowCount() && row < 0; ++r)
        row = relaunched.transactionAtRow(r)->transactionID() == id ? r : -1;
    ASSERT_GE(row, 0);
    table = m_journey->mainWindow().transactionsTableView();
    table->scrollTo(table->model()->index(row, 0));
    testsupport::clickRow(table, row);
    QApplication::processEvents();
    EXPECT_EQ(m_journey->mainWindow().userNotesTextView()->toPlainText(), typed);
    EXPECT_EQ(m_journey->quit(), 0);

    // And the user-data backup beside the store holds it, read as the program reads it.
    const QString backupPath = QVUserDataBackup::defaultPathToUserDataBackup();
    EXPECT_TRUE(backupPath.startsWith(m_journey->supportFolder())) << backupPath.toStdString();
    QVUserDataBackup backup([backupPath] { return backupPath; });
    EXPECT_TRUE(backup.readError().isEmpty()) << backup.readError().toStdString();
    const auto record = backup.transactionDictForTransactionID(id);
    ASSERT_TRUE(record && record->note);
    EXPECT_EQ(record->note->string, typed);
}

TEST_F(DownloadJourney, RefundsFullAndPartialReachPayPalAndTheFollowUpDownloadsListThem)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));

    // Two completed payments received, refunded as a user would: selected, "Refund…", the sheet.
    QStringList payments;
    for (const FakeTransaction& t : m_journey->paypal().transactions(0)) {
        if (t.type == u"Payment" && t.status == u"Completed" && t.receiverID == m_journey->paypal().account(0).palID
            && QString(t.grossAmount.value).remove(u',').toDouble() > 2)
            payments << t.transactionID;
    }
    ASSERT_GE(payments.size(), 2);
    struct Refund {
        const char* name;
        bool partial;
        QString amount;
    } refunds[] = {{"full", false, QString()}, {"partial", true, QStringLiteral("1.50")}};
    auto& list = m_journey->delegate().mainWindowController()->transactionModel();
    QTableView* table = m_journey->mainWindow().transactionsTableView();
    for (int i = 0; i < 2; ++i) {
        const Refund& refund = refunds[i];
        SCOPED_TRACE(refund.name);
        int row = -1;
        for (int r = 0; r < list.rowCount() && row < 0; ++r)
            row = list.transactionAtRow(r)->transactionID() == payments[i] ? r : -1;
        ASSERT_GE(row, 0);
        table->scrollTo(table->model()->index(row, 0));
        testsupport::clickRow(table, row);
        QAction* command = m_journey->action(QStringLiteral("refundTransaction"));
        ASSERT_TRUE(command);
        ASSERT_TRUE(QTest::qWaitFor([&] { return command->isEnabled(); }, 5000))
            << table->selectionModel()->selectedRows().size() << " rows selected; "
            << list.transactionAtRow(row)->transactionType().toStdString();
        command->trigger();
        QVRefundWindowController* sheet = nullptr;
        for (auto* shown : m_journey->mainWindow().findChildren<QVRefundWindowController*>())
            sheet = shown->isVisible() ? shown : sheet;
        ASSERT_TRUE(sheet);
        QRadioButton* kind = refund.partial ? sheet->partialRefundButton() : sheet->fullRefundButton();
        QTest::mouseClick(kind, Qt::LeftButton, Qt::NoModifier, QPoint(8, kind->height() / 2));
        if (refund.partial)
            testsupport::typeInto(sheet->amountField(), refund.amount);
        sheet->memoField()->setFocus();
        QTest::keyClicks(sheet->memoField(), QStringLiteral("Sorry about that"));
        const int rowsBefore = listedRows();
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton); // the confirmation is answered "OK"

        // The request reaches PayPal; the follow-up downloads bring the refund into the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_journey->paypal().service().refunds().size() == i + 1; }, kPatienceMs));
        const fakepaypal::FakeRefundRecord record = m_journey->paypal().service().refunds().last();
        EXPECT_EQ(record.transactionID, payments[i]);
        EXPECT_EQ(record.refundType, refund.partial ? QStringLiteral("Partial") : QStringLiteral("Full"));
        EXPECT_EQ(record.memo, QStringLiteral("Sorry about that"));
        if (refund.partial) {
            EXPECT_EQ(record.amountText.trimmed(), refund.amount);
        }
        ASSERT_FALSE(record.refundTransactionID.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !m_journey->delegate().isDownloadingTransaction() && listedRows() == rowsBefore + 1; }, kPatienceMs))
            << listedRows() << " rows, " << rowsBefore << " before";
    }
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), ledgerOf(m_journey->paypal().transactions(0)));
}

TEST_F(DownloadJourney, SendMoneyToTwoReceiversReachesPayPalInOneMassPaymentAndTheDebitIsListed)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));

    QAction* command = m_journey->action(QStringLiteral("sendMoney"));
    ASSERT_TRUE(command && command->isEnabled());
    command->trigger();
    const QList<QVSendPaymentWindowController*> windows = QVSendPaymentWindowController::visibleControllers();
    ASSERT_EQ(windows.size(), 1);
    QPointer<QVSendPaymentWindowController> window = windows.front();
    testsupport::typeInto(window->receiverTokenField(), QStringLiteral("ann@example.com, bob@example.com"));
    testsupport::typeInto(window->amountField(), QStringLiteral("5.00"));
    testsupport::typeInto(window->subjectField(), QStringLiteral("Thanks"));
    ASSERT_TRUE(window->canSend()) << window->validationMessage().toStdString();
    const int rowsBefore = listedRows();
    const qsizetype alertsBefore = m_journey->alertHeadlines().size();
    window->sendToolbarItem()->trigger(); // the confirmation is answered "Send Money"

    ASSERT_TRUE(QTest::qWaitFor([&] { return m_journey->paypal().service().massPayments().size() == 1; }, kPatienceMs));
    const fakepaypal::FakeMassPayRecord payment = m_journey->paypal().service().massPayments().front();
    ASSERT_EQ(payment.items.size(), 2);
    EXPECT_EQ(payment.items[0].receiverEmail, QStringLiteral("ann@example.com"));
    EXPECT_EQ(payment.items[1].receiverEmail, QStringLiteral("bob@example.com"));
    EXPECT_EQ(payment.items[0].amountText.trimmed(), QStringLiteral("5.00"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m_journey->alertHeadlines().contains(QStringLiteral("PayPal sent the money successfully.")); }, kPatienceMs))
        << m_journey->alertHeadlines().mid(alertsBefore).join(u'\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !m_journey->delegate().isDownloadingTransaction() && listedRows() > rowsBefore; }, kPatienceMs));
    if (window) // a window whose payment went out closes by itself
        window->close();
    EXPECT_EQ(m_journey->quit(), 0);
    const Ledger stored = storedLedger(m_journey->storePath());
    EXPECT_TRUE(stored.contains(payment.transactionID)) << payment.transactionID.toStdString();
    EXPECT_EQ(stored, ledgerOf(m_journey->paypal().transactions(0)));
}

TEST_F(DownloadJourney, AccountsAddedReorderedAndDeletedInThePreferencesShowInTheSourceListAndTheKeyring)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));

    // "Preferences…", the Accounts pane, a second account with the fake's second credentials.
    QVPreferencesWindowController* preferences = openPreferences();
    ASSERT_TRUE(preferences);
    preferences->paneAction(QVPreferencesWindowController::Accounts)->trigger();
    QTest::mouseClick(preferences->addAccountButton(), Qt::LeftButton);
    ASSERT_EQ(preferences->editor().accounts().size(), 2u);
    const QString secondID = preferences->editor().accounts().back()->uniqueID();
    const testsupport::FakePayPalAccount& second = m_journey->paypal().account(1);
    CredentialFields* fields = preferences->credentialFields();
    testsupport::typeInto(fields->accountNameField(), QStringLiteral("second@example.com"));
    testsupport::typeInto(fields->usernameField(), second.username);
    testsupport::typeInto(fields->passwordField(), second.password);
    testsupport::typeInto(fields->signatureField(), second.signature);

    // Dragged above the first one.
    AccountListView* list = preferences->accountsTableView();
    testsupport::clickRow(list, 1);
    testsupport::dropRows(list, {1}, list->visualRect(list->model()->index(0, 0)).topLeft() + QPoint(10, 1));
    preferences->close();
    for (const platform::AlertRequest& shown : m_journey->alerts()->shown())
        ADD_FAILURE() << shown.messageText.toStdString() << ": " << shown.informativeText.toStdString();
    EXPECT_TRUE(QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(secondID).has_value());
    const QStringList reordered{QStringLiteral("ACCOUNTS/second@example.com"), QStringLiteral("ACCOUNTS/shop@example.com")};
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_journey->sourceListRows().mid(0, 2) == reordered; }, 10000))
        << m_journey->sourceListRows().join(u'\n').toStdString();

    // Deleted again: gone from the source list and from the keyring.
    m_journey->action(QStringLiteral("preferencesAction"))->trigger();
    testsupport::clickRow(preferences->accountsTableView(), 0);
    QTest::mouseClick(preferences->removeAccountButton(), Qt::LeftButton); // the confirmation answers OK
    preferences->close();
    EXPECT_FALSE(QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(secondID).has_value());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !m_journey->sourceListRows().contains(QStringLiteral("ACCOUNTS/second@example.com")); }, 10000));
    EXPECT_TRUE(m_journey->sourceListRows().contains(QStringLiteral("ACCOUNTS/shop@example.com")));
    EXPECT_EQ(m_journey->quit(), 0);
}
