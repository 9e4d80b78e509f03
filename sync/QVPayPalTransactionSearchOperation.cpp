/*
 * Runs one PayPal transaction search as a loop: the pager names the next date range and
 * transaction class, the request goes out, and the answer goes back to the pager, which decides
 * whether to go on. New results leave page by page through a notification, while the IDs, the
 * unreached seconds and the success flag are stored only in finish. The accessors and the running
 * search share their fields under m_fieldsMutex. The dates are copied once at the start, so
 * setting them later does not move a running search.
 */
#include "sync/QVPayPalTransactionSearchOperation.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "soap/BWPayPalEnvelope.h"
#include "soap/BWURLReuseScope.h"
#include "soap/BWXMLParser.h"
#include "sync/QVTransactionSearchPager.h"

#include <QtCore/QCoreApplication>

#include <chrono>

namespace {

// Microseconds since the system clock's epoch, the unit the pager is given: 1.5 seconds after the
// epoch is 1500000.
BWDate now()
{
    using namespace std::chrono;
    return BWDate{duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()};
}

} // namespace

QVPayPalTransactionSearchOperation::QVPayPalTransactionSearchOperation(std::shared_ptr<QVPayPalConnection> connector,
                                                                       QString accountID)
    : QVGenericPayPalOperation(std::move(connector), std::move(accountID))
{
    // How many pages come depends on the answers, so there is no total to measure progress
    // against.
    setIndeterminate(true);
}

QString QVPayPalTransactionSearchOperation::name() const
{
    return QCoreApplication::translate("QVPayPalTransactionSearchOperation", "Searching for PayPal Transactions");
}

QString QVPayPalTransactionSearchOperation::operationDescription() const
{
    return QCoreApplication::translate("QVPayPalTransactionSearchOperation", "Searching for PayPal transactions");
}

BWDate QVPayPalTransactionSearchOperation::startDate() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_startDate;
}

void QVPayPalTransactionSearchOperation::setStartDate(BWDate startDate)
{
    QMutexLocker lock(&m_fieldsMutex);
    m_startDate = startDate;
}

std::optional<BWDate> QVPayPalTransactionSearchOperation::endDate() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_endDate;
}

// With no value, the next run takes the current time as its end.
void QVPayPalTransactionSearchOperation::setEndDate(std::optional<BWDate> endDate)
{
    QMutexLocker lock(&m_fieldsMutex);
    m_endDate = endDate;
}

std::optional<BWDate> QVPayPalTransactionSearchOperation::lastUsedEndDate() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_lastUsedEndDate;
}

// Set only in finish; a run that stops early leaves the previous value in place.
std::optional<QStringList> QVPayPalTransactionSearchOperation::transactionIDs() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_transactionIDs;
}

// Does nothing unless the logFailedOperations default is on. The envelope is built anew with
// placeholders for password and signature, but the user name and the whole answer are logged.
void QVPayPalTransactionSearchOperation::logFailedAnswer(const BWGeneratedObject& request, const QByteArray& data) const
{
    if (!platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("logFailedOperations")))
        return;
    // The request as it was sent, but with the secrets masked.
    PayPalUserIdPasswordType credentials;
    const std::shared_ptr<QVPayPalConnection> c = connector();
    credentials.setUsername(c ? c->username() : QString());
    credentials.setPassword(QStringLiteral("..."));
    credentials.setSignature(QStringLiteral("..."));
    QString envelope = bw::paypal::soapRequestWithCredentials(request, credentials);
    envelope.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    platform::logError(QStringLiteral("failed request: %1").arg(envelope));
    platform::logError(QStringLiteral("failed response: %1").arg(QString::fromUtf8(data)));
}

