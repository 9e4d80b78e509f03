/*
 * Checks the queue width rule, the manager with its queue and monitor, and the base operation,
 * using an operation whose work is a lambda. An operation added to the manager works on the queue
 * while its start, progress and end posts arrive on the main thread, followed later by the
 * monitor's own change post. Tests therefore spin the main thread to see posts, and use Gate to
 * hold an operation at a known point. Managers read their width from a defaults file made for the
 * test, so settings don't leak between tests.
 */
#include "sync/QVGenericPayPalOperation.h"
#include "sync/QVOperationManager.h"
#include "sync/QVOperationQueueMonitor.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "tests/support/sync/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>

using quorvel::test::NotificationRecorder;
using quorvel::test::spinUntil;

namespace {

// An operation whose work is a function, so tests decide what it does.
class ScriptedOperation : public QVGenericPayPalOperation {
public:
    using QVGenericPayPalOperation::QVGenericPayPalOperation;
    // Set this before the operation is queued, since the worker thread reads it without a lock.
    // Left empty, the operation runs and ends without doing anything.
    std::function<void(ScriptedOperation&)> work;
    QString className() const override { return QStringLiteral("ScriptedOperation"); }

protected:
    void mainWithNotifications() override
    {
        if (work)
            work(*this);
    }
};

std::shared_ptr<ScriptedOperation> scripted(std::function<void(ScriptedOperation&)> work)
{
    // The connection is null, so the work must not make calls.
    auto op = QVGenericPayPalOperation::operationWithConnector<ScriptedOperation>(std::shared_ptr<QVPayPalConnection>(), QStringLiteral("acct"));
    op->work = std::move(work);
    return op;
}

// Defaults in a file of their own.
struct Defaults {
    // Must stay declared before defaults: the file path is taken from it during construction, and
    // the reverse order of destruction keeps the directory until defaults is gone.
    QTemporaryDir dir;
    platform::UserDefaults defaults{dir.filePath(QStringLiteral("test.conf"))};
};

// Counts the operations that run at once and lets a test hold them until enough are in.
struct Gate {
    // Guards the counters and open. A test that looks at them while operations may be running
    // takes it too.
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int peak = 0;
    bool open = false;

    // Waits until the given number of operations are inside together, then lets them all go. With
    // 3, the first two wait, the third raises running to 3 and wakes them, and peak stays at 3.
    void enterAndWait(int until)
    {
        std::unique_lock lock(mutex);
        ++running;
        peak = std::max(peak, running);
        changed.notify_all();
        // The time limit keeps a queue that is too narrow from hanging the test: the wait ends
        // after 20 seconds and peak shows the shortfall.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return open || running >= until; });
        // The gate stays open from here on. Otherwise an operation that checks after another has
        // left could wait for a count that is no longer reached.
        open = true;
        changed.notify_all();
        --running;
    }
};

} // namespace

