/*
 * Turns requests for an account's data into queued operations and works out the period each search
 * covers. The download paths end in updateBalanceForAccount() and updateTransactionsForAccount(),
 * which build a connector from the account's credentials, take a download number from the failure
 * notices and hand the operation to the environment. The recorded last-download date ties the runs
 * together: it is seeded before a search is queued, moved by recordCompletedDownloadForAccountID()
 * and read back to choose the next start. The automatic timer fires once and is started anew after
 * each tick.
 */
#include "sync/QVDownloadScheduler.h"

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVAccountManager.h"
#include "store/delegate/QVAppDelegateServices.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/preferences/QVPreferencesManager.h"
#include "sync/QVGetPayPalBalanceOperation.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "sync/QVPayPalTransactionSearchOperation.h"

#include <QtCore/QTimer>

#include <algorithm>

using store::Timestamp;

// withDefaults() is applied once here, so the other methods call most parts of m_env untested; the
// delegate and updateActiveAccounts can still be empty and are tested where they are used.
QVDownloadScheduler::QVDownloadScheduler(QVDownloadEnvironment environment)
    : m_timerContext(std::make_unique<QObject>()), m_env(environment.withDefaults())
{
    QV_ASSERT_MAIN_THREAD();
    m_firstTimeObservation = platform::NotificationCenter::defaultCenter().observe(
        kQVGetAccountTransactionsFirstTimeNotification, nullptr,
        [this](const platform::Notification& n) { handleGetAccountTransactionsFirstTime(n); });
}

QVDownloadScheduler::~QVDownloadScheduler() = default;

// --- connectors ---

std::shared_ptr<BWPayPalConnector> QVDownloadScheduler::connectorForCredentials(const QVariantMap& credentials) const
{
    QV_ASSERT_MAIN_THREAD();
    // A missing key reads as false here and as an empty text below, so an empty map gives a
    // connector for the live endpoint without user name, password or signature.
    const bool sandbox = credentials.value(kQVAccountIsSandboxKey).toBool();
    auto connector = std::make_shared<BWPayPalConnector>(m_env.apiURL(sandbox), kConnectorAPIVersion);
    connector->setUsername(credentials.value(kQVAccountUsernameKey).toString());
    connector->setPassword(credentials.value(kQVAccountPasswordKey).toString());
    connector->setSignature(credentials.value(kQVAccountSignatureKey).toString());
    connector->setLoggingEnabled(m_env.defaults->boolForKey(QStringLiteral("isXmlLoggingEnabled")));
    connector->setAdditionalTrustedCertificates(m_env.preferences->payPalAdditionalTrustedCertificates());
    connector->setTimeoutIntervalForRequest(m_env.preferences->payPalRequestTimeout());
    return connector;
}

std::optional<QVariantMap> QVDownloadScheduler::credentialsForAccount(const QVPayPalAccount& account) const
{
    QV_ASSERT_MAIN_THREAD();
    const QString id = account.uniqueID();
    // updateActiveAccounts() relies on the example account having no credentials: that is how it
    // gets to its own branch there.
    if (id.isEmpty() || id == kQVExampleDatabaseAccountID)
        return std::nullopt;
    return m_env.credentials(id);
}

std::shared_ptr<BWPayPalConnector> QVDownloadScheduler::connectorForAccount(const QVPayPalAccount& account,
                                                                            QString* accountID) const
{
    QV_ASSERT_MAIN_THREAD();
    // Without credentials a connector without user name and password is still made: the balance
    // operation then reports the trouble and the search ends at once.
    const std::optional<QVariantMap> credentials = credentialsForAccount(account);
    // Operations and failure notices go by this ID: the one stored with the credentials, or the
    // account's own when that is missing or empty.
    const QString fromCredentials = credentials ? credentials->value(kQVAccountUniqueIDKey).toString() : QString();
    *accountID = fromCredentials.isEmpty() ? account.uniqueID() : fromCredentials;
    return connectorForCredentials(credentials.value_or(QVariantMap()));
}

// --- queuing ---

void QVDownloadScheduler::updateBalanceForAccount(const std::shared_ptr<QVPayPalAccount>& account)
{
    QV_ASSERT_MAIN_THREAD();
    if (!account || m_env.preferences->usesExampleDatabase())
        return;
    QString accountID;
    auto connector = connectorForAccount(*account, &accountID);
    auto balance = QVGenericPayPalOperation::operationWithConnector<QVGetPayPalBalanceOperation>(connector, accountID);
    // The number has to be set before the operation is queued, because report() drops a failure
    // that carries an older one.
    balance->setDownload(m_failureNotices.clear(accountID));
    m_env.enqueue(balance);
}

