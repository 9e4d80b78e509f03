#pragma once
// Keeps the list of running operations from the operations' and envelopes' notifications and
// announces every change with "BWNSOperationQueueMonitor_changed" (object: the monitor, user info
// "operation"). Lives on the main thread.

#include "kit_extras/operations/BWNSOperation.h"
#include "platform/NotificationCenter.h"

#include <QtCore/QMutex>
#include <QtCore/QString>

#include <memory>
#include <vector>

inline const QString kBWNSOperationQueueMonitor_changed = QStringLiteral("BWNSOperationQueueMonitor_changed");

class BWNSOperationQueueMonitor : public std::enable_shared_from_this<BWNSOperationQueueMonitor> {
public:
    BWNSOperationQueueMonitor();
    ~BWNSOperationQueueMonitor();
    BWNSOperationQueueMonitor(const BWNSOperationQueueMonitor&) = delete;
    BWNSOperationQueueMonitor& operator=(const BWNSOperationQueueMonitor&) = delete;

    void registerNotifications();
    void operationStarted(const platform::Notification& notification);
    void operationAdded(const platform::Notification& notification);
    void operationFinishedOrCanceled(const platform::Notification& notification);
    // Posts the change at once on the calling thread.
    void postOperationQueueMonitorChangedNotificationForOperation(const std::shared_ptr<BWNSOperation>& operation);

    bool hasRunningOperations() const;
    std::vector<std::shared_ptr<BWNSOperation>> monitoredOperations() const;

private:
    void add(const std::shared_ptr<BWNSOperation>& operation);

    mutable QMutex m_mutex;
    std::vector<std::shared_ptr<BWNSOperation>> m_monitoredOperations;
    std::vector<platform::NotificationCenter::Observation> m_observations;
};
