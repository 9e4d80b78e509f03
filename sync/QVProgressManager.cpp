/*
 * Turns notices about PayPal operations into one progress line. A notice enters
 * handleOperationQueueChanged, which picks the operations it concerns, updates a record per
 * account and passes the least advanced account's message and fraction to the delegate through
 * updateSheetWithTitle. The counts of detail fetches come in separately, through addDetailOpsCount
 * and addCompletedOpsCount, and take effect at the next notice. When an operation has finished and
 * nothing is queued, a check posted to the main thread decides whether the download has ended;
 * hideProgressView then drops the records, posts the database notice and hides the line. The state
 * has no lock, so callers must be on the main thread.
 */
#include "sync/QVProgressManager.h"

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "store/delegate/QVAppDelegateServices.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVLocaleFormatting.h"
#include "sync/QVGenericPayPalOperation.h"
#include "sync/QVGetPayPalBalanceOperation.h"
#include "sync/QVOperationQueueMonitor.h"
#include "sync/QVPayPalGetTransactionDetailOperation.h"
#include "sync/QVPayPalTransactionSearchOperation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QSet>

namespace {

// Gives tr() the context QVProgressManager. The QT_TRANSLATE_NOOP marks further down name the same
// context, since a text marked under another one would not be found by this tr().
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(QVProgressManager)
};

std::optional<store::Timestamp> toTimestamp(const std::optional<BWDate>& date)
{
    return date ? std::optional<store::Timestamp>(store::Timestamp{date->microseconds}) : std::nullopt;
}

} // namespace

// --- account record ---

double QVProgressManagerAccountProgress::progressForGetTransactionDetails() const
{
    // 0 of 0 would be NaN and would reach the predictor and the progress line.
    if (transactionDetailsTotalToBeFetchedCount == 0)
        return 0.0;
    // The casts keep the fraction: 3 of 8 gives 0.375, where integer division would give 0.
    return double(transactionDetailsAlreadyFetchedCount) / double(transactionDetailsTotalToBeFetchedCount);
}

int QVProgressManagerAccountProgress::compare(const QVProgressManagerAccountProgress& other) const
{
    if (this == &other)
        return 0;
    if (phase != other.phase)
        return phase < other.phase ? -1 : 1;
    if (phase == Search) {
        // A search without a date yet counts as less advanced than a dated one, so it is shown
        // first.
        if (!youngestEndDate || !other.youngestEndDate)
            return youngestEndDate ? 1 : (other.youngestEndDate ? -1 : 0);
        if (*youngestEndDate == *other.youngestEndDate)
            return 0;
        // Searches work back in time, so the later end date has more left to do.
        return *youngestEndDate > *other.youngestEndDate ? -1 : 1;
    }
    if (phase == TransactionDetails) {
        const bool noTotal = transactionDetailsTotalToBeFetchedCount == 0;
        const bool otherNoTotal = other.transactionDetailsTotalToBeFetchedCount == 0;
        // Without a total the share is 0, which would put the record first; this test places it
        // after the records that have a total.
        if (noTotal || otherNoTotal)
            return noTotal == otherNoTotal ? 0 : (noTotal ? 1 : -1);
        // The smaller share goes first: 10 of 40 (0.25) comes before 30 of 40 (0.75). Equal shares
        // also give -1, so the loop in handleOperationQueueChanged, which switches only on a
        // positive result, keeps the record it already has.
        return progressForGetTransactionDetails() <= other.progressForGetTransactionDetails() ? -1 : 1;
    }
    return 0;
}

int QVProgressManagerAccountProgress::compareEndDates(const QVProgressManagerAccountProgress& other) const
{
    // No prediction ranks last. As the caller looks for the latest end, one detail account without
    // a prediction wins there, and the line then names no time left.
    if (!predictedEndDate || !other.predictedEndDate)
        return predictedEndDate ? -1 : (other.predictedEndDate ? 1 : 0);
    if (*predictedEndDate == *other.predictedEndDate)
        return 0;
    return *predictedEndDate < *other.predictedEndDate ? -1 : 1;
}

