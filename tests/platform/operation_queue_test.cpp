/*
 * Checks how an operation queue limits, orders, cancels and finishes its work. Most cases park
 * operations at a Gate, so that the test thread can look at the queue in a known state, then open
 * the gate and wait for the queue to drain. Counters and flags touched on the queue's threads are
 * atomic or guarded by a mutex. Gates and counters are declared before the queue that uses them,
 * so they outlive its operations.
 */
#include "platform/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace platform;

namespace {

constexpr auto kPatience = std::chrono::seconds(30); // guards against a hang only

// Operations wait at the gate until the test opens it, and count how many run at once.
class Gate {
public:
    // Counts the caller in before blocking, so waitForActive() can tell that an operation has
    // arrived. The condition variable serves both arriving operations and the opening of the gate,
    // hence notify_all() and a predicate for each waiter.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_active;
        m_peak = std::max(m_peak, m_active);
        m_changed.notify_all();
        // The wait gives up the mutex while it blocks; otherwise a second operation could not
        // enter and be counted.
        m_changed.wait(lock, [&] { return m_open; });
        --m_active;
    }
    // The gate never closes again: operations that start later pass without blocking, but still
    // count towards the peak.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Returns true once exactly count operations are inside, or false when kPatience runs out. A
    // queue that overshoots may touch the number in passing, so peak() is checked as well.
    bool waitForActive(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_active == count; });
    }
    int active()
    {
        std::lock_guard lock(m_mutex);
        return m_active;
    }
    int peak()
    {
        std::lock_guard lock(m_mutex);
        return m_peak;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_active = 0;
    int m_peak = 0;
};

// Both references are kept by the operation and must outlive it. Since ran goes up after the gate,
// it counts operations that got through, not those that merely started.
std::shared_ptr<BlockOperation> gated(Gate& gate, std::atomic<int>& ran)
{
    return std::make_shared<BlockOperation>([&gate, &ran](BlockOperation&) {
        gate.pass();
        ++ran;
    });
}

int executing(const OperationQueue& queue)
{
    int count = 0;
    for (const auto& operation : queue.operations())
        count += operation->isExecuting() ? 1 : 0;
    return count;
}

} // namespace

TEST(OperationQueue, RunsNoMoreOperationsAtOnceThanItsWidth)
{
    Gate gate;
    std::atomic<int> ran{0};
    OperationQueue queue(3, "width");
    std::vector<std::shared_ptr<BlockOperation>> operations;
    for (int i = 0; i < 12; ++i) {
        operations.push_back(gated(gate, ran));
        queue.addOperation(operations.back());
    }
    ASSERT_TRUE(gate.waitForActive(3));
    // The count takes in running and waiting operations: 3 at the gate and 9 pending make 12.
    EXPECT_EQ(queue.operationCount(), 12);
    EXPECT_EQ(queue.operations().size(), 12u);
    EXPECT_EQ(executing(queue), 3);

    queue.setMaxConcurrentOperationCount(5); // a wider queue starts more at once
    ASSERT_TRUE(gate.waitForActive(5));
    EXPECT_EQ(queue.maxConcurrentOperationCount(), 5);

    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, 12);
    // With the gate open operations rush through, so a peak of still 5 shows that the width held
    // during the drain too.
    EXPECT_EQ(gate.peak(), 5);
    EXPECT_EQ(queue.operationCount(), 0);
    for (const auto& operation : operations)
        EXPECT_TRUE(operation->isFinished());
}

TEST(OperationQueue, WidthBelowOneLetsTheMachineDecide)
{
    OperationQueue queue(0);
    EXPECT_GE(queue.maxConcurrentOperationCount(), 1);
    queue.setMaxConcurrentOperationCount(-1);
    EXPECT_GE(queue.maxConcurrentOperationCount(), 1);
}

TEST(OperationQueue, OneWideQueueRunsInOrderAndCompletionFollowsMain)
{
    OperationQueue queue(1);
    std::mutex mutex;
    std::vector<std::string> events;
    // Called from operations and their completion blocks, hence the lock. The comparison at the
    // end reads events without it, because by then the wait has seen the last of both.
    auto record = [&](std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    };
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value, as the operation may run after the loop has moved on.
        auto operation = std::make_shared<BlockOperation>([&, i](BlockOperation&) { record("main" + std::to_string(i)); });
        operation->setCompletionBlock([&, i] { record("done" + std::to_string(i)); });
        queue.addOperation(operation);
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(events, (std::vector<std::string>{"main0", "done0", "main1", "done1", "main2", "done2"}));
}

TEST(OperationQueue, CancelAllFlagsRunningAndSkipsPendingMain)
{
    Gate gate;
    std::atomic<int> ran{0};
    std::atomic<bool> sawCancel{false};
    std::atomic<int> completions{0};
    OperationQueue queue(1);
    auto running = std::make_shared<BlockOperation>([&](BlockOperation& self) {
        gate.pass();
        sawCancel = self.isCancelled(); // tested between calls, as a PayPal operation would
    });
    queue.addOperation(running);
    std::vector<std::shared_ptr<BlockOperation>> pending;
    for (int i = 0; i < 4; ++i) {
        pending.push_back(gated(gate, ran));
        pending.back()->setCompletionBlock([&] { ++completions; });
        queue.addOperation(pending.back());
    }
    ASSERT_TRUE(gate.waitForActive(1));
    // Cancelling comes before the gate opens. The other way round, the running operation could end
    // first and let a pending one start, and ran would not stay 0.
    queue.cancelAllOperations();
    gate.open();
    queue.waitUntilAllOperationsAreFinished();

    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(completions, 4); // a cancelled operation still finishes
    for (const auto& operation : pending) {
        EXPECT_TRUE(operation->isCancelled());
        EXPECT_TRUE(operation->isFinished());
        EXPECT_FALSE(operation->isExecuting());
    }
}

TEST(OperationQueue, DestructorCancelsPendingAndWaitsForRunning)
{
    Gate gate;
    std::atomic<int> ran{0};
    auto queue = std::make_unique<OperationQueue>(1);
    auto first = gated(gate, ran);
    auto second = gated(gate, ran);
    queue->addOperation(first);
    queue->addOperation(second);
    ASSERT_TRUE(gate.waitForActive(1));

    // Destroying the queue blocks while first is held at the gate, so it happens on another thread
    // and leaves this one free to open the gate.
    std::thread destroyer([&] { queue.reset(); });
    // The destructor cancels what has not started before it waits for the running operation.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Nothing signals a cancellation, so the flag is polled; the deadline turns a hang into a
    // failed expectation.
    while (!second->isCancelled() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(second->isCancelled());
    EXPECT_FALSE(first->isCancelled());
    gate.open();
    destroyer.join();

    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(first->isFinished());
    // A pending operation cancelled by the destructor never reaches the finished state, whereas
    // after cancelAllOperations() it does.
    EXPECT_FALSE(second->isFinished());
}

TEST(OperationQueue, OperationsCanQueueFollowUps)
{
    OperationQueue queue(2);
    std::atomic<int> ran{0};
    queue.addOperation(std::make_shared<BlockOperation>([&](BlockOperation&) {
        ++ran;
        queue.addOperation(std::make_shared<BlockOperation>([&](BlockOperation&) { ++ran; }));
    }));
    // The follow-up is queued before the first ends, so one wait sees both.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, 2);
}
