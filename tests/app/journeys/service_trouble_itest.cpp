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
    // A slow service is no refusal of the credentials; the status area says what happened.
    EXPECT_NE(accountSubtitle(), QStringLiteral("Invalid credentials!"));
    EXPECT_TRUE(downloadFailureShown(downloadFailureMessage(QStringLiteral("PayPal did not answer in time"))))
        << downloadFailureText().toStdString();

    // Answered in time again: "since the last download" brings what the slow one did not.
    m_journey->paypal().recover();
    QVPreferencesManager::sharedQVPreferencesManager().setPayPalRequestTimeoutForTests(0);
    m_callsBefore = m_journey->paypal().service().callCount();
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    ASSERT_TRUE(downloadDone(int(expected.size()))) << listedRows() << " rows listed of " << expected.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kJourneyPatienceMs));
    EXPECT_TRUE(downloadFailureShown(QString())) << downloadFailureText().toStdString();
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), expected);
}

TEST_F(ServiceTroubleJourney, AServiceAnsweringAnotherAccountsHistoryLosesNothingStoredAndTheRightAnswersCompleteIt)
{
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));
    const QString username = m_journey->paypal().account(0).username;
    const fakepaypal::FakePayPalAccount own = *m_journey->paypal().service().account(username);
    const fakepaypal::FakePayPalAccount other = m_journey->paypal().account(1);
    const QList<testsupport::FakeTransaction> otherHistory = m_journey->paypal().transactions(1);
    const Ledger otherLedger = ledgerOf(otherHistory);

    // The service mixes up its accounts: the first account's credentials get the second's PayPal ID,
    // balances and whole history.
    m_journey->paypal().service().updateAccount(username, [&](fakepaypal::FakePayPalAccount& account) {
        account.palID = other.palID;
        account.balances = other.balances;
        account.transactions = otherHistory;
    });
    // Both histories come in whole.
    Ledger bothHistories = served;
    bothHistories.insert(otherLedger);
    m_callsBefore = m_journey->paypal().service().callCount();
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeAll));
    ASSERT_TRUE(downloadDone(int(bothHistories.size()))) << listedRows() << " rows listed of " << bothHistories.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kJourneyPatienceMs));

    // Every transaction stored before is still there, unchanged and once; nothing but the two
    // histories came in. (The answers carry nothing the program could tell another account by.)
    // And they are in the file, not only in the window, once the download is shown as ended.
    const Ledger mixed = storedLedger(m_journey->storePath());
    EXPECT_EQ(mixed, bothHistories) << mixed.size() << " stored of " << bothHistories.size();
    for (auto stored = served.cbegin(); stored != served.cend(); ++stored)
        EXPECT_EQ(mixed.value(stored.key()), stored.value()) << stored.key().toStdString();
    for (auto stored = mixed.cbegin(); stored != mixed.cend(); ++stored)
        EXPECT_TRUE(served.contains(stored.key()) || otherLedger.value(stored.key()) == stored.value())
            << stored.key().toStdString();
    EXPECT_EQ(listedRows(), mixed.size());
    EXPECT_TRUE(m_journey->action(QStringLiteral("updateTransactions"))->isEnabled());

    // The service answers the account's own history again, with new payments: they come in, and
    // what was stored stays as it was.
    m_journey->paypal().service().updateAccount(username, [&](fakepaypal::FakePayPalAccount& account) {
        account.palID = own.palID;
        account.balances = own.balances;
        account.transactions = own.transactions;
    });
    const QList<testsupport::FakeTransaction> added = m_journey->paypal().addNewTransactions(0, 4);
    ASSERT_FALSE(added.isEmpty());
    Ledger expected = mixed;
    expected.insert(ledgerOf(added));
    m_callsBefore = m_journey->paypal().service().callCount();
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    ASSERT_TRUE(downloadDone(int(expected.size()))) << listedRows() << " rows listed of " << expected.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyOperationEnded(); }, kJourneyPatienceMs));
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), expected);
}
