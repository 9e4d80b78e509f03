// Accounts shown in the source list, the add-account panel and the automatic-download timer.
#include "app/QVAppDelegate.h"

#include "app/accounts/QVAccountPanels.h"
#include "app/mainwindow/MainWindowController.h"
#include "store/entities/QVPayPalAccount.h"

#include <QtCore/QTimer>

// Replaces the accounts only; the ID list stays as it was, so a caller that needs the two in step
// also calls setActiveAccountIDs.
void QVAppDelegate::setActiveAccounts(std::vector<std::shared_ptr<QVPayPalAccount>> accounts)
{
    m_activeAccounts = std::move(accounts);
}

void QVAppDelegate::runAddAccountPanelForCredentials(const QVariantMap& credentials)
{
    QVAddAccountWindowController::runAddAccountPanelForParentWindow(window(), credentials);
}

// Assigning destroys the previous timer, so a timeout still pending on it never fires. An empty
// pointer just removes it.
void QVAppDelegate::setAutoDownloadTimer(std::unique_ptr<QTimer> timer)
{
    m_autoDownloadTimer = std::move(timer);
}

// Rebuilds both lists in locals and assigns them together at the end. With no open store, or when
// the accounts can't be fetched, both end up empty instead of keeping old entries.
void QVAppDelegate::updateActiveAccounts()
{
    std::vector<std::shared_ptr<QVPayPalAccount>> accounts;
    QStringList ids;
    if (store::ManagedObjectContext* context = managedObjectContextIfOpen()) {
        if (auto all = QVPayPalAccount::allAccountsInManagedObjectContext(context)) {
            for (const auto& account : all.value()) {
                const auto credentials = account->credentials();
                QString id;
                // Credentials decide first: an account that has them but no "uniqueid" is skipped,
                // even if its own ID is "ExampleDatabase".
                if (credentials)
                    id = credentials->value(QStringLiteral("uniqueid")).toString();
                else if (account->uniqueID() == QLatin1String("ExampleDatabase"))
                    id = account->uniqueID();
                if (id.isEmpty())
                    continue;
                // Both lists grow together, so the same index means the same account in each.
                accounts.push_back(account);
                ids << id;
            }
        }
    }
    m_activeAccounts = std::move(accounts);
    m_activeAccountIDs = ids;
}
