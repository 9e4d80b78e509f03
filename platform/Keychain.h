#pragma once
// The keychain: generic-password items kept by the desktop's Secret Service (libsecret). An item is
// found by the pair (item ID, description); the account name and the service are written only when
// it is created. There is no plain-text fallback: without a Secret Service every call fails with
// KeychainStatus::NotAvailable and a message that says so. Unit tests install an in-memory fake.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace platform {

struct KeychainStatus {
    // The codes keep the numbers the item layout's existing installations know.
    static constexpr int Success = 0;
    static constexpr int ItemNotFound = -25300;
    static constexpr int DuplicateItem = -25299;
    static constexpr int NotAvailable = -25291; // no Secret Service reachable
    static constexpr int Locked = -25308;       // the keyring stayed locked (prompt refused)
    static constexpr int Failure = -25293;      // any other error of the service

    int code = Success;
    QString message; // the service's own text; empty for Success

    bool ok() const { return code == Success; }
    static KeychainStatus success() { return {}; }
    static KeychainStatus make(int code, const QString& message = {});
    // A short English text for a code, empty for codes it does not know.
    static QString messageForCode(int code);
};

struct KeychainItemKey {
    QString itemID;      // the generic attribute: an account's uniqueID, or "Database Password"
    QString description; // e.g. "Quorvel PayPal Credentials"
};

struct KeychainListedSecret {
    KeychainStatus status; // Success, or why this item's secret could not be read
    QByteArray secret;
};

class Keychain {
public:
    virtual ~Keychain() = default;

    // The secret of the item, or ItemNotFound.
    virtual KeychainStatus find(const KeychainItemKey& key, QByteArray* secret) = 0;
    // A new item; DuplicateItem when one with the same key exists.
    virtual KeychainStatus create(const KeychainItemKey& key, const QString& accountName, const QString& service,
                                  const QByteArray& secret) = 0;
    // Replaces the secret of the existing item, or ItemNotFound.
    virtual KeychainStatus change(const KeychainItemKey& key, const QByteArray& secret) = 0;
    // Deletes the item, or ItemNotFound.
    virtual KeychainStatus remove(const KeychainItemKey& key) = 0;
    // The secrets of every item with the description, oldest item first; ItemNotFound when there is none.
    virtual KeychainStatus list(const QString& description, std::vector<KeychainListedSecret>* secrets) = 0;
    // Success when the keychain can be reached; it neither unlocks nor reads anything.
    virtual KeychainStatus checkAvailable() = 0;
    // Locked when the keyring that holds the items is locked now, else as checkAvailable(); it
    // neither unlocks nor reads anything.
    virtual KeychainStatus checkUnlocked() { return checkAvailable(); }

    // The process-wide keychain: the Secret Service unless a test installed another one.
    static Keychain& current();
    // Installs a keychain (tests); nullptr restores the Secret Service. Returns the previous one.
    static std::shared_ptr<Keychain> install(std::shared_ptr<Keychain> keychain);
};

// The Secret Service over libsecret. Items go into the default collection (the login keyring).
class SecretServiceKeychain : public Keychain {
public:
    KeychainStatus find(const KeychainItemKey& key, QByteArray* secret) override;
    KeychainStatus create(const KeychainItemKey& key, const QString& accountName, const QString& service,
                          const QByteArray& secret) override;
    KeychainStatus change(const KeychainItemKey& key, const QByteArray& secret) override;
    KeychainStatus remove(const KeychainItemKey& key) override;
    KeychainStatus list(const QString& description, std::vector<KeychainListedSecret>* secrets) override;
    KeychainStatus checkAvailable() override;
    KeychainStatus checkUnlocked() override;
};

} // namespace platform
