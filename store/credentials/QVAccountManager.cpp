/*
 * Turns credential dictionaries into property-list text and back, and leaves the storage of that
 * text to QVKeychainAccess. Nothing is cached, so a read goes to the keychain and parses again.
 * Both reads share parseCredentials, and a write tries to change the existing item before it
 * creates one. The single-account methods turn the example database's ID away before the keychain
 * is reached.
 */
#include "store/credentials/QVAccountManager.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVKeychainAccess.h"

namespace {

// The dictionary of the text, or nothing with *error set. Only a dictionary counts.
std::optional<QVariantMap> parseCredentials(const QString& text, QString* error)
{
    const QVariant value = platform::readPropertyListData(text.toUtf8(), error);
    // Well-formed text can still hold an array or a string at its root. The error may then be
    // empty, so a message is supplied to keep the callers' log line meaningful.
    if (value.typeId() != QMetaType::QVariantMap) {
        if (error->isEmpty())
            *error = QStringLiteral("the property list is no dictionary");
        return std::nullopt;
    }
    return value.toMap();
}

} // namespace

QVAccountManager& QVAccountManager::sharedQVAccountManager()
{
    static QVAccountManager instance;
    return instance;
}

QList<QVariantMap> QVAccountManager::allPaypalAPICredentials() const
{
    QList<QVariantMap> result;
    // No error string is needed here: allPasswordsWithDescription logs its own failures.
    const auto texts = QVKeychainAccess::sharedInstance().allPasswordsWithDescription(kQVPayPalCredentialsDescription,
                                                                                       nullptr);
    if (!texts)
        return result;
    for (const QString& text : *texts) {
        QString error;
        if (auto credentials = parseCredentials(text, &error))
            result.append(std::move(*credentials));
        else
            platform::logError(QStringLiteral("ERROR in paypalAPICredentialsForUniqueID: %1").arg(error));
    }
    return result;
}

std::optional<QVariantMap> QVAccountManager::paypalAPICredentialsForUniqueID(const QString& uniqueID) const
{
    if (uniqueID == kQVExampleDatabaseAccountID)
        return std::nullopt;
    const auto text = QVKeychainAccess::sharedInstance().passwordForItemWithAccountID(
        uniqueID, kQVPayPalCredentialsDescription, nullptr);
    if (!text)
        return std::nullopt;
    QString error;
    auto credentials = parseCredentials(*text, &error);
    if (!credentials)
        platform::logError(QStringLiteral("ERROR in paypalAPICredentialsForUniqueID: %1").arg(error));
    return credentials;
}

bool QVAccountManager::setPaypalAPICredentials(const QVariantMap& credentials, const QString& uniqueID) const
{
    if (uniqueID == kQVExampleDatabaseAccountID)
        return true;
    const QString failure = QStringLiteral("ERROR in setPaypalAPICredentials:forPaypalEmail: %1");
    QVariantMap stored = credentials;
    // The listing returns dictionaries without their item IDs, so this key is what ties one to its
    // account. A dictionary with "uniqueid" A1 saved under B2 is stored with B2.
    if (stored.value(kQVAccountUniqueIDKey).toString() != uniqueID)
        stored.insert(kQVAccountUniqueIDKey, uniqueID);
    const QByteArray xml = platform::writeXmlPropertyList(stored);
    if (xml.isEmpty()) {
        platform::logError(failure.arg(QStringLiteral("the credentials could not be written as a property list")));
        return false;
    }
    const QString text = QString::fromUtf8(xml);
    QVKeychainAccess& keychain = QVKeychainAccess::sharedInstance();
    // The error of the change is dropped because the item is simply missing on a first save.
    // Creation is tried after any failed change, and its error is the one logged.
    if (keychain.changePassword(text, uniqueID, kQVPayPalCredentialsDescription, nullptr))
        return true;
    // A failed creation would lose the user's credentials without a word: it is logged and returned.
    QString error;
    if (keychain.createNewGenericPasswordItemForAccountName(uniqueID, uniqueID, kQVPayPalCredentialsDescription, text,
                                                            &error))
        return true;
    platform::logError(failure.arg(error));
    return false;
}

void QVAccountManager::removePaypalAPICredentialsForUniqueID(const QString& uniqueID) const
{
    if (uniqueID == kQVExampleDatabaseAccountID)
        return;
    QString error;
    // Removing an item that does not exist returns false with an empty error, so it is not logged.
    if (!QVKeychainAccess::sharedInstance().removeItemWithAccountID(uniqueID, kQVPayPalCredentialsDescription, &error)
        && !error.isEmpty())
        platform::logError(QStringLiteral("ERROR in removePaypalAPICredentials:forUniqueID: %1").arg(error));
}
