/*
 * Creates, finds or removes the account record and the keychain item that belong to one unique ID.
 * Whatever needs a record gets it from findOrCreateAccount(), and both ways of adding end by
 * posting a notification that asks for the first download. None of these functions calls save() on
 * the services.
 */
#include "app/accounts/AccountReconciliation.h"

#include "app/accounts/CredentialKeychain.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "store/credentials/QVAccountManager.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"

namespace app {

namespace {

// Null means that no store is open, the ID is empty or the lookup failed; only the last is logged
// here. Callers need to test nothing but the pointer.
std::shared_ptr<QVPayPalAccount> findOrCreateAccount(AccountServices& services, const QString& uniqueID)
{
    store::ManagedObjectContext* context = services.managedObjectContext();
    if (!context || uniqueID.isEmpty())
        return nullptr;
    auto account = QVPayPalAccount::accountWithUniqueID(uniqueID, *context);
    if (!account) {
        platform::logError(QStringLiteral("The account could not be found or created: %1").arg(account.error().message));
        return nullptr;
    }
    return account.value();
}

// The account travels as a shared_ptr<void>, so a receiver has to cast it back to QVPayPalAccount.
void requestFirstDownload(const std::shared_ptr<QVPayPalAccount>& account)
{
    platform::NotificationCenter::defaultCenter().post(kQVGetAccountTransactionsFirstTimeNotification,
                                                       std::static_pointer_cast<void>(account));
}

} // namespace

std::shared_ptr<QVPayPalAccount> addAccountForCredentials(AccountServices& services, const QVariantMap& credentials,
                                                          const QString& accountName)
{
    auto account = findOrCreateAccount(services, credentials.value(kQVAccountUniqueIDKey).toString());
    if (!account)
        return nullptr;
    // The name is set before the post, so whoever receives the notification finds it in place.
    account->setName(accountName);
    requestFirstDownload(account);
    return account;
}

void deleteCredentials(const QVariantMap& credentials)
{
    const QString uniqueID = credentials.value(kQVAccountUniqueIDKey).toString();
    if (!uniqueID.isEmpty())
        QVAccountManager::sharedQVAccountManager().removePaypalAPICredentialsForUniqueID(uniqueID);
}

QString addCredentialsForAccount(AccountServices& services, const QVariantMap& credentials)
{
    const QString uniqueID = credentials.value(kQVAccountUniqueIDKey).toString();
    // The keychain comes first: if it refuses, no record is created and no download is requested.
    const QString problem = storeAccountCredentials(credentials, uniqueID);
    if (!problem.isEmpty())
        return problem;
    // An empty result says only that the keychain took the credentials; without a record the
    // download request is skipped.
    if (auto account = findOrCreateAccount(services, uniqueID))
        requestFirstDownload(account);
    return {};
}

void deleteAccountWithUniqueID(AccountServices& services, const QString& uniqueID)
{
    // The lookup creates a record when there is none, and that new record is then the one deleted.
    auto account = findOrCreateAccount(services, uniqueID);
    if (!account)
        return;
    // An account was returned, so the context it came from was not null and is used without
    // another test.
    if (auto deleted = services.managedObjectContext()->deleteObject(account); !deleted)
        platform::logError(QStringLiteral("The account could not be deleted: %1").arg(deleted.error().message));
}

QString accountNameCreatingAccount(AccountServices& services, const QString& uniqueID)
{
    auto account = findOrCreateAccount(services, uniqueID);
    return account ? account->name() : QString();
}

} // namespace app
