/*
 * Receives the notifications of PayPal operations and carries their contents into the store, the
 * progress counts and the windows. A search result first creates or updates transactions, and the
 * end of that search queues one detail operation for the IDs found, whose records then complete
 * the same transactions. Applied records are counted towards batch saves, and list refreshes are
 * throttled by a shared timer. The change notification at the end of a download resets this state
 * and saves what remains. The handlers use the scheduler's context and do not apply records while
 * there is none.
 */
#include "sync/QVOperationResultHandlers.h"

#include "platform/Log.h"
#include "platform/Memory.h"
#include "store/delegate/QVAppDelegateServices.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "sync/QVGetPayPalBalanceOperation.h"
#include "sync/QVPayPalGetTransactionDetailOperation.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "sync/QVPayPalTransactionSearchOperation.h"
#include "sync/QVProgressManager.h"

#include <QtCore/QTimer>

namespace {

// A missing date stays missing instead of becoming time zero.
std::optional<store::Timestamp> toTimestamp(const std::optional<BWDate>& date)
{
    return date ? std::optional<store::Timestamp>(store::Timestamp{date->microseconds}) : std::nullopt;
}

} // namespace

// The scheduler and its environment are held by reference, so the scheduler must outlive this
// object.
QVOperationResultHandlers::QVOperationResultHandlers(QVDownloadScheduler& scheduler)
    : m_scheduler(scheduler), m_env(scheduler.environment()), m_refreshTimer(std::make_unique<QTimer>())
{
    m_refreshTimer->setSingleShot(true);
    // The delayed refresh also sets m_lastRefresh, so the next interval counts from it. The timer
    // belongs to this object and is destroyed with it, which keeps the captured this valid.
    QObject::connect(m_refreshTimer.get(), &QTimer::timeout, [this] {
        m_lastRefresh = std::chrono::steady_clock::now();
        if (m_env.delegate)
            m_env.delegate->handleArrayControllerPredicateDidUpdate(nullptr);
    });
}

QVOperationResultHandlers::~QVOperationResultHandlers() = default;

void QVOperationResultHandlers::registerForOperationNotifications()
{
    // Cleared first so that a repeated call replaces the observations instead of adding a second
    // set that would apply and count each record twice.
    m_observations.clear();
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto add = [&](const QString& name, void (QVOperationResultHandlers::*handler)(const platform::Notification&)) {
        m_observations.push_back(
            center.observe(name, nullptr, [this, handler](const platform::Notification& n) { (this->*handler)(n); }));
    };
    add(kQVGenericPayPalOperationNotification_ended, &QVOperationResultHandlers::operationEnded);
    add(kQVPayPalGetTransactionReceivedNotification, &QVOperationResultHandlers::payPalTransactionReceived);
    add(kQVGetPayPalTransactionSearchResultsReceivedNotification,
        &QVOperationResultHandlers::payPalTransactionSearchResultsReceived);
    add(kQVGetPayPalBalanceReceivedNotification, &QVOperationResultHandlers::payPalBalanceReceived);
    add(kQVPayPalXMLReceivedNotification, &QVOperationResultHandlers::xmlReceived);
    add(kQVDetectedCredetialProblemsNotification, &QVOperationResultHandlers::credentialsProblemsDetected);
    add(kQVDatabaseDidChangeNotification, &QVOperationResultHandlers::databaseDidChange);
}

std::shared_ptr<QVPayPalAccount> QVOperationResultHandlers::accountForID(const QString& accountID,
                                                                         store::ManagedObjectContext& context)
{
    // A remembered account is used only while it is alive, belongs to the current context, is not
    // deleted and still has this ID. Otherwise it is looked up again and the entry replaced. The
    // weak pointer keeps the cache from prolonging an account's life.
    if (const auto known = m_accounts.value(accountID).lock();
        known && known->context() == &context && !known->isDeleted() && known->uniqueID() == accountID)
        return known;
    auto account = QVPayPalAccount::accountWithUniqueID(accountID, context);
    if (!account) {
        platform::logError(QStringLiteral("could not find account %1: %2").arg(accountID, account.error().message));
        return nullptr;
    }
    m_accounts.insert(accountID, account.value());
    return account.value();
}

