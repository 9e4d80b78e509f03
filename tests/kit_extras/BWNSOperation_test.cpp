/*
 * Runs operations on real queues and checks which notifications they post, in what order and on
 * which thread. Work happens on worker threads, while the preparation and completion blocks and
 * the notifications run on the main thread, so a test queues an operation and then pumps the event
 * loop until an expected notification has arrived. A recorder, created before anything is queued,
 * keeps what was delivered. The later tests build on this with envelopes, which group operations
 * and announce the first start and the common end, and with a monitor that follows running
 * operations through the same notifications.
 */
#include "kit_extras/operations/BWNSOperation.h"
#include "kit_extras/operations/BWNSOperationEnvelope.h"
#include "kit_extras/operations/BWNSOperationQueueMonitor.h"

#include "tests/support/platform/RecordedAssertions.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Call it on the main thread: it keeps the event loop turning, without which the main-thread
// blocks and notifications being waited for could not run. The condition is tested before the
// deadline, so one that already holds returns true without processing any events. After the time
// limit, 10 seconds by default, it returns false instead of hanging.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Records the names of the operation notifications, in delivery order, with what was true then.
struct Recorder {
    struct Entry {
        QString name;
        // Kept for comparing identity only; it does not keep the sender alive and must not be
        // dereferenced.
        const void* object;
        bool onMainThread;
        bool finished;
        QVariantMap userInfo;
    };
    // There is no lock. Reading this from waitUntil works only because the notifications are
    // delivered on the main thread, which the first operation test checks for each entry.
    std::vector<Entry> entries;
    std::vector<platform::NotificationCenter::Observation> observations;

    Recorder()
    {
        // The callbacks capture this, so a recorder must stay where it was built and not be copied
        // or moved. The null sender accepts notifications from any object. The canceled
        // notification is not among the recorded names.
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const QString& name : {BWNSNotificationOperation_started, kBWNSNotificationOperation_progressChanged,
                                    BWNSNotificationOperation_ended, kBWNSOperationEnvelopeQueueEnvelope_added,
                                    kBWNSOperationEnvelopeQueueEnvelope_finished, kBWNSOperationQueueMonitor_changed})
            observations.push_back(center.observe(name, nullptr, [this](const platform::Notification& n) {
                const auto operation = BWNSOperation::fromNotificationObject(n);
                // The finished state is read at the moment of delivery, since asking the operation
                // later would hide a notification that came too early. Envelope and monitor
                // notifications fail the name test and are stored as not finished.
                entries.push_back({n.name, n.object.get(), platform::isMainThread(),
                                   n.name.startsWith(u"BWNSNotificationOperation") && operation && operation->isFinished(),
                                   n.userInfo});
            }));
    }
    QStringList names() const
    {
        QStringList result;
        for (const Entry& e : entries)
            result << e.name;
        return result;
    }
    bool has(const QString& name) const { return names().contains(name); }
};

// An operation whose work is given as a function.
class WorkOperation : public BWNSOperation {
public:
    // Must be set before the operation is queued, because the worker thread reads it without
    // synchronization.
    std::function<void(WorkOperation&)> work;
    // Atomic because the worker thread writes these flags while the main thread polls them.
    std::atomic<bool> workRan{false};
    std::atomic<bool> workOnMainThread{false};

protected:
    void internalMain() override
    {
        // Set before the work is called, so a test can wait for this flag while the work itself is
        // still blocked.
        workRan = true;
        workOnMainThread = platform::isMainThread();
        if (work)
            work(*this);
    }
};

} // namespace

