// Download scheduling over a store file: the last-download rules, the start dates of the automatic
// downloads, the timer's modes, the example database and the handlers' balance and detail rules.
#include "sync/QVDownloadScheduler.h"
#include "sync/QVOperationResultHandlers.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/preferences/QVPreferencesManager.h"
#include "sync/QVGetPayPalBalanceOperation.h"
#include "sync/QVPayPalGetTransactionDetailOperation.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "sync/QVPayPalTransactionSearchOperation.h"
#include "sync/QVProgressManager.h"
#include "sync/QVOperationQueueMonitor.h"
#include "tests/support/sync/NotificationRecorder.h"
#include "tests/support/sync/ScriptedPayPalConnection.h"
#include "tests/support/sync/QuorvelTestStore.h"
#include "tests/support/sync/RecordingAppDelegate.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>

#include <mutex>

using namespace quorvel::test;
using store::Timestamp;

namespace {

// In microseconds, like all the times here, so that half of it is the 12 hours used after a
// refund.
constexpr qint64 kDay = QVDownloadScheduler::kDay;

// Runs a real scheduler and its handlers over a test store and a settings file of its own.
// Operations handed to the queue are only collected, so a test calls the scheduler and then reads
// the dates and accounts of what it would have run. The clock and the frontmost state are plain
// members that the scheduler reads through callbacks.
class Scheduling : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVDownloadEnvironment env;
        env.context = [this] { return db.context.get(); };
        env.delegate = &delegate;
        env.preferences = &preferences;
        env.factory = &factory;
        // Nothing is started here. The list only grows, so a test that looks at several steps has
        // to clear it between them.
        env.enqueue = [this](const std::shared_ptr<QVGenericPayPalOperation>& op) { queued.push_back(op); };
        env.cancelAllOperations = [] {};
        env.credentials = [](const QString& id) -> std::optional<QVariantMap> {
            if (id == QStringLiteral("NOCREDS"))
                return std::nullopt;
            return QVariantMap{{QStringLiteral("uniqueid"), id}, {QStringLiteral("username"), QStringLiteral("u")},
                               {QStringLiteral("password"), QStringLiteral("p")}};
        };
        // An address on this machine for either value of the flag, so an operation that does get
        // started does not reach PayPal.
        env.apiURL = [](bool) { return QStringLiteral("http://127.0.0.1:9/2.0/"); };
        env.now = [this] { return Timestamp{now}; };
        // Read at the time of the call, so a test can change the member after the scheduler has
        // been built.
        env.applicationIsActive = [this] { return active; };
        scheduler = std::make_unique<QVDownloadScheduler>(env);
        // The handlers refer to the scheduler, so it has to exist first and be destroyed last; the
        // order of the members below sees to that.
        handlers = std::make_unique<QVOperationResultHandlers>(*scheduler);
        auto a = QVPayPalAccount::accountWithUniqueID(QStringLiteral("ACC"), *db.context);
        ASSERT_TRUE(a);
        account = a.value();
    }

    // Picks the operations of one type and keeps the order in which they were queued, which the
    // refund and account order checks rely on.
    template <class Op>
    std::vector<std::shared_ptr<Op>> queuedOf()
    {
        std::vector<std::shared_ptr<Op>> out;
        for (const auto& op : queued)
            if (auto typed = std::dynamic_pointer_cast<Op>(op))
                out.push_back(typed);
        return out;
    }

    qint64 now = 1'710'000'000LL * 1'000'000; // 2024-03-09
    bool active = false;
    QuorvelTestStore db;
    RecordingAppDelegate delegate;
    // Declared before the settings that take their path from it, so it exists when they are opened
    // and is removed only after they are gone. A new directory for each test keeps settings from
    // carrying over.
    QTemporaryDir settingsDir;
    platform::UserDefaults defaults{settingsDir.filePath(QStringLiteral("settings.plist"))};
    QVPreferencesManager preferences{&defaults};
    QVPayPalTransactionFactory factory;
    std::vector<std::shared_ptr<QVGenericPayPalOperation>> queued;
    std::unique_ptr<QVDownloadScheduler> scheduler;
    std::unique_ptr<QVOperationResultHandlers> handlers;
    std::shared_ptr<QVPayPalAccount> account;
};

} // namespace

