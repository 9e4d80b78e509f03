#pragma once
// An in-memory keychain for unit tests: items in creation order, call counting and scripted failures.

#include "platform/Keychain.h"

#include <QtCore/QMutex>

#include <map>
#include <memory>
#include <vector>

namespace testsupport {

class FakeKeychain : public platform::Keychain {
public:
    struct Item {
        platform::KeychainItemKey key;
        QString accountName;
        QString service;
        QByteArray secret;
        bool unreadable = false; // list() reports a read failure for it
    };
    enum class Call { Find, Create, Change, Remove, List };

    platform::KeychainStatus find(const platform::KeychainItemKey& key, QByteArray* secret) override;
    platform::KeychainStatus create(const platform::KeychainItemKey& key, const QString& accountName,
                                    const QString& service, const QByteArray& secret) override;
    platform::KeychainStatus change(const platform::KeychainItemKey& key, const QByteArray& secret) override;
    platform::KeychainStatus remove(const platform::KeychainItemKey& key) override;
    platform::KeychainStatus list(const QString& description,
                                  std::vector<platform::KeychainListedSecret>* secrets) override;
    platform::KeychainStatus checkAvailable() override;
    platform::KeychainStatus checkUnlocked() override;

    // Every call fails with NotAvailable, as without a Secret Service.
    void setAvailable(bool available);
    // The keyring locked, as when no unlock prompt was answered: reads report Locked.
    void setLocked(bool locked);
    // The next call of that kind fails with the status.
    void failNext(Call call, platform::KeychainStatus status);
    void addItem(Item item);
    std::vector<Item> items() const;
    int callCount() const;

private:
    bool takeFailure(Call call, platform::KeychainStatus* status);
    std::vector<Item>::iterator locate(const platform::KeychainItemKey& key);

    mutable QMutex m_mutex;
    std::vector<Item> m_items;
    std::map<Call, platform::KeychainStatus> m_failures;
    bool m_available = true;
    bool m_locked = false;
    int m_calls = 0;
};

// Installs a fresh fake for the lifetime of a test and restores the previous keychain afterwards.
class ScopedFakeKeychain {
public:
    ScopedFakeKeychain();
    ~ScopedFakeKeychain();
    FakeKeychain& operator*() const { return *m_fake; }
    FakeKeychain* operator->() const { return m_fake.get(); }

private:
    std::shared_ptr<FakeKeychain> m_fake;
    std::shared_ptr<platform::Keychain> m_previous;
};

} // namespace testsupport
