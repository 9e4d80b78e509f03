/*
 * Carries out what the sheets ask for by passing it to the application delegate and the objects it
 * hands out. Nothing is cached, so each call works with the delegate's present state. The download
 * scheduler and the main window controller can be null and are checked at each use: without a
 * scheduler downloads are silently dropped, while connectionForAccount builds its connector by
 * hand.
 */
#include "app/sheets/QVDelegateSheetServices.h"

#include "app/QVAppDelegate.h"
#include "app/mainwindow/MainWindowController.h"
#include "store/credentials/QVAccountManager.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/moneyreceivers/QVMoneyReceiverList.h"
#include "sync/QVDownloadScheduler.h"
#include "sync/QVPayPalConnectorConnection.h"
#include "sync/QVPayPalTransactionFactory.h"

// Keeps the order of the active accounts. With A, B and C active and C and X selected, the result
// is C alone. An empty selection means all active accounts, but a selection holding only inactive
// ones gives an empty list, and nothing is downloaded.
std::vector<std::shared_ptr<QVPayPalAccount>> QVDelegateSheetServices::accountsForRange(
    const std::vector<std::shared_ptr<QVPayPalAccount>>& activeAccounts, const QStringList& selectedAccountIDs,
    bool selectedAccountsOnly)
{
    if (!selectedAccountsOnly || selectedAccountIDs.isEmpty())
        return activeAccounts;
    std::vector<std::shared_ptr<QVPayPalAccount>> accounts;
    for (const auto& account : activeAccounts)
        if (account && selectedAccountIDs.contains(account->uniqueID()))
            accounts.push_back(account);
    return accounts;
}

store::ManagedObjectContext* QVDelegateSheetServices::context()
{
    return m_delegate.managedObjectContext();
}

bool QVDelegateSheetServices::save()
{
    // Reduces the delegate's result to success or failure; callers get no details of an error from
    // here.
    return bool(m_delegate.save());
}

void QVDelegateSheetServices::reloadSourceList()
{
    // The list is rebuilt first, so that the selection handler works on the new rows.
    m_delegate.reloadOutlineView();
    if (auto* controller = m_delegate.mainWindowController())
        controller->outlineViewSelectionDidChange();
}

void QVDelegateSheetServices::updateTransactionsForAccount(const std::shared_ptr<QVPayPalAccount>& account,
                                                           store::Timestamp startDate,
                                                           std::optional<store::Timestamp> endDate)
{
    if (QVDownloadScheduler* scheduler = m_delegate.downloadScheduler())
        scheduler->updateTransactionsForAccount(account, startDate, endDate);
}

void QVDelegateSheetServices::downloadTransactionsForRange(const QVDownloadRangeAnswer& answer)
{
    QVDownloadScheduler* scheduler = m_delegate.downloadScheduler();
    // 1 is the code answerForOk sets. A cancelled answer doesn't get it and ends here, before
    // accounts are refreshed.
    if (!scheduler || answer.returnCode != 1)
        return;
    // Read the credentials afresh, as the start-up and timed downloads do: an account whose keyring
    // was locked at launch is listed and downloaded once it is unlocked.
    m_delegate.updateActiveAccounts();
    m_delegate.reloadOutlineView();
    // The selection is read after the reload, so it refers to the refreshed list.
    const QStringList selected =
        m_delegate.mainWindowController() ? m_delegate.mainWindowController()->selectedAccountIDs() : QStringList();
    for (const auto& account : accountsForRange(m_delegate.activeAccounts(), selected, answer.selectedAccountsOnly)) {
        // The start is worked out per account: "since the last download" takes precedence over a
        // given date, and an answer without a start date falls back to the same per-account date.
        // Two accounts in one request can therefore start at different times.
        const store::Timestamp start = answer.sinceLastDownload
                                           ? scheduler->sinceLastDownloadStartDateForAccount(*account)
                                           : answer.startDate.value_or(scheduler->sinceLastDownloadStartDateForAccount(*account));
        scheduler->updateBalanceForAccount(account);
        scheduler->updateTransactionsForAccount(account, start, answer.endDate);
    }
}

std::shared_ptr<QVPayPalConnection> QVDelegateSheetServices::connectionForAccount(const QString& accountUniqueID)
{
    // No credentials make a connector without user name and password; PayPal's refusal then comes
    // back as the operation's failure.
    const QVariantMap credentials =
        QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(accountUniqueID).value_or(QVariantMap());
    if (QVDownloadScheduler* scheduler = m_delegate.downloadScheduler())
        return std::make_shared<QVPayPalConnectorConnection>(scheduler->connectorForCredentials(credentials));
    // Before the downloads are set up: the same rules, by hand.
    QVPreferencesManager& preferences = QVPreferencesManager::sharedQVPreferencesManager();
    // A missing sandbox flag reads as false, so an account without credentials gets the normal API
    // address and empty user name, password and signature.
    auto connector = std::make_shared<BWPayPalConnector>(credentials.value(kQVAccountIsSandboxKey).toBool()
                                                             ? preferences.payPalSandboxAPIURL()
                                                             : preferences.payPalAPIURL(),
                                                         QVDownloadScheduler::kConnectorAPIVersion);
    connector->setUsername(credentials.value(kQVAccountUsernameKey).toString());
    connector->setPassword(credentials.value(kQVAccountPasswordKey).toString());
    connector->setSignature(credentials.value(kQVAccountSignatureKey).toString());
    connector->setAdditionalTrustedCertificates(preferences.payPalAdditionalTrustedCertificates());
    connector->setTimeoutIntervalForRequest(preferences.payPalRequestTimeout());
    return std::make_shared<QVPayPalConnectorConnection>(connector);
}

void QVDelegateSheetServices::addMassPayInfo(const std::shared_ptr<QVMassPayInfo>& info)
{
    QVPayPalTransactionFactory::sharedInstance().addMassPayInfo(info);
}

// Builds a new list at each call. A send-money window asks once, when it is prepared, so receivers
// added later don't appear in its completions.
QList<QVPayeeEntry> QVDelegateSheetServices::allMoneyReceivers() const
{
    QList<QVPayeeEntry> receivers;
    for (const QVMoneyReceiver& receiver : m_delegate.moneyReceivers().allMoneyReceivers()) {
        if (!receiver.displayName().isEmpty()) // an empty text completes nothing
            receivers.append({receiver.name(), receiver.email()});
    }
    return receivers;
}