TEST(QVOperationManager, QueueWidthRule)
{
    struct Case {
        qint64 setting;
        int processors;
        int width;
    };
    // A setting above zero is taken as it is, even beyond the processors: 40 with 2 processors
    // gives 40. Zero or less means two for each processor, so 8 gives 16. A processor count of 0,
    // which hardware_concurrency() may return when it can't tell, still gives 2.
    const Case cases[] = {{0, 8, 16}, {-4, 8, 16}, {1, 8, 1}, {3, 8, 3}, {40, 2, 40}, {0, 0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(QVOperationManager::operationQueueWidth(c.setting, c.processors), c.width) << c.setting;

    Defaults unset;
    QVOperationManager byProcessors(unset.defaults);
    // The expected width comes from the same rule, so the check holds on a machine with any number
    // of processors.
    EXPECT_EQ(byProcessors.operationQueue()->maxConcurrentOperationCount(),
              QVOperationManager::operationQueueWidth(0, int(std::thread::hardware_concurrency())));
    Defaults three;
    three.defaults.setInteger(QStringLiteral("maxConcurrentOperations"), 3);
    QVOperationManager bySetting(three.defaults);
    EXPECT_EQ(bySetting.operationQueue()->maxConcurrentOperationCount(), 3);
    ASSERT_EQ(bySetting.monitor()->queues().size(), 1u);
    EXPECT_EQ(bySetting.monitor()->queues()[0], bySetting.operationQueue());
}

TEST(QVOperationManager, WidthOneRunsOperationsOneAfterAnother)
{
    for (int width : {1, 3}) {
        Defaults d;
        d.defaults.setInteger(QStringLiteral("maxConcurrentOperations"), width);
        QVOperationManager manager(d.defaults);
        Gate gate;
        for (int i = 0; i < 3; ++i)
            manager.addMultiThreadedPayPalOperation(scripted([&](ScriptedOperation&) { gate.enterAndWait(width); }));
        // The lambdas refer to gate, which is destroyed before manager at the end of the loop
        // body, so the operations must be finished by then.
        manager.operationQueue()->waitUntilAllOperationsAreFinished();
        // Three operations are just enough to fill the wider queue, so a width of 3 has to show a
        // peak of 3.
        EXPECT_EQ(gate.peak, width);
    }
}

TEST(QVOperationManager, OperationPostsStartEndAndTheDelayedQueueChange)
{
    Defaults d;
    QVOperationManager manager(d.defaults);
    auto op = scripted([](ScriptedOperation& self) { self.setProgress(0.5); });
    // Two objects pass the filter because the operation posts its own three names while the queue
    // change comes from the monitor.
    NotificationRecorder recorder(
        {kQVGenericPayPalOperationNotification_started, kQVGenericPayPalOperationNotification_ended,
         kQVGenericPayPalOperationNotification_changed, kQVOperationQueueMonitor_changed},
        [&](const platform::Notification& n) { return n.object == op || n.object == manager.monitor(); });
    QElapsedTimer sinceEnd;
    qint64 delivered = -1;
    // Times the gap between the delivery of the end post and that of the queue change. Both arrive
    // on the main thread, so the timer and delivered need no lock.
    recorder.setHandler([&](const platform::Notification& n) {
        if (n.name == kQVGenericPayPalOperationNotification_ended)
            sinceEnd.start();
        if (n.name == kQVOperationQueueMonitor_changed)
            delivered = sinceEnd.elapsed();
    });
    manager.addMultiThreadedPayPalOperation(op);
    EXPECT_EQ(op->queue().lock(), manager.operationQueue());
    ASSERT_TRUE(spinUntil([&] { return recorder.count(kQVOperationQueueMonitor_changed) == 1; }));

    EXPECT_EQ(recorder.names(),
              (QStringList{kQVGenericPayPalOperationNotification_started, kQVGenericPayPalOperationNotification_changed,
                           kQVGenericPayPalOperationNotification_ended, kQVOperationQueueMonitor_changed}));
    EXPECT_TRUE(recorder.allOnMainThread());
    // The operation travels in two ways: as the object of its own posts, whose user info is empty,
    // and inside the user info of the monitor's post.
    for (const auto& r : recorder.recorded()) {
        if (r.notification.name == kQVOperationQueueMonitor_changed) {
            EXPECT_EQ(r.notification.object, manager.monitor());
            EXPECT_EQ(QVGenericPayPalOperation::fromUserInfo(r.notification.userInfo), op);
        } else {
            EXPECT_EQ(QVGenericPayPalOperation::fromNotificationObject(r.notification), op);
            EXPECT_TRUE(r.notification.userInfo.isEmpty());
        }
    }
    // Delivered a second after the end (a coarse timer may fire up to 5 % early).
    EXPECT_GE(delivered, 950);
    EXPECT_TRUE(manager.monitor()->monitoredOperations().empty());
}

TEST(QVOperationManager, SameProgressTwicePostsOnce)
{
    // The operation is never queued; setProgress() posts without a run.
    auto op = scripted({});
    NotificationRecorder recorder({kQVGenericPayPalOperationNotification_changed},
                                  [&](const platform::Notification& n) { return n.object == op; });
    op->setProgress(0.25);
    op->setProgress(0.25);
    // Progress may go back. From the initial 0.0, the calls give a post for 0.25, none for the
    // repeat and one for the return to 0.0, so two in all.
    op->setProgress(0.0);
    ASSERT_TRUE(spinUntil([&] { return recorder.count(kQVGenericPayPalOperationNotification_changed) == 2; }));
    // Gives a surplus third post time to arrive; the loop above stops as soon as it has seen two.
    quorvel::test::spinFor(50);
    EXPECT_EQ(recorder.count(kQVGenericPayPalOperationNotification_changed), 2);
    EXPECT_EQ(op->progress(), 0.0);
}

TEST(QVOperationQueueMonitor, ListsQueuedOperationsAndLogsAMissingOne)
{
    auto monitor = std::make_shared<QVOperationQueueMonitor>();
    EXPECT_TRUE(monitor->monitoredOperations().empty());
    // A width of 1 keeps the second operation of this queue waiting behind the one held at the
    // gate.
    auto first = std::make_shared<platform::OperationQueue>(1);
    auto second = std::make_shared<platform::OperationQueue>(1);
    monitor->registerOperationQueue(first);
    monitor->registerOperationQueue(second);
    EXPECT_TRUE(monitor->monitoredOperations().empty());

    Gate gate;
    // 99 operations never come, so this one stays inside until the test opens the gate or the wait
    // times out.
    auto running = scripted([&](ScriptedOperation&) { gate.enterAndWait(99); });
    auto waiting = scripted({});
    auto other = scripted({});
    first->addOperation(running);
    first->addOperation(waiting);
    second->addOperation(other);
    // Without this wait the list could be read before the first operation had begun, and would
    // then not show a running one beside a queued one.
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(gate.mutex);
        return gate.running == 1;
    }));
    // Once its only operation is finished, the second queue adds nothing to the list.
    second->waitUntilAllOperationsAreFinished();
    const auto listed = monitor->monitoredOperations();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], running);
    EXPECT_EQ(listed[1], waiting);
    {
        // open is changed under the lock so that the waiting thread can't test it, miss the
        // wake-up and sleep on until its time limit.
        std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    first->waitUntilAllOperationsAreFinished();

    NotificationRecorder recorder({kQVOperationQueueMonitor_changed},
                                  [&](const platform::Notification& n) { return n.object == monitor; });
    platform::LogCapture log;
    // The user info is empty, so the monitor finds no operation: it logs that and forwards
    // nothing.
    platform::NotificationCenter::defaultCenter().post(kQVOperationQueueOperation_changed, first, {});
    EXPECT_TRUE(log.contains(QStringLiteral("op is nil!")));
    // The monitor forwards a queue notification at once, and only for its registered queues.
    platform::NotificationCenter::defaultCenter().post(
        kQVOperationQueueOperation_changed, second,
        {{kQVUserInfoKeyOperation, QVariant::fromValue(std::static_pointer_cast<QVGenericPayPalOperation>(other))}});
    monitor->unregisterOperationQueue(second);
    platform::NotificationCenter::defaultCenter().post(
        kQVOperationQueueOperation_changed, second,
        {{kQVUserInfoKeyOperation, QVariant::fromValue(std::static_pointer_cast<QVGenericPayPalOperation>(other))}});
    // Of the three posts one is forwarded: the first has no operation, the second comes from a
    // registered queue, the third after that queue was removed.
    EXPECT_EQ(recorder.count(kQVOperationQueueMonitor_changed), 1);
    EXPECT_EQ(monitor->queues().size(), 1u);
}

