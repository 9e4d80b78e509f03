#include "app/QVAppDelegate.h"

#include "app/Startup.h"
#include "kit/BWValueTransformer.h"
#include "platform/Assert.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>

#include <mutex>

QVAppDelegate::QVAppDelegate() = default;

QVAppDelegate::~QVAppDelegate()
{
    if (QVAppDelegateServices::current() == this)
        QVAppDelegateServices::setCurrent(nullptr);
}

QString QVAppDelegate::initializeClass()
{
    static std::once_flag once;
    static QString failure;
    std::call_once(once, [] {
        // The start-up's own registration: a missing file becomes a clear message and a clean exit.
        failure = app::registerBundleDefaults(platform::UserDefaults::standardUserDefaults(),
                                              platform::Bundle::mainBundle());
        BWValueTransformer::setValueTransformer(std::make_shared<BWCSVSaveValueTransformer>(),
                                                QStringLiteral("QVCSVSaveTransformer"));
    });
    return failure;
}

QString QVAppDelegate::pathToApplicationSupportFolderFileWithName(const QString& name) const
{
    if (!QV_PARAMETER_ASSERT(0 < name.length()))
        return {};
    return QDir::cleanPath(platform::Bundle::applicationSupportFolder() + QLatin1Char('/') + name);
}

QString QVAppDelegate::applicationSupportFolder() const
{
    const QString folder = platform::Bundle::applicationSupportFolder();
    QDir().mkpath(folder); // a failure shows when the folder is used
    return folder;
}

void QVAppDelegate::updateProgressWithMessage(const QString& message, double progress)
{
    m_progressMessage = message;
    m_progressValue = progress;
    m_downloadingTransaction = true;
}

void QVAppDelegate::hideProgress()
{
    m_progressMessage.clear();
    m_progressValue = 0.0;
    m_downloadingTransaction = false;
}

void QVAppDelegate::handleArrayControllerPredicateDidUpdate(const platform::Notification*)
{
    // The transaction list fetches here once it exists.
}

void QVAppDelegate::reloadOutlineView()
{
    // The source list reloads here once it exists.
}

void QVAppDelegate::addTransactionToMoneyReceivers(const std::shared_ptr<QVPayPalTransaction>&)
{
    // The money-receiver list takes the payer and receiver here once it exists.
}

void QVAppDelegate::runAddAccountPanelForCredentials(const QVariantMap&)
{
    // The add-account panel runs here once it exists.
}

void QVAppDelegate::setActiveAccounts(std::vector<std::shared_ptr<QVPayPalAccount>> accounts)
{
    m_activeAccounts = std::move(accounts);
}

void QVAppDelegate::setAutoDownloadTimer(std::unique_ptr<QTimer> timer)
{
    m_autoDownloadTimer = std::move(timer);
}

void QVAppDelegate::adjustMainWindowTitle(const QString& title)
{
    if (m_window)
        m_window->setWindowTitle(title);
}
