// Accounts shown in the source list, the add-account panel and the automatic-download timer.
#include "app/QVAppDelegate.h"

#include <QtCore/QTimer>

void QVAppDelegate::setActiveAccounts(std::vector<std::shared_ptr<QVPayPalAccount>> accounts)
{
    m_activeAccounts = std::move(accounts);
}

void QVAppDelegate::runAddAccountPanelForCredentials(const QVariantMap&)
{
    // The add-account panel runs here once it exists.
}

void QVAppDelegate::setAutoDownloadTimer(std::unique_ptr<QTimer> timer)
{
    m_autoDownloadTimer = std::move(timer);
}
