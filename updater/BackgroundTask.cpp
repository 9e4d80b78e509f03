#include "updater/BackgroundTask.h"

#include "platform/MainThread.h"

namespace bw::updater {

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
