/*
 * Answers the account windows by passing each request on to a hook, to the current
 * QVAppDelegateServices or, for the example-database flag, to the preferences. Hooks and delegate
 * may be absent; the calls that depend on them then return null, false or an empty path, or do
 * nothing.
 */
#include "app/accounts/DelegateAccountServices.h"

#include "platform/Log.h"
#include "store/delegate/QVAppDelegateServices.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/stack/QVStoreStack.h"

namespace app {

store::ManagedObjectContext* DelegateAccountServices::managedObjectContext()
{
    return m_hooks.managedObjectContext ? m_hooks.managedObjectContext() : nullptr;
}

// A missing hook counts as a failed save and is logged, so the caller does not take its changes
// for stored.
bool DelegateAccountServices::save()
{
    if (!m_hooks.save) {
        platform::logError(QStringLiteral("The accounts could not be saved: there is no store"));
        return false;
    }
    return m_hooks.save();
}

void DelegateAccountServices::startAutoDownloadTimer()
{
    if (m_hooks.startAutoDownloadTimer)
        m_hooks.startAutoDownloadTimer();
}

void DelegateAccountServices::refetchTransactions()
{
    // The delegate is looked up on every call and not kept, so one that is set later is found.
    if (QVAppDelegateServices* delegate = QVAppDelegateServices::current())
        delegate->handleArrayControllerPredicateDidUpdate(nullptr);
}

bool DelegateAccountServices::usesExampleDatabase() const
{
    return QVPreferencesManager::sharedQVPreferencesManager().usesExampleDatabase();
}

QString DelegateAccountServices::exampleDatabasePath() const
{
    QVAppDelegateServices* delegate = QVAppDelegateServices::current();
    return delegate ? delegate->pathToApplicationSupportFolderFileWithName(kQVExampleDatabaseName)
                    : QString();
}

void DelegateAccountServices::createDefaultSmartFolders()
{
    if (m_hooks.createDefaultSmartFolders)
        m_hooks.createDefaultSmartFolders();
}

} // namespace app
