/*
 * Ties a group of operations to one queue by watching the notification each operation posts at its
 * end. startOperation() announces the envelope if nothing was started before, observes the
 * operation's end, runs the hook, records the operation and only then enqueues it.
 * operationEnded() drops that observation, runs the other hook and asks allOperations() whether
 * the whole group is done. The list of started operations and the queue pointer are guarded by the
 * mutex; the observations are touched without it, in the two methods that check for the main
 * thread.
 */
#include "kit_extras/operations/BWNSOperationEnvelope.h"

#include "platform/Assert.h"
#include "platform/MainThread.h"

#include <algorithm>

BWNSOperationEnvelope::BWNSOperationEnvelope(std::shared_ptr<platform::OperationQueue> queue)
{
    QV_PARAMETER_ASSERT(queue);
    m_queue = std::move(queue);
}

BWNSOperationEnvelope::~BWNSOperationEnvelope() = default;

std::shared_ptr<BWNSOperationEnvelope> BWNSOperationEnvelope::fromUserInfo(const QVariantMap& userInfo)
{
    // A missing key or a value of another type gives a null pointer, so callers must test the
    // result.
    return userInfo.value(kBWNSUserInfoKeyEnvelope).value<std::shared_ptr<BWNSOperationEnvelope>>();
}

std::vector<std::shared_ptr<platform::Operation>> BWNSOperationEnvelope::allOperations() const
{
    // If the assertion handler returns, the empty list makes operationCount() 0 and
    // allOperationsFinishedOrCanceled() true.
    platform::handleAssertionFailure(__FILE__, __LINE__, "allOperations overridden", QStringLiteral("please overwrite me"));
    return {};
}

qsizetype BWNSOperationEnvelope::operationCount() const
{
    return qsizetype(allOperations().size());
}

bool BWNSOperationEnvelope::allOperationsFinishedOrCanceled() const
{
    const auto operations = allOperations();
    // Null entries count as done, and so does a cancelled operation whose work is still unwinding.
    return std::all_of(operations.begin(), operations.end(), [](const std::shared_ptr<platform::Operation>& operation) {
        return !operation || operation->isFinished() || operation->isCancelled();
    });
}

void BWNSOperationEnvelope::startOperation(const std::shared_ptr<BWNSOperation>& operation)
{
    if (!QV_ASSERT_MSG(platform::isMainThread(), QStringLiteral("Must be on main thread")) || !operation)
        return;
    auto& center = platform::NotificationCenter::defaultCenter();
    bool first = false;
    {
        // The lock covers only this read. Observers run inside the post below and may call
        // startedOperations() or queue(), which would deadlock on this non-recursive mutex.
        QMutexLocker lock(&m_mutex);
        first = m_startedOperationsInternal.empty();
    }
    if (first) {
        const QVariantMap userInfo{{kBWNSUserInfoKeyEnvelope, QVariant::fromValue(shared_from_this())},
                                   {kBWNSUserInfoKeyOperation, QVariant::fromValue(operation)}};
        center.post(kBWNSOperationEnvelopeQueueEnvelope_added, shared_from_this(), userInfo);
    }
    // The observation must exist before the operation is enqueued, or a very short operation could
    // end unheard.
    const void* sender = operation.get();
    m_endObservations[sender] = center.observe(BWNSNotificationOperation_ended, sender,
                                               [this](const platform::Notification& n) { operationEnded(n); });
    willStartOperation(operation);
    std::shared_ptr<platform::OperationQueue> target;
    {
        // The queue is copied under the lock, so a later setQueue() affects only operations
        // started after it.
        QMutexLocker lock(&m_mutex);
        m_startedOperationsInternal.push_back(operation);
        target = m_queue;
    }
    if (target)
        target->addOperation(operation);
}

void BWNSOperationEnvelope::operationEnded(const platform::Notification& notification)
{
    if (!QV_ASSERT_MSG(platform::isMainThread(), QStringLiteral("Must be on main thread")))
        return;
    const std::shared_ptr<BWNSOperation> operation = BWNSOperation::fromNotificationObject(notification);
    if (!operation)
        return;
    // Keeps this envelope alive should the last observation be what held it.
    const std::shared_ptr<BWNSOperationEnvelope> self = shared_from_this();
    m_endObservations.erase(operation.get());
    postprocessOperation(operation);
    // The hook has already run, so operations it adds to the group still count here. The group can
    // be announced as finished more than once if operations are started after it was done.
    if (allOperationsFinishedOrCanceled()) {
        const QVariantMap userInfo{{kBWNSUserInfoKeyOperation, QVariant::fromValue(operation)},
                                   {kBWNSUserInfoKeyEnvelope, QVariant::fromValue(self)}};
        platform::postNotificationNameToMainThread(kBWNSOperationEnvelopeQueueEnvelope_finished, self, userInfo, false);
    }
}

std::vector<std::shared_ptr<BWNSOperation>> BWNSOperationEnvelope::startedOperations() const
{
    QMutexLocker lock(&m_mutex);
    return m_startedOperationsInternal;
}

std::shared_ptr<platform::OperationQueue> BWNSOperationEnvelope::queue() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue;
}

void BWNSOperationEnvelope::setQueue(std::shared_ptr<platform::OperationQueue> queue)
{
    QMutexLocker lock(&m_mutex);
    m_queue = std::move(queue);
}