void QVDownloadScheduler::updateTransactionsForAccount(const std::shared_ptr<QVPayPalAccount>& account,
                                                       Timestamp startDate, std::optional<Timestamp> endDate)
{
    QV_ASSERT_MAIN_THREAD();
    if (!account || m_env.preferences->usesExampleDatabase())
        return;
    QString accountID;
    auto connector = connectorForAccount(*account, &accountID);
    const quint64 download = m_failureNotices.clear(accountID);
    // Seeded before the search is queued; otherwise transactions this very search brings in could
    // pass for the newest one stored before it.
    seedLastDownloadDateForAccount(*account);
    auto search = QVGenericPayPalOperation::operationWithConnector<QVPayPalTransactionSearchOperation>(connector, accountID);
    search->setDownload(download);
    search->setStartDate(BWDate{startDate.microseconds});
    search->setEndDate(endDate ? std::optional<BWDate>(BWDate{endDate->microseconds}) : std::nullopt);
    m_env.enqueue(search);
}

void QVDownloadScheduler::updateTransactionsAfterRefund(const std::shared_ptr<QVPayPalAccount>& account,
                                                        std::optional<Timestamp> paymentDate)
{
    QV_ASSERT_MAIN_THREAD();
    // With a payment date two searches are queued, without one only the search around now. A
    // payment of 10 March 12:00 is searched from 00:00 that day to 00:00 on the 11th.
    if (paymentDate) {
        updateTransactionsForAccount(account, Timestamp{paymentDate->microseconds - kAroundAPayment},
                                     Timestamp{paymentDate->microseconds + kAroundAPayment});
    }
    const Timestamp now = m_env.currentTime();
    updateTransactionsForAccount(account, Timestamp{now.microseconds - kAroundAPayment},
                                 Timestamp{now.microseconds + kAroundAPayment});
}

void QVDownloadScheduler::updateTransactionsAfterMassPayment(const std::shared_ptr<QVPayPalAccount>& account,
                                                             std::shared_ptr<QVMassPayInfo> info)
{
    QV_ASSERT_MAIN_THREAD();
    // Handed over before the search is queued, so that the factory has it when the payment's
    // transactions arrive.
    m_env.factory->addMassPayInfo(std::move(info));
    const Timestamp now = m_env.currentTime();
    updateTransactionsForAccount(account, Timestamp{now.microseconds - kAroundAPayment},
                                 Timestamp{now.microseconds + kAroundAPayment});
}

// --- last-download dates ---

std::optional<Timestamp> QVDownloadScheduler::newestPaymentDateForAccount(const QVPayPalAccount& account) const
{
    QV_ASSERT_MAIN_THREAD();
    store::ManagedObjectContext* ctx = context();
    if (!ctx)
        return std::nullopt;
    // Transactions without a date are left out, so that the single row fetched, newest first, has
    // one to return.
    auto predicate = store::Predicate::fromFormat(u"account == %@ AND paymentDate != nil",
                                                  {store::Value(account.objectID())});
    if (!predicate)
        return std::nullopt;
    store::FetchRequest request(QString::fromLatin1(QVPayPalTransaction::entityName), predicate.value(),
                                {{QStringLiteral("paymentDate"), false}}, 1);
    auto found = ctx->fetch<QVPayPalTransaction>(request);
    if (!found) {
        platform::logError(QStringLiteral("could not find the newest transaction of an account: %1").arg(found.error().message));
        return std::nullopt;
    }
    if (found.value().empty())
        return std::nullopt;
    return found.value().front()->paymentDate();
}

void QVDownloadScheduler::seedLastDownloadDateForAccount(const QVPayPalAccount& account)
{
    QV_ASSERT_MAIN_THREAD();
    const QString id = account.uniqueID();
    // A recorded date is never overwritten by seeding, and without a dated transaction nothing is
    // recorded.
    if (m_env.preferences->lastDownloadDateForAccountID(id))
        return;
    if (const auto newest = newestPaymentDateForAccount(account))
        m_env.preferences->setLastDownloadDate(newest, id);
}

