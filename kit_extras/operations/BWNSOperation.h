#pragma once
// Background work on the platform's operation queues that reports only through notifications
// delivered on the main thread: an operation that announces its start, progress and end and runs
// optional blocks on the main thread before and after its work, and an operation made of blocks.

#include "platform/Notification.h"
#include "platform/OperationQueue.h"

#include <QtCore/QMetaType>
#include <QtCore/QMutex>
#include <QtCore/QRecursiveMutex>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Notification names; object: the operation (std::shared_ptr<BWNSOperation>), user info: its userInfo().
inline const QString BWNSNotificationOperation_started = QStringLiteral("BWNSNotificationOperation_started");
inline const QString BWNSNotificationOperation_canceled = QStringLiteral("BWNSNotificationOperation_canceled");
inline const QString BWNSNotificationOperation_ended = QStringLiteral("BWNSNotificationOperation_ended");
inline const QString kBWNSNotificationOperation_progressChanged =
    QStringLiteral("BWNSNotificationOperation_progressChanged");
// User-info key whose value is a std::shared_ptr<BWNSOperation>.
inline const QString kBWNSUserInfoKeyOperation = QStringLiteral("operation");

class BWNSOperation : public platform::Operation {
public:
    using MainThreadBlock = std::function<void(BWNSOperation&)>;

    BWNSOperation() = default;
    ~BWNSOperation() override = default;

    // The operation a notification carries as object, or under "operation" in its user info.
    static std::shared_ptr<BWNSOperation> fromNotificationObject(const platform::Notification& notification);
    static std::shared_ptr<BWNSOperation> fromUserInfo(const QVariantMap& userInfo);

    // Posts a notification of this operation (object: the operation, user info: userInfo()) to the
    // main thread without waiting.
    void postNotificationToMainThread(const QString& name);
    // Posts any notification to the main thread without waiting.
    static void postNotificationToMainThread(const QString& name, std::shared_ptr<void> object,
                                             const QVariantMap& userInfo);

    // For observers only; the class never reads it.
    bool indeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool indeterminate) { m_indeterminate = indeterminate; }
    // Set once main() has begun watching its own progress and end.
    bool registeredForKVO() const { return m_registeredForKVO; }
    float progress() const { return m_progress; }
    // Every set while the operation runs posts "BWNSNotificationOperation_progressChanged".
    void setProgress(float progress);
    QVariantMap userInfo() const;
    void setUserInfo(const QVariantMap& userInfo);
    // Run synchronously on the main thread, before and after the work; the worker waits for them,
    // so an operation with either block must not run on the main thread.
    MainThreadBlock mainThreadPreparationBlock() const;
    void setMainThreadPreparationBlock(MainThreadBlock block);
    MainThreadBlock mainThreadCompletionBlock() const;
    void setMainThreadCompletionBlock(MainThreadBlock block);

    // The platform's completion block (worker thread, after the end); it runs before the end is
    // announced. Set it here: main() takes over the platform's own slot to see the end.
    void setCompletionBlock(std::function<void()> block);

    std::shared_ptr<BWNSOperation> sharedSelf();

protected:
    // The work; subclasses replace it and test isCancelled() between steps.
    virtual void internalMain() {}
    void main() final;
    // The end: the completion block on the main thread, then "ended".
    void didFinish();

private:
    void observedValueChanged(const QString& keyPath);

    mutable QMutex m_mutex;
    std::atomic<bool> m_indeterminate{false};
    std::atomic<bool> m_registeredForKVO{false};
    std::atomic<float> m_progress{0.0f};
    QVariantMap m_userInfo;
    MainThreadBlock m_preparation;
    MainThreadBlock m_completion;
    std::function<void()> m_platformCompletion;
};

Q_DECLARE_METATYPE(std::shared_ptr<BWNSOperation>)

// An operation that runs a list of blocks one after another; blocks may add or remove blocks.
class BWNSBlockOperation : public BWNSOperation {
public:
    // A block keeps its identity: removing a block removes every entry that is the same block.
    using Block = std::shared_ptr<const std::function<void()>>;
    static Block makeBlock(std::function<void()> fn) { return std::make_shared<const std::function<void()>>(std::move(fn)); }

    static std::shared_ptr<BWNSBlockOperation> blockOperationWithBlock(Block block);
    static std::shared_ptr<BWNSBlockOperation> blockOperationWithBlock(std::function<void()> fn)
    {
        return blockOperationWithBlock(makeBlock(std::move(fn)));
    }

    void addExecutionBlock(Block block);
    void removeExecutionBlock(const Block& block);
    std::vector<Block> executionBlocks() const;

    // Held for the caller; never read by the class.
    std::shared_ptr<void> context() const;
    void setContext(std::shared_ptr<void> context);

protected:
    void internalMain() override;

private:
    mutable QRecursiveMutex m_lock;
    std::vector<Block> m_blocks;
    std::shared_ptr<void> m_context;
};