TEST_F(Scheduling, RecordingACompletedDownload)
{
    // Dates are offsets from now, and nullopt means no date. The recorded date moves to the end of
    // the download only if the download began at or before it. With -5 days recorded and a
    // download from -2 days, days -5 to -2 were not covered, so -5 stays. An unreached second caps
    // the result: with -3 days unreached, a recorded -5 moves up to -3 and a recorded -1 moves
    // back to it.
    const struct {
        const char* name;
        std::optional<qint64> recorded, start, end;
        std::optional<qint64> expected;
        std::optional<qint64> unreached = std::nullopt; // a second the search could not list whole
    } cases[] = {
        {"first download", std::nullopt, -10 * kDay, 0, 0},
        {"from before the recorded date to now", -5 * kDay, -10 * kDay, 0, 0},
        {"started after the recorded date: a gap", -5 * kDay, -2 * kDay, 0, -5 * kDay},
        {"ended before the recorded date", -5 * kDay, -10 * kDay, -7 * kDay, -5 * kDay},
        {"an end in the future counts as now", -5 * kDay, -10 * kDay, 2 * kDay, 0},
        {"no end is now", -5 * kDay, -10 * kDay, std::nullopt, 0},
        // The next download must reach back to a second that could not be listed whole.
        {"first download, a second unreached", std::nullopt, -10 * kDay, 0, -3 * kDay, -3 * kDay},
        {"moves up to the unreached second only", -5 * kDay, -10 * kDay, 0, -3 * kDay, -3 * kDay},
        {"moves back to the unreached second", -1 * kDay, -10 * kDay, 0, -3 * kDay, -3 * kDay},
        {"already before the unreached second", -5 * kDay, -10 * kDay, -7 * kDay, -5 * kDay, -4 * kDay},
        {"a gap and an unreached second after it", -5 * kDay, -2 * kDay, 0, -5 * kDay, -kDay},
    };
    for (const auto& c : cases) {
        // Writing nullopt removes the date left by the row before, so the rows do not depend on
        // each other.
        preferences.setLastDownloadDate(c.recorded ? std::optional<Timestamp>(Timestamp{now + *c.recorded}) : std::nullopt,
                                        QStringLiteral("ACC"));
        scheduler->recordCompletedDownloadForAccountID(QStringLiteral("ACC"), Timestamp{now + *c.start},
                                                       c.end ? std::optional<Timestamp>(Timestamp{now + *c.end}) : std::nullopt,
                                                       c.unreached ? std::optional<Timestamp>(Timestamp{now + *c.unreached})
                                                                   : std::nullopt);
        const auto stored = preferences.lastDownloadDateForAccountID(QStringLiteral("ACC"));
        ASSERT_TRUE(stored) << c.name;
        // Settings keep milliseconds.
        EXPECT_EQ(stored->microseconds / 1000, (now + *c.expected) / 1000) << c.name;
    }
}

