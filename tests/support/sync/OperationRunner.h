#pragma once
// Runs operations the way the program does (on a worker thread, reporting to the main thread) and
// lets a test wait for their end with the main thread's event loop turning.

#include "platform/OperationQueue.h"

#include <QtCore/QTemporaryDir>

#include <memory>

namespace quorvel::test {

// Runs the operation on a queue thread of its own and turns the event loop until it has finished
// and every notification it posted has been delivered. False when it did not finish in time.
bool runToEnd(const std::shared_ptr<platform::Operation>& operation, int timeoutMs = 60000);
// Delivers every notification already posted to the main thread.
void drainMainThread();

// Points the standard user defaults at a fresh file of their own (the next test makes another).
class ScopedTestDefaults {
public:
    ScopedTestDefaults();
    ~ScopedTestDefaults();

private:
    QTemporaryDir m_dir;
};

} // namespace quorvel::test
