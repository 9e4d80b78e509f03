#include "app/QVAppDelegate.h"

#include "app/commands/CommandController.h"

#include "app/launch/QuitSequence.h"
#include "app/launch/Startup.h"
#include "app/mainwindow/MainWindowController.h"
#include "platform/MainThread.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/PersistentStore.h"
#include "kit/BWValueTransformer.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "store/stack/QVStoreStack.h" // complete for the destructor
#include "store/moneyreceivers/QVMoneyReceiverList.h"
#include "sync/QVDownloadScheduler.h"
#include "sync/QVOperationResultHandlers.h"

#include <QtCore/QTimer>

#include <mutex>

QVAppDelegate::QVAppDelegate() = default;

QVAppDelegate::~QVAppDelegate()
{
    QV_ASSERT_MAIN_THREAD();
    // Running downloads stop at their next call; nothing applies results into a context that is gone.
    if (m_downloadScheduler)
        m_downloadScheduler->cancelAllDownloads();
    m_resultHandlers.reset();
    m_downloadScheduler.reset();
    // The window and its models go before the store they show; the commands before the window.
    m_commandController.reset();
    m_mainWindowController.reset();
    m_storeStack.reset();
    if (QVAppDelegateServices::current() == this)
        QVAppDelegateServices::setCurrent(nullptr);
}

QString QVAppDelegate::initializeClass()
{
    QV_ASSERT_MAIN_THREAD();
    static std::once_flag once;
    std::call_once(once, [] {
        BWValueTransformer::setValueTransformer(std::make_shared<BWCSVSaveValueTransformer>(),
                                                QStringLiteral("QVCSVSaveTransformer"));
    });
    // The start-up's own registration: a missing file becomes a clear message and a clean exit. Done
    // at every call, so that settings replaced since (a test's) fall back to the same values.
    return app::registerBundleDefaults(platform::UserDefaults::standardUserDefaults(), platform::Bundle::mainBundle());
}
