#pragma once
// One credential dictionary per account, kept as XML property-list text in a keychain item whose
// item ID is the account's uniqueID. The dictionary exists nowhere else. The example database's
// account never has credentials.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

inline const QString kQVAccountUniqueIDKey = QStringLiteral("uniqueid");
inline const QString kQVAccountUsernameKey = QStringLiteral("username");
inline const QString kQVAccountPasswordKey = QStringLiteral("password");
inline const QString kQVAccountSignatureKey = QStringLiteral("signature");
inline const QString kQVAccountAccountnameKey = QStringLiteral("accountname");
inline const QString kQVAccountIsSandboxKey = QStringLiteral("issandbox");
inline const QString kQVExampleDatabaseAccountID = QStringLiteral("ExampleDatabase");

class QVAccountManager {
public:
    static QVAccountManager& sharedQVAccountManager();
    QVAccountManager(const QVAccountManager&) = delete;
    QVAccountManager& operator=(const QVAccountManager&) = delete;

    // Every stored dictionary in keychain order; texts that do not parse are logged and skipped;
    // a keychain error gives an empty list.
    QList<QVariantMap> allPaypalAPICredentials() const;
    // Nothing for the example database, a missing item or text that does not parse.
    std::optional<QVariantMap> paypalAPICredentialsForUniqueID(const QString& uniqueID) const;
    // Stores the dictionary with "uniqueid" = uniqueID: changes the existing item, else creates one.
    // False (and logged) when it could not be stored. The example database's are ignored (true).
    bool setPaypalAPICredentials(const QVariantMap& credentials, const QString& uniqueID) const;
    void removePaypalAPICredentialsForUniqueID(const QString& uniqueID) const;

private:
    QVAccountManager() = default;
};