TEST_F(Scheduling, StartDatesOfTheAutomaticDownloads)
{
    // With neither a recorded date nor a payment in the store there is nothing to start from, so
    // the search goes back as far as is supported.
    EXPECT_EQ(scheduler->sinceLastDownloadStartDateForAccount(*account), QVPreferencesManager::oldestSupportedDate());
    preferences.setLastDownloadDate(Timestamp{now + 3 * kDay}, QStringLiteral("ACC"));
    // A recorded date in the future counts as now, and the usual day of overlap is taken off: 3
    // days ahead gives 1 day ago, not 2 days ahead.
    EXPECT_EQ(scheduler->sinceLastDownloadStartDateForAccount(*account), Timestamp{now - kDay});

    // The start is one day before the last download, but at least 3 days back, or 14 for the long
    // range. Last download 1 day ago: 2 days with the overlap, widened to 3 or 14. 30 days ago
    // gives 31 and 20 days ago gives 21, both already beyond the minimum.
    const struct {
        qint64 lastAgo;
        bool longRange;
        qint64 expectedAgo;
    } cases[] = {{30 * kDay, false, 31 * kDay}, {kDay, false, 3 * kDay}, {kDay, true, 14 * kDay}, {20 * kDay, true, 21 * kDay}};
    // The list starts empty, so the first row shows that the automatic download enters the account
    // itself.
    delegate.setActiveAccounts({});
    for (const auto& c : cases) {
        queued.clear();
        preferences.setLastDownloadDate(Timestamp{now - c.lastAgo}, QStringLiteral("ACC"));
        scheduler->autoupdateTransactionsLong(c.longRange);
        ASSERT_EQ(delegate.activeAccountIDs(), QStringList{QStringLiteral("ACC")});
        ASSERT_EQ(queuedOf<QVGetPayPalBalanceOperation>().size(), 1u);
        const auto searches = queuedOf<QVPayPalTransactionSearchOperation>();
        ASSERT_EQ(searches.size(), 1u);
        // Compared in milliseconds because the start is worked out from a date that went through
        // the settings.
        EXPECT_EQ(searches[0]->startDate().microseconds / 1000, (now - c.expectedAgo) / 1000) << c.lastAgo;
        EXPECT_FALSE(searches[0]->endDate());
        EXPECT_EQ(searches[0]->accountID(), QStringLiteral("ACC"));
    }

    // The example database downloads nothing.
    queued.clear();
    preferences.setUsesExampleDatabase(true);
    scheduler->autoupdateTransactionsLong(true);
    scheduler->updateTransactionsAfterRefund(account, Timestamp{now});
    EXPECT_TRUE(queued.empty());
}

TEST_F(Scheduling, ANewAccountsFirstDownloadIsNotRepeatedByTheStartupDownload)
{
    auto other = QVPayPalAccount::accountWithUniqueID(QStringLiteral("OTHER"), *db.context);
    ASSERT_TRUE(other);
    // The indexes fix the order of the accounts, which the expected lists below depend on.
    account->setIndex(0);
    other.value()->setIndex(1);
    // Sent through the shared notification center, so this also checks that the scheduler listens
    // there. The account travels as an untyped pointer.
    platform::NotificationCenter::defaultCenter().post(kQVGetAccountTransactionsFirstTimeNotification,
                                                       std::static_pointer_cast<void>(account));
    ASSERT_EQ(queuedOf<QVPayPalTransactionSearchOperation>().size(), 1u);
    // Exact to the microsecond, as this start comes from the clock and not from a stored date.
    EXPECT_EQ(queuedOf<QVPayPalTransactionSearchOperation>()[0]->startDate().microseconds, now - 14 * kDay);

    // The start-up download: the other account only; the timer's download takes both again.
    const struct {
        bool longRange;
        QStringList searched;
    } cases[] = {{true, {QStringLiteral("OTHER")}}, {false, {QStringLiteral("ACC"), QStringLiteral("OTHER")}}};
    // The long range stands for the start-up download and runs first, leaving out ACC, which the
    // notification has just downloaded. The short range that follows must take ACC again, so the
    // exception does not last.
    for (const auto& c : cases) {
        queued.clear();
        scheduler->autoupdateTransactionsLong(c.longRange);
        QStringList searched, balanced;
        for (const auto& search : queuedOf<QVPayPalTransactionSearchOperation>())
            searched << search->accountID();
        for (const auto& balance : queuedOf<QVGetPayPalBalanceOperation>())
            balanced << balance->accountID();
        EXPECT_EQ(searched, c.searched) << c.longRange;
        // An account that is left out gets no balance request either.
        EXPECT_EQ(balanced, c.searched) << c.longRange;
    }
}

