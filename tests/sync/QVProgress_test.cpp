// Download progress: the estimate's cadence and samples, the time-left text, the order of account
// records, the line the manager shows and the observable state the window follows.
#include "sync/QVProgressManager.h"
#include "platform/MainThread.h"
#include "sync/QVProgressPredictor.h"
#include "sync/QVProgressState.h"

#include "store/delegate/QVAppDelegateServices.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVLocaleFormatting.h"
#include "sync/QVGetPayPalBalanceOperation.h"
#include "sync/QVOperationQueueMonitor.h"
#include "sync/QVPayPalGetTransactionDetailOperation.h"
#include "sync/QVPayPalRefundTransactionOperation.h"
#include "sync/QVPayPalTransactionSearchOperation.h"
#include "tests/support/sync/NotificationRecorder.h"
#include "tests/support/sync/OperationRunner.h"
#include "tests/support/sync/RecordingAppDelegate.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace quorvel::test;
using store::Timestamp;

namespace {

// Timestamps count microseconds, so whole seconds are multiplied by this before they go into a
// Timestamp or are added to the clock.
constexpr qint64 kSecond = 1'000'000;

// Time moves only when a test changes `now`, which makes each sample's age exact. The function
// from clock() holds a pointer to this object, so the FakeClock must outlive the predictor or
// manager that reads it and must not be moved.
struct FakeClock {
    qint64 now = 1'700'000'000 * kSecond;
    QVProgressPredictor::Clock clock()
    {
        return [this] { return Timestamp{now}; };
    }
};

} // namespace

TEST(ProgressPredictor, FirstEstimateWithTheThirdSampleThenEveryTwoSeconds)
{
    FakeClock c;
    QVProgressPredictor predictor(20, c.clock());
    // Answers every 0.5 s, 1 % each: a sample is taken only every 2 s, the third gives the first estimate.
    std::vector<int> sampled;
    std::optional<int> firstEstimate;
    std::optional<Timestamp> last;
    std::optional<Timestamp> recorded;
    double progress = 0;
    for (int step = 0; step < 20; ++step) {
        // The call comes before the clock and the progress move on, so step n is seen at n * 0.5 s
        // with n %: step 4 is 2 s and 0.04.
        last = predictor.predictEndDateWithNewProgress(progress);
        if (last && !firstEstimate)
            firstEstimate = step;
        // A changed record time is the sign that this call stored a sample. `recorded` starts
        // empty, so step 0 counts as a change too.
        if (predictor.lastRecordedTime() != recorded)
            sampled.push_back(step);
        recorded = predictor.lastRecordedTime();
        progress += 0.01;
        c.now += kSecond / 2;
    }
    // At half a second per step, the 2 s between samples are four steps. The calls between them
    // leave the record time as it was.
    EXPECT_EQ(sampled, (std::vector<int>{0, 4, 8, 12, 16}));
    EXPECT_EQ(firstEstimate, 8);
    EXPECT_EQ(predictor.progressForTime().size(), 5u);
    // 2 % per second: 0.84 left at the last sample (step 16, 2 s before the end of the loop) is 42 s.
    ASSERT_TRUE(last);
    // The end lies 50 s after the start: 8 s up to step 16 plus the 42 s left. The clock stands at
    // 10 s after the loop, hence the 2 s taken off to get back to the last sample.
    EXPECT_NEAR(double(last->microseconds - (c.now - 2 * kSecond)) / kSecond, 42.0, 0.01);
}