void QVDownloadScheduler::recordCompletedDownloadForAccountID(const QString& accountID, Timestamp startDate,
                                                             std::optional<Timestamp> endDate,
                                                             std::optional<Timestamp> unreachedSecond)
{
    QV_ASSERT_MAIN_THREAD();
    const Timestamp now = m_env.currentTime();
    // The searches around a payment can end in the future, and that end must not be recorded while
    // payments before it are still to come: at 12:00 a search that ends at 24:00 gives 12:00.
    Timestamp candidate = endDate ? std::min(*endDate, now) : now;
    if (unreachedSecond)
        candidate = std::min(candidate, *unreachedSecond);
    const std::optional<Timestamp> recorded = m_env.preferences->lastDownloadDateForAccountID(accountID);
    // With nothing recorded there is no earlier reach to compare with, so the candidate is taken
    // whatever the start was.
    if (!recorded) {
        m_env.preferences->setLastDownloadDate(candidate, accountID);
        return;
    }
    // What a second still holds is only reached by a download that starts before it.
    if (unreachedSecond && *recorded > *unreachedSecond) {
        // The one place where the date moves back: with 10:00 recorded and a second at 09:00
        // unreached, it becomes 09:00.
        m_env.preferences->setLastDownloadDate(*unreachedSecond, accountID);
        return;
    }
    // A search that started after the recorded date left a gap behind it.
    if (startDate > *recorded)
        return;
    // With Monday recorded, a search from Sunday to Wednesday moves the date to Wednesday; one
    // that ended before Monday leaves it, so downloading an old period again does not set it back.
    if (candidate > *recorded)
        m_env.preferences->setLastDownloadDate(candidate, accountID);
}

std::optional<Timestamp> QVDownloadScheduler::lastDownloadDateForAccount(const QVPayPalAccount& account) const
{
    QV_ASSERT_MAIN_THREAD();
    // The newest stored payment is only a fallback for choosing a start and is not recorded here.
    if (auto recorded = m_env.preferences->lastDownloadDateForAccountID(account.uniqueID()))
        return recorded;
    return newestPaymentDateForAccount(account);
}

Timestamp QVDownloadScheduler::sinceLastDownloadStartDateForAccount(const QVPayPalAccount& account) const
{
    QV_ASSERT_MAIN_THREAD();
    const Timestamp oldest = QVPreferencesManager::oldestSupportedDate();
    const std::optional<Timestamp> last = lastDownloadDateForAccount(account);
    if (!last)
        return oldest;
    const Timestamp now = m_env.currentTime();
    // Goes back a day from the last date, but at least a day from now should that date lie in the
    // future: a last date of tomorrow gives yesterday.
    const Timestamp dayBefore{std::min(last->microseconds - kDay, now.microseconds - kDay)};
    return std::max(oldest, dayBefore);
}

// --- automatic downloads ---

void QVDownloadScheduler::startAutoDownloadTimer()
{
    QV_ASSERT_MAIN_THREAD();
    QVAppDelegateServices* delegate = m_env.delegate;
    if (!delegate)
        return;
    if (QTimer* old = delegate->autoDownloadTimer())
        old->stop();
    const qint64 mode = m_env.defaults->integerForKey(QStringLiteral("autoTransactionDownloadMode"));
    // Other modes must end here, because the mode is the index into the two intervals below.
    if (mode != 0 && mode != 1) {
        delegate->setAutoDownloadTimer(nullptr);
        return;
    }
    auto timer = std::make_unique<QTimer>();
    // The next wait begins only when handleAutoDownloadTimer() has run and called this method
    // again, which also reads the mode afresh.
    timer->setSingleShot(true);
    timer->setInterval(kAutoDownloadIntervalMs[mode]);
    // Queued: the tick replaces the timer that fired, which must not go while it signals.
    QObject::connect(timer.get(), &QTimer::timeout, m_timerContext.get(), [this] { handleAutoDownloadTimer(); },
                     Qt::QueuedConnection);
    timer->start();
    delegate->setAutoDownloadTimer(std::move(timer));
}

void QVDownloadScheduler::handleAutoDownloadTimer()
{
    QV_ASSERT_MAIN_THREAD();
    const bool onlyInBackground = m_env.defaults->boolForKey(QStringLiteral("doAutoDownloadOnlyInBackground"));
    const bool downloading = m_env.delegate && m_env.delegate->isDownloadingTransaction();
    // A tick that finds the application frontmost (with the option set) or a download in progress
    // is skipped, not put off: the next chance comes after a full interval.
    if (!(onlyInBackground && m_env.applicationIsActive()) && !downloading)
        autoupdateTransactionsLong(false);
    startAutoDownloadTimer();
}

