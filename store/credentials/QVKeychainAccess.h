#pragma once
// Generic-password items of the keychain (platform::Keychain), with problems reported as
// localized text. An item is identified by its item ID and its description.

#include "platform/Keychain.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

inline const QString kQVPayPalCredentialsDescription = QStringLiteral("Quorvel PayPal Credentials");
inline const QString kQVDatabasePasswordDescription = QStringLiteral("Quorvel Database Password");
inline const QString kQVDatabasePasswordAccountName = QStringLiteral("Database Password");

class QVKeychainAccess {
public:
    static QVKeychainAccess& sharedQVKeychainAccess();
    static QVKeychainAccess& sharedInstance() { return sharedQVKeychainAccess(); }
    QVKeychainAccess(const QVKeychainAccess&) = delete;
    QVKeychainAccess& operator=(const QVKeychainAccess&) = delete;

    // "Error while accessing the Keychain: %@" with the keychain's message, or the code when it has none.
    QString errorMessageForStatus(const platform::KeychainStatus& status) const;
    // Sets *error unless error is null, the call succeeded or the item was not found.
    void setError(QString* error, const platform::KeychainStatus& status) const;

    // Both arguments are required.
    std::optional<platform::KeychainItemKey> queryForItemWithAccountID(const QString& accountID,
                                                                       const QString& description) const;
    // The item's data when the look-up succeeds.
    std::optional<QByteArray> dataForQuery(const platform::KeychainItemKey& query,
                                           platform::KeychainStatus* status) const;

    bool createNewGenericPasswordItemForAccountName(const QString& accountName, const QString& accountID,
                                                    const QString& description, const QString& password,
                                                    QString* error) const;
    // A missing item returns false without error text.
    bool changePassword(const QString& password, const QString& accountID, const QString& description,
                        QString* error) const;
    // The item's data as UTF-8 text; nothing (and no error text) for a missing item.
    std::optional<QString> passwordForItemWithAccountID(const QString& accountID, const QString& description,
                                                        QString* error) const;
    bool removeItemWithAccountID(const QString& accountID, const QString& description, QString* error) const;
    // The texts of every item with the description; an empty list when there is none; nothing on error.
    std::optional<QStringList> allPasswordsWithDescription(const QString& description, QString* error) const;

private:
    QVKeychainAccess() = default;
};