TEST(BWNSOperation, RunsBlocksOnTheMainThreadAndAnnouncesStartProgressAndEnd)
{
    Recorder recorder;
    auto operation = std::make_shared<WorkOperation>();
    operation->setUserInfo({{QStringLiteral("account"), QStringLiteral("shop")}});
    std::vector<QString> steps;
    bool preparationOnMain = false, completionOnMain = false, finishedAtCompletion = false;
    operation->setMainThreadPreparationBlock([&](BWNSOperation&) {
        preparationOnMain = platform::isMainThread();
        steps.push_back(QStringLiteral("prepare"));
    });
    operation->setMainThreadCompletionBlock([&](BWNSOperation& op) {
        completionOnMain = platform::isMainThread();
        finishedAtCompletion = op.isFinished();
        steps.push_back(QStringLiteral("complete"));
    });
    operation->work = [](WorkOperation& op) {
        for (float p : {0.25f, 0.5f, 0.5f})
            op.setProgress(p);
    };
    platform::OperationQueue queue;
    queue.addOperation(operation);
    // The end is the last notification of a run, so once it is here the earlier ones and both
    // blocks can be checked without further waiting.
    ASSERT_TRUE(waitUntil([&] { return recorder.has(BWNSNotificationOperation_ended); }));

    EXPECT_TRUE(operation->registeredForKVO());
    EXPECT_TRUE(operation->workRan);
    EXPECT_FALSE(operation->workOnMainThread);
    EXPECT_TRUE(preparationOnMain);
    EXPECT_TRUE(completionOnMain);
    // The operation already counts as finished when its completion block runs, not only when the
    // end is announced.
    EXPECT_TRUE(finishedAtCompletion);
    EXPECT_EQ(steps, (std::vector<QString>{QStringLiteral("prepare"), QStringLiteral("complete")}));
    // Every set of the progress counts, also one that does not change it.
    EXPECT_EQ(recorder.names(), (QStringList{BWNSNotificationOperation_started, kBWNSNotificationOperation_progressChanged,
                                             kBWNSNotificationOperation_progressChanged,
                                             kBWNSNotificationOperation_progressChanged, BWNSNotificationOperation_ended}));
    for (const Recorder::Entry& entry : recorder.entries) {
        EXPECT_EQ(entry.object, operation.get());
        EXPECT_TRUE(entry.onMainThread);
        // The user info set on the operation travels with each of its notifications, progress
        // included.
        EXPECT_EQ(entry.userInfo.value(QStringLiteral("account")).toString(), QStringLiteral("shop"));
    }
    EXPECT_TRUE(recorder.entries.back().finished);
    EXPECT_FLOAT_EQ(operation->progress(), 0.5f);
}

TEST(BWNSOperation, CancelledBeforeStartPostsNothingAndRunsNoBlock)
{
    Recorder recorder;
    auto operation = std::make_shared<WorkOperation>();
    bool blockRan = false;
    operation->setMainThreadPreparationBlock([&](BWNSOperation&) { blockRan = true; });
    operation->setMainThreadCompletionBlock([&](BWNSOperation&) { blockRan = true; });
    operation->cancel();
    {
        platform::OperationQueue queue;
        queue.addOperation(operation);
        // No notification is expected, so there is nothing to wait for in the recorder; the test
        // watches the queue drain instead.
        ASSERT_TRUE(waitUntil([&] { return queue.operationCount() == 0; }));
    }
    // Gives a wrongly posted notification or block the chance to run before the checks that
    // nothing happened.
    QCoreApplication::processEvents();
    EXPECT_FALSE(blockRan);
    EXPECT_FALSE(operation->workRan);
    EXPECT_FALSE(operation->registeredForKVO());
    EXPECT_TRUE(recorder.entries.empty());
}

TEST(BWNSOperation, CancelledWhileWorkingStillEndsAfterTheCompletionBlock)
{
    Recorder recorder;
    auto operation = std::make_shared<WorkOperation>();
    std::atomic<bool> release{false};
    // Holds the worker inside its work until the test lets go, so the cancellation is certain to
    // fall in the middle of it.
    operation->work = [&](WorkOperation& op) {
        while (!release)
            QThread::msleep(1);
        EXPECT_TRUE(op.isCancelled());
    };
    bool completionRan = false;
    bool endedBeforeCompletion = false;
    operation->setMainThreadCompletionBlock([&](BWNSOperation&) {
        completionRan = true;
        // Asks the recorder from inside the block, which settles the order: the end must not have
        // been announced by then.
        endedBeforeCompletion = recorder.has(BWNSNotificationOperation_ended);
    });
    platform::OperationQueue queue;
    queue.addOperation(operation);
    // Without this wait the cancel could come before the start, and then nothing would be posted
    // and no block would run.
    ASSERT_TRUE(waitUntil([&] { return bool(operation->workRan); }));
    operation->cancel();
    // Released only after cancel, otherwise the work could finish before it sees the cancelled
    // state.
    release = true;
    ASSERT_TRUE(waitUntil([&] { return recorder.has(BWNSNotificationOperation_ended); }));
    EXPECT_TRUE(completionRan);
    EXPECT_FALSE(endedBeforeCompletion);
    EXPECT_EQ(recorder.names().first(), BWNSNotificationOperation_started);
}

