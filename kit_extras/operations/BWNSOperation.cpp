/*
 * Adds main-thread blocks and notifications to a platform operation, plus a kind that runs a
 * changeable list of blocks. main() posts "started", runs the preparation block on the main
 * thread, then calls internalMain() for the work. The end is handled in the platform's completion
 * block: first the caller's own completion, then the main-thread one, then the "ended"
 * notification. User info and blocks are guarded by a mutex and copied or moved out, so no block
 * runs with the lock held.
 */
#include "kit_extras/operations/BWNSOperation.h"

#include "platform/MainThread.h"

#include <algorithm>

std::shared_ptr<BWNSOperation> BWNSOperation::fromNotificationObject(const platform::Notification& notification)
{
    return notification.objectAs<BWNSOperation>();
}

std::shared_ptr<BWNSOperation> BWNSOperation::fromUserInfo(const QVariantMap& userInfo)
{
    // A missing key gives an empty variant and so a null pointer.
    return userInfo.value(kBWNSUserInfoKeyOperation).value<std::shared_ptr<BWNSOperation>>();
}

void BWNSOperation::postNotificationToMainThread(const QString& name)
{
    postNotificationToMainThread(name, sharedSelf(), userInfo());
}

void BWNSOperation::postNotificationToMainThread(const QString& name, std::shared_ptr<void> object,
                                                 const QVariantMap& userInfo)
{
    platform::postNotificationNameToMainThread(name, std::move(object), userInfo, false);
}

void BWNSOperation::setProgress(float progress)
{
    m_progress = progress;
    // Progress set before main() has begun is stored without a notification.
    if (m_registeredForKVO)
        observedValueChanged(QStringLiteral("progress"));
}

QVariantMap BWNSOperation::userInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_userInfo;
}

void BWNSOperation::setUserInfo(const QVariantMap& userInfo)
{
    QMutexLocker lock(&m_mutex);
    m_userInfo = userInfo;
}

BWNSOperation::MainThreadBlock BWNSOperation::mainThreadPreparationBlock() const
{
    QMutexLocker lock(&m_mutex);
    return m_preparation;
}

void BWNSOperation::setMainThreadPreparationBlock(MainThreadBlock block)
{
    QMutexLocker lock(&m_mutex);
    m_preparation = std::move(block);
}

BWNSOperation::MainThreadBlock BWNSOperation::mainThreadCompletionBlock() const
{
    QMutexLocker lock(&m_mutex);
    return m_completion;
}

void BWNSOperation::setMainThreadCompletionBlock(MainThreadBlock block)
{
    QMutexLocker lock(&m_mutex);
    m_completion = std::move(block);
}

void BWNSOperation::setCompletionBlock(std::function<void()> block)
{
    QMutexLocker lock(&m_mutex);
    // Kept apart from the platform's own completion block, because main() takes that slot and
    // calls this one from it.
    m_platformCompletion = std::move(block);
}

std::shared_ptr<BWNSOperation> BWNSOperation::sharedSelf()
{
    // Needs the operation to be owned by a shared_ptr already, so it cannot be used from a
    // constructor.
    return std::static_pointer_cast<BWNSOperation>(shared_from_this());
}

void BWNSOperation::main()
{
    // Cancelled before it begins, the operation leaves here without posting "started" or running
    // its preparation block.
    if (isCancelled())
        return;
    // The platform runs its completion block once the operation is marked finished: that is where
    // the end is seen, so observers of "ended" find the operation finished.
    platform::Operation::setCompletionBlock([this] {
        std::function<void()> platformCompletion;
        {
            QMutexLocker lock(&m_mutex);
            // Moved out under the lock, so it runs at most once, and called after the lock is
            // released, so it may use this object's setters.
            platformCompletion = std::move(m_platformCompletion);
        }
        if (platformCompletion)
            platformCompletion();
        observedValueChanged(QStringLiteral("isFinished"));
    });
    // Set just before "started" is posted, so progress notifications from the work come after it.
    m_registeredForKVO = true;

    postNotificationToMainThread(BWNSNotificationOperation_started);
    // The lambda refers to a local variable, so this call must not return before the main thread
    // has run it. Starting an operation while the main thread waits for it would therefore
    // deadlock.
    if (const MainThreadBlock preparation = mainThreadPreparationBlock())
        platform::runOnMainThread([&] { preparation(*this); }, true);
    // Asked again because the preparation block may have cancelled the operation. The completion
    // block is already installed, so the end is still reported.
    if (!isCancelled())
        internalMain();
}

void BWNSOperation::observedValueChanged(const QString& keyPath)
{
    if (keyPath == QLatin1String("progress"))
        postNotificationToMainThread(kBWNSNotificationOperation_progressChanged);
    else if (keyPath == QLatin1String("isFinished"))
        didFinish();
}

void BWNSOperation::didFinish()
{
    // Runs before "ended" is posted, so observers of that notification find its effects in place.
    if (const MainThreadBlock completion = mainThreadCompletionBlock())
        platform::runOnMainThread([&] { completion(*this); }, true);
    postNotificationToMainThread(BWNSNotificationOperation_ended);
}

// ----- block operation ---------------------------------------------------------------------------

std::shared_ptr<BWNSBlockOperation> BWNSBlockOperation::blockOperationWithBlock(Block block)
{
    auto operation = std::make_shared<BWNSBlockOperation>();
    operation->addExecutionBlock(std::move(block));
    return operation;
}

void BWNSBlockOperation::addExecutionBlock(Block block)
{
    // A null block is dropped here because internalMain calls each one without checking.
    if (!block)
        return;
    QMutexLocker lock(&m_lock);
    std::vector<Block> blocks = m_blocks;
    blocks.push_back(std::move(block));
    m_blocks = std::move(blocks);
}

void BWNSBlockOperation::removeExecutionBlock(const Block& block)
{
    QMutexLocker lock(&m_lock);
    std::vector<Block> blocks = m_blocks;
    // Removes every equal entry, so a block added twice runs once.
    std::erase(blocks, block);
    m_blocks = std::move(blocks);
}

std::vector<BWNSBlockOperation::Block> BWNSBlockOperation::executionBlocks() const
{
    QMutexLocker lock(&m_lock);
    return m_blocks;
}

std::shared_ptr<void> BWNSBlockOperation::context() const
{
    QMutexLocker lock(&m_lock);
    return m_context;
}

void BWNSBlockOperation::setContext(std::shared_ptr<void> context)
{
    QMutexLocker lock(&m_lock);
    m_context = std::move(context);
}

void BWNSBlockOperation::internalMain()
{
    if (isCancelled())
        return;
    // Looks at the front of the list afresh each time, so blocks added by a running block are run
    // too.
    for (;;) {
        Block block;
        {
            QMutexLocker lock(&m_lock);
            if (m_blocks.empty())
                break;
            // The copy keeps the block alive even if it removes itself from the list while
            // running.
            block = m_blocks.front();
        }
        // Outside the lock, so that the block may add or remove blocks.
        (*block)();
        // Removed only after it has run, so executionBlocks() still includes the running block.
        removeExecutionBlock(block);
        // Blocks not yet run stay in the list after a cancellation.
        if (isCancelled())
            break;
    }
}