void QVOperationResultHandlers::refreshTransactionList()
{
    // A running timer already covers this request: the refresh it brings will show these changes
    // too.
    if (!m_env.delegate || m_refreshTimer->isActive())
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto interval = std::chrono::milliseconds(kListRefreshIntervalMs);
    if (now - m_lastRefresh >= interval) {
        m_lastRefresh = now;
        m_env.delegate->handleArrayControllerPredicateDidUpdate(nullptr);
        return;
    }
    // Waits only for the rest of the interval: with the last refresh 200 ms ago, the timer runs
    // for 300 ms. Requests arriving meanwhile share that one refresh.
    m_refreshTimer->start(int(std::chrono::duration_cast<std::chrono::milliseconds>(interval - (now - m_lastRefresh)).count()));
}

void QVOperationResultHandlers::recordApplied(qsizetype records)
{
    // The count may pass the batch size, because a search adds all its results at once. With a
    // batch of 250 and answers of 100 results, the save comes at 300, and the count restarts at 0,
    // not at 50.
    m_appliedSinceSave += records;
    if (m_appliedSinceSave < m_saveBatchRecords || m_batchSavesFailed || !m_env.save)
        return;
    // Reset before the save, so a failed one does not leave the count at the limit.
    m_appliedSinceSave = 0;
    if (!m_env.save())
        m_batchSavesFailed = true;
}

void QVOperationResultHandlers::payPalTransactionSearchResultsReceived(const platform::Notification& notification)
{
    store::ManagedObjectContext* context = m_scheduler.context();
    const auto operation = QVGenericPayPalOperation::fromNotificationObject(notification);
    if (!context || !operation)
        return;
    const QString accountID = operation->accountID();
    const auto account = accountForID(accountID, *context);
    const QVSearchResultList results = notification.userInfo.value(kQVTransactionSearchResultsKey).value<QVSearchResultList>();
    // The factory may return null entries; those have no transaction to hold until its details
    // arrive.
    for (auto& transaction : m_env.factory->addOrUpdateTransactionsWithTransactionSearchResults(results, account, *context))
        if (transaction)
            m_awaitingDetails.insert(transaction->transactionID(), std::move(transaction));
    // One detail to fetch per result, also for one the factory skipped.
    if (const auto progress = m_env.delegate ? m_env.delegate->progressManager() : nullptr)
        progress->addDetailOpsCount(quint64(results.size()), accountID);
    recordApplied(results.size());
    refreshTransactionList();
}

void QVOperationResultHandlers::payPalTransactionReceived(const platform::Notification& notification)
{
    const auto operation = QVGenericPayPalOperation::fromNotificationObject(notification);
    if (!operation)
        return;
    // Counted before the content is checked, so that an answer without a usable record still moves
    // the progress on.
    if (const auto progress = m_env.delegate ? m_env.delegate->progressManager() : nullptr)
        progress->addCompletedOpsCount(1, operation->accountID());
    if (notification.userInfo.isEmpty()) {
        platform::logError(QStringLiteral("-[QVAppDelegate payPalTransactionReceived:] no userInfo!"));
        return;
    }
    store::ManagedObjectContext* context = m_scheduler.context();
    const auto record = notification.userInfo.value(kQVTransactionKey).value<std::shared_ptr<PayPalPaymentTransactionType>>();
    if (!context || !record)
        return;
    // The detail operation sends the answer's text only when the "debug" default is on; otherwise
    // the factory gets a null string.
    const QVariant xml = notification.userInfo.value(kQVXMLKey);
    const auto account = accountForID(operation->accountID(), *context);
    // The detail has arrived, so the transaction need not be held any longer. If the factory
    // returns none, the held entry stays until the download ends.
    if (const auto transaction = m_env.factory->addOrUpdateTransactionWithTransactionType(
            *record, xml.isValid() ? xml.toString() : QString(), account, *context))
        m_awaitingDetails.remove(transaction->transactionID());
    recordApplied(1);
    refreshTransactionList();
}

