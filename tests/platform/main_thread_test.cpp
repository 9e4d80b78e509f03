#include "platform/MainThread.h"
#include "platform/Assert.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Generous bound for waiting on other threads; only guards against a hang, never measures speed.
constexpr int kPatienceMs = 30000;

struct Payload {
    int value = 0;
};

struct Delivery {
    int count = 0;
    bool onMainThread = false;
    Notification last;
};

class MainThreadPosting : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMainThreadPostingForTests();
        observation = NotificationCenter::defaultCenter().observe("TestNotification", nullptr,
                                                                   [this](const Notification& n) {
                                                                       ++delivery.count;
                                                                       delivery.onMainThread = isMainThread();
                                                                       delivery.last = n;
                                                                   });
    }
    void TearDown() override
    {
        QCoreApplication::processEvents(); // drop nothing into the next test
        resetMainThreadPostingForTests();
    }

    template <class F> static bool ready(const std::future<F>& future)
    {
        return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }

    Delivery delivery;
    NotificationCenter::Observation observation;
};

} // namespace

TEST_F(MainThreadPosting, WaitingPostFromWorkerBlocksUntilDeliveredOnMainThread)
{
    auto payload = std::make_shared<Payload>(Payload{5});
    std::atomic<int> countSeenByWorker{-1};
    auto worker = std::async(std::launch::async, [&] {
        postNotificationNameToMainThread("TestNotification", payload, {{"key", "value"}});
        countSeenByWorker = delivery.count; // written by the main thread before the post returned
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(worker); }, kPatienceMs));
    EXPECT_EQ(countSeenByWorker, 1);
    EXPECT_TRUE(delivery.onMainThread);
    EXPECT_EQ(delivery.last.objectAs<Payload>(), payload);
    EXPECT_EQ(delivery.last.userInfo.value("key").toString(), "value");
}

TEST_F(MainThreadPosting, NonWaitingPostFromWorkerReturnsBeforeDelivery)
{
    // The main thread does not run its event loop while the worker posts.
    auto worker = std::async(std::launch::async, [] {
        postNotificationNameToMainThread("TestNotification", nullptr, {{"n", 1}}, false);
    });
    ASSERT_EQ(worker.wait_for(std::chrono::milliseconds(kPatienceMs)), std::future_status::ready);
    EXPECT_EQ(delivery.count, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivery.count == 1; }, kPatienceMs));
    EXPECT_TRUE(delivery.onMainThread);
    EXPECT_EQ(delivery.last.userInfo.value("n").toInt(), 1);
}

TEST_F(MainThreadPosting, PostsFromOneWorkerArriveInOrder)
{
    QList<int> order;
    auto ordered = NotificationCenter::defaultCenter().observe(
        "Ordered", nullptr, [&](const Notification& n) { order << n.userInfo.value("i").toInt(); });
    auto worker = std::async(std::launch::async, [] {
        for (int i = 0; i < 50; ++i)
            postNotificationNameToMainThread("Ordered", nullptr, {{"i", i}}, i % 7 == 0);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(worker) && order.size() == 50; }, kPatienceMs));
    QList<int> expected;
    for (int i = 0; i < 50; ++i)
        expected << i;
    EXPECT_EQ(order, expected);
}

TEST_F(MainThreadPosting, WaitingPostOnMainThreadRunsAtOnceNonWaitingLater)
{
    postNotificationNameToMainThread("TestNotification", nullptr, {}, true);
    EXPECT_EQ(delivery.count, 1);
    EXPECT_TRUE(runOnMainThread([] {}, true));

    postNotificationNameToMainThread("TestNotification", nullptr, {}, false);
    EXPECT_EQ(delivery.count, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivery.count == 2; }, kPatienceMs));
}

TEST_F(MainThreadPosting, DelayedPostNeverWaitsAndKeepsItsObjectAlive)
{
    std::weak_ptr<Payload> watch;
    {
        auto payload = std::make_shared<Payload>(Payload{9});
        watch = payload;
        // The full form with the wait flag set: a delay above zero still returns at once.
        postNotificationNameToMainThread("TestNotification", payload, {{"d", true}}, true, 0.05);
    } // the poster lets go of its object before the delivery
    EXPECT_EQ(delivery.count, 0);
    EXPECT_FALSE(watch.expired());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivery.count == 1; }, kPatienceMs));
    ASSERT_TRUE(delivery.last.object);
    EXPECT_EQ(delivery.last.objectAs<Payload>()->value, 9);
    EXPECT_TRUE(delivery.last.userInfo.value("d").toBool());
    delivery.last = Notification();
    EXPECT_TRUE(watch.expired()); // and nothing keeps it longer than needed
}

