// More transactions in one second than one search page holds (a mass payment to many receivers),
// through the program's own assembly, the fake PayPal over https, a real store file and the real
// Secret Service: what the second holds beyond the page and the whole older history are stored;
// where PayPal's filters cannot reach all of a second, the status area says so and the next
// download reaches back to that second.
#include "app/QVAppDelegate.h"
#include "app/help/QVAgreementPanelController.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/sheets/QVDownloadRange.h"
#include "app/sourcelist/SourceListModel.h"
#include "tests/support/app/DownloadJourneyTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <limits>

using testsupport::FakeTransaction;
using testsupport::Ledger;
using testsupport::ledgerOf;
using testsupport::storedLedger;

namespace {

constexpr int kPatienceMs = testsupport::kJourneyPatienceMs;
constexpr qint64 kSecond = 1'000'000;

class CrowdedSecondJourney : public testsupport::DownloadJourneyTest {
protected:
    testsupport::FakeHistoryOptions history() const override
    {
        testsupport::FakeHistoryOptions options = DownloadJourneyTest::history();
        options.transactionsPerAccount = 200; // older than the crowded second, within the first download
        return options;
    }

    // The first second of the current one, `secondsAgo` back.
    static qint64 secondAgo(qint64 secondsAgo)
    {
        return (QDateTime::currentSecsSinceEpoch() - secondsAgo) * kSecond;
    }

    // The earliest StartDate of the searches sent since the calls were last cleared.
    qint64 earliestSearchStart()
    {
        qint64 earliest = std::numeric_limits<qint64>::max();
        for (const auto& call : m_journey->paypal().service().calls()) {
            if (call.operation != u"TransactionSearch")
                continue;
            const QDateTime start = QDateTime::fromString(call.fields.value(QStringLiteral("StartDate")),
                                                          QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (start.isValid())
                earliest = std::min(earliest, QDateTime(start.date(), start.time(), QTimeZone::utc()).toSecsSinceEpoch() * kSecond);
        }
        return earliest;
    }

    QString incompleteMessage(int listed, qint64 second)
    {
        auto& sources = m_journey->delegate().mainWindowController()->sourceListModel();
        const QString account = sources.indexOfAccount(m_accountID).data(Qt::DisplayRole).toString();
        const QString when = QDateTime::fromMSecsSinceEpoch(second / 1000, QTimeZone::utc())
                                 .toLocalTime()
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return QStringLiteral("The last download from %1 is incomplete: PayPal listed %2 of the transactions of %3 "
                              "and may hold more of that second. Nothing stored was lost; the next download tries again.")
            .arg(account, QString::number(listed), when);
    }
};

} // namespace

TEST_F(CrowdedSecondJourney, MoreThanAPageInOneSecondAndTheWholeOlderHistoryAreStored)
{
    // 130 at once, of every kind, newer than the rest of the history.
    const QList<FakeTransaction> crowd = m_journey->paypal().addTransactionsInOneSecond(0, 130, secondAgo(1));
    ASSERT_GE(crowd.size(), 130);
    Ledger served;
    ASSERT_NO_FATAL_FAILURE(firstRunWithDownload(&served));
    EXPECT_GE(served.size(), 330);
    EXPECT_TRUE(downloadFailureShown(QString())) << downloadFailureText().toStdString();
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()), served);
}

TEST_F(CrowdedSecondJourney, ASecondPayPalCannotListWholeIsToldAndTheNextDownloadReachesBackToIt)
{
    // 130 that only the "MassPay" class finds besides "All", three days back: beyond the day that
    // "since the last download" reaches back before the last download.
    const qint64 second = secondAgo(3 * 86400);
    const QList<FakeTransaction> crowd =
        m_journey->paypal().addTransactionsInOneSecond(0, 130, second, QStringLiteral("MassPay"));
    ASSERT_GE(crowd.size(), 130);
    QSet<QString> crowdIDs;
    for (const FakeTransaction& t : crowd)
        crowdIDs.insert(t.transactionID);

    testsupport::whenModalShowsUp<QVAgreementPanelController>(
        [](QVAgreementPanelController* panel) { QTest::mouseClick(panel->agreeButton(), Qt::LeftButton); });
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    ASSERT_NO_FATAL_FAILURE(enterFirstAccount());
    const Ledger served = ledgerOf(m_journey->paypal().transactions(0));
    const int reachable = int(served.size()) - (int(crowd.size()) - 100);
    ASSERT_TRUE(downloadDone(reachable)) << listedRows() << " rows listed of " << reachable;

    // The status area names the account, the second and how many PayPal listed of it.
    const QString message = incompleteMessage(100, second);
    EXPECT_TRUE(downloadFailureShown(message)) << downloadFailureText().toStdString();
    // Everything else is stored, and of the crowded second exactly what PayPal listed.
    Ledger stored;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            stored = storedLedger(m_journey->storePath());
            return everyOperationEnded() && stored.size() == reachable;
        },
        kPatienceMs));
    int storedOfCrowd = 0;
    for (auto it = served.cbegin(); it != served.cend(); ++it) {
        if (crowdIDs.contains(it.key()))
            storedOfCrowd += stored.contains(it.key()) ? 1 : 0;
        else
            EXPECT_EQ(stored.value(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(storedOfCrowd, 100);
    EXPECT_EQ(stored.size(), reachable);

    // The next download since the last one reaches back to that second again, and says so again.
    m_journey->paypal().service().clearCalls();
    m_callsBefore = 0;
    ASSERT_NO_FATAL_FAILURE(downloadRange(kQVDownloadRangeSinceLastDownload));
    ASSERT_TRUE(downloadDone(reachable)) << listedRows() << " rows listed of " << reachable;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return everyOperationEnded() && earliestSearchStart() != std::numeric_limits<qint64>::max(); },
        kPatienceMs));
    EXPECT_LE(earliestSearchStart(), second);
    EXPECT_TRUE(downloadFailureShown(message)) << downloadFailureText().toStdString();
    EXPECT_EQ(m_journey->quit(), 0);
    EXPECT_EQ(storedLedger(m_journey->storePath()).size(), reachable);
}
