#pragma once
// The single owner of the queue that runs every PayPal operation, and of its monitor.

#include "platform/OperationQueue.h"

#include <QtCore/QtGlobal>

#include <memory>

namespace platform {
class UserDefaults;
}
class QVGenericPayPalOperation;
class QVOperationQueueMonitor;

class QVOperationManager {
public:
    // The process-wide instance, made on first use (on the main thread: the monitor observes there).
    static QVOperationManager& sharedQVOperationManager();

    // A manager whose queue width comes from these defaults; the shared one reads the standard ones.
    explicit QVOperationManager(const platform::UserDefaults& defaults);
    ~QVOperationManager();
    QVOperationManager(const QVOperationManager&) = delete;
    QVOperationManager& operator=(const QVOperationManager&) = delete;

    // The width rule: "maxConcurrentOperations" when it is 1 or more, else twice the processors.
    static int operationQueueWidth(qint64 maxConcurrentOperations, int processorCount);
    static int operationQueueWidth(const platform::UserDefaults& defaults);

    // Remembers the queue in the operation, then queues it.
    void addMultiThreadedPayPalOperation(const std::shared_ptr<QVGenericPayPalOperation>& operation);

    const std::shared_ptr<QVOperationQueueMonitor>& monitor() const { return m_monitor; }
    const std::shared_ptr<platform::OperationQueue>& operationQueue() const { return m_operationQueue; }

private:
    std::shared_ptr<QVOperationQueueMonitor> m_monitor;
    std::shared_ptr<platform::OperationQueue> m_operationQueue;
};
