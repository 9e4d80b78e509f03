/*
 * Follows operations purely through notifications, without asking any queue. An operation enters
 * the list when its envelope announces it or when it starts, and leaves it when it is cancelled or
 * ends. Both ways finish with a synchronous change notification, which is sent even if the list
 * stayed the same.
 */
#include "kit_extras/operations/BWNSOperationQueueMonitor.h"

#include "kit_extras/operations/BWNSOperationEnvelope.h"

#include <algorithm>

BWNSOperationQueueMonitor::BWNSOperationQueueMonitor()
{
    registerNotifications();
}

BWNSOperationQueueMonitor::~BWNSOperationQueueMonitor() = default;

void BWNSOperationQueueMonitor::registerNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // No sender is named, because the operations are not known in advance. The constructor makes
    // this call; calling it again would add a second set of observers and double each change
    // notification.
    m_observations.push_back(center.observe(BWNSNotificationOperation_started, nullptr,
                                            [this](const platform::Notification& n) { operationStarted(n); }));
    m_observations.push_back(center.observe(kBWNSOperationEnvelopeQueueEnvelope_added, nullptr,
                                            [this](const platform::Notification& n) { operationAdded(n); }));
    // An operation that is cancelled and later ends arrives here twice; the second time there is
    // nothing left to remove.
    for (const QString& name : {BWNSNotificationOperation_canceled, BWNSNotificationOperation_ended})
        m_observations.push_back(center.observe(name, nullptr, [this](const platform::Notification& n) {
            operationFinishedOrCanceled(n);
        }));
}

void BWNSOperationQueueMonitor::add(const std::shared_ptr<BWNSOperation>& operation)
{
    if (!operation)
        return;
    {
        QMutexLocker lock(&m_mutex);
        // The first operation of an envelope can come in twice, once as added and once as started,
        // and must be listed once.
        if (std::find(m_monitoredOperations.begin(), m_monitoredOperations.end(), operation)
            == m_monitoredOperations.end())
            m_monitoredOperations.push_back(operation);
    }
    // Posted after the lock is released, since an observer may call hasRunningOperations(), which
    // takes the same mutex.
    postOperationQueueMonitorChangedNotificationForOperation(operation);
}

void BWNSOperationQueueMonitor::operationStarted(const platform::Notification& notification)
{
    add(BWNSOperation::fromNotificationObject(notification));
}

void BWNSOperationQueueMonitor::operationAdded(const platform::Notification& notification)
{
    // The object of this notification is the envelope, so the operation has to come from the user
    // info.
    add(BWNSOperation::fromUserInfo(notification.userInfo));
}

void BWNSOperationQueueMonitor::operationFinishedOrCanceled(const platform::Notification& notification)
{
    const std::shared_ptr<BWNSOperation> operation = BWNSOperation::fromNotificationObject(notification);
    if (!operation)
        return;
    {
        QMutexLocker lock(&m_mutex);
        std::erase(m_monitoredOperations, operation);
    }
    postOperationQueueMonitorChangedNotificationForOperation(operation);
}

void BWNSOperationQueueMonitor::postOperationQueueMonitorChangedNotificationForOperation(
    const std::shared_ptr<BWNSOperation>& operation)
{
    // A monitor that is not shared still posts itself: the post is synchronous, so it cannot dangle.
    std::shared_ptr<void> self = weak_from_this().lock();
    // An empty owner combined with this address gives a non-null pointer that owns and deletes
    // nothing.
    if (!self)
        self = std::shared_ptr<void>(std::shared_ptr<void>(), this);
    const QVariantMap userInfo{{kBWNSUserInfoKeyOperation, QVariant::fromValue(operation)}};
    platform::NotificationCenter::defaultCenter().post(kBWNSOperationQueueMonitor_changed, self, userInfo);
}

bool BWNSOperationQueueMonitor::hasRunningOperations() const
{
    QMutexLocker lock(&m_mutex);
    // Also true for an operation that its envelope has announced but that has not begun to run.
    return !m_monitoredOperations.empty();
}

std::vector<std::shared_ptr<BWNSOperation>> BWNSOperationQueueMonitor::monitoredOperations() const
{
    QMutexLocker lock(&m_mutex);
    return m_monitoredOperations;
}
