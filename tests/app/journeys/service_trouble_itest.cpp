// A PayPal that misbehaves without refusing anything, met through the program's own assembly, the
// fake PayPal over https, a real store file and the real Secret Service: a service slower than the
// program waits for, and a service that answers another account's history to the account's
// credentials. Either way nothing stored is lost or stored twice, and the window stays usable.
#include "app/QVAppDelegate.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/sheets/QVDownloadRange.h"
#include "store/preferences/QVPreferencesManager.h"
#include "tests/support/app/DownloadJourneyTest.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtTest/QTest>

using testsupport::FakeFault;
using testsupport::kJourneyPatienceMs;
using testsupport::Ledger;
using testsupport::ledgerOf;
using testsupport::storedLedger;

namespace {

class ServiceTroubleJourney : public testsupport::DownloadJourneyTest {
protected:
    void TearDown() override
    {
        QVPreferencesManager::sharedQVPreferencesManager().setPayPalRequestTimeoutForTests(0);
        DownloadJourneyTest::TearDown();
    }

    // The download asked for has reached the service and every operation of it has ended.
    bool downloadEnded(int callsBefore)
    {
        return QTest::qWaitFor(
            [&] { return m_journey->paypal().service().callCount() > callsBefore && everyOperationEnded(); },
            kJourneyPatienceMs);
    }
};

} // namespace

TEST_F(ServiceTroubleJourney, AServiceSlowerThanTheTimeOutLosesNothingAndTheNextTimelyDownloadCompletesTheHistory)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));
    m_journey->paypal().addNewTransactions(0, 5);
    const Ledger expected = ledgerOf(m_journey->paypal().transactions(0));

    // Every answer comes well after the program has stopped waiting for it.
    QVPreferencesManager::sharedQVPreferencesManager().setPayPalRequestTimeoutForTests(1);
    m_journey->paypal().failWith(FakeFault::Latency, QString(), 4000);
    const int callsBefore = m_journey->paypal().service().callCount();
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    ASSERT_TRUE(downloadEnded(callsBefore));

    // The download ended, the window is usable, and the store holds what it held, once.
    EXPECT_TRUE(m_journey->mainWindow().isEnabled());
    EXPECT_TRUE(m_journey->action(QStringLiteral("updateTransactions"))->isEnabled());
    EXPECT_EQ(listedRows(), served.size());
    EXPECT_EQ(storedLedger(m_journey->storePath()), served);
    // A slow service is no refusal of the credentials.
    EXPECT_NE(accountSubtitle(), QStringLiteral("Invalid credentials!"));

    // Answered in time again: "since the last download" brings what the slow one did not.
    m_journey->paypal().recover();
    QVPreferencesManager::sharedQVPreferencesManager().setPayPalRequestTimeoutForTests(0);
    m_callsBefore = m_journey->paypal().service().callCount();
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    ASSERT_TRUE(downloadDone(int(expected.size()))) << listedRows() << " rows listed of " << expected.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kJourneyPatienceMs));
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), expected);
}
