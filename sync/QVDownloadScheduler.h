#pragma once
// Which operations are queued for an account and when: a download is a balance and a search
// queued together (the handlers add the detail fetch when the search has ended). Downloads run on
// demand, at start-up, on the automatic timer, for a new account and after a refund or a mass
// payment. Keeps the per-account last-download date. Nothing is queued while the example database
// is open. Main thread only; the timer runs on the main thread's event loop.

#include "soap/BWPayPalConnector.h"
#include "sync/QVDownloadEnvironment.h"
#include "sync/QVDownloadFailureNotices.h"

#include "platform/NotificationCenter.h"

#include <QtCore/QObject>
#include <QtCore/QSet>

#include <memory>
#include <optional>
#include <vector>

class QVMassPayInfo;
class QVPayPalAccount;

class QVDownloadScheduler {
public:
    static constexpr qint64 kDay = 86'400'000'000LL;            // microseconds
    static constexpr qint64 kStartupReach = 14 * kDay;          // 1,209,600 s
    static constexpr qint64 kTimerReach = 3 * kDay;             // 259,200 s
    static constexpr qint64 kAroundAPayment = 43'200'000'000LL; // 12 hours either side
    static constexpr int kStartupDelayMs = 5000;
    static constexpr int kAutoDownloadIntervalMs[2] = {900'000, 3'600'000}; // modes 0 and 1
    static constexpr qint64 kConnectorAPIVersion = 216;

    explicit QVDownloadScheduler(QVDownloadEnvironment environment);
    ~QVDownloadScheduler();
    QVDownloadScheduler(const QVDownloadScheduler&) = delete;
    QVDownloadScheduler& operator=(const QVDownloadScheduler&) = delete;

    const QVDownloadEnvironment& environment() const { return m_env; }
    store::ManagedObjectContext* context() const { return m_env.context ? m_env.context() : nullptr; }

    // A new connector for these credentials (live or sandbox endpoint; logging per the defaults).
    std::shared_ptr<BWPayPalConnector> connectorForCredentials(const QVariantMap& credentials) const;
    // The account's credentials; none for the example account or when the keychain has none.
    std::optional<QVariantMap> credentialsForAccount(const QVPayPalAccount& account) const;

    void updateBalanceForAccount(const std::shared_ptr<QVPayPalAccount>& account);
    // No end date: now, taken when the search starts.
    void updateTransactionsForAccount(const std::shared_ptr<QVPayPalAccount>& account, store::Timestamp startDate,
                                      std::optional<store::Timestamp> endDate = std::nullopt);
    // After a refund: 12 hours around the payment's date, then 12 hours around now.
    void updateTransactionsAfterRefund(const std::shared_ptr<QVPayPalAccount>& account,
                                       std::optional<store::Timestamp> paymentDate);
    // After a successful mass payment: remembers the payment for matching, then downloads 12 hours
    // around now.
    void updateTransactionsAfterMassPayment(const std::shared_ptr<QVPayPalAccount>& account,
                                            std::shared_ptr<QVMassPayInfo> info);

    std::optional<store::Timestamp> newestPaymentDateForAccount(const QVPayPalAccount& account) const;
    void seedLastDownloadDateForAccount(const QVPayPalAccount& account);
    // unreachedSecond: the oldest second the search could not list whole; the recorded date is
    // kept at or before it, so that the next download reaches back to it again.
    void recordCompletedDownloadForAccountID(const QString& accountID, store::Timestamp startDate,
                                             std::optional<store::Timestamp> endDate,
                                             std::optional<store::Timestamp> unreachedSecond = std::nullopt);
    std::optional<store::Timestamp> lastDownloadDateForAccount(const QVPayPalAccount& account) const;
    store::Timestamp sinceLastDownloadStartDateForAccount(const QVPayPalAccount& account) const;

    // Replaces the automatic-download timer: 15 minutes in mode 0, 60 in mode 1, none otherwise.
    void startAutoDownloadTimer();
    void handleAutoDownloadTimer();
    // Once at the end of launch.
    void handleOptionalsAtStartup();
    // Every active account: balance and transactions back 14 days (long) or 3 days, or to the
    // since-last-download start when that is earlier. The long one (the start-up download) leaves out
    // an account whose first download was asked for in this run: it would fetch the same again.
    void autoupdateTransactionsLong(bool longRange);
    // Observer of kQVGetAccountTransactionsFirstTimeNotification (object: std::shared_ptr<QVPayPalAccount>).
    void handleGetAccountTransactionsFirstTime(const platform::Notification& notification);
    void updateActiveAccounts();

    // Stops every queued and running operation (at quit); what was applied stays in the context.
    void cancelAllDownloads();

    // The failed downloads to tell the user of; an account's message goes when its next download
    // is queued.
    QVDownloadFailureNotices& failureNotices() { return m_failureNotices; }

private:
    std::shared_ptr<BWPayPalConnector> connectorForAccount(const QVPayPalAccount& account, QString* accountID) const;
    std::unique_ptr<QObject> m_timerContext; // owns the queued timer callbacks
    QVDownloadEnvironment m_env;
    QVDownloadFailureNotices m_failureNotices;
    platform::NotificationCenter::Observation m_firstTimeObservation;
    // Unique IDs of the accounts whose first download was asked for in this run.
    QSet<QString> m_firstDownloadsAskedFor;
};
