#include "platform/ProgramEnd.h"

#include "platform/MainThread.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::atomic<bool> g_ending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

struct Actions {
    std::mutex mutex;
    std::vector<std::function<void()>> stops;
    std::vector<std::function<void()>> waits;
};

Actions& actions()
{
    static Actions* instance = new Actions; // the exit hook runs it before or after any destructor
    return *instance;
}

void end(bool insideExit)
{
    if (g_ending.exchange(true))
        return;
    releaseWaitingPosts(insideExit);
    std::vector<std::function<void()>> stops, waits;
    {
        Actions& a = actions();
        std::lock_guard lock(a.mutex);
        stops = a.stops;
        waits = a.waits;
    }
    for (const auto& stop : stops)
        stop();
    for (const auto& wait : waits)
        wait();
}

// Destroyed by exit() on the main thread before the exit handlers run.
struct ExitHook {
    ~ExitHook() { end(true); }
};

} // namespace

void onProgramEndStop(std::function<void()> action)
{
    Actions& a = actions();
    std::lock_guard lock(a.mutex);
    a.stops.push_back(std::move(action));
}

void onProgramEndWait(std::function<void()> action)
{
    Actions& a = actions();
    std::lock_guard lock(a.mutex);
    a.waits.push_back(std::move(action));
}

void armProgramEnd()
{
    if (!isMainThread())
        return; // a worker's end is no end of the program
    thread_local ExitHook hook;
    (void)hook;
}

void endProgram()
{
    end(false);
}

bool programIsEnding()
{
    return g_ending.load();
}

void resetProgramEndForTests()
{
    g_ending = false;
    resetMainThreadPostingForTests();
}

} // namespace platform
