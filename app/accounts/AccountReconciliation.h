#pragma once
// What the two account panels do when their buttons are pressed: keychain credentials without an
// account record, and an account record without credentials, are brought together or removed.
// No widgets; failures of the keychain or the store are logged by the layers below.

#include "app/accounts/AccountServices.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>

class QVPayPalAccount;

namespace app {

// Add on the add-account panel: finds or creates (last in order) the account with the credentials'
// "uniqueid", names it and asks for its first download. The keychain item stays as it is.
std::shared_ptr<QVPayPalAccount> addAccountForCredentials(AccountServices& services, const QVariantMap& credentials,
                                                          const QString& accountName);
// Delete on the add-account panel: removes the keychain item under the credentials' "uniqueid".
void deleteCredentials(const QVariantMap& credentials);

// Add on the add-credentials panel: stores the credentials under their "uniqueid", finds or
// creates the account and asks for its first download. Returns why the keychain refused, else empty
// (nothing else happens then).
QString addCredentialsForAccount(AccountServices& services, const QVariantMap& credentials);
// Delete on the add-credentials panel: deletes the account with the ID.
void deleteAccountWithUniqueID(AccountServices& services, const QString& uniqueID);

// The name of the account with the ID, creating the record when there is none.
QString accountNameCreatingAccount(AccountServices& services, const QString& uniqueID);

} // namespace app
