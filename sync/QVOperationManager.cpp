/*
 * Builds one operation queue and its monitor, and feeds PayPal operations to that queue. The
 * constructor sizes the queue from the user defaults and registers it with the monitor, and the
 * destructor undoes the registration. The shared instance also hooks the queue into the program's
 * end, where it is first cancelled and then waited for.
 */
#include "sync/QVOperationManager.h"

#include "platform/ProgramEnd.h"
#include "platform/UserDefaults.h"
#include "sync/QVGenericPayPalOperation.h"
#include "sync/QVOperationQueueMonitor.h"

#include <algorithm>
#include <limits>
#include <thread>

QVOperationManager& QVOperationManager::sharedQVOperationManager()
{
    static QVOperationManager manager(platform::UserDefaults::standardUserDefaults());
    // The program's end cancels every operation (their calls are abandoned) and waits for the
    // queue's threads, which use the generated types' tables and other objects destroyed at exit.
    static const bool stopsAtTheEnd = [] {
        // Both hooks hold the queue by shared pointer, so it stays alive for them even if the
        // static manager has already been destroyed.
        const std::shared_ptr<platform::OperationQueue> queue = manager.operationQueue();
        platform::onProgramEndStop([queue] { queue->cancelAllOperations(); });
        platform::onProgramEndWait([queue] { queue->waitUntilAllOperationsAreFinished(); });
        return true;
    }();
    (void)stopsAtTheEnd;
    return manager;
}

QVOperationManager::QVOperationManager(const platform::UserDefaults& defaults)
    : m_monitor(std::make_shared<QVOperationQueueMonitor>()),
      m_operationQueue(std::make_shared<platform::OperationQueue>(operationQueueWidth(defaults),
                                                                  QStringLiteral("PayPal operations")))
{
    m_monitor->registerOperationQueue(m_operationQueue);
}

QVOperationManager::~QVOperationManager()
{
    // The monitor is shared and may outlive the manager; its registration would then keep the
    // queue alive.
    m_monitor->unregisterOperationQueue(m_operationQueue);
}

int QVOperationManager::operationQueueWidth(qint64 maxConcurrentOperations, int processorCount)
{
    // Clamped before the cast, because a 64-bit setting above the int range would otherwise change
    // its value.
    if (maxConcurrentOperations >= 1)
        return int(std::min<qint64>(maxConcurrentOperations, std::numeric_limits<int>::max()));
    // A setting of 0 on 4 processors gives 8. The standard lets hardware_concurrency() return 0
    // when the count is unknown; that is taken as 1 and gives 2.
    return 2 * std::max(processorCount, 1);
}

int QVOperationManager::operationQueueWidth(const platform::UserDefaults& defaults)
{
    return operationQueueWidth(defaults.integerForKey(QStringLiteral("maxConcurrentOperations")),
                               int(std::thread::hardware_concurrency()));
}

void QVOperationManager::addMultiThreadedPayPalOperation(const std::shared_ptr<QVGenericPayPalOperation>& operation)
{
    if (!operation)
        return;
    // Set before queuing, since a worker thread may start the operation as soon as it is added.
    operation->setQueue(m_operationQueue);
    m_operationQueue->addOperation(operation);
}
