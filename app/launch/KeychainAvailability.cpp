/*
 * Checks at launch whether the stored credentials can be reached and shows at most one warning.
 * The check goes from cheap to intrusive: first whether the service answers, then whether the
 * keyring is locked, and only then a real read that may bring up the desktop's unlock prompt. Both
 * failures go through the same helper, which logs the status message before it shows the alert.
 */
#include "app/launch/KeychainAvailability.h"

#include "platform/AlertRunner.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "store/credentials/QVKeychainAccess.h"

#include <QtCore/QCoreApplication>

namespace app {

namespace {

// The stored credentials read once (a locked keyring asks the desktop to unlock it): Locked when
// they stay locked, else the status of the reading.
platform::KeychainStatus readStoredCredentials()
{
    // The list is filled only to learn the status of each entry; it ends with this function.
    std::vector<platform::KeychainListedSecret> secrets;
    platform::KeychainStatus status = platform::Keychain::current().list(kQVPayPalCredentialsDescription, &secrets);
    for (platform::KeychainListedSecret& read : secrets) {
        // One locked entry makes the whole result Locked, whatever list() returned. With three
        // entries of which only the second is locked, the caller still gets Locked, along with
        // that entry's message.
        if (read.status.code == platform::KeychainStatus::Locked)
            status = read.status;
        // The loop variable is a non-const reference, so this overwrites the bytes in the vector's
        // own element, not in a temporary copy, before the vector is freed.
        read.secret.fill('\0');
    }
    return status;
}

void warn(const QString& headline, const QString& explanation, const platform::KeychainStatus& status)
{
    platform::logError(QStringLiteral("The keychain cannot be read: %1").arg(status.message));
    platform::AlertRequest request;
    request.messageText = headline;
    // The explanation must contain %1, which takes the status message; the text is translated
    // before it gets here, so each translation has to keep the placeholder.
    request.informativeText = explanation.arg(status.message);
    request.style = platform::AlertStyle::Warning;
    request.buttonTitles = {QCoreApplication::translate("KeychainAvailability", "OK")};
    platform::AlertRunner::current().run(request);
}

} // namespace

bool warnIfKeychainUnavailable()
{
    platform::KeychainStatus status = platform::Keychain::current().checkAvailable();
    if (!status.ok()) {
        warn(QCoreApplication::translate("KeychainAvailability", "No Secret Service is available"),
             QCoreApplication::translate("KeychainAvailability",
                                         "Quorvel keeps PayPal API credentials only in the desktop's keyring and "
                                         "cannot read or store them until it is available. Downloads, refunds and "
                                         "payments need them.\n\n%1"),
             status);
        return true;
    }
    // Read only when the keyring is locked: the reading asks the desktop to unlock it.
    if (platform::Keychain::current().checkUnlocked().code != platform::KeychainStatus::Locked)
        return false;
    // Replaces the first status, so the alert below shows the message of this reading. If the user
    // unlocks the keyring at the prompt, the result is no longer Locked and no alert appears.
    status = readStoredCredentials();
    // Only Locked leads to a warning here; another kind of read failure returns false and is not
    // reported by this function.
    if (status.code != platform::KeychainStatus::Locked)
        return false;
    warn(QCoreApplication::translate("KeychainAvailability", "The keyring is locked"),
         QCoreApplication::translate(
             "KeychainAvailability",
             "Quorvel keeps PayPal API credentials only in the desktop's keyring and cannot "
             "read them while it is locked: until it is unlocked, the accounts are not "
             "listed and nothing is downloaded. Nothing stored is lost. Unlock the keyring, "
             "then choose “Download Transactions…”.\n\n%1"),
         status);
    return true;
}

} // namespace app
