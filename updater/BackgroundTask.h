#pragma once
// Runs one job on a thread of its own and hands its result to the main thread. The owner may go
// away first: its destructor cancels the job (through the cancel hook) and waits for the thread,
// and a result that arrives after that is dropped. The program's end does the same for every task
// still alive, so no job outlives it even when exit() skips the owners' destructors.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace bw::updater {

class BackgroundTask {
public:
    BackgroundTask();
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // work runs on the new thread; what it returns then runs on the main thread, unless cancelled.
    void start(std::function<std::function<void()>()> work);
    // Called from the destructor and by owners that stop early; safe to call more than once.
    void cancelAndWait();
    // The job sets what stops it (e.g. a transfer's cancel); runs at most once, on the owner's thread.
    void setCancelHook(std::function<void()> hook);
    bool isCancelled() const { return m_alive && !*m_alive; }

private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_alive;
    std::mutex m_hookMutex;
    std::function<void()> m_cancelHook;
};

} // namespace bw::updater