TEST_F(Scheduling, TheLastDownloadDateIsSeededFromTheNewestPayment)
{
    auto t = QVPayPalTransaction::transactionWithPaypalTransactionID(QStringLiteral("T"), *db.context).value();
    t->setAccount(account);
    t->setPaymentDate(Timestamp{now - 4 * kDay});
    // No date is recorded yet, so the payment date stands in for it.
    EXPECT_EQ(scheduler->lastDownloadDateForAccount(*account), Timestamp{now - 4 * kDay});
    // The download starts only 1 day ago while the newest payment is 4 days old. The date must be
    // stored from the payment; taken from the start of this download, it would hide the 3 days in
    // between from the next automatic one.
    scheduler->updateTransactionsForAccount(account, Timestamp{now - kDay});
    ASSERT_TRUE(preferences.lastDownloadDateForAccountID(QStringLiteral("ACC")));
    EXPECT_EQ(preferences.lastDownloadDateForAccountID(QStringLiteral("ACC"))->microseconds / 1000, (now - 4 * kDay) / 1000);

    // After a refund: 12 hours around the payment, then 12 hours around now.
    queued.clear();
    scheduler->updateTransactionsAfterRefund(account, Timestamp{now - 2 * kDay});
    const auto searches = queuedOf<QVPayPalTransactionSearchOperation>();
    ASSERT_EQ(searches.size(), 2u);
    // With the payment 2 days ago the first search covers 2.5 to 1.5 days ago. The second runs
    // from half a day ago to half a day ahead, so its end lies in the future.
    EXPECT_EQ(searches[0]->startDate().microseconds, now - 2 * kDay - kDay / 2);
    EXPECT_EQ(searches[0]->endDate()->microseconds, now - 2 * kDay + kDay / 2);
    EXPECT_EQ(searches[1]->startDate().microseconds, now - kDay / 2);
    EXPECT_EQ(searches[1]->endDate()->microseconds, now + kDay / 2);
}

TEST_F(Scheduling, TheTimer)
{
    // Intervals are in milliseconds: mode 0 gives 15 minutes and mode 1 an hour. Modes 2 and 7
    // both leave no running timer.
    const struct {
        int mode;
        int interval; // 0: none
    } cases[] = {{0, 900000}, {1, 3600000}, {2, 0}, {7, 0}};
    for (const auto& c : cases) {
        scheduler->startAutoDownloadTimer(); // an old timer to replace
        defaults.setInteger(QStringLiteral("autoTransactionDownloadMode"), c.mode);
        scheduler->startAutoDownloadTimer();
        QTimer* timer = delegate.autoDownloadTimer();
        if (c.interval == 0) {
            // Either no timer or a stopped one will do.
            EXPECT_FALSE(timer && timer->isActive()) << c.mode;
        } else {
            ASSERT_TRUE(timer) << c.mode;
            // A single-shot timer fires once, so the tick handler has to arm it again even when it
            // downloads nothing.
            EXPECT_TRUE(timer->isSingleShot());
            EXPECT_TRUE(timer->isActive());
            EXPECT_EQ(timer->interval(), c.interval);
        }
        // Back to a mode that has a timer, so that the next row again starts with a running one.
        // Otherwise the row for mode 7 would find nothing to stop and prove little.
        defaults.setInteger(QStringLiteral("autoTransactionDownloadMode"), 0);
    }

    // A tick while frontmost with "only in background", or while downloading: nothing, but re-armed.
    defaults.setBool(QStringLiteral("doAutoDownloadOnlyInBackground"), true);
    active = true;
    queued.clear();
    scheduler->handleAutoDownloadTimer();
    EXPECT_TRUE(queued.empty());
    ASSERT_TRUE(delegate.autoDownloadTimer());
    EXPECT_TRUE(delegate.autoDownloadTimer()->isActive());
    // In the background now, so the running download is the only thing left that can hold the tick
    // back.
    active = false;
    delegate.setDownloading(true);
    scheduler->handleAutoDownloadTimer();
    EXPECT_TRUE(queued.empty());
    delegate.setDownloading(false);
    scheduler->handleAutoDownloadTimer();
    // One balance and one search for the only account.
    EXPECT_EQ(queued.size(), 2u);
    // The tick itself arrives through the event loop.
    queued.clear();
    // Shortened to a millisecond so that the test need not wait for the real interval; start()
    // begins the countdown anew.
    delegate.autoDownloadTimer()->setInterval(1);
    delegate.autoDownloadTimer()->start();
    EXPECT_TRUE(spinUntil([&] { return queued.size() == 2; }, 5000));
}