TEST_F(MainThreadPosting, DelayedPostFromWorkerArrivesOnMainThreadWithoutObject)
{
    auto worker = std::async(std::launch::async, [] {
        postNotificationNameToMainThreadAfterDelay("TestNotification", nullptr, {}, 20);
    });
    ASSERT_EQ(worker.wait_for(std::chrono::milliseconds(kPatienceMs)), std::future_status::ready);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivery.count == 1; }, kPatienceMs));
    EXPECT_TRUE(delivery.onMainThread);
    EXPECT_FALSE(delivery.last.object); // an absent object stays absent
    EXPECT_TRUE(delivery.last.userInfo.isEmpty());
}

TEST_F(MainThreadPosting, ReleaseWakesABlockedWorkerAndDropsItsNotification)
{
    std::atomic<bool> aboutToPost{false};
    auto worker = std::async(std::launch::async, [&] {
        aboutToPost = true;
        return runOnMainThread([&] { ++delivery.count; }, true);
    });
    while (!aboutToPost)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let it reach the wait

    // The main thread, like a quitting application, does not serve its event loop here.
    releaseWaitingPosts();
    ASSERT_EQ(worker.wait_for(std::chrono::milliseconds(kPatienceMs)), std::future_status::ready);
    EXPECT_FALSE(worker.get());
    EXPECT_TRUE(waitingPostsReleased());

    QCoreApplication::processEvents();
    EXPECT_EQ(delivery.count, 0);

    // Later waiting posts return at once, undelivered; posts that do not wait still arrive.
    auto later = std::async(std::launch::async, [] {
        postNotificationNameToMainThread("TestNotification");
        postNotificationNameToMainThread("TestNotification", nullptr, {}, false);
    });
    ASSERT_EQ(later.wait_for(std::chrono::milliseconds(kPatienceMs)), std::future_status::ready);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivery.count == 1; }, kPatienceMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivery.count, 1);
}

TEST_F(MainThreadPosting, WaitingPosterWakesWhenTheQueuedCallIsDiscarded)
{
    // As when the application object goes away with its event queue.
    auto worker = std::async(std::launch::async, [&] { return runOnMainThread([&] { ++delivery.count; }, true); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!ready(worker) && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        std::this_thread::yield();
    }
    ASSERT_TRUE(ready(worker));
    EXPECT_FALSE(worker.get());
    EXPECT_EQ(delivery.count, 0);
    EXPECT_FALSE(waitingPostsReleased()); // other posts go on as before
}

TEST_F(MainThreadPosting, ManyWorkersWaitingAtOnceAllGetDelivered)
{
    std::vector<std::future<void>> workers;
    for (int i = 0; i < 8; ++i)
        workers.push_back(std::async(std::launch::async, [] {
            for (int j = 0; j < 20; ++j)
                postNotificationNameToMainThread("TestNotification");
        }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(workers.begin(), workers.end(), [](auto& w) { return ready(w); }); }, kPatienceMs));
    EXPECT_EQ(delivery.count, 160);
    EXPECT_TRUE(delivery.onMainThread);
}

namespace {

// A "main thread only" promise is checked where it is made: a call from another thread reaches the
// assertion handler with the function's name, a call from the main thread does not.
void promisesTheMainThread()
{
    QV_ASSERT_MAIN_THREAD();
}

} // namespace

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
TEST(MainThreadPromise, ACallFromAnotherThreadReachesTheAssertionHandler)
{
    std::vector<AssertionFailure> failures;
    std::mutex mutex;
    const AssertionHandler previous = setAssertionHandler([&](const AssertionFailure& f) {
        std::lock_guard lock(mutex);
        failures.push_back(f);
    });

    promisesTheMainThread();
    EXPECT_TRUE(failures.empty());

    std::thread([] { promisesTheMainThread(); }).join();
    setAssertionHandler(previous);

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, QStringLiteral("main_thread_test"));
    EXPECT_TRUE(failures[0].message.contains(QLatin1String("promisesTheMainThread"))) << failures[0].message.toStdString();
}
#endif