QString QVProgressManagerAccountProgress::description() const
{
    const QString head =
        QStringLiteral("<QVProgressManagerAccountProgress %1 -- ").arg(QString::asprintf("%p", static_cast<const void*>(this)));
    const auto dateText = [](const std::optional<store::Timestamp>& date) {
        return date ? date->toIsoString() : QStringLiteral("(null)");
    };
    switch (phase) {
    case Balance:
        return head + QStringLiteral("get balance");
    case Search:
        return head + QStringLiteral("search (%1)").arg(dateText(youngestEndDate));
    case TransactionDetails:
        return head + QString::asprintf("get details (%3.1lf%%) ", progressForGetTransactionDetails() * 100.0)
            + QStringLiteral("(%1)").arg(dateText(predictedEndDate));
    default:
        return head + QStringLiteral("undefined");
    }
}

// --- manager ---

QVProgressManager::QVProgressManager(QVAppDelegateServices* delegate, std::shared_ptr<QVOperationQueueMonitor> monitor,
                                     Clock clock)
    : m_delegate(delegate), m_monitor(std::move(monitor)), m_clock(std::move(clock))
{
    QV_ASSERT_MAIN_THREAD();
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto handler = [this](const platform::Notification& n) { handleOperationQueueChanged(n); };
    // No sender is given here, so handleOperationQueueChanged itself has to tell this manager's
    // monitor from another one.
    m_monitorObservation = center.observe(kQVOperationQueueMonitor_changed, nullptr, handler);
    m_progressObservation = center.observe(kQVGenericPayPalOperationNotification_progressChanged, nullptr, handler);
    m_startObservation = center.observe(kQVGenericPayPalOperationNotification_started, nullptr,
                                        [this](const platform::Notification& n) {
                                            // Set for every started operation, also for kinds that
                                            // get no record below, so that their end still leads
                                            // to hideProgressView.
                                            m_operationsSinceHide = true;
                                            handleOperationQueueChanged(n);
                                        });
}

// Releases m_alive, the only strong reference, so that an end check still waiting on the main
// thread does nothing.
QVProgressManager::~QVProgressManager() = default;

// The records sit behind unique_ptr, so a returned pointer stays valid while the vector grows for
// other accounts, but not past hideProgressView.
QVProgressManagerAccountProgress* QVProgressManager::accountProgress(const QString& accountID) const
{
    QV_ASSERT_MAIN_THREAD();
    for (const auto& [id, record] : m_accountProgresses) {
        if (id == accountID)
            return record.get();
    }
    return nullptr;
}