TEST(ProgressPredictor, RateAndBuffer)
{
    FakeClock c;
    // Room for three samples only, so that the fourth call below has to drop one.
    QVProgressPredictor predictor(3, c.clock());
    // Stores 0, 0.1 and 0.2 at 0, 10 and 20 s. The gaps of 10 s are well over the sampling
    // interval, so no call is skipped.
    for (int i = 0; i < 3; ++i) {
        predictor.predictEndDateWithNewProgress(0.1 * i);
        c.now += 10 * kSecond;
    }
    // The mean of (0.3 - 0.2) / 10, (0.3 - 0.1) / 20, (0.3 - 0) / 30 is 0.01 per second: 70 s left.
    const auto estimate = predictor.predictEndDateWithNewProgress(0.3);
    ASSERT_TRUE(estimate);
    EXPECT_NEAR(double(estimate->microseconds - c.now) / kSecond, 70.0, 0.001);
    // The mean above still includes the step from 0 to 0.3, so the oldest sample takes part in the
    // estimate before it makes room for the new one.
    EXPECT_EQ(predictor.progressForTime().size(), 3u) << "the oldest sample was dropped";

    // No progress at all: no estimate, and the sample is not kept.
    c.now += 10 * kSecond;
    const auto before = predictor.progressForTime();
    QVProgressPredictor stalled(20, c.clock());
    stalled.predictEndDateWithNewProgress(0.5);
    // More than the 2 s between samples, so the next call is not passed over merely for coming too
    // early.
    c.now += 3 * kSecond;
    stalled.predictEndDateWithNewProgress(0.5);
    c.now += 3 * kSecond;
    // By count this third call would give the first estimate, but a rate of zero has no end date.
    EXPECT_FALSE(stalled.predictEndDateWithNewProgress(0.5));
    EXPECT_EQ(stalled.progressForTime().size(), 2u);
}

TEST(ProgressManager, TimeLeftText)
{
    FakeClock c;
    // The text depends on the clock and the given date alone, so the manager needs neither a
    // delegate nor a monitor here.
    QVProgressManager manager(nullptr, nullptr, c.clock());
    // At most two units are shown, each followed by a blank: 3725 s is 1 hour, 2 minutes and 5
    // seconds, and the seconds are dropped. Units that are zero are left out, as in 7200 s, and a
    // date that is now or past gives an empty text.
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {{3600 + 120 + 5, "1 hour 2 minutes "}, {5 * 60 + 7, "5 minutes 7 seconds "}, {1, "1 second "},
                 {7200, "2 hours "}, {61, "1 minute 1 second "}, {0, ""}, {-30, ""}};
    for (const auto& tc : cases) {
        EXPECT_EQ(manager.humanReadableTimeLeftForPredictedEndDate(Timestamp{c.now + tc.seconds * kSecond}),
                  QString::fromLatin1(tc.text))
            << tc.seconds;
    }
    // Less than one whole second left counts as nothing left. A null QString compares equal to an
    // empty one, so either would pass.
    EXPECT_EQ(manager.humanReadableTimeLeftForPredictedEndDate(Timestamp{c.now + kSecond / 2}), QString());
}

TEST(ProgressManager, RecordOrder)
{
    using R = QVProgressManagerAccountProgress;
    // Builds a record for the comparisons. Without a date youngestEndDate stays unset, which the
    // order treats differently from an early date.
    const auto record = [](qint32 phase, std::optional<qint64> date, quint64 total, quint64 fetched) {
        auto r = std::make_unique<R>();
        r->phase = phase;
        if (date)
            r->youngestEndDate = Timestamp{*date};
        r->transactionDetailsTotalToBeFetchedCount = total;
        r->transactionDetailsAlreadyFetchedCount = fetched;
        return r;
    };
    const auto balance = record(R::Balance, {}, 0, 0);
    const auto searchLate = record(R::Search, 200, 0, 0);
    const auto searchEarly = record(R::Search, 100, 0, 0);
    const auto searchNoDate = record(R::Search, {}, 0, 0);
    const auto details40 = record(R::TransactionDetails, {}, 10, 4);
    const auto details70 = record(R::TransactionDetails, {}, 10, 7);
    const auto detailsNoTotal = record(R::TransactionDetails, {}, 0, 0);
    // A negative result means that the receiver is less advanced. The phase decides first:
    // balance, then search, then details.
    EXPECT_LT(balance->compare(*searchLate), 0);
    EXPECT_GT(searchLate->compare(*balance), 0);
    // In the balance phase the detail counts play no part, so 1 of 5 equals 0 of 0.
    EXPECT_EQ(balance->compare(*record(R::Balance, {}, 5, 1)), 0);
    EXPECT_EQ(balance->compare(*balance), 0);
    // A search works back in time, so the later date (200) has more left to do and sorts before
    // the earlier one (100). With no date at all it sorts before both.
    EXPECT_LT(searchLate->compare(*searchEarly), 0);
    EXPECT_LT(searchNoDate->compare(*searchLate), 0);
    EXPECT_EQ(searchNoDate->compare(*record(R::Search, {}, 0, 0)), 0);
    EXPECT_LT(searchEarly->compare(*details40), 0);
    EXPECT_LT(details40->compare(*details70), 0);
    // A record without a total sorts after 7 of 10 although its own share reads 0.0, so the order
    // can't be had from progressForGetTransactionDetails() alone.
    EXPECT_LT(details70->compare(*detailsNoTotal), 0);
    EXPECT_EQ(detailsNoTotal->compare(*record(R::TransactionDetails, {}, 0, 0)), 0);
    // 4 of 10 and 8 of 20 are both 0.4, yet the result is negative and not 0, so it depends on
    // which record is asked.
    EXPECT_LT(details40->compare(*record(R::TransactionDetails, {}, 20, 8)), 0) << "equal shares: the receiver first";
    EXPECT_DOUBLE_EQ(details70->progressForGetTransactionDetails(), 0.7);
    // A total of zero gives 0.0 instead of a division by zero.
    EXPECT_EQ(detailsNoTotal->progressForGetTransactionDetails(), 0.0);

    details40->predictedEndDate = Timestamp{500};
    details70->predictedEndDate = Timestamp{900};
    // Here the earlier predicted end sorts first, a record without a prediction comes after one
    // that has it, and two without are equal.
    EXPECT_LT(details40->compareEndDates(*details70), 0);
    EXPECT_GT(detailsNoTotal->compareEndDates(*details70), 0);
    EXPECT_EQ(detailsNoTotal->compareEndDates(*record(R::TransactionDetails, {}, 0, 0)), 0);
    EXPECT_TRUE(details40->description().contains(QStringLiteral("get details (40.0%)")));
    EXPECT_TRUE(balance->description().endsWith(QStringLiteral("get balance")));
    EXPECT_TRUE(record(R::None, {}, 0, 0)->description().endsWith(QStringLiteral("undefined")));
}


