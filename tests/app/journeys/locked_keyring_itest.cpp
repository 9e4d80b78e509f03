// A keyring that is locked when the program starts (the session's keyring not yet unlocked), met
// through the program's own assembly, the fake PayPal over https, a real store file and the real
// Secret Service of scripts/with-test-keyring.sh, locked and unlocked over D-Bus.
#include "app/QVAppDelegate.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/sheets/QVDownloadRange.h"
#include "store/credentials/QVAccountManager.h"
#include "tests/support/app/DownloadJourneyTest.h"
#include "tests/support/platform/TestKeyring.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

using testsupport::kJourneyPatienceMs;
using testsupport::Ledger;
using testsupport::ledgerOf;
using testsupport::storedLedger;

namespace {

class LockedKeyringJourney : public testsupport::DownloadJourneyTest {
protected:
    void TearDown() override
    {
        // The next test finds the keyring as the script left it.
        if (testsupport::testKeyringLocked().value_or(false))
            EXPECT_EQ(testsupport::unlockTestKeyring(), QString());
        DownloadJourneyTest::TearDown();
    }
};

} // namespace

TEST_F(LockedKeyringJourney, IsToldAtLaunchLosesNothingAndOnceUnlockedTheDownloadWorks)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));
    EXPECT_EQ(m_journey->quit(), 0);
    m_journey->paypal().addNewTransactions(0, 4);
    const Ledger expected = ledgerOf(m_journey->paypal().transactions(0));

    // The session's keyring is locked when the program starts (no prompt can show here).
    ASSERT_EQ(testsupport::lockTestKeyring(), QString());
    ASSERT_EQ(testsupport::testKeyringLocked(), std::optional<bool>(true));
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_journey->alertHeadlines().isEmpty(); }, kJourneyPatienceMs));
    EXPECT_EQ(m_journey->alertHeadlines(), QStringList{QStringLiteral("The keyring is locked")});

    // Nothing stored is lost: every transaction is listed, and the window takes commands.
    EXPECT_EQ(listedRows(), served.size());
    EXPECT_TRUE(m_journey->mainWindow().isEnabled());
    const int callsBefore = m_journey->paypal().service().callCount();
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    QApplication::processEvents();
    EXPECT_TRUE(everyOperationEnded());
    EXPECT_EQ(m_journey->paypal().service().callCount(), callsBefore); // nothing to send without credentials
    EXPECT_EQ(storedLedger(m_journey->storePath()), served);

    // Unlocked: the account is back in the source list and "since the last download" completes the history.
    ASSERT_EQ(testsupport::unlockTestKeyring(), QString());
    m_callsBefore = callsBefore;
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    ASSERT_TRUE(downloadDone(int(expected.size()))) << listedRows() << " rows listed of " << expected.size();
    EXPECT_TRUE(m_journey->sourceListRows().contains(QStringLiteral("ACCOUNTS/shop@example.com")))
        << m_journey->sourceListRows().join(u'\n').toStdString();
    EXPECT_NE(accountSubtitle(), QStringLiteral("Invalid credentials!"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kJourneyPatienceMs));
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), expected);
    // The credentials are as the wizard stored them.
    const auto credentials = QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(m_accountID);
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->value(kQVAccountUsernameKey).toString(), m_journey->paypal().account(0).username);
}