TEST(BWNSOperation, CancelledDuringPreparationSkipsTheWorkButEnds)
{
    Recorder recorder;
    auto operation = std::make_shared<WorkOperation>();
    // Cancels at the last point before the work. The start has been announced by then, so the end
    // must follow to keep the pair complete for listeners.
    operation->setMainThreadPreparationBlock([](BWNSOperation& op) { op.cancel(); });
    platform::OperationQueue queue;
    queue.addOperation(operation);
    ASSERT_TRUE(waitUntil([&] { return recorder.has(BWNSNotificationOperation_ended); }));
    EXPECT_FALSE(operation->workRan);
    EXPECT_EQ(recorder.names(), (QStringList{BWNSNotificationOperation_started, BWNSNotificationOperation_ended}));
}

TEST(BWNSOperation, ProgressSetBeforeItRunsPostsNothing)
{
    Recorder recorder;
    auto operation = std::make_shared<WorkOperation>();
    // The operation is not running yet, so the new value is not announced.
    operation->setProgress(0.3f);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.entries.empty());
}

TEST(BWNSOperation, PlatformCompletionBlockStillRuns)
{
    auto operation = std::make_shared<WorkOperation>();
    std::atomic<bool> ran{false};
    // This is the queue framework's own completion block, separate from the main-thread one. It
    // has to run even though BWNSOperation adds its own steps at the end, and it has done so by
    // the time the end is delivered.
    operation->setCompletionBlock([&] { ran = true; });
    Recorder recorder;
    platform::OperationQueue queue;
    queue.addOperation(operation);
    ASSERT_TRUE(waitUntil([&] { return recorder.has(BWNSNotificationOperation_ended); }));
    EXPECT_TRUE(ran);
}

TEST(BWNSBlockOperation, RunsBlocksInOrderIncludingThoseAddedMeanwhileAndEndsEmpty)
{
    Recorder recorder;
    std::vector<int> order;
    std::mutex orderMutex;
    auto record = [&](int value) {
        std::lock_guard lock(orderMutex);
        order.push_back(value);
    };
    auto operation = BWNSBlockOperation::blockOperationWithBlock([&] { record(1); });
    // The blocks are stored in the operation, so a shared pointer captured by one of them would
    // form a cycle. The weak pointer avoids that, and lock() succeeds because the local variable
    // keeps the operation alive throughout the run.
    std::weak_ptr<BWNSBlockOperation> weak = operation;
    operation->addExecutionBlock(BWNSBlockOperation::makeBlock([&, weak] {
        record(2);
        // A block may add blocks; they run too.
        weak.lock()->addExecutionBlock(BWNSBlockOperation::makeBlock([&] { record(4); }));
    }));
    operation->addExecutionBlock(BWNSBlockOperation::makeBlock([&] { record(3); }));
    EXPECT_EQ(operation->executionBlocks().size(), 3u);

    platform::OperationQueue queue;
    queue.addOperation(operation);
    ASSERT_TRUE(waitUntil([&] { return recorder.has(BWNSNotificationOperation_ended); }));
    // Block 2 adds 4 while 3 is already in the list, so 4 goes behind it and the order is 1, 2, 3,
    // 4.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    // The blocks are dropped at the end, which also frees whatever they captured.
    EXPECT_TRUE(operation->executionBlocks().empty());
}

