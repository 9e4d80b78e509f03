// The preferences of a user's existing account, changed in the running program (its own assembly)
// against the fake PayPal over https, a real store file and the real Secret Service: API
// credentials renewed at PayPal and typed into the Accounts pane, and the start-up download
// switched on and off in the General pane.
#include "app/QVAppDelegate.h"
#include "app/accounts/AccountListView.h"
#include "app/accounts/CredentialFields.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/preferences/QVPreferencesWindowController.h"
#include "app/sheets/QVDownloadRange.h"
#include "store/credentials/QVAccountManager.h"
#include "tests/support/app/DownloadJourneyTest.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>

using testsupport::kJourneyPatienceMs;
using testsupport::Ledger;
using testsupport::ledgerOf;
using testsupport::storedLedger;

namespace {

// Longer than the program waits after its launch before the start-up download.
constexpr int kStartupDownloadWaitMs = 7000;

class AccountPreferencesJourney : public testsupport::DownloadJourneyTest {
protected:
    // The calls that reached the service since it last forgot them, with these API credentials.
    int callsWith(const QString& password, const QString& signature)
    {
        int count = 0;
        for (const fakepaypal::FakeCall& call : m_journey->paypal().service().calls())
            count += call.soapPassword == password && call.soapSignature == signature ? 1 : 0;
        return count;
    }

    // Whether the start-up download switch is on, after a click on it in the General pane when asked.
    bool clickStartupDownload()
    {
        QVPreferencesWindowController* preferences = openPreferences();
        if (!preferences)
            return false;
        preferences->paneAction(QVPreferencesWindowController::General)->trigger();
        QCheckBox* box = preferences->downloadAtStartupBox();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
        const bool on = box->isChecked();
        preferences->close();
        return on;
    }
};

} // namespace

TEST_F(AccountPreferencesJourney, RenewedCredentialsTypedInTheAccountsPaneReachPayPalAndTheRefusalNoLongerShows)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));

    // The API password and signature are renewed at PayPal: the ones the program holds are refused.
    const QString username = m_journey->paypal().account(0).username;
    const QString oldPassword = m_journey->paypal().account(0).password;
    const QString oldSignature = m_journey->paypal().account(0).signature;
    // The second account's have the shape PayPal gives them.
    const QString newPassword = m_journey->paypal().account(1).password;
    const QString newSignature = m_journey->paypal().account(1).signature;
    m_journey->paypal().service().updateAccount(username, [&](fakepaypal::FakePayPalAccount& account) {
        account.password = newPassword;
        account.signature = newSignature;
    });
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    ASSERT_TRUE(QTest::qWaitFor([&] { return accountSubtitle() == u"Invalid credentials!"; }, kJourneyPatienceMs))
        << accountSubtitle().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kJourneyPatienceMs));
    const QList<testsupport::FakeTransaction> added = m_journey->paypal().addNewTransactions(0, 3);
    const Ledger expected = ledgerOf(m_journey->paypal().transactions(0));

    // "Preferences…", the Accounts pane, the account selected and the new password and signature typed in.
    QVPreferencesWindowController* preferences = openPreferences();
    ASSERT_TRUE(preferences);
    preferences->paneAction(QVPreferencesWindowController::Accounts)->trigger();
    testsupport::clickRow(preferences->accountsTableView(), 0);
    CredentialFields* fields = preferences->credentialFields();
    ASSERT_EQ(fields->usernameField()->text(), username);
    testsupport::typeInto(fields->passwordField(), newPassword);
    testsupport::typeInto(fields->signatureField(), newSignature);
    m_journey->paypal().service().clearCalls();
    preferences->close();
    for (const platform::AlertRequest& shown : m_journey->alerts()->shown())
        ADD_FAILURE() << shown.messageText.toStdString() << ": " << shown.informativeText.toStdString();

    // The keyring item holds the new ones; the same user name keeps every stored transaction.
    const auto stored = QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(m_accountID);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value(kQVAccountUsernameKey).toString(), username);
    EXPECT_EQ(stored->value(kQVAccountPasswordKey).toString(), newPassword);
    EXPECT_EQ(stored->value(kQVAccountSignatureKey).toString(), newSignature);

    // Closing the window downloads the account afresh, with the new credentials only; the refusal goes.
    m_callsBefore = 0;
    ASSERT_TRUE(downloadDone(int(expected.size()))) << listedRows() << " rows listed of " << expected.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kJourneyPatienceMs));
    EXPECT_GT(callsWith(newPassword, newSignature), 0);
    EXPECT_EQ(callsWith(oldPassword, oldSignature), 0);
    EXPECT_NE(accountSubtitle(), QStringLiteral("Invalid credentials!"));
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), expected);
}

TEST_F(AccountPreferencesJourney, TheStartupDownloadSwitchedOnDownloadsAtTheNextLaunchAndSwitchedOffCallsNothing)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));

    // Switched on: the next launch downloads what arrived meanwhile, unasked.
    ASSERT_TRUE(clickStartupDownload());
    EXPECT_EQ(m_journey->quit(), 0);
    m_journey->paypal().addNewTransactions(0, 3);
    const Ledger expected = ledgerOf(m_journey->paypal().transactions(0));
    m_journey->paypal().service().clearCalls();
    m_callsBefore = 0;
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    ASSERT_TRUE(downloadDone(int(expected.size()))) << listedRows() << " rows listed of " << expected.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kJourneyPatienceMs));
    EXPECT_EQ(storedLedger(m_journey->storePath()), expected);

    // Switched off: the next launch leaves the service alone.
    ASSERT_FALSE(clickStartupDownload());
    EXPECT_EQ(m_journey->quit(), 0);
    m_journey->paypal().addNewTransactions(0, 3);
    m_journey->paypal().service().clearCalls();
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    QTest::qWait(kStartupDownloadWaitMs);
    EXPECT_EQ(m_journey->paypal().service().callCount(), 0);
    EXPECT_EQ(listedRows(), expected.size());
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), expected);
}
