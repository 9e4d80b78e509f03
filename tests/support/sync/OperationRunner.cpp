#include "tests/support/sync/OperationRunner.h"

#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "tests/support/sync/NotificationRecorder.h"

#include <atomic>

namespace quorvel::test {

bool runToEnd(const std::shared_ptr<platform::Operation>& operation, int timeoutMs)
{
    platform::OperationQueue queue(1);
    queue.addOperation(operation);
    const bool finished = spinUntil([&] { return operation->isFinished(); }, timeoutMs);
    if (!finished)
        return false;
    queue.waitUntilAllOperationsAreFinished();
    drainMainThread();
    return true;
}

void drainMainThread()
{
    // Main-thread work runs in the order it was posted: once this marker has run, so has all before it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    platform::runOnMainThread([done] { *done = true; }, false);
    spinUntil([&] { return done->load(); });
}

ScopedTestDefaults::ScopedTestDefaults()
{
    platform::UserDefaults::useFileForTests(m_dir.filePath(QStringLiteral("defaults.conf")));
}

ScopedTestDefaults::~ScopedTestDefaults() = default;

} // namespace quorvel::test