TEST_F(Scheduling, HandlersForBalancesAndEndedSearches)
{
    // A search that found nothing queues no detail fetch.
    auto search = QVGenericPayPalOperation::operationWithConnector<QVPayPalTransactionSearchOperation>(
        scheduler->connectorForCredentials({}), QStringLiteral("ACC"));
    // Started directly with a connector made from empty credentials, without a queue.
    search->start();
    handlers->operationEnded(platform::Notification{QString(), search, {}});
    EXPECT_TRUE(queuedOf<QVPayPalGetTransactionDetailOperation>().empty());
    // A date recorded here would move the start of the next automatic download past payments that
    // this search never brought in.
    EXPECT_FALSE(preferences.lastDownloadDateForAccountID(QStringLiteral("ACC")));

    // Three holdings replace any number of old balances.
    for (int i = 0; i < 5; ++i)
        account->addBalancesObject(QVPayPalCurrencyAmount::amountForAmount(i, QStringLiteral("EUR"), nullptr, *db.context));
    // The primary balance is in USD, and USD is also among the three holdings. Three balances are
    // expected and not four, so the primary one adds no amount of its own.
    auto answer = PayPalGetBalanceResponseType::create();
    auto primary = PayPalBasicAmountType::create();
    primary->setCurrencyID(QStringLiteral("USD"));
    primary->setContents(QStringLiteral("1.00"));
    answer->setBalance(primary);
    answer->setBalanceTimeStamp(BWDate{now});
    for (const char* currency : {"USD", "EUR", "GBP"}) {
        auto holding = PayPalBasicAmountType::create();
        holding->setCurrencyID(QString::fromLatin1(currency));
        holding->setContents(QStringLiteral("2.50"));
        answer->addBalanceHoldings(holding);
    }
    auto balance = QVGenericPayPalOperation::operationWithConnector<QVGetPayPalBalanceOperation>(
        scheduler->connectorForCredentials({}), QStringLiteral("ACC"));
    // Set beforehand because the notification below carries a balance but no PayPal ID; the
    // missing answer must not erase the known one.
    account->setPalID(QStringLiteral("KEPT"));
    // A balance that arrives proves that the credentials work, so the mark has to go.
    delegate.accountsWithCredentialTroubles().insert(QStringLiteral("ACC"));
    handlers->payPalBalanceReceived(platform::Notification{QString(), balance, {{QStringLiteral("balance"), QVariant::fromValue(answer)}}});
    EXPECT_EQ(account->balances().size(), 3u);
    EXPECT_EQ(account->primaryBalanceCurrencyID(), QStringLiteral("USD"));
    EXPECT_EQ(account->lastUpdateOfPrimBalance(), Timestamp{now});
    EXPECT_EQ(account->palID(), QStringLiteral("KEPT")) << "a failed GetPalDetails keeps the known ID";
    EXPECT_TRUE(delegate.accountsWithCredentialTroubles().isEmpty());
    // Counts the amounts in the whole store. The five old ones must be deleted there and not
    // merely detached from the account, or this would be 8.
    auto amounts = db.context->count(store::FetchRequest(QStringLiteral("QVPayPalCurrencyAmount")));
    EXPECT_EQ(amounts.value(), 3);
}

