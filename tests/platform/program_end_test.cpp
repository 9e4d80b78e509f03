#include "platform/MainThread.h"
#include "platform/ProgramEnd.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Guards against a hang only.
constexpr int kPatienceMs = 30000;

template <class T> bool ready(const std::future<T>& future, int ms = 0)
{
    return future.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

} // namespace

TEST(ProgramEnd, ReleasesTheWaitingPostsThenStopsEverythingBeforeWaitingAndEndsOnce)
{
    // Actions stay registered for the process, as the subsystems' do.
    static std::vector<std::string>* done = new std::vector<std::string>;
    static const bool registered = [] {
        onProgramEndStop([] { done->push_back(waitingPostsReleased() ? "stop queue" : "stop before release"); });
        onProgramEndWait([] { done->push_back("wait queue"); });
        onProgramEndStop([] { done->push_back("stop calls"); });
        onProgramEndWait([] { done->push_back("wait calls"); });
        return true;
    }();
    (void)registered;
    done->clear();
    resetProgramEndForTests();

    EXPECT_FALSE(programIsEnding());
    endProgram();
    EXPECT_TRUE(programIsEnding());
    EXPECT_TRUE(waitingPostsReleased());
    EXPECT_EQ(*done, (std::vector<std::string>{"stop queue", "stop calls", "wait queue", "wait calls"}));
    endProgram();
    EXPECT_EQ(done->size(), 4u);

    // A process that goes on (a test) starts again as a fresh one.
    resetProgramEndForTests();
    EXPECT_FALSE(programIsEnding());
    EXPECT_FALSE(waitingPostsReleased());
}

TEST(ProgramEnd, WorkTheMainThreadHasBegunIsWaitedForUntilItWillNeverReturnToIt)
{
    resetProgramEndForTests();
    std::promise<void> begun;
    std::future<bool> worker;
    bool stillWaitingAfterARelease = false;
    bool wokenAfterTheFullRelease = false;
    worker = std::async(std::launch::async, [&] {
        return runOnMainThread(
            [&] {
                begun.set_value();
                // On the main thread, inside the worker's post.
                releaseWaitingPosts();
                stillWaitingAfterARelease = !ready(worker, 50);
                releaseWaitingPosts(true); // as from within exit()
                wokenAfterTheFullRelease = ready(worker, kPatienceMs);
            },
            true);
    });
    std::future<void> begunFuture = begun.get_future();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(begunFuture); }, kPatienceMs));
    EXPECT_TRUE(stillWaitingAfterARelease);
    EXPECT_TRUE(wokenAfterTheFullRelease);
    ASSERT_TRUE(ready(worker, kPatienceMs));
    EXPECT_FALSE(worker.get()); // it was given up, not done
    resetProgramEndForTests();
}

TEST(ProgramEnd, AnExitFromWithinWorkForAWaitingWorkerEndsTheProgramBeforeAnyStaticObjectGoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            armProgramEnd();
            static std::thread worker;
            static std::atomic<bool> workerEnded{false};
            onProgramEndWait([] {
                worker.join();
                workerEnded = true;
            });
            // As Qt does when the display goes away while the main thread runs a worker's post.
            worker = std::thread([] { runOnMainThread([] { std::exit(1); }, true); });
            // Made after the hook was armed: destroyed before it, were the hook an exit handler.
            struct Static {
                ~Static()
                {
                    if (!workerEnded) {
                        std::fputs("a static object went while a worker still ran\n", stderr);
                        ::_exit(3);
                    }
                }
            };
            static Static destroyedAtExit;
            for (;;)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        },
        ::testing::ExitedWithCode(1), "");
}