void QVProgressManager::handleOperationQueueChanged(const platform::Notification& notification)
{
    QV_ASSERT_MAIN_THREAD();
    // 1. What to look at: every queued operation for the monitor, the operation itself for a
    // search or detail operation, and for a download's operation that has started.
    std::vector<std::shared_ptr<QVGenericPayPalOperation>> operations;
    // A quick operation may have finished before the main thread hears of it; once it has said that
    // it started, the download shows until its end, so that nothing between its operations looks
    // like that end.
    const bool started = notification.name == kQVGenericPayPalOperationNotification_started;
    if (m_monitor && notification.object.get() == m_monitor.get()) {
        for (const auto& queued : m_monitor->monitoredOperations()) {
            if (auto op = std::dynamic_pointer_cast<QVGenericPayPalOperation>(queued))
                operations.push_back(std::move(op));
        }
    } else if (notification.object && notification.name != kQVOperationQueueMonitor_changed) {
        // Only PayPal operations post the other names; another monitor's object is no operation.
        auto op = QVGenericPayPalOperation::fromNotificationObject(notification);
        if (std::dynamic_pointer_cast<QVPayPalTransactionSearchOperation>(op)
            || std::dynamic_pointer_cast<QVPayPalGetTransactionDetailOperation>(op)
            || (started && std::dynamic_pointer_cast<QVGetPayPalBalanceOperation>(op)))
            operations.push_back(std::move(op));
    }

    // 2. The end of a download: an operation has finished and nothing is left. The notice comes from
    // a timer, which can run ahead of what a finished operation posted before it, and that may queue
    // the next operation (the next search page, the detail fetch): so the queue is looked at again
    // after those posts were handled.
    const auto ended = QVGenericPayPalOperation::fromUserInfo(notification.userInfo);
    if (ended && ended->isFinished() && operations.empty()) {
        // One waiting check serves several end notices; endDownloadIfNothingIsQueued clears the
        // flag.
        if (!m_endCheckPending) {
            m_endCheckPending = true;
            platform::runOnMainThread(
                [this, alive = std::weak_ptr<bool>(m_alive)] {
                    // The manager may be gone when this runs. m_alive goes with it, so the weak
                    // pointer is tested before any member is touched.
                    if (!alive.expired())
                        endDownloadIfNothingIsQueued();
                },
                false);
        }
        return;
    }

    // 3. Only the first executing operation of each account counts.
    QSet<QString> unseen;
    // Holds the accounts for which this pass has met no running operation yet. The first one found
    // removes its account, so a later operation of the same account cannot overwrite the record's
    // phase.
    for (const auto& [id, record] : m_accountProgresses)
        unseen.insert(id);
    for (const auto& op : operations) {
        const QString accountID = op->accountID();
        QVProgressManagerAccountProgress* record = accountProgress(accountID);
        // An operation that is merely queued also gets its account a record, with phase None, so
        // that the detail counters can already be added to before anything runs.
        if (!record) {
            auto made = std::make_unique<QVProgressManagerAccountProgress>();
            made->accountID = accountID;
            record = made.get();
            m_accountProgresses.emplace_back(accountID, std::move(made));
            unseen.insert(accountID);
        }
        if (!unseen.contains(accountID) || !(started || op->isExecuting()))
            continue;
        unseen.remove(accountID);
        record->operation = op;
        if (std::dynamic_pointer_cast<QVGetPayPalBalanceOperation>(op)) {
            record->phase = QVProgressManagerAccountProgress::Balance;
        } else if (auto search = std::dynamic_pointer_cast<QVPayPalTransactionSearchOperation>(op)) {
            record->phase = QVProgressManagerAccountProgress::Search;
            record->youngestEndDate = toTimestamp(search->lastUsedEndDate());
            // Just started, it may not have used an end date yet: its own, or now.
            if (started && !record->youngestEndDate)
                record->youngestEndDate = toTimestamp(search->endDate()).value_or(now());
        } else if (std::dynamic_pointer_cast<QVPayPalGetTransactionDetailOperation>(op)) {
            record->phase = QVProgressManagerAccountProgress::TransactionDetails;
            // Made once and kept with the record, because the rate is worked out from samples
            // taken at earlier notices.
            if (!record->predictor)
                record->predictor = std::make_unique<QVProgressPredictor>(kPredictorSamples, m_clock);
            // Asked at every notice; the predictor repeats its last answer while its last kept
            // sample is less than 2 seconds old.
            record->predictedEndDate =
                record->predictor->predictEndDateWithNewProgress(record->progressForGetTransactionDetails());
        }
    }

    // 4. The least advanced account is shown; the latest estimate is told.
    QVProgressManagerAccountProgress* shown = nullptr;
    QVProgressManagerAccountProgress* estimate = nullptr;
    // Both choices move on only for a strict difference, so among equal accounts the one first
    // seen stays. With one account in Search and one in TransactionDetails, the search is shown,
    // and the other's estimate is told only once a detail operation is shown.
    for (const auto& [id, record] : m_accountProgresses) {
        if (record->phase != QVProgressManagerAccountProgress::None && (!shown || shown->compare(*record) > 0))
            shown = record.get();
        if (record->phase == QVProgressManagerAccountProgress::TransactionDetails
            && (!estimate || estimate->compareEndDates(*record) < 0))
            estimate = record.get();
    }
    // No account has had a running operation yet, so the line stays as it is.
    if (!shown || !shown->operation)
        return;

    // 5. The line.
    const auto& op = shown->operation;
    if (std::dynamic_pointer_cast<QVGetPayPalBalanceOperation>(op)) {
        // -1 means that no fraction is known; QVProgressState::showProgress takes values below
        // -0.1 that way.
        updateSheetWithTitle(op->name(), op->operationDescription(), -1);
    } else if (std::dynamic_pointer_cast<QVPayPalTransactionSearchOperation>(op)) {
        const QString date = shown->youngestEndDate ? qv::format::mediumDateString(shown->youngestEndDate->microseconds)
                                                    : QString();
        updateSheetWithTitle(op->name(), Texts::tr("Searching for transactions (%1 or earlier)").arg(date),
                             -1);
    } else if (std::dynamic_pointer_cast<QVPayPalGetTransactionDetailOperation>(op)) {
        QString message = op->operationDescription();
        // The estimate may belong to another account than the one shown, because the whole
        // download lasts as long as its slowest account.
        if (estimate && estimate->predictedEndDate) {
            const QString left = humanReadableTimeLeftForPredictedEndDate(*estimate->predictedEndDate);
            if (!left.isEmpty())
                message += Texts::tr(", estimated end in %1").arg(left);
        }
        updateSheetWithTitle(op->name(), message, shown->progressForGetTransactionDetails());
    }
}

