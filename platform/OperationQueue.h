#pragma once
// Operations on worker threads. Cancellation is a flag that an operation tests between its calls.
// Waiting for a queue (waitUntilAllOperationsAreFinished, the destructor) on the main thread while its
// operations make waiting posts to the main thread deadlocks: call releaseWaitingPosts() first.

#include <QtCore/QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class Operation : public std::enable_shared_from_this<Operation> {
public:
    virtual ~Operation() = default;

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool isExecuting() const { return m_executing; }
    bool isFinished() const { return m_finished; }

    // Runs on the worker thread right after main() has returned.
    void setCompletionBlock(std::function<void()> block) { m_completion = std::move(block); }

    // Runs the operation on the calling thread (what the queue does on its worker).
    void start();

protected:
    virtual void main() = 0;

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_executing{false};
    std::atomic<bool> m_finished{false};
    std::function<void()> m_completion;
};

// An operation made of one function.
class BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void(BlockOperation&)> block) : m_block(std::move(block)) {}

protected:
    void main() override { m_block(*this); }

private:
    std::function<void(BlockOperation&)> m_block;
};

class OperationQueue {
public:
    explicit OperationQueue(int maxConcurrentOperationCount = 1, QString name = {});
    // Cancels what has not started and waits for running operations.
    ~OperationQueue();

    void addOperation(std::shared_ptr<Operation> operation);
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;
    // Queued and running operations.
    std::vector<std::shared_ptr<Operation>> operations() const;
    int operationCount() const;
    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();

private:
    void workerLoop();
    void startWorkersLocked();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Operation>> m_pending;
    std::vector<std::shared_ptr<Operation>> m_running;
    std::vector<std::thread> m_workers;
    int m_max;
    int m_idleWorkers = 0;
    bool m_stopping = false;
    QString m_name;
};

} // namespace platform