// Cancellation or missing credentials return without calling finish, so the completion fields stay
// untouched, although pages already posted have been delivered.
void QVPayPalTransactionSearchOperation::mainWithNotifications()
{
    BWDate start;
    BWDate end;
    {
        // The lock covers only this copying; holding it across send would make the accessors wait
        // for the network.
        QMutexLocker lock(&m_fieldsMutex);
        // The time is written back, so endDate() returns it from here on and a second run of this
        // object would reuse it.
        if (!m_endDate)
            m_endDate = now();
        m_lastUsedEndDate = m_endDate;
        start = m_startDate;
        end = *m_endDate;
    }
    QVTransactionSearchPager pager(start.microseconds, end.microseconds);
    PayPalTransactionSearchRequestType request;

    // The pages go out one after another over one connection.
    const BWURLReuseScope keptConnection;
    for (;;) {
        const QVTransactionSearchPager::Request asked = pager.nextRequest();
        // One request object serves the whole loop; these three fields are overwritten in each
        // round.
        request.setStartDate(BWDate{asked.startDate});
        request.setEndDate(BWDate{asked.endDate});
        request.setTransactionClass(asked.transactionClass);
        post(kQVGenericPayPalOperationNotification_progressChanged, {}, false);
        if (isCancelled())
            return;
        if (!connectorHasCredentials()) {
            platform::logError(QStringLiteral("no password and/or no username for connector"));
            return;
        }
        const QByteArray data = send(request);
        // An answer that arrives after cancellation is dropped before anything is parsed or
        // posted.
        if (isCancelled())
            return;

        // A Fault or another call's answer is an unreadable page, as is a document that does not parse.
        const BWParseResult parsed = bw::xml::parseSOAPResponse<PayPalTransactionSearchResponseType>(data);
        const auto answer = parsed.ok() ? parsed.objectAs<PayPalTransactionSearchResponseType>() : nullptr;
        if (!answer) {
            logFailedAnswer(request, data);
            noteUnreadableAnswer();
        }

        // An unreadable answer does not end the loop here. It goes on as an empty page with no
        // success and no errors, and the pager decides what follows.
        const QVSearchResultList results = answer ? answer->paymentTransactionss() : QVSearchResultList();
        bool done = false;
        if (!results.isEmpty()) {
            std::vector<QVTransactionSearchPager::Entry> entries;
            entries.reserve(std::size_t(results.size()));
            // Null results get an entry too, because the pager's indices point back into results.
            // If the second of three is null, entries[1] holds kNoTime and an empty ID, and index
            // 2 still means the third result.
            for (const auto& result : results) {
                entries.push_back({result && result->timestamp() ? result->timestamp()->microseconds
                                                                 : QVTransactionSearchPager::kNoTime,
                                   result ? result->transactionID() : QString()});
            }
            // One 11002 anywhere among the errors marks the page as truncated; the other codes on
            // a page with results are not looked at.
            bool truncated = false;
            for (const auto& error : answer->errorss())
                truncated = truncated || (error && error->errorCode() == QLatin1String("11002"));
            // The pager can stop in the middle of a page through the callback; nothing of that
            // page is then posted.
            const auto outcome = pager.takePage(entries, [this] { return isCancelled(); }, truncated);
            if (outcome.cancelled)
                return;
            // With no ID to name the record, the log gives its time and type instead.
            for (std::size_t index : outcome.withoutID) {
                const auto& result = results[qsizetype(index)];
                platform::logError(QStringLiteral("skipping a search result without a TransactionID (%1, %2)")
                                       .arg(result && result->timestamp() ? bw::date::wireText(*result->timestamp())
                                                                          : QStringLiteral("no timestamp"),
                                            result ? logText(result->type()) : QStringLiteral("(null)")));
            }
            // A page that brings nothing new posts no notification.
            if (!outcome.newResults.empty()) {
                QVSearchResultList fresh;
                fresh.reserve(qsizetype(outcome.newResults.size()));
                for (std::size_t index : outcome.newResults)
                    fresh.append(results[qsizetype(index)]);
                post(kQVGetPayPalTransactionSearchResultsReceivedNotification,
                     {{kQVTransactionSearchResultsKey, QVariant::fromValue(fresh)}}, false);
            }
            done = outcome.done;
        } else {
            // Without an answer, errors and firstCode are empty and success is false.
            const QList<std::shared_ptr<PayPalErrorType>> errors = answer ? answer->errorss() : decltype(errors)();
            // Only the exact text counts: "SuccessWithWarning" gives false.
            const bool success = answer && answer->ack() == QLatin1String("Success");
            const QString firstCode = errors.isEmpty() || !errors.first() ? QString() : errors.first()->errorCode();
            switch (pager.takeEmptyPage(success, !errors.isEmpty(), firstCode)) {
            case QVTransactionSearchPager::EmptyPageEnd::Regular:
                break;
            case QVTransactionSearchPager::EmptyPageEnd::Ignored11002:
                platform::logInfo(QStringLiteral("ignoring PayPal error 11002"));
                break;
            case QVTransactionSearchPager::EmptyPageEnd::Failed:
                // A class refused while asking one second again leaves that second open only.
                if (!pager.finished())
                    break;
                if (!errors.isEmpty())
                    setErrorEnvelope(QVErrorEnvelope::errorEnvelopeWithPayPalErrors(errors, name()));
                // An unreadable answer was already noted above through noteUnreadableAnswer, so
                // only a readable one is noted as a refusal.
                if (answer)
                    noteRefusal(errors);
                break;
            }
            done = pager.finished();
        }
        {
            // Updated after each handled page, so a search cancelled later keeps the value of its
            // last handled page.
            QMutexLocker lock(&m_fieldsMutex);
            m_lastUsedEndDate = BWDate{pager.lastUsedEndDate()};
        }

        if (done) {
            finish(pager);
            return;
        }
    }
}

// Called once, when the pager reports the end. Failures are noted first; the results are then
// stored together under one lock.
void QVPayPalTransactionSearchOperation::finish(const QVTransactionSearchPager& pager)
{
    if (pager.answeredOutsideRange()) {
        platform::logError(QStringLiteral("the search answer lies outside the dates asked for; the search stops"));
        noteDownloadFailure(QVDownloadFailure::ofKind(QVDownloadFailure::Kind::PagesRepeated));
    }
    std::vector<QVUnreachedSecond> unreached;
    for (const auto& second : pager.unreachedSeconds()) {
        platform::logError(QStringLiteral("PayPal listed only %1 transactions of %2; more may exist")
                               .arg(second.listed)
                               .arg(bw::date::wireText(BWDate{second.second})));
        unreached.push_back({BWDate{second.second}, second.listed});
    }
    // Only the first second goes into the failure. With two unreached seconds, both are logged and
    // stored, but the failure carries the first one's time and count. This must come before the
    // move below, which gives the list away.
    if (!unreached.empty())
        noteDownloadFailure(QVDownloadFailure::ofUnreachedSecond(unreached.front().second.microseconds,
                                                                 unreached.front().listed));
    QMutexLocker lock(&m_fieldsMutex);
    m_transactionIDs = pager.transactionIDs();
    m_unreachedSeconds = std::move(unreached);
    // Success follows the pager's verdict alone; the list of unreached seconds is not consulted
    // here.
    m_completedSuccessfully = !pager.failed();
}

// Returns a copy, so a caller's list does not change when a later finish replaces the field.
std::vector<QVUnreachedSecond> QVPayPalTransactionSearchOperation::unreachedSeconds() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_unreachedSeconds;
}