void QVDownloadScheduler::handleOptionalsAtStartup()
{
    QV_ASSERT_MAIN_THREAD();
    // m_timerContext is the receiver, so if the scheduler is destroyed within the delay the
    // callback goes with it and never meets a dead this.
    if (m_env.preferences->doGetTransactionsAtStartup())
        QTimer::singleShot(kStartupDelayMs, m_timerContext.get(), [this] { autoupdateTransactionsLong(true); });
    startAutoDownloadTimer();
    if (!m_env.preferences->didAlreadyRun())
        m_env.preferences->setDidAlreadyRun(true);
}

void QVDownloadScheduler::autoupdateTransactionsLong(bool longRange)
{
    QV_ASSERT_MAIN_THREAD();
    updateActiveAccounts();
    if (!m_env.delegate)
        return;
    // A copy, so the loop does not depend on the delegate's list staying the same while operations
    // are queued.
    const std::vector<std::shared_ptr<QVPayPalAccount>> accounts = m_env.delegate->activeAccounts();
    for (const auto& account : accounts) {
        // A new account's first download reaches back as far: the wizard's, then the start-up's,
        // would search and fetch every detail twice.
        if (longRange && m_firstDownloadsAskedFor.contains(account->uniqueID()))
            continue;
        const Timestamp now = m_env.currentTime();
        Timestamp start{now.microseconds - (longRange ? kStartupReach : kTimerReach)};
        // The last date can only move the start earlier: in a timer run, one 10 days old gives 11
        // days back, while one an hour old keeps the 3 days. The test is needed because without a
        // last date sinceLastDownloadStartDateForAccount() answers the oldest supported date,
        // which would win over the reach.
        if (lastDownloadDateForAccount(*account))
            start = std::min(start, sinceLastDownloadStartDateForAccount(*account));
        updateBalanceForAccount(account);
        updateTransactionsForAccount(account, start);
    }
}

void QVDownloadScheduler::handleGetAccountTransactionsFirstTime(const platform::Notification& notification)
{
    QV_ASSERT_MAIN_THREAD();
    const auto account = notification.objectAs<QVPayPalAccount>();
    if (!account)
        return;
    // Only the long run heeds this set; timer runs take the account in as usual.
    m_firstDownloadsAskedFor.insert(account->uniqueID());
    updateBalanceForAccount(account);
    const Timestamp now = m_env.currentTime();
    updateTransactionsForAccount(account, Timestamp{now.microseconds - kStartupReach}, now);
}

void QVDownloadScheduler::updateActiveAccounts()
{
    QV_ASSERT_MAIN_THREAD();
    // A rule given by the environment replaces everything below, so setting the delegate's lists
    // and reloading its outline is then left to that rule.
    if (m_env.updateActiveAccounts) {
        m_env.updateActiveAccounts();
        return;
    }
    QVAppDelegateServices* delegate = m_env.delegate;
    if (!delegate)
        return;
    std::vector<std::shared_ptr<QVPayPalAccount>> active;
    QStringList ids;
    auto all = QVPayPalAccount::allAccountsInManagedObjectContext(context());
    if (!all)
        platform::logError(QStringLiteral("could not read the accounts: %1").arg(all.error().message));
    // A failed read is logged and then treated as no accounts, which leaves both lists empty. An
    // account with neither credentials nor the example ID is in neither list.
    for (const auto& account : all ? all.value() : std::vector<std::shared_ptr<QVPayPalAccount>>()) {
        const std::optional<QVariantMap> credentials = credentialsForAccount(*account);
        if (credentials) {
            const QString id = credentials->value(kQVAccountUniqueIDKey).toString();
            // The same choice of ID as in connectorForAccount(), so that these match the IDs the
            // operations carry. ID and account are added together to keep the two lists in step.
            ids.append(id.isEmpty() ? account->uniqueID() : id);
            active.push_back(account);
        } else if (account->uniqueID() == kQVExampleDatabaseAccountID) {
            ids.append(kQVExampleDatabaseAccountID);
            active.push_back(account);
        }
    }
    delegate->setActiveAccounts(std::move(active));
    delegate->setActiveAccountIDs(ids);
    // Comes last, when both lists are already the new ones.
    delegate->reloadOutlineView();
}

void QVDownloadScheduler::cancelAllDownloads()
{
    QV_ASSERT_MAIN_THREAD();
    m_env.cancelAllOperations();
}