void QVOperationResultHandlers::xmlReceived(const platform::Notification& notification)
{
    // Two kinds of message arrive here. A refused detail call counts as completed. A note about
    // mismatched IDs carries kQVDontCountAsCompletedKey, because the same answer goes on to be
    // handled as a record or a refusal; counting the note as well would make two of one call.
    const auto operation = QVGenericPayPalOperation::fromNotificationObject(notification);
    store::ManagedObjectContext* context = m_scheduler.context();
    const QString transactionID = notification.userInfo.value(kQVTransactionIDKey).toString();
    // A refused detail call: no record follows for it in this download.
    if (operation && !notification.userInfo.value(kQVDontCountAsCompletedKey).toBool())
        m_awaitingDetails.remove(transactionID);
    // A refusal carries XML only in debug mode, so without it the text already stored for the
    // transaction is left as it is.
    if (context && notification.userInfo.contains(kQVXMLKey) && !transactionID.isEmpty()) {
        if (const auto transaction = m_env.factory->transactionWithPaypalTransactionID(transactionID, *context))
            transaction->setXml(notification.userInfo.value(kQVXMLKey).toString());
    }
    if (operation && !notification.userInfo.value(kQVDontCountAsCompletedKey).toBool()) {
        if (const auto progress = m_env.delegate ? m_env.delegate->progressManager() : nullptr)
            progress->addCompletedOpsCount(1, operation->accountID());
    }
}

void QVOperationResultHandlers::payPalBalanceReceived(const platform::Notification& notification)
{
    // The PayPal ID is read from the balance operation itself, so a sender of another class is
    // ignored.
    const auto operation =
        std::dynamic_pointer_cast<QVGetPayPalBalanceOperation>(QVGenericPayPalOperation::fromNotificationObject(notification));
    store::ManagedObjectContext* context = m_scheduler.context();
    const auto answer = notification.userInfo.value(kQVBalanceKey).value<std::shared_ptr<PayPalGetBalanceResponseType>>();
    if (!operation || !context || !answer)
        return;
    const auto account = accountForID(operation->accountID(), *context);
    if (!account)
        return;
    // An answer without a primary balance clears the currency instead of keeping the earlier one.
    account->setPrimaryBalanceCurrencyID(answer->balance() ? answer->balance()->currencyID() : QString());
    // A failed GetPalDetails leaves the PayPal ID the account already had.
    if (!operation->palID().isEmpty())
        account->setPalID(operation->palID());
    // The balances are replaced as a whole, so a currency missing from the new answer disappears.
    // Each old amount is taken off the account and then deleted from the context, as nothing here
    // would use it again.
    for (const auto& old : account->balances()) {
        account->removeBalancesObject(old);
        (void)context->deleteObject(old);
    }
    for (const auto& holding : answer->balanceHoldingss()) {
        if (auto amount = QVPayPalCurrencyAmount::currencyAmountFromBasicAmount(holding, nullptr, *context))
            account->addBalancesObject(amount);
    }
    account->setLastUpdateOfPrimBalance(toTimestamp(answer->balanceTimeStamp()));
    if (m_env.delegate) {
        // An applied balance shows that the credentials were accepted, so the mark set by
        // credentialsProblemsDetected is taken away before the outline is redrawn.
        m_env.delegate->accountsWithCredentialTroubles().remove(operation->accountID());
        m_env.delegate->reloadOutlineView();
    }
    refreshTransactionList();
}

void QVOperationResultHandlers::credentialsProblemsDetected(const platform::Notification& notification)
{
    const auto operation = QVGenericPayPalOperation::fromNotificationObject(notification);
    if (!operation || !m_env.delegate)
        return;
    m_env.delegate->accountsWithCredentialTroubles().insert(operation->accountID());
    m_env.delegate->reloadOutlineView();
}

