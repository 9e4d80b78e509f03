#include "kit/WorkspaceExtensions.h"

#include <mutex>

namespace bw::workspace {

bool amIAlreadyRunning(platform::SingleInstanceLock& lock)
{
    return !lock.tryLock();
}

bool amIAlreadyRunning()
{
    // Held for the life of the process: it is what tells a later start that this one runs.
    static platform::SingleInstanceLock lock;
    static std::mutex mutex;
    std::lock_guard guard(mutex);
    return amIAlreadyRunning(lock);
}

} // namespace bw::workspace
