#include "app/sheets/QVDelegateSheetServices.h"

#include "app/QVAppDelegate.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "soap/BWPayPalConnector.h"
#include "store/credentials/QVAccountManager.h"
#include "store/preferences/QVPreferencesManager.h"
#include "sync/QVPayPalConnectorConnection.h"

std::shared_ptr<QVPayPalConnection> QVDelegateSheetServices::connectionForCredentials(const QVariantMap& credentials)
{
    QVPreferencesManager& preferences = QVPreferencesManager::sharedQVPreferencesManager();
    const QString url = credentials.value(kQVAccountIsSandboxKey).toBool() ? preferences.payPalSandboxAPIURL()
                                                                           : preferences.payPalAPIURL();
    auto connector = std::make_shared<BWPayPalConnector>(url, 216);
    connector->setUsername(credentials.value(kQVAccountUsernameKey).toString());
    connector->setPassword(credentials.value(kQVAccountPasswordKey).toString());
    connector->setSignature(credentials.value(kQVAccountSignatureKey).toString());
    connector->setLoggingEnabled(preferences.defaults().boolForKey(QStringLiteral("isXmlLoggingEnabled")));
    return std::make_shared<QVPayPalConnectorConnection>(connector);
}

store::ManagedObjectContext* QVDelegateSheetServices::context()
{
    return m_delegate.managedObjectContext();
}

bool QVDelegateSheetServices::save()
{
    return bool(m_delegate.save());
}

void QVDelegateSheetServices::reloadSourceList()
{
    m_delegate.reloadOutlineView();
    m_delegate.handleArrayControllerPredicateDidUpdate(nullptr);
}

void QVDelegateSheetServices::updateTransactionsForAccount(const std::shared_ptr<QVPayPalAccount>& account,
                                                           store::Timestamp startDate,
                                                           std::optional<store::Timestamp> endDate)
{
    if (m_hooks.updateTransactionsForAccount)
        m_hooks.updateTransactionsForAccount(account, startDate, endDate);
    else
        platform::logInfo(QStringLiteral("no download scheduling yet: the account's transactions are not downloaded"));
}

void QVDelegateSheetServices::downloadTransactionsForRange(const QVDownloadRangeAnswer& answer)
{
    if (m_hooks.downloadTransactionsForRange)
        m_hooks.downloadTransactionsForRange(answer);
    else
        platform::logInfo(QStringLiteral("no download scheduling yet: the chosen range is not downloaded"));
}

std::shared_ptr<QVPayPalConnection> QVDelegateSheetServices::connectionForAccount(const QString& accountUniqueID)
{
    // No credentials make a connector without user name and password; the operation then reports
    // the refusal as PayPal's answer.
    const QVariantMap credentials =
        QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(accountUniqueID).value_or(QVariantMap());
    if (m_hooks.connectorForCredentials)
        return m_hooks.connectorForCredentials(credentials);
    return connectionForCredentials(credentials);
}

void QVDelegateSheetServices::addMassPayInfo(const std::shared_ptr<QVMassPayInfo>& info)
{
    if (m_hooks.addMassPayInfo)
        m_hooks.addMassPayInfo(info);
}

QList<QVPayeeEntry> QVDelegateSheetServices::allMoneyReceivers() const
{
    return m_hooks.allMoneyReceivers ? m_hooks.allMoneyReceivers() : QList<QVPayeeEntry>();
}
