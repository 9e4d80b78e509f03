#pragma once
// Applies what the PayPal operations post to the store, on the main thread: search results and
// detail records through the transaction factory, balances, credential trouble, the failure of a
// download for the main window to show, and the detail fetch queued when a search has ended. While
// results arrive the environment's save runs after every kSaveBatchRecords applied records, between
// two records, so that each save stays short and a crash keeps what was saved; when a download has
// finished (the progress manager's kQVDatabaseDidChangeNotification) it runs once more for the rest.

#include "platform/NotificationCenter.h"
#include "sync/QVDownloadScheduler.h"

#include <QtCore/QHash>

#include <chrono>
#include <memory>
#include <vector>

class QVGenericPayPalOperation;
class QVPayPalAccount;
class QVPayPalTransaction;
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

    // Records (search results and detail records) applied between two saves during a download: a
    // save of that many takes a few tens of milliseconds, and the one at the end no longer grows
    // with the download.
    static constexpr int kSaveBatchRecords = 250;
    void setSaveBatchRecords(int records) { m_saveBatchRecords = records; }

private:
    // A download operation that failed: its account's message for the main window.
    void reportDownloadFailure(const QVGenericPayPalOperation& operation);
    std::shared_ptr<QVPayPalAccount> accountForID(const QString& accountID, store::ManagedObjectContext& context);
    void recordApplied(qsizetype records);

    QVDownloadScheduler& m_scheduler;
    const QVDownloadEnvironment& m_env;
    std::vector<platform::NotificationCenter::Observation> m_observations;
    std::unique_ptr<QTimer> m_refreshTimer;
    std::chrono::steady_clock::time_point m_lastRefresh{};
    // Accounts by ID: a look-up in a context with many unsaved records scans them all.
    QHash<QString, std::weak_ptr<QVPayPalAccount>> m_accounts;
    int m_saveBatchRecords = kSaveBatchRecords;
    qsizetype m_appliedSinceSave = 0;
    // Searched transactions whose detail record has not come yet, held (with the sub-objects they
    // own) so that a save in between does not release them only to read them back for the details.
    QHash<QString, std::shared_ptr<QVPayPalTransaction>> m_awaitingDetails;
    // After a failed save the download saves no more batches: each try would write and roll back all
    // that is pending; the save at its end tries once more and reports.
    bool m_batchSavesFailed = false;
};
