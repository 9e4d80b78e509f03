#pragma once
// Reading and storing an account's credential dictionary for the account windows, with keychain
// problems (no Secret Service, a locked keyring) turned into text the windows show. Credentials
// are written nowhere but the keychain. No widgets.

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

namespace app {

struct CredentialRead {
    std::optional<QVariantMap> credentials; // nothing: no item, or a problem
    QString problem;                        // empty unless the keychain failed
};

// Why credentials cannot be kept right now; empty when the keychain can be reached.
QString credentialsKeychainProblem();

// The account's dictionary; a missing item is no problem.
CredentialRead readAccountCredentials(const QString& uniqueID);

// Stores the dictionary under the ID; the problem text when it could not be stored, else empty.
QString storeAccountCredentials(const QVariantMap& credentials, const QString& uniqueID);

} // namespace app
