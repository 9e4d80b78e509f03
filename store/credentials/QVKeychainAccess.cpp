/*
 * Wraps the platform keychain calls for items keyed by an item ID and a description. The methods
 * that take an item ID first build the key with queryForItemWithAccountID, stop if it refuses,
 * call the keychain, and turn a bad status into text with setError or errorMessageForStatus.
 * Passwords are stored as UTF-8 bytes and checked when read back. The class keeps no state of its
 * own; each operation asks Keychain::current() for the keychain to use.
 */
#include "store/credentials/QVKeychainAccess.h"

#include "platform/Assert.h"
#include "platform/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringDecoder>

using platform::Keychain;
using platform::KeychainItemKey;
using platform::KeychainStatus;

namespace {

// Nothing for bytes that are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a proxy that does its work when converted to QString. The explicit type
    // forces that before hasError() is asked; with auto the check would come too early.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QVKeychainAccess& QVKeychainAccess::sharedQVKeychainAccess()
{
    static QVKeychainAccess instance;
    return instance;
}

QString QVKeychainAccess::errorMessageForStatus(const KeychainStatus& status) const
{
    const QString detail = status.message.isEmpty() ? QString::number(status.code) : status.message;
    return QCoreApplication::translate("QVKeychainAccess", "Error while accessing the Keychain: %1").arg(detail);
}

void QVKeychainAccess::setError(QString* error, const KeychainStatus& status) const
{
    // *error is left untouched in these cases, not cleared, so callers that test it for text must
    // pass in an empty string.
    if (!error || status.ok() || status.code == KeychainStatus::ItemNotFound)
        return;
    *error = errorMessageForStatus(status);
}

std::optional<KeychainItemKey> QVKeychainAccess::queryForItemWithAccountID(const QString& accountID,
                                                                           const QString& description) const
{
    // The assertion results are tested as well, so an empty ID or description yields no key and
    // the caller returns before touching the keychain.
    if (!QV_PARAMETER_ASSERT(!accountID.isEmpty()) || !QV_PARAMETER_ASSERT(!description.isEmpty()))
        return std::nullopt;
    return KeychainItemKey{accountID, description};
}

std::optional<QByteArray> QVKeychainAccess::dataForQuery(const KeychainItemKey& query, KeychainStatus* status) const
{
    QByteArray data;
    const KeychainStatus result = Keychain::current().find(query, &data);
    // Copied before the success check so that the caller can tell a missing item from a failed
    // look-up.
    if (status)
        *status = result;
    if (!result.ok())
        return std::nullopt;
    return data;
}

bool QVKeychainAccess::createNewGenericPasswordItemForAccountName(const QString& accountName,
                                                                  const QString& accountID,
                                                                  const QString& description,
                                                                  const QString& password, QString* error) const
{
    // The password may be empty but not null: QString("") passes, QString() does not.
    // allPasswordsWithDescription later skips an item stored with an empty one.
    if (!QV_PARAMETER_ASSERT(!accountName.isEmpty()) || !QV_PARAMETER_ASSERT(!password.isNull()))
        return false;
    const auto query = queryForItemWithAccountID(accountID, description);
    if (!query)
        return false;
    const KeychainStatus status = Keychain::current().create(*query, accountName, description, password.toUtf8());
    if (!status.ok() && error)
        *error = errorMessageForStatus(status); // a missing item is no excuse here
    return status.ok();
}

bool QVKeychainAccess::changePassword(const QString& password, const QString& accountID, const QString& description,
                                      QString* error) const
{
    if (!QV_PARAMETER_ASSERT(!password.isNull()))
        return false;
    const auto query = queryForItemWithAccountID(accountID, description);
    if (!query)
        return false;
    const KeychainStatus status = Keychain::current().change(*query, password.toUtf8());
    setError(error, status);
    return status.ok();
}

std::optional<QString> QVKeychainAccess::passwordForItemWithAccountID(const QString& accountID,
                                                                      const QString& description,
                                                                      QString* error) const
{
    const auto query = queryForItemWithAccountID(accountID, description);
    if (!query)
        return std::nullopt;
    KeychainStatus status;
    const auto data = dataForQuery(*query, &status);
    // Must come before the data check, or a failed look-up would return without its error text.
    // Bytes that are not UTF-8 give nothing and set no error.
    setError(error, status);
    if (!data)
        return std::nullopt;
    return decodeUtf8(*data);
}

bool QVKeychainAccess::removeItemWithAccountID(const QString& accountID, const QString& description,
                                               QString* error) const
{
    const auto query = queryForItemWithAccountID(accountID, description);
    if (!query)
        return false;
    const KeychainStatus status = Keychain::current().remove(*query);
    setError(error, status);
    return status.ok();
}

std::optional<QStringList> QVKeychainAccess::allPasswordsWithDescription(const QString& description,
                                                                         QString* error) const
{
    const QString operation = QStringLiteral("allPasswordsWithDescription");
    std::vector<platform::KeychainListedSecret> secrets;
    const KeychainStatus status = Keychain::current().list(description, &secrets);
    // Having no items is a normal answer: an empty list, distinct from the nothing returned on
    // failure.
    if (status.code == KeychainStatus::ItemNotFound)
        return QStringList();
    if (!status.ok()) {
        // Logged here because the caller may pass a null error, as QVAccountManager does.
        platform::logError(
            QStringLiteral("%1 error accessing keychain: %2").arg(operation, errorMessageForStatus(status)));
        setError(error, status);
        return std::nullopt;
    }
    QStringList texts;
    for (const platform::KeychainListedSecret& entry : secrets) {
        // One unreadable item is logged and skipped so that the others are still returned.
        if (!entry.status.ok()) {
            platform::logError(QStringLiteral("%1 error reading keychain item: %2")
                                   .arg(operation, errorMessageForStatus(entry.status)));
            continue;
        }
        if (entry.secret.isEmpty())
            continue;
        if (const auto text = decodeUtf8(entry.secret))
            texts.append(*text);
    }
    return texts;
}