TEST(QVGenericPayPalOperation, NamesAndTheMissingOverride)
{
    auto base = QVGenericPayPalOperation::operationWithConnector(std::shared_ptr<QVPayPalConnection>(), QStringLiteral("acct"));
    EXPECT_EQ(base->name(), QStringLiteral("generic name (QVGenericPayPalOperation)"));
    EXPECT_EQ(base->operationDescription(), QStringLiteral("generic description (QVGenericPayPalOperation)"));
    EXPECT_TRUE(base->indeterminate());
    EXPECT_EQ(base->progress(), 0.0);
    EXPECT_FALSE(base->errorEnvelope());
    EXPECT_EQ(base->accountID(), QStringLiteral("acct"));

    std::vector<platform::AssertionFailure> failures;
    // Collects the failure in a local list instead of leaving it to the handler in place.
    auto previous = platform::setAssertionHandler([&](const platform::AssertionFailure& f) { failures.push_back(f); });
    base->start();
    // Restored before the ASSERT, which leaves the test when it fails and would otherwise keep a
    // handler that refers to the destroyed list.
    platform::setAssertionHandler(previous);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, QStringLiteral("QVGenericPayPalOperation"));
    EXPECT_EQ(failures[0].message, QStringLiteral("this method has to be overridden by operation QVGenericPayPalOperation"));
    quorvel::test::spinFor(20); // drain the started/ended posts
}