TEST(ProgressManager, ShowsTheLeastAdvancedAccountAndEndsOnce)
{
    FakeClock c;
    RecordingAppDelegate delegate;
    auto monitor = std::make_shared<QVOperationQueueMonitor>();
    auto queue = std::make_shared<platform::OperationQueue>(4);
    monitor->registerOperationQueue(queue);
    QVProgressManager manager(&delegate, monitor, c.clock());
    NotificationRecorder done({kQVDatabaseDidChangeNotification});

    // Two operations that block in their calls until released, so that they stay executing.
    std::mutex gate;
    // Locked before the operations are queued, so that neither call can return before the test has
    // looked at the running state.
    gate.lock();
    class Blocking : public QVPayPalConnection {
    public:
        explicit Blocking(std::mutex& m) : m_gate(m) {}
        QString username() const override { return QStringLiteral("u"); }
        QString password() const override { return QStringLiteral("p"); }
        // Waits for the gate, then gives an empty answer. The lock is released on return, so one
        // unlock in the test lets the waiting calls through one after another.
        QByteArray sendRequest(const BWGeneratedObject&) override
        {
            std::lock_guard lock(m_gate);
            return {};
        }

    private:
        std::mutex& m_gate;
    };
    auto connection = std::make_shared<Blocking>(gate);
    auto search = QVGenericPayPalOperation::operationWithConnector<QVPayPalTransactionSearchOperation>(connection, QStringLiteral("A"));
    search->setStartDate(BWDate{0});
    const qint64 march3 = 1'709'467'200 * kSecond; // 2024-03-03 12:00 UTC
    search->setEndDate(BWDate{march3});
    auto detail = QVGenericPayPalOperation::operationWithConnector<QVPayPalGetTransactionDetailOperation>(connection, QStringLiteral("B"));
    detail->setTransactionIDs({QStringLiteral("T1")});
    queue->addOperation(search);
    queue->addOperation(detail);
    ASSERT_TRUE(spinUntil([&] { return search->isExecuting() && detail->isExecuting(); }, 5000));

    // The handler is called directly with a hand-made notification, so the test does not depend on
    // when the monitor posts. Empty user info means that no operation is named as ended.
    platform::Notification fromMonitor{kQVOperationQueueMonitor_changed, monitor, {}};
    // This first call creates the records for A and B. It must come before the counts, because
    // counts for an account without a record are ignored.
    manager.handleOperationQueueChanged(fromMonitor);
    manager.addDetailOpsCount(10, QStringLiteral("B"));
    manager.addCompletedOpsCount(4, QStringLiteral("B"));
    manager.addDetailOpsCount(10, QStringLiteral("nobody")); // no record: nothing happens
    EXPECT_EQ(manager.accountProgresses().size(), 2u);
    // Shows the line again now that B stands at 4 of 10. A is still searching, an earlier phase,
    // so A's search text is shown and B's 40 % is not.
    manager.handleOperationQueueChanged(fromMonitor);
    ASSERT_FALSE(delegate.progressCalls.empty());
    EXPECT_EQ(delegate.progressCalls.back().message,
              QStringLiteral("Searching for transactions (%1 or earlier)").arg(qv::format::mediumDateString(march3)));
    // A search has no known share; a negative progress tells the window to show an indeterminate
    // bar.
    EXPECT_LT(delegate.progressCalls.back().progress, -0.1);
    EXPECT_TRUE(delegate.progressState().indeterminate());
    EXPECT_TRUE(delegate.progressState().visible());

    gate.unlock();
    queue->waitUntilAllOperationsAreFinished();
    // Runs what the ended operations left for the main thread, so that it can't mix with the end
    // tested below.
    drainMainThread();
    ASSERT_TRUE(spinUntil([&] { return queue->operationCount() == 0; }, 5000));
    // The queue is empty after an operation ended: the line goes, the store's news goes out once.
    const platform::Notification end{kQVOperationQueueMonitor_changed, monitor,
                                     {{kQVUserInfoKeyOperation, QVariant::fromValue(std::static_pointer_cast<QVGenericPayPalOperation>(search))}}};
    // Only the difference is checked, so news posted earlier in the test does not count.
    const int before = done.count(kQVDatabaseDidChangeNotification);
    manager.handleOperationQueueChanged(end);
    drainMainThread();
    EXPECT_EQ(done.count(kQVDatabaseDidChangeNotification), before + 1);
    EXPECT_EQ(delegate.hideCalls, 1);
    EXPECT_FALSE(delegate.progressState().visible());
    EXPECT_TRUE(manager.accountProgresses().empty());

    // The notice of an empty queue comes from a timer, which can run ahead of what a finished
    // operation posted before it, such as the handler that queues the next search page. The
    // download must not end there.
    platform::NotificationCenter::defaultCenter().post(
        platform::Notification{kQVGenericPayPalOperationNotification_started, search, {}}); // a page ran
    // Closed again, so that the next operation can't finish while the checks below run.
    gate.lock();
    auto next = QVGenericPayPalOperation::operationWithConnector<QVPayPalTransactionSearchOperation>(connection, QStringLiteral("A"));
    next->setStartDate(BWDate{0});
    next->setEndDate(BWDate{march3});
    // Not waiting (false) leaves the block queued until drainMainThread(), so the queue is still
    // empty when the handler runs on the next line. The block refers to `next`, which lives until
    // then.
    platform::runOnMainThread([&] { queue->addOperation(next); }, false); // posted before the notice
    manager.handleOperationQueueChanged(end);                             // the timer's notice runs first
    drainMainThread();
    EXPECT_EQ(done.count(kQVDatabaseDidChangeNotification), before + 1);
    EXPECT_EQ(delegate.hideCalls, 1);
    // Must come before the wait, which would otherwise never return. The wait in turn keeps the
    // gate alive for as long as an operation can use it.
    gate.unlock();
    queue->waitUntilAllOperationsAreFinished();
    monitor->unregisterOperationQueue(queue);
}

