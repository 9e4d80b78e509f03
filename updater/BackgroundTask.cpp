/*
 * Runs a job on its own thread and passes the closure it returns to the main thread. A shared
 * flag, one per run, decides whether that closure may still run; cancelling clears it, calls the
 * job's hook and joins the thread. A locked list of live tasks lets the program's end cancel them
 * too.
 */
#include "updater/BackgroundTask.h"

#include "platform/MainThread.h"
#include "platform/ProgramEnd.h"

#include <algorithm>
#include <vector>

namespace bw::updater {

namespace {

// The tasks alive now, for the program's end. Never destroyed: the end may run inside exit().
struct LiveTasks {
    std::mutex mutex;
    std::vector<BackgroundTask*> tasks;
};
LiveTasks& liveTasks()
{
    static auto* live = new LiveTasks;
    return *live;
}

} // namespace

BackgroundTask::BackgroundTask()
{
    static const bool registered = [] {
        platform::onProgramEndWait([] {
            // Held throughout: an owner going away on another thread meanwhile waits here first.
            LiveTasks& live = liveTasks();
            std::lock_guard lock(live.mutex);
            for (BackgroundTask* task : live.tasks)
                task->cancelAndWait();
        });
        return true;
    }();
    (void)registered;
    LiveTasks& live = liveTasks();
    std::lock_guard lock(live.mutex);
    live.tasks.push_back(this);
}

BackgroundTask::~BackgroundTask()
{
    {
        // Leaving the list comes first, so the walk at the program's end never meets a
        // half-destroyed task.
        LiveTasks& live = liveTasks();
        std::lock_guard lock(live.mutex);
        live.tasks.erase(std::remove(live.tasks.begin(), live.tasks.end(), this), live.tasks.end());
    }
    cancelAndWait();
}

void BackgroundTask::start(std::function<std::function<void()>()> work)
{
    cancelAndWait();
    // A new flag per run: a closure still queued from an earlier run keeps its own cleared flag
    // and stays dropped.
    m_alive = std::make_shared<std::atomic<bool>>(true);
    m_thread = std::thread([alive = m_alive, work = std::move(work)] {
        std::function<void()> done = work();
        if (!done || !*alive)
            return;
        platform::runOnMainThread(
            [alive, done = std::move(done)] {
                // Tested again, because a cancel may come after the closure was queued; the
                // captured flag outlives the task.
                if (*alive)
                    done();
            },
            false);
    });
}

void BackgroundTask::setCancelHook(std::function<void()> hook)
{
    std::lock_guard lock(m_hookMutex);
    m_cancelHook = std::move(hook);
}

void BackgroundTask::cancelAndWait()
{
    if (m_alive)
        *m_alive = false;
    std::function<void()> hook;
    {
        // Taken under the lock but called outside it, so the hook itself may call setCancelHook
        // without deadlock.
        std::lock_guard lock(m_hookMutex);
        hook = std::move(m_cancelHook);
        m_cancelHook = nullptr;
    }
    if (hook)
        hook();
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace bw::updater
