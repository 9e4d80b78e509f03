#include "updater/BackgroundTask.h"

#include "platform/ProgramEnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

// The program's end cancels and waits for every task still alive, as an owner's destructor would:
// an exit() from inside the event loop never runs those destructors, and a job left running would
// outlive what it uses. A task whose owner is gone is not touched.
TEST(BackgroundTask, TheProgramsEndCancelsAndWaitsForEveryLiveTask)
{
    auto gone = std::make_unique<bw::updater::BackgroundTask>();
    gone->start([] { return std::function<void()>(); });
    gone.reset();

    bw::updater::BackgroundTask task;
    std::promise<void> cancelled;
    std::atomic<bool> jobEnded{false};
    task.setCancelHook([&] { cancelled.set_value(); });
    task.start([&, released = cancelled.get_future().share()] {
        released.wait(); // a transfer that only its cancel ends
        jobEnded = true;
        return std::function<void()>([] { ADD_FAILURE() << "a cancelled job's result is dropped"; });
    });

    platform::endProgram();
    EXPECT_TRUE(jobEnded) << "the job had ended when the program's end returned";
    EXPECT_TRUE(task.isCancelled());
    platform::resetProgramEndForTests();
}
