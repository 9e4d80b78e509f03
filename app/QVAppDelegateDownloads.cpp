// Download scheduling and the handlers of the operations' results.
#include "app/QVAppDelegate.h"

#include "app/mainwindow/MainWindowController.h"

#include "platform/Log.h"
#include "sync/QVDownloadScheduler.h"
#include "sync/QVOperationManager.h"
#include "sync/QVOperationResultHandlers.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "sync/QVProgressManager.h"

void QVAppDelegate::setUpDownloads(QVDownloadEnvironment environment)
{
    // The handlers hold a reference to the scheduler, so they go first. This also lets a second
    // call replace the whole set.
    m_resultHandlers.reset();
    m_downloadScheduler.reset();
    // Set even when the caller filled it in; the parts below keep a caller's own version.
    environment.delegate = this;
    // Looked up at each call and without opening the store, so a download that asks too early gets
    // null.
    if (!environment.context)
        environment.context = [this] { return managedObjectContextIfOpen(); };
    if (!environment.save) {
        environment.save = [this] {
            const store::Result<void> saved = save();
            if (!saved)
                platform::logError(saved.error().message);
            return saved.ok();
        };
    }
    if (!environment.updateActiveAccounts)
        environment.updateActiveAccounts = [this] { updateActiveAccounts(); };
    // This and the progress manager read from the environment, so both must come before it is
    // moved into the scheduler.
    QVPayPalTransactionFactory::sharedInstance().setManagedObjectContextProvider(environment.context);
    m_progressManager =
        std::make_shared<QVProgressManager>(this, QVOperationManager::sharedQVOperationManager().monitor(), environment.now);
    m_downloadScheduler = std::make_unique<QVDownloadScheduler>(std::move(environment));
    // The text is read when the notices change, not captured here. Without a main window the
    // change is not shown.
    m_downloadScheduler->failureNotices().setChangeHandler([this] {
        if (m_mainWindowController)
            m_mainWindowController->showDownloadFailures(m_downloadScheduler->failureNotices().text());
    });
    m_resultHandlers = std::make_unique<QVOperationResultHandlers>(*m_downloadScheduler);
    m_resultHandlers->registerForOperationNotifications();
}
