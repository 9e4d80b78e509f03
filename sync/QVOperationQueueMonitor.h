#pragma once
// Turns the end of an operation on a registered queue into kQVOperationQueueMonitor_changed on the
// main thread, for the progress display. Lives on the main thread.

#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"

#include <memory>
#include <vector>

class QVGenericPayPalOperation;

class QVOperationQueueMonitor : public std::enable_shared_from_this<QVOperationQueueMonitor> {
public:
    QVOperationQueueMonitor() = default;
    ~QVOperationQueueMonitor();
    QVOperationQueueMonitor(const QVOperationQueueMonitor&) = delete;
    QVOperationQueueMonitor& operator=(const QVOperationQueueMonitor&) = delete;

    void registerOperationQueue(std::shared_ptr<platform::OperationQueue> queue);
    void unregisterOperationQueue(const std::shared_ptr<platform::OperationQueue>& queue);
    // Handler of kQVOperationQueueOperation_changed.
    void operationChangedState(const platform::Notification& notification);
    // Every operation now in the registered queues, queue by queue in registration order.
    std::vector<std::shared_ptr<platform::Operation>> monitoredOperations() const;
    // Posts kQVOperationQueueMonitor_changed on the calling (main) thread.
    void postOperationQueueMonitorChangedNotificationForOperation(
        const std::shared_ptr<QVGenericPayPalOperation>& operation);

    std::vector<std::shared_ptr<platform::OperationQueue>> queues() const;

private:
    struct Registration {
        std::shared_ptr<platform::OperationQueue> queue;
        platform::NotificationCenter::Observation observation;
    };
    std::vector<Registration> m_registrations;
};