void QVOperationResultHandlers::reportDownloadFailure(const QVGenericPayPalOperation& operation)
{
    // Only searches, detail fetches and balance calls belong to a download; a failure of another
    // kind of operation is not reported here.
    const bool partOfADownload = dynamic_cast<const QVPayPalTransactionSearchOperation*>(&operation) ||
                                 dynamic_cast<const QVPayPalGetTransactionDetailOperation*>(&operation) ||
                                 dynamic_cast<const QVGetPayPalBalanceOperation*>(&operation);
    const std::optional<QVDownloadFailure> failure = operation.downloadFailure();
    store::ManagedObjectContext* context = m_scheduler.context();
    // A cancelled operation is left out even if it noted a failure, since its end was asked for.
    if (!partOfADownload || !failure || operation.isCancelled() || !context)
        return;
    const QString accountID = operation.accountID();
    // The notice needs the account's name, so for an account that cannot be found only the log
    // entry of accountForID remains.
    if (const auto account = accountForID(accountID, *context))
        m_scheduler.failureNotices().report(accountID, account->name(), *failure, operation.download());
}

void QVOperationResultHandlers::operationEnded(const platform::Notification& notification)
{
    const auto operation = QVGenericPayPalOperation::fromNotificationObject(notification);
    if (!operation)
        return;
    // Done before the search check below, because detail and balance operations can also end with
    // a failure to show.
    reportDownloadFailure(*operation);
    const auto search = std::dynamic_pointer_cast<QVPayPalTransactionSearchOperation>(operation);
    if (!search)
        return;
    const QStringList ids = search->transactionIDs().value_or(QStringList());
    const QString accountID = search->accountID();
    const std::optional<QVariantMap> credentials = m_env.credentials(accountID);
    // Only a successful search is recorded as a completed download. The detail fetch further down
    // does not depend on this: IDs found by a search that failed later still get their details.
    if (search->completedSuccessfully()) {
        const std::vector<QVUnreachedSecond> unreached = search->unreachedSeconds();
        std::optional<store::Timestamp> oldestUnreached;
        for (const QVUnreachedSecond& second : unreached) {
            const store::Timestamp at{second.second.microseconds};
            // Keeps the earliest unreached time: seconds at 5,000,000 and 3,000,000 microseconds
            // give 3,000,000. With nothing unreached it stays empty, which is how the scheduler is
            // told so.
            oldestUnreached = oldestUnreached ? std::min(*oldestUnreached, at) : at;
        }
        m_scheduler.recordCompletedDownloadForAccountID(accountID, store::Timestamp{search->startDate().microseconds},
                                                        toTimestamp(search->endDate()), oldestUnreached);
    }
    // No IDs means nothing to fetch, and without credentials no connector can be asked for.
    if (ids.isEmpty() || !credentials)
        return;
    auto detail = QVGenericPayPalOperation::operationWithConnector<QVPayPalGetTransactionDetailOperation>(
        m_scheduler.connectorForCredentials(*credentials), accountID);
    // The IDs must be in place before the operation is queued: it copies them once when it starts
    // and would miss later ones. The download is passed on from the search, so a failure among the
    // details is reported under the same download.
    detail->setTransactionIDs(ids);
    detail->setDownload(search->download());
    m_env.enqueue(detail);
}

// The save here depends neither on the count nor on an earlier failed batch. With 600 records
// applied one by one and a batch of 250, saves come at 250 and 500, and this one writes the last
// 100.
void QVOperationResultHandlers::databaseDidChange(const platform::Notification&)
{
    // A finished download is kept even when the program ends before the next save.
    m_appliedSinceSave = 0;
    // Lets the next download save in batches again after a failure in this one.
    m_batchSavesFailed = false;
    // Transactions whose details never came would otherwise be held beyond the download.
    m_awaitingDetails.clear();
    if (m_env.save)
        m_env.save();
    // The windows re-fetch on this notification themselves.
    m_refreshTimer->stop();
    // What the download's calls held (answers of up to the size limit, several at a time, on worker
    // threads) goes back to the system once the windows have re-fetched, instead of staying with the
    // allocator for the rest of the program's life.
    QTimer::singleShot(0, [] { platform::releaseFreeMemory(); });
}