void QVProgressManager::endDownloadIfNothingIsQueued()
{
    QV_ASSERT_MAIN_THREAD();
    // Cleared before the queue is read, so that the end of an operation still found there can post
    // a new check.
    m_endCheckPending = false;
    if (m_monitor)
        for (const auto& queued : m_monitor->monitoredOperations())
            if (std::dynamic_pointer_cast<QVGenericPayPalOperation>(queued))
                return; // a later operation's end decides
    // hideProgressView resets both conditions, so another end notice with nothing started in
    // between does not announce the end twice.
    if (m_operationsSinceHide || !m_accountProgresses.empty())
        hideProgressView();
}

QString QVProgressManager::humanReadableTimeLeftForPredictedEndDate(store::Timestamp date) const
{
    QV_ASSERT_MAIN_THREAD();
    // Whole seconds, cut towards zero: 0.9 s left gives 0 and therefore an empty text.
    const qint64 seconds = (date.microseconds - now().microseconds) / 1'000'000;
    if (seconds < 1)
        return QString();
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    QString text;
    // The words arrive as variables, which the translation tools cannot collect from tr(), so the
    // calls below mark the literals themselves. A part of zero is left out, and a written part
    // ends in a space.
    const auto part = [&text](qint64 value, const char* one, const char* many) {
        if (value >= 1)
            text += QStringLiteral("%1 %2 ").arg(value).arg(value == 1 ? Texts::tr(one) : Texts::tr(many));
    };
    part(hours, QT_TRANSLATE_NOOP("QVProgressManager", "hour"),
         QT_TRANSLATE_NOOP("QVProgressManager", "hours"));
    part(minutes, QT_TRANSLATE_NOOP("QVProgressManager", "minute"),
         QT_TRANSLATE_NOOP("QVProgressManager", "minutes"));
    // Seconds appear only below one hour: 3,725 s splits into 1, 2 and 5 and reads "1 hour 2
    // minutes ", while 307 s reads "5 minutes 7 seconds ".
    if (hours <= 0)
        part(rest, QT_TRANSLATE_NOOP("QVProgressManager", "second"),
             QT_TRANSLATE_NOOP("QVProgressManager", "seconds"));
    return text;
}

// Counts add up over the calls until hideProgressView drops the record. A growing total lowers the
// fraction: 10 of 20 is 0.5, and after 20 more it is 10 of 40, or 0.25.
void QVProgressManager::addDetailOpsCount(quint64 count, const QString& accountID)
{
    QV_ASSERT_MAIN_THREAD();
    if (QVProgressManagerAccountProgress* record = accountProgress(accountID))
        record->transactionDetailsTotalToBeFetchedCount += count;
}

void QVProgressManager::addCompletedOpsCount(quint64 count, const QString& accountID)
{
    QV_ASSERT_MAIN_THREAD();
    if (QVProgressManagerAccountProgress* record = accountProgress(accountID))
        record->transactionDetailsAlreadyFetchedCount += count;
}

void QVProgressManager::hideProgressView()
{
    QV_ASSERT_MAIN_THREAD();
    m_operationsSinceHide = false;
    // The counters and predictors go with the records, so the next download starts from zero.
    // Pointers obtained from accountProgress() are invalid from here on.
    m_accountProgresses.clear();
    // The end of a download is its saving point: the news goes out (the result handlers save on it)
    // while the line still shows, so that a download shown as finished is on disk.
    platform::NotificationCenter::defaultCenter().post(kQVDatabaseDidChangeNotification);
    if (m_delegate)
        m_delegate->hideProgress();
}

// Without a delegate nothing is shown, but the records and the end of the download are handled all
// the same.
void QVProgressManager::updateSheetWithTitle(const QString&, const QString& message, double progress)
{
    QV_ASSERT_MAIN_THREAD();
    if (m_delegate)
        m_delegate->updateProgressWithMessage(message, progress);
}
