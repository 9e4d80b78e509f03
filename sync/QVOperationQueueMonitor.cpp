/*
 * Relays the state changes of operations on registered queues as its own notification, with the
 * operation in the user info. Each registration pairs a queue with the observation of that queue,
 * so both come and go together. The same list answers which queues and operations are being
 * monitored.
 */
#include "sync/QVOperationQueueMonitor.h"

#include "platform/Log.h"
#include "sync/QVGenericPayPalOperation.h"

#include <algorithm>

QVOperationQueueMonitor::~QVOperationQueueMonitor() = default;

void QVOperationQueueMonitor::registerOperationQueue(std::shared_ptr<platform::OperationQueue> queue)
{
    if (!queue)
        return;
    auto& center = platform::NotificationCenter::defaultCenter();
    Registration registration;
    // Observing with the queue as sender keeps out operations of queues that were not registered.
    // The pointer is taken here, before the queue is moved into the registration below. The
    // handler captures a plain this, so the observation must not outlive the monitor.
    registration.observation = center.observe(kQVOperationQueueOperation_changed, queue.get(),
                                              [this](const platform::Notification& n) { operationChangedState(n); });
    registration.queue = std::move(queue);
    m_registrations.push_back(std::move(registration));
}

void QVOperationQueueMonitor::unregisterOperationQueue(const std::shared_ptr<platform::OperationQueue>& queue)
{
    // Removes each registration of this queue, so one registered twice is gone after a single
    // call; an unknown queue changes nothing.
    std::erase_if(m_registrations, [&](const Registration& r) { return r.queue == queue; });
}

void QVOperationQueueMonitor::operationChangedState(const platform::Notification& notification)
{
    const std::shared_ptr<QVGenericPayPalOperation> operation =
        QVGenericPayPalOperation::fromUserInfo(notification.userInfo);
    // Without an operation there is nothing to put in the user info, so the notification is logged
    // and not relayed.
    if (!operation) {
        platform::logError(QStringLiteral("op is nil!"));
        return;
    }
    postOperationQueueMonitorChangedNotificationForOperation(operation);
}

std::vector<std::shared_ptr<platform::Operation>> QVOperationQueueMonitor::monitoredOperations() const
{
    std::vector<std::shared_ptr<platform::Operation>> operations;
    for (const Registration& registration : m_registrations) {
        // Joined into a new vector, so the caller's list does not follow later changes of the
        // queues.
        auto queued = registration.queue->operations();
        operations.insert(operations.end(), queued.begin(), queued.end());
    }
    return operations;
}

void QVOperationQueueMonitor::postOperationQueueMonitorChangedNotificationForOperation(
    const std::shared_ptr<QVGenericPayPalOperation>& operation)
{
    const QVariantMap userInfo{{kQVUserInfoKeyOperation, QVariant::fromValue(operation)}};
    // shared_from_this() needs a monitor owned by a shared_ptr, as the manager creates it;
    // otherwise it throws std::bad_weak_ptr.
    platform::NotificationCenter::defaultCenter().post(kQVOperationQueueMonitor_changed, shared_from_this(), userInfo);
}

std::vector<std::shared_ptr<platform::OperationQueue>> QVOperationQueueMonitor::queues() const
{
    std::vector<std::shared_ptr<platform::OperationQueue>> result;
    for (const Registration& registration : m_registrations)
        result.push_back(registration.queue);
    return result;
}
