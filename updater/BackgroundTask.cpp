#include "updater/BackgroundTask.h"

#include "platform/MainThread.h"
#include "platform/ProgramEnd.h"

#include <algorithm>
#include <vector>

namespace bw::updater {

namespace {

// The tasks alive now, for the program's end. Never destroyed: the end may run inside exit().
std::vector<BackgroundTask*>& liveTasks()
{
    static auto* tasks = new std::vector<BackgroundTask*>;
    return *tasks;
}

} // namespace

BackgroundTask::BackgroundTask()
{
    QV_ASSERT_MAIN_THREAD();
    static const bool registered = [] {
        platform::onProgramEndWait([] {
            // A copy: a task's own end may not change the list while it is walked.
            const std::vector<BackgroundTask*> tasks = liveTasks();
            for (BackgroundTask* task : tasks)
                task->cancelAndWait();
        });
        return true;
    }();
    (void)registered;
    liveTasks().push_back(this);
}

BackgroundTask::~BackgroundTask()
{
    QV_ASSERT_MAIN_THREAD();
    cancelAndWait();
    std::vector<BackgroundTask*>& tasks = liveTasks();
    tasks.erase(std::remove(tasks.begin(), tasks.end(), this), tasks.end());
}

void BackgroundTask::start(std::function<std::function<void()>()> work)
{
    cancelAndWait();
    m_alive = std::make_shared<std::atomic<bool>>(true);
    m_thread = std::thread([alive = m_alive, work = std::move(work)] {
        std::function<void()> done = work();
        if (!done || !*alive)
            return;
        platform::runOnMainThread(
            [alive, done = std::move(done)] {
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