TEST(BWNSBlockOperation, SameBlockAddedTwiceRunsOnceAndNoBlocksStillEnds)
{
    Recorder recorder;
    std::atomic<int> runs{0};
    // A block is recognised by the handle that makeBlock returns, so adding this one handle twice
    // gives one run.
    const BWNSBlockOperation::Block block = BWNSBlockOperation::makeBlock([&] { ++runs; });
    auto twice = std::make_shared<BWNSBlockOperation>();
    twice->addExecutionBlock(block);
    twice->addExecutionBlock(block);
    // An operation without blocks is valid: it still announces its start and its end.
    auto empty = std::make_shared<BWNSBlockOperation>();
    auto context = std::make_shared<int>(7);
    empty->setContext(context);

    platform::OperationQueue queue;
    queue.addOperation(twice);
    queue.addOperation(empty);
    ASSERT_TRUE(waitUntil([&] {
        // The two operations may end in either order, so the test counts the ends instead of
        // waiting for a particular one.
        return recorder.names().count(BWNSNotificationOperation_ended) == 2;
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(empty->context(), context);
    EXPECT_EQ(recorder.names().count(BWNSNotificationOperation_started), 2);
}

TEST(BWNSBlockOperation, RemoveTakesOutEveryEntryOfThatBlockOnly)
{
    auto operation = std::make_shared<BWNSBlockOperation>();
    // The two bodies are alike, but each makeBlock call gives a distinct block, so removing one
    // leaves the other.
    const auto a = BWNSBlockOperation::makeBlock([] {});
    const auto b = BWNSBlockOperation::makeBlock([] {});
    operation->addExecutionBlock(a);
    operation->addExecutionBlock(b);
    operation->addExecutionBlock(a);
    // The list is a, b, a at this point and must become just b; removing only the first match
    // would leave b, a.
    operation->removeExecutionBlock(a);
    EXPECT_EQ(operation->executionBlocks(), (std::vector<BWNSBlockOperation::Block>{b}));
}

namespace {

// An envelope whose operations are the ones started through it.
class StartedEnvelope : public BWNSOperationEnvelope {
public:
    using BWNSOperationEnvelope::BWNSOperationEnvelope;
    // The base version only reports an assertion and returns an empty list, so an envelope that is
    // to know when all its operations are done has to override it.
    std::vector<std::shared_ptr<platform::Operation>> allOperations() const override
    {
        const auto started = startedOperations();
        // Built from iterators because a vector of derived pointers does not convert to a vector
        // of base pointers; the elements convert one by one.
        return {started.begin(), started.end()};
    }
    std::vector<QString> hooks;

protected:
    void willStartOperation(const std::shared_ptr<BWNSOperation>&) override { hooks.push_back(QStringLiteral("will")); }
    void postprocessOperation(const std::shared_ptr<BWNSOperation>&) override { hooks.push_back(QStringLiteral("post")); }
};

} // namespace

TEST(BWNSOperationEnvelope, AnnouncesTheFirstStartOnceAndTheEndOfAll)
{
    Recorder recorder;
    auto queue = std::make_shared<platform::OperationQueue>(1);
    auto envelope = std::make_shared<StartedEnvelope>(queue);
    // Separate flags let the test end the first operation while the second is certainly still
    // unfinished.
    std::atomic<bool> release{false};
    std::atomic<bool> releaseSecond{false};
    auto first = BWNSBlockOperation::blockOperationWithBlock([&] {
        while (!release)
            QThread::msleep(1);
    });
    auto second = BWNSBlockOperation::blockOperationWithBlock([&] {
        while (!releaseSecond)
            QThread::msleep(1);
    });
    envelope->startOperation(first);
    // Posted at once, before the operation is queued.
    ASSERT_EQ(recorder.names().count(kBWNSOperationEnvelopeQueueEnvelope_added), 1);
    // A copy, because later notifications grow the vector and could invalidate a reference into
    // it.
    const Recorder::Entry added = recorder.entries.front();
    EXPECT_EQ(added.object, envelope.get());
    EXPECT_EQ(BWNSOperation::fromUserInfo(added.userInfo), first);
    EXPECT_EQ(BWNSOperationEnvelope::fromUserInfo(added.userInfo).get(), envelope.get());
    envelope->startOperation(second);
    EXPECT_EQ(recorder.names().count(kBWNSOperationEnvelopeQueueEnvelope_added), 1);
    EXPECT_EQ(envelope->operationCount(), 2);
    EXPECT_FALSE(envelope->allOperationsFinishedOrCanceled());

    // The first ends while the second still runs: not all have finished.
    release = true;
    ASSERT_TRUE(waitUntil([&] { return recorder.has(BWNSNotificationOperation_ended); }));
    // Two "will" entries and one "post". The second operation cannot have added the fourth entry,
    // since its flag is still false.
    EXPECT_EQ(envelope->hooks.size(), 3u);
    releaseSecond = true;
    ASSERT_TRUE(waitUntil([&] { return recorder.has(kBWNSOperationEnvelopeQueueEnvelope_finished); }));
    // One more round of events, so that a second finish notification, if there were one, would be
    // counted below.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.names().count(kBWNSOperationEnvelopeQueueEnvelope_finished), 1);
    const auto finished = std::find_if(recorder.entries.begin(), recorder.entries.end(), [](const Recorder::Entry& e) {
        return e.name == kBWNSOperationEnvelopeQueueEnvelope_finished;
    });
    // The finish notification carries the operation that ended last, whereas the added one carries
    // the first to start.
    EXPECT_EQ(BWNSOperation::fromUserInfo(finished->userInfo), second);
    // Finished operations stay in the list, in the order in which they were started.
    EXPECT_EQ(envelope->startedOperations(), (std::vector<std::shared_ptr<BWNSOperation>>{first, second}));
    EXPECT_EQ(envelope->hooks, (std::vector<QString>{QStringLiteral("will"), QStringLiteral("will"),
                                                     QStringLiteral("post"), QStringLiteral("post")}));
    EXPECT_TRUE(envelope->allOperationsFinishedOrCanceled());
}

TEST(BWNSOperationEnvelope, BrokenPreconditionsGoToTheAssertionHandler)
{
    testsupport::RecordedAssertions assertions;
    // The recorder of assertions replaces the usual handling, so the constructor reports the null
    // queue and the test carries on.
    BWNSOperationEnvelope noQueue(nullptr);
    ASSERT_EQ(assertions.messages.size(), 1);
    EXPECT_EQ(assertions.messages[0], QStringLiteral("Invalid parameter not satisfying: queue"));

    auto base = std::make_shared<BWNSOperationEnvelope>(std::make_shared<platform::OperationQueue>());
    EXPECT_TRUE(base->allOperations().empty());
    ASSERT_EQ(assertions.messages.size(), 2);
    EXPECT_EQ(assertions.messages[1], QStringLiteral("please overwrite me"));

    // Starting belongs on the main thread. From this worker the call is reported and refused: the
    // operation does not appear among the started ones.
    std::thread worker([&] { base->startOperation(std::make_shared<BWNSBlockOperation>()); });
    // Joined before the messages are read, so the main thread and the worker never touch them at
    // the same time.
    worker.join();
    ASSERT_EQ(assertions.messages.size(), 3);
    EXPECT_EQ(assertions.messages[2], QStringLiteral("Must be on main thread"));
    EXPECT_TRUE(base->startedOperations().empty());
}

TEST(BWNSOperationQueueMonitor, HoldsAnOperationFromStartToEnd)
{
    Recorder recorder;
    BWNSOperationQueueMonitor monitor;
    std::atomic<bool> release{false};
    // Keeps the operation running long enough for the monitor to be observed while it holds it.
    auto operation = BWNSBlockOperation::blockOperationWithBlock([&] {
        while (!release)
            QThread::msleep(1);
    });
    platform::OperationQueue queue;
    queue.addOperation(operation);
    ASSERT_TRUE(waitUntil([&] { return monitor.hasRunningOperations(); }));
    EXPECT_EQ(monitor.monitoredOperations(), (std::vector<std::shared_ptr<BWNSOperation>>{operation}));
    release = true;
    ASSERT_TRUE(waitUntil([&] { return recorder.has(BWNSNotificationOperation_ended); }));
    EXPECT_FALSE(monitor.hasRunningOperations());
    // One change when the operation is taken in at its start and one when it is let go at its end.
    EXPECT_EQ(recorder.names().count(kBWNSOperationQueueMonitor_changed), 2);
    for (const Recorder::Entry& entry : recorder.entries)
        if (entry.name == kBWNSOperationQueueMonitor_changed) {
            EXPECT_EQ(entry.object, &monitor);
            EXPECT_EQ(BWNSOperation::fromUserInfo(entry.userInfo), operation);
        }
}

TEST(BWNSOperationQueueMonitor, CountsEnvelopeAdditionsOnceAndIgnoresNotificationsWithoutOperation)
{
    Recorder recorder;
    auto monitor = std::make_shared<BWNSOperationQueueMonitor>();
    auto operation = std::make_shared<BWNSBlockOperation>();
    auto& center = platform::NotificationCenter::defaultCenter();
    // QVariant remembers the exact static type, so the pointer is first converted to the
    // BWNSOperation type that readers of this key ask for.
    const QVariantMap userInfo{{kBWNSUserInfoKeyOperation, QVariant::fromValue(std::shared_ptr<BWNSOperation>(operation))}};
    // The notifications are posted by hand on the main thread and arrive during the call, so no
    // waiting is needed. Both of these name the same operation: it is held once, yet each of them
    // posts a change, which makes two.
    center.post(kBWNSOperationEnvelopeQueueEnvelope_added, {}, userInfo);
    center.post(BWNSNotificationOperation_started, std::shared_ptr<BWNSOperation>(operation));
    EXPECT_EQ(monitor->monitoredOperations().size(), 1u);
    // Neither of these two carries an operation, so the operation stays held and the number of
    // changes stays at 2.
    center.post(BWNSNotificationOperation_ended, {});
    center.post(kBWNSOperationEnvelopeQueueEnvelope_added, {}, {});
    EXPECT_EQ(recorder.names().count(kBWNSOperationQueueMonitor_changed), 2);
    // A cancellation releases the operation just as an end does and brings the third change. The
    // recorder does not listen for the cancellation itself, so its last entry is the monitor's own
    // change.
    center.post(BWNSNotificationOperation_canceled, std::shared_ptr<BWNSOperation>(operation));
    EXPECT_FALSE(monitor->hasRunningOperations());
    EXPECT_EQ(recorder.names().count(kBWNSOperationQueueMonitor_changed), 3);
    EXPECT_EQ(recorder.entries.back().object, monitor.get());
}
