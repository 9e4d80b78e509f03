/*
 * Keeps keychain items in a vector and answers the keychain interface from it, with switches for
 * unavailable, locked and one-off failures. The five item operations share one path: take the
 * mutex, let takeFailure count the call and perhaps end it, then look up the item. The
 * availability and lock checks bypass that path, so they neither count as calls nor use up
 * scripted failures. One mutex guards all the state, so tests can set up and inspect the fake
 * while other threads use it.
 */
#include "tests/support/platform/FakeKeychain.h"

#include <algorithm>

using platform::KeychainItemKey;
using platform::KeychainStatus;

namespace testsupport {

// Returns true when the call must end with the status written here; otherwise the status is
// untouched. The caller must hold the mutex, which is not recursive.
bool FakeKeychain::takeFailure(Call call, KeychainStatus* status)
{
    ++m_calls;
    if (!m_available) {
        *status = KeychainStatus::make(KeychainStatus::NotAvailable);
        // Unavailability comes first and leaves a scripted failure waiting for a later call, after
        // the keychain is available again.
        return true;
    }
    const auto found = m_failures.find(call);
    if (found == m_failures.end())
        return false;
    *status = found->second;
    // Erased once delivered, so the following call of this kind goes through.
    m_failures.erase(found);
    return true;
}

// An item is identified by ID and description together, so the same ID under another description
// is a different item. Needs the mutex held, and the iterator is valid only until the vector
// changes.
std::vector<FakeKeychain::Item>::iterator FakeKeychain::locate(const KeychainItemKey& key)
{
    return std::find_if(m_items.begin(), m_items.end(), [&](const Item& item) {
        return item.key.itemID == key.itemID && item.key.description == key.description;
    });
}

KeychainStatus FakeKeychain::find(const KeychainItemKey& key, QByteArray* secret)
{
    QMutexLocker lock(&m_mutex);
    KeychainStatus status;
    if (takeFailure(Call::Find, &status))
        return status;
    const auto item = locate(key);
    if (item == m_items.end())
        return KeychainStatus::make(KeychainStatus::ItemNotFound);
    // Tested after the lookup, so a missing item reports ItemNotFound even while locked. Create,
    // change and remove do not look at the lock.
    if (m_locked)
        return KeychainStatus::make(KeychainStatus::Locked);
    *secret = item->secret;
    return status;
}

KeychainStatus FakeKeychain::create(const KeychainItemKey& key, const QString& accountName, const QString& service,
                                    const QByteArray& secret)
{
    QMutexLocker lock(&m_mutex);
    KeychainStatus status;
    if (takeFailure(Call::Create, &status))
        return status;
    if (locate(key) != m_items.end())
        return KeychainStatus::make(KeychainStatus::DuplicateItem);
    m_items.push_back({key, accountName, service, secret, false});
    return status;
}

KeychainStatus FakeKeychain::change(const KeychainItemKey& key, const QByteArray& secret)
{
    QMutexLocker lock(&m_mutex);
    KeychainStatus status;
    if (takeFailure(Call::Change, &status))
        return status;
    const auto item = locate(key);
    if (item == m_items.end())
        return KeychainStatus::make(KeychainStatus::ItemNotFound);
    item->secret = secret;
    return status;
}

KeychainStatus FakeKeychain::remove(const KeychainItemKey& key)
{
    QMutexLocker lock(&m_mutex);
    KeychainStatus status;
    if (takeFailure(Call::Remove, &status))
        return status;
    const auto item = locate(key);
    if (item == m_items.end())
        return KeychainStatus::make(KeychainStatus::ItemNotFound);
    m_items.erase(item);
    return status;
}

KeychainStatus FakeKeychain::list(const QString& description, std::vector<platform::KeychainListedSecret>* secrets)
{
    QMutexLocker lock(&m_mutex);
    // Cleared before any failure can return, so the caller does not see entries from an earlier
    // call.
    secrets->clear();
    KeychainStatus status;
    if (takeFailure(Call::List, &status))
        return status;
    for (const Item& item : m_items) {
        if (item.key.description != description)
            continue;
        platform::KeychainListedSecret entry;
        // Read problems are recorded per entry while the list as a whole succeeds: two matching
        // items in a locked keychain give two entries marked Locked. The lock takes precedence
        // over an unreadable item.
        if (m_locked)
            entry.status = KeychainStatus::make(KeychainStatus::Locked);
        else if (item.unreadable)
            entry.status = KeychainStatus::make(KeychainStatus::Failure, QStringLiteral("unreadable item"));
        else
            entry.secret = item.secret;
        secrets->push_back(entry);
    }
    // No match is reported as an error, not as an empty success.
    if (secrets->empty())
        return KeychainStatus::make(KeychainStatus::ItemNotFound);
    return status;
}

KeychainStatus FakeKeychain::checkAvailable()
{
    QMutexLocker lock(&m_mutex);
    return m_available ? KeychainStatus::success() : KeychainStatus::make(KeychainStatus::NotAvailable);
}

KeychainStatus FakeKeychain::checkUnlocked()
{
    QMutexLocker lock(&m_mutex);
    if (!m_available)
        return KeychainStatus::make(KeychainStatus::NotAvailable);
    return m_locked ? KeychainStatus::make(KeychainStatus::Locked) : KeychainStatus::success();
}

void FakeKeychain::setLocked(bool locked)
{
    QMutexLocker lock(&m_mutex);
    m_locked = locked;
}

void FakeKeychain::setAvailable(bool available)
{
    QMutexLocker lock(&m_mutex);
    m_available = available;
}

void FakeKeychain::failNext(Call call, KeychainStatus status)
{
    QMutexLocker lock(&m_mutex);
    // Holds one failure per kind of call; setting another before it is used replaces it.
    m_failures[call] = status;
}

void FakeKeychain::addItem(Item item)
{
    QMutexLocker lock(&m_mutex);
    // Skips the duplicate check of create, so a test can plant two items with one key; lookups
    // then find the earlier one.
    m_items.push_back(std::move(item));
}

std::vector<FakeKeychain::Item> FakeKeychain::items() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy made under the lock, which later calls do not alter.
    return m_items;
}

int FakeKeychain::callCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

ScopedFakeKeychain::ScopedFakeKeychain()
    : m_fake(std::make_shared<FakeKeychain>()), m_previous(platform::Keychain::install(m_fake))
{
}

ScopedFakeKeychain::~ScopedFakeKeychain()
{
    platform::Keychain::install(m_previous);
}

} // namespace testsupport
