/*
 * Reads and stores credential dictionaries through QVAccountManager and turns keychain failures
 * into text for the user. Reading checks the status of the item before it fetches the dictionary,
 * whereas storing tries first and looks for the cause only after a failure. Both take their
 * wording from describe(), which leaves the less common statuses to QVKeychainAccess.
 */
#include "app/accounts/CredentialKeychain.h"

#include "platform/Keychain.h"
#include "store/credentials/QVAccountManager.h"
#include "store/credentials/QVKeychainAccess.h"

#include <QtCore/QCoreApplication>

namespace app {

namespace {

QString describe(const platform::KeychainStatus& status)
{
    if (status.code == platform::KeychainStatus::NotAvailable)
        return QCoreApplication::translate("CredentialKeychain",
                                           "No Secret Service is available: credentials cannot be read or stored "
                                           "until the desktop's keyring (GNOME Keyring, KWallet) runs.");
    if (status.code == platform::KeychainStatus::Locked)
        return QCoreApplication::translate("CredentialKeychain",
                                           "The keyring is locked: credentials cannot be read or stored until it "
                                           "is unlocked.");
    return QVKeychainAccess::sharedInstance().errorMessageForStatus(status);
}

} // namespace

QString credentialsKeychainProblem()
{
    const platform::KeychainStatus status = platform::Keychain::current().checkAvailable();
    return status.ok() ? QString() : describe(status);
}

// An empty ID, the example database's account and a missing item all return with both members
// empty, so a caller must look at problem to tell a failure from an account without credentials.
CredentialRead readAccountCredentials(const QString& uniqueID)
{
    CredentialRead read;
    if (uniqueID.isEmpty() || uniqueID == kQVExampleDatabaseAccountID)
        return read;
    // Asked first so that a locked or absent keyring is told apart from an account without an item.
    QByteArray secret;
    // This lookup serves only to learn the status; the dictionary itself is read below through the
    // account manager.
    const platform::KeychainStatus status =
        platform::Keychain::current().find({uniqueID, kQVPayPalCredentialsDescription}, &secret);
    secret.fill('\0');
    if (status.code == platform::KeychainStatus::ItemNotFound)
        return read;
    if (!status.ok()) {
        read.problem = describe(status);
        return read;
    }
    read.credentials = QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(uniqueID);
    return read;
}

QString storeAccountCredentials(const QVariantMap& credentials, const QString& uniqueID)
{
    if (QVAccountManager::sharedQVAccountManager().setPaypalAPICredentials(credentials, uniqueID))
        return {};
    // The manager reports no more than success or failure, so the keychain is asked for the cause.
    // If it can be reached, the general text below is returned, so a failure never yields an empty
    // string.
    const QString problem = credentialsKeychainProblem();
    if (!problem.isEmpty())
        return problem;
    return QCoreApplication::translate("CredentialKeychain", "The credentials could not be stored in the keyring.");
}

} // namespace app
