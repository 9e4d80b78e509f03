#pragma once
// Applies what the PayPal operations post to the store, on the main thread: search results and
// detail records through the transaction factory, balances, credential trouble, and the detail
// fetch queued when a search has ended. Nothing here saves while results arrive; when a download has
// finished (the progress manager's kQVDatabaseDidChangeNotification) the environment's save runs once.

#include "platform/NotificationCenter.h"
#include "sync/QVDownloadScheduler.h"

#include <QtCore/QHash>

#include <chrono>
#include <memory>
#include <vector>

class QVPayPalAccount;
class QTimer;

class QVOperationResultHandlers {
public:
    explicit QVOperationResultHandlers(QVDownloadScheduler& scheduler);
    ~QVOperationResultHandlers();
    QVOperationResultHandlers(const QVOperationResultHandlers&) = delete;
    QVOperationResultHandlers& operator=(const QVOperationResultHandlers&) = delete;

    // Observes the operations' notifications from any sender (once at launch).
    void registerForOperationNotifications();

    void operationEnded(const platform::Notification& notification);
    void payPalTransactionSearchResultsReceived(const platform::Notification& notification);
    void payPalTransactionReceived(const platform::Notification& notification);
    void xmlReceived(const platform::Notification& notification);
    void payPalBalanceReceived(const platform::Notification& notification);
    void credentialsProblemsDetected(const platform::Notification& notification);
    void databaseDidChange(const platform::Notification& notification);

    // The transaction list re-fetches at once, or, while results arrive faster than that, once at the
    // end of the interval: a list re-fetch per detail record would stall the window.
    void refreshTransactionList();
    static constexpr int kListRefreshIntervalMs = 500;

private:
    std::shared_ptr<QVPayPalAccount> accountForID(const QString& accountID, store::ManagedObjectContext& context);

    QVDownloadScheduler& m_scheduler;
    const QVDownloadEnvironment& m_env;
    std::vector<platform::NotificationCenter::Observation> m_observations;
    std::unique_ptr<QTimer> m_refreshTimer;
    std::chrono::steady_clock::time_point m_lastRefresh{};
    // Accounts by ID: a look-up in a context with many unsaved records scans them all.
    QHash<QString, std::weak_ptr<QVPayPalAccount>> m_accounts;
};