TEST(ProgressManager, ADownloadShowsFromTheStartOfItsFirstOperationAndIsSavedBeforeItShowsAsEnded)
{
    FakeClock c;
    RecordingAppDelegate delegate;
    auto monitor = std::make_shared<QVOperationQueueMonitor>();
    QVProgressManager manager(&delegate, monitor, c.clock());
    auto& center = platform::NotificationCenter::defaultCenter();

    // Operations that finished before the main thread heard that they started (never queued here):
    // the download shows from their start, as the least advanced account's step.
    const qint64 march3 = 1'709'467'200 * kSecond;
    // These operations serve only as the object of a notification and are never run, so they need
    // no connection.
    const std::shared_ptr<QVPayPalConnection> noConnection;
    auto search = QVGenericPayPalOperation::operationWithConnector<QVPayPalTransactionSearchOperation>(noConnection, QStringLiteral("A"));
    search->setStartDate(BWDate{0});
    search->setEndDate(BWDate{march3});
    auto balance = QVGenericPayPalOperation::operationWithConnector<QVGetPayPalBalanceOperation>(noConnection, QStringLiteral("B"));
    auto refund = QVGenericPayPalOperation::operationWithConnector<QVPayPalRefundTransactionOperation>(noConnection, QStringLiteral("C"));
    // The order of the rows matters, since each adds to the state left by the one before. The
    // refund comes while nothing shows; the balance comes last and takes over the line from the
    // search, because its phase is less advanced.
    const struct {
        std::shared_ptr<QVGenericPayPalOperation> operation;
        QString shown;
    } cases[] = {
        {refund, QString()}, // no part of a download
        {search, QStringLiteral("Searching for transactions (%1 or earlier)").arg(qv::format::mediumDateString(march3))},
        {balance, balance->operationDescription()},
    };
    for (const auto& step : cases) {
        // The checks follow at once without draining the main thread, so the manager has to react
        // within post().
        center.post(platform::Notification{kQVGenericPayPalOperationNotification_started, step.operation, {}});
        EXPECT_EQ(delegate.isDownloadingTransaction(), !step.shown.isEmpty()) << step.operation->className().toStdString();
        EXPECT_EQ(delegate.progressState().text(), step.shown) << step.operation->className().toStdString();
        EXPECT_EQ(delegate.progressState().visible(), !step.shown.isEmpty());
    }

    // The end: the news that the store changed (on which the download is saved) comes while the line
    // still shows; then it goes.
    std::vector<bool> showingAtTheNews;
    // Reads the delegate's state at the moment the news arrives. Checks after the end could not
    // tell which of the two came first.
    auto news = center.observe(kQVDatabaseDidChangeNotification, nullptr, [&](const platform::Notification&) {
        showingAtTheNews.push_back(delegate.isDownloadingTransaction() && delegate.progressState().visible());
    });
    manager.hideProgressView();
    // Exactly one entry, and it is true: the news went out once, with the line still showing.
    EXPECT_EQ(showingAtTheNews, std::vector<bool>{true});
    EXPECT_FALSE(delegate.isDownloadingTransaction());
    EXPECT_FALSE(delegate.progressState().visible());
    EXPECT_TRUE(manager.accountProgresses().empty());
}

