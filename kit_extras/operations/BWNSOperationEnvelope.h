#pragma once
// A group of operations fed into one queue. It announces when its first operation is started and,
// each time one of its operations ends, whether all of them are now finished or cancelled.
// Lives on the main thread; make it with std::make_shared (its notifications carry it).

#include "kit_extras/operations/BWNSOperation.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"

#include <QtCore/QMutex>
#include <QtCore/QString>

#include <map>
#include <memory>
#include <vector>

// Object: the envelope (std::shared_ptr<BWNSOperationEnvelope>); user info "envelope" and "operation".
inline const QString kBWNSOperationEnvelopeQueueEnvelope_added = QStringLiteral("BWNSOperationEnvelopeQueueEnvelope_added");
inline const QString kBWNSOperationEnvelopeQueueEnvelope_finished =
    QStringLiteral("BWNSOperationEnvelopeQueueEnvelope_finished");
inline const QString kBWNSUserInfoKeyEnvelope = QStringLiteral("envelope");

class BWNSOperationEnvelope : public std::enable_shared_from_this<BWNSOperationEnvelope> {
public:
    // The queue must be given.
    explicit BWNSOperationEnvelope(std::shared_ptr<platform::OperationQueue> queue);
    virtual ~BWNSOperationEnvelope();
    BWNSOperationEnvelope(const BWNSOperationEnvelope&) = delete;
    BWNSOperationEnvelope& operator=(const BWNSOperationEnvelope&) = delete;

    static std::shared_ptr<BWNSOperationEnvelope> fromUserInfo(const QVariantMap& userInfo);

    // The operations that belong to the envelope; every concrete envelope answers it.
    virtual std::vector<std::shared_ptr<platform::Operation>> allOperations() const;
    qsizetype operationCount() const;
    // True when every operation is finished or cancelled (also when there is none).
    bool allOperationsFinishedOrCanceled() const;

    // Main thread only.
    void startOperation(const std::shared_ptr<BWNSOperation>& operation);
    void operationEnded(const platform::Notification& notification);

    // The operations started through the envelope, in start order.
    std::vector<std::shared_ptr<BWNSOperation>> startedOperations() const;

    std::shared_ptr<platform::OperationQueue> queue() const;
    void setQueue(std::shared_ptr<platform::OperationQueue> queue);

protected:
    // Hooks, empty here.
    virtual void startProcessing() {}
    virtual void willStartOperation(const std::shared_ptr<BWNSOperation>& operation) { (void)operation; }
    virtual void postprocessOperation(const std::shared_ptr<BWNSOperation>& operation) { (void)operation; }

private:
    mutable QMutex m_mutex;
    std::shared_ptr<platform::OperationQueue> m_queue;
    std::vector<std::shared_ptr<BWNSOperation>> m_startedOperationsInternal;
    std::map<const void*, platform::NotificationCenter::Observation> m_endObservations;
};

Q_DECLARE_METATYPE(std::shared_ptr<BWNSOperationEnvelope>)
