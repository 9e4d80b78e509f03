/*
 * Starts operations in the order they were added, on threads of its own, up to a set number at
 * once. addOperation() queues an operation and makes threads if needed; a worker moves it to the
 * running list, runs it without the lock and then takes it off. One mutex guards the lists, the
 * width and the stop flag. One condition variable wakes both idle workers and callers waiting for
 * the queue to drain, hence notify_all.
 */
#include "platform/OperationQueue.h"

#include <QtCore/QThread>

#include <algorithm>

namespace platform {

// A cancelled operation skips main() but still finishes and runs its completion block. The block
// already sees isFinished() as true, and a later start() does nothing.
void Operation::start()
{
    if (m_finished)
        return;
    if (!m_cancelled) {
        m_executing = true;
        main();
        m_executing = false;
    }
    m_finished = true;
    if (m_completion) {
        auto completion = std::move(m_completion);
        m_completion = nullptr;
        completion();
    }
}

namespace {

int effectiveWidth(int count)
{
    // Zero or less lets the machine decide, as a queue without a limit would.
    return count >= 1 ? count : std::max(1, QThread::idealThreadCount());
}

} // namespace

OperationQueue::OperationQueue(int maxConcurrentOperationCount, QString name)
    : m_max(effectiveWidth(maxConcurrentOperationCount)), m_name(std::move(name))
{
}

OperationQueue::~OperationQueue()
{
    std::vector<std::thread> workers;
    std::deque<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Pending operations are dropped without start(), so their completion blocks do not run.
        // Running ones are not cancelled, only waited for.
        for (auto& operation : m_pending)
            operation->cancel();
        dropped.swap(m_pending);
        workers.swap(m_workers);
    }
    m_changed.notify_all();
    // Joined without the lock, because a worker must take it again to leave its loop.
    for (std::thread& worker : workers)
        worker.join();
    // dropped operations are released here, outside the lock and after the workers have gone.
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation)
{
    if (!operation)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_pending.push_back(std::move(operation));
        startWorkersLocked();
    }
    m_changed.notify_all();
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    {
        std::lock_guard lock(m_mutex);
        m_max = effectiveWidth(count);
        startWorkersLocked();
    }
    m_changed.notify_all();
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_max;
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<Operation>> all(m_running.begin(), m_running.end());
    all.insert(all.end(), m_pending.begin(), m_pending.end());
    return all;
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_running.size() + m_pending.size());
}

void OperationQueue::cancelAllOperations()
{
    std::lock_guard lock(m_mutex);
    for (auto& operation : m_running)
        operation->cancel();
    for (auto& operation : m_pending)
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_pending.empty() && m_running.empty(); });
}

// The caller holds m_mutex. With a width of 4, one operation running and two pending, min(4, 3)
// asks for three threads.
void OperationQueue::startWorkersLocked()
{
    // Threads are made on demand, never more than the width, and live as long as the queue.
    const size_t wanted = std::min(size_t(m_max), m_running.size() + m_pending.size());
    while (m_workers.size() < wanted && !m_stopping)
        m_workers.emplace_back([this] { workerLoop(); });
}

void OperationQueue::workerLoop()
{
    if (!m_name.isEmpty())
        QThread::currentThread()->setObjectName(m_name);
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The width is tested here too, because lowering it ends no thread: after a change from 4
        // to 2, four workers may remain, but a new operation waits until fewer than two are
        // running.
        m_changed.wait(lock, [&] {
            return m_stopping || (!m_pending.empty() && m_running.size() < size_t(m_max));
        });
        if (m_stopping)
            return;
        std::shared_ptr<Operation> operation = std::move(m_pending.front());
        m_pending.pop_front();
        // Listed as running under the same lock that took it off the pending list, so a waiter
        // never finds both lists empty in between.
        m_running.push_back(operation);
        lock.unlock();

        operation->start();

        lock.lock();
        m_running.erase(std::find(m_running.begin(), m_running.end(), operation));
        lock.unlock();
        operation.reset(); // released outside the lock: its destructor may use the queue
        m_changed.notify_all();
        lock.lock();
    }
}

} // namespace platform
