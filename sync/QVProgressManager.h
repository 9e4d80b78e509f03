#pragma once
// Follows the PayPal operations and tells the application delegate what the progress line shows:
// the download of the least advanced account, with a date while it searches and a fraction and an
// estimated end while it fetches details. When the queue has run empty the line goes away and
// kQVDatabaseDidChangeNotification says that downloading has finished. Main thread only.

#include "platform/NotificationCenter.h"
#include "store/persistence/Value.h"
#include "sync/QVProgressPredictor.h"

#include <QtCore/QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QVAppDelegateServices;
class QVGenericPayPalOperation;
class QVOperationQueueMonitor;

// The progress of one account's download.
class QVProgressManagerAccountProgress {
public:
    enum Phase : qint32 { None = 0, Balance = 1, Search = 2, TransactionDetails = 3 };

    qint32 phase = None;
    std::optional<store::Timestamp> youngestEndDate; // the running search's last used end date
    QString accountID;
    std::shared_ptr<QVGenericPayPalOperation> operation; // last seen executing
    quint64 transactionDetailsTotalToBeFetchedCount = 0;
    quint64 transactionDetailsAlreadyFetchedCount = 0;
    std::unique_ptr<QVProgressPredictor> predictor; // made in the detail phase
    std::optional<store::Timestamp> predictedEndDate;

    // fetched / total, 0 without a total.
    double progressForGetTransactionDetails() const;
    // Negative: this record is shown before other. Lower phases first, then the later search date,
    // then the smaller share of details (records without a total last).
    int compare(const QVProgressManagerAccountProgress& other) const;
    // By predicted end, earlier first; a record without one after any date.
    int compareEndDates(const QVProgressManagerAccountProgress& other) const;
    QString description() const;
};

class QVProgressManager {
public:
    using Clock = std::function<store::Timestamp()>;

    // delegate: receives the progress line's updates; monitor: the queue monitor whose
    // notifications list every queued operation. Starts observing at once.
    QVProgressManager(QVAppDelegateServices* delegate, std::shared_ptr<QVOperationQueueMonitor> monitor,
                      Clock clock = {});
    ~QVProgressManager();
    QVProgressManager(const QVProgressManager&) = delete;
    QVProgressManager& operator=(const QVProgressManager&) = delete;

    void handleOperationQueueChanged(const platform::Notification& notification);
    // "1 hour 2 minutes ", "5 minutes 7 seconds "; "" for a date less than a second away or past.
    QString humanReadableTimeLeftForPredictedEndDate(store::Timestamp date) const;
    // Counters of the detail phase; nothing happens for an account without a record.
    void addDetailOpsCount(quint64 count, const QString& accountID);
    void addCompletedOpsCount(quint64 count, const QString& accountID);
    // Forgets every record, posts kQVDatabaseDidChangeNotification and then hides the line.
    void hideProgressView();
    void updateSheetWithTitle(const QString& title, const QString& message, double progress);

    // Records in the order their accounts were first seen.
    const std::vector<std::pair<QString, std::unique_ptr<QVProgressManagerAccountProgress>>>& accountProgresses() const
    {
        return m_accountProgresses;
    }
    QVProgressManagerAccountProgress* accountProgress(const QString& accountID) const;

    static constexpr unsigned kPredictorSamples = 20;

private:
    store::Timestamp now() const { return m_clock ? m_clock() : store::Timestamp::now(); }

    QVAppDelegateServices* m_delegate;
    std::shared_ptr<QVOperationQueueMonitor> m_monitor;
    Clock m_clock;
    std::vector<std::pair<QString, std::unique_ptr<QVProgressManagerAccountProgress>>> m_accountProgresses;
    platform::NotificationCenter::Observation m_monitorObservation;
    platform::NotificationCenter::Observation m_progressObservation;
    platform::NotificationCenter::Observation m_startObservation;
    // An operation started since the line was last hidden: every operation's end finds the queue
    // empty one second later, but a download ends once.
    bool m_operationsSinceHide = false;
    // The end of a download is decided once the main thread has handled what was posted before the
    // notice of the empty queue (see handleOperationQueueChanged).
    void endDownloadIfNothingIsQueued();
    bool m_endCheckPending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