TEST(ProgressState, SignalsEachChangeOnce)
{
    QVProgressState state;
    QSignalSpy text(&state, &QVProgressState::textChanged);
    QSignalSpy fraction(&state, &QVProgressState::fractionChanged);
    QSignalSpy visible(&state, &QVProgressState::visibleChanged);
    QSignalSpy indeterminate(&state, &QVProgressState::indeterminateChanged);
    QSignalSpy changed(&state, &QVProgressState::changed);
    // A negative fraction stands for unknown progress and turns `indeterminate` on.
    state.showProgress(QStringLiteral("Searching"), -1);
    EXPECT_TRUE(state.visible());
    EXPECT_TRUE(state.indeterminate());
    state.showProgress(QStringLiteral("Searching"), -1); // nothing new
    state.showProgress(QStringLiteral("Downloading"), 0.4);
    EXPECT_FALSE(state.indeterminate());
    EXPECT_DOUBLE_EQ(state.fraction(), 0.4);
    state.showProgress(QStringLiteral("Downloading"), 7); // clamped
    EXPECT_DOUBLE_EQ(state.fraction(), 1.0);
    state.hideProgress();
    state.hideProgress();
    EXPECT_FALSE(state.visible());
    EXPECT_TRUE(state.text().isEmpty());
    // Shown once and hidden once; the repeated calls add nothing.
    EXPECT_EQ(visible.count(), 2);
    // "Searching", "Downloading" and the empty text after hiding.
    EXPECT_EQ(text.count(), 3);
    EXPECT_EQ(fraction.count(), 3);
    // On with -1, off again with 0.4.
    EXPECT_EQ(indeterminate.count(), 2);
    // One signal for each call that altered something, however many properties it touched: the
    // first show, 0.4, the clamped 7 and the first hide.
    EXPECT_EQ(changed.count(), 4);
}