TEST_F(Scheduling, EverySearchResultCountsOneDetailToFetch)
{
    // The account's search stays executing, so that the progress line keeps a record for it.
    std::mutex gate;
    // Locked before the search is queued, so the scripted answer waits on it in the queue's thread
    // and the search cannot finish.
    gate.lock();
    auto connection = std::make_shared<ScriptedPayPalConnection>([&](const BWGeneratedObject&) {
        std::lock_guard lock(gate);
        return QByteArray();
    });
    auto monitor = std::make_shared<QVOperationQueueMonitor>();
    auto queue = std::make_shared<platform::OperationQueue>(1);
    monitor->registerOperationQueue(queue);
    auto progress = std::make_shared<QVProgressManager>(&delegate, monitor);
    // The handlers were built with the scheduler alone, so the delegate is where the progress
    // manager is made known.
    delegate.setProgressManager(progress);
    auto search = QVGenericPayPalOperation::operationWithConnector<QVPayPalTransactionSearchOperation>(connection,
                                                                                                     QStringLiteral("ACC"));
    search->setStartDate(BWDate{0});
    queue->addOperation(search);
    // The search starts on another thread. The progress manager must not be told of the change
    // before it is executing, or there might be no record to count into.
    ASSERT_TRUE(spinUntil([&] { return search->isExecuting(); }, 5000));
    // Called directly with the manager's own monitor as the sender, so the test need not wait for
    // the notification to be posted.
    progress->handleOperationQueueChanged(platform::Notification{kQVOperationQueueMonitor_changed, monitor, {}});
    ASSERT_TRUE(progress->accountProgress(QStringLiteral("ACC")));

    struct Case {
        QStringList ids; // an empty one: a result without an ID, which the factory skips
        quint64 counted;
    };
    // Results are counted, not the transactions made from them: the second row counts 3 although
    // one result has no ID. The running total is 3, then 6, then 7.
    const Case cases[] = {
        {{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")}, 3},
        {{QStringLiteral("T4"), QString(), QStringLiteral("T5")}, 3},
        {{QString()}, 1},
    };
    quint64 total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids.join(u',').toStdString());
        QVSearchResultList results;
        for (const QString& id : c.ids) {
            auto result = PayPalPaymentTransactionSearchResultType::create();
            result->setTransactionID(id);
            result->setTimestamp(BWDate{now});
            results.append(result);
        }
        // The search goes along as the sender, which ties the results to account ACC.
        handlers->payPalTransactionSearchResultsReceived(
            platform::Notification{QString(), search, {{kQVTransactionSearchResultsKey, QVariant::fromValue(results)}}});
        total += c.counted;
        EXPECT_EQ(progress->accountProgress(QStringLiteral("ACC"))->transactionDetailsTotalToBeFetchedCount, total);
    }
    // Unlock before waiting: with the gate still held the search could never end and the wait
    // would hang. The wait in turn keeps the gate alive for as long as the scripted answer uses
    // it.
    gate.unlock();
    queue->waitUntilAllOperationsAreFinished();
    monitor->unregisterOperationQueue(queue);
    // Detached at the end because the delegate belongs to the fixture and outlives the monitor and
    // queue of this test.
    delegate.setProgressManager(nullptr);
}

TEST_F(Scheduling, TheProgressLineTakesNoOtherPostersObjectForAnOperation)
{
    // Another monitor (a second window's, or one left from an earlier download) posts the same name;
    // its object is no operation and must not be read as one.
    auto monitor = std::make_shared<QVOperationQueueMonitor>();
    auto progress = std::make_shared<QVProgressManager>(&delegate, monitor);
    // Held as pointers to void, just as a notification carries its sender, so nothing in the
    // pointer tells its type. One sender is a monitor of the right type but not the manager's own,
    // the other something else entirely.
    const std::vector<std::shared_ptr<void>> posters{std::make_shared<QVOperationQueueMonitor>(),
                                                     std::make_shared<QString>(QStringLiteral("not an operation"))};
    for (const auto& poster : posters) {
        progress->handleOperationQueueChanged(platform::Notification{kQVOperationQueueMonitor_changed, poster, {}});
        // Checked after each sender, so a record made from the first cannot go unnoticed.
        EXPECT_TRUE(progress->accountProgresses().empty());
    }
}
