#include "sync/QVPayPalGetTransactionDetailOperation.h"

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"
#include "platform/ProgramEnd.h"
#include "platform/UserDefaults.h"
#include "soap/BWURLReuseScope.h"
#include "soap/BWXMLParser.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

namespace {

// An answer of this call, or a Fault (which reads as an answer with nothing set and is refused by
// its missing Ack). Another call's answer is not one.
std::shared_ptr<PayPalGetTransactionDetailsResponseType> parseDetails(const QByteArray& data)
{
    const BWParseResult parsed = bw::xml::parseSOAPResponse<PayPalGetTransactionDetailsResponseType>(data);
    if (!parsed.object || !(parsed.foundResponseElement || parsed.isFault))
        return nullptr;
    return parsed.objectAs<PayPalGetTransactionDetailsResponseType>();
}

bool isAccepted(const QString& ack)
{
    return ack == QLatin1String("Success") || ack == QLatin1String("Warning")
        || ack == QLatin1String("SuccessWithWarning");
}

} // namespace

QVPayPalGetTransactionDetailOperation::QVPayPalGetTransactionDetailOperation(
    std::shared_ptr<QVPayPalConnection> connector, QString accountID)
    : QVGenericPayPalOperation(std::move(connector), std::move(accountID))
{
    setIndeterminate(false);
}

QString QVPayPalGetTransactionDetailOperation::name() const
{
    return QCoreApplication::translate("QVPayPalGetTransactionDetailOperation", "Downloading PayPal Transactions");
}

QString QVPayPalGetTransactionDetailOperation::operationDescription() const
{
    return QCoreApplication::translate("QVPayPalGetTransactionDetailOperation", "Downloading PayPal transactions");
}

QStringList QVPayPalGetTransactionDetailOperation::transactionIDs() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_transactionIDs;
}

void QVPayPalGetTransactionDetailOperation::setTransactionIDs(const QStringList& transactionIDs)
{
    QMutexLocker lock(&m_fieldsMutex);
    m_transactionIDs = transactionIDs;
}

QList<std::shared_ptr<PayPalPaymentTransactionType>> QVPayPalGetTransactionDetailOperation::transactions() const
{
    QMutexLocker lock(&m_fieldsMutex);
    return m_transactions;
}

std::shared_ptr<PayPalGetTransactionDetailsResponseType>
QVPayPalGetTransactionDetailOperation::tryToRepairDetailResponseFromData(const QByteArray& data)
{
    QString text = QString::fromUtf8(data);
    const qsizetype before = text.size();
    text.remove(QChar(0x001A));
    if (text.size() == before)
        return nullptr;
    platform::logInfo(QStringLiteral("Tried to repair GetTransactionDetail response"));
    return parseDetails(text.toUtf8());
}

void QVPayPalGetTransactionDetailOperation::mainWithNotifications()
{
    const QStringList ids = transactionIDs();
    QList<std::shared_ptr<PayPalPaymentTransactionType>> results;
    QMutex resultsLock;
    std::atomic<qsizetype> next{0};
    {
        // Each caller takes the next ID in the search's order and keeps its connection from one call
        // to the next instead of paying for a new one (and a TLS handshake) per call.
        platform::OperationQueue queue(kConcurrentRequests, QStringLiteral("PayPal transaction details"));
        for (qsizetype caller = 0; caller < std::min<qsizetype>(kConcurrentRequests, ids.size()); ++caller) {
            queue.addOperation(std::make_shared<platform::BlockOperation>([&](platform::BlockOperation&) {
                const BWURLReuseScope keptConnection;
                for (qsizetype index = next++; index < ids.size(); index = next++)
                    fetchDetails(ids[index], results, resultsLock);
            }));
        }
        queue.waitUntilAllOperationsAreFinished();
    }
    QMutexLocker lock(&m_fieldsMutex);
    m_transactions = std::move(results);
}

void QVPayPalGetTransactionDetailOperation::postAnswer(const QVariantMap& userInfo)
{
    // Waiting for every answer to be applied put the main thread's turn into each call's time (about
    // a millisecond per call: the wake-ups and the other answers queued before it).
    const std::shared_ptr<std::atomic<int>> undelivered = m_undelivered;
    const bool wait = undelivered->fetch_add(1) >= kUndeliveredAnswers || platform::isMainThread();
    platform::Notification notification{kQVPayPalGetTransactionReceivedNotification, sharedSelf(), userInfo};
    platform::runOnMainThread(
        [notification = std::move(notification), undelivered] {
            // Once quitting has released the waiting posts, answers still queued are dropped, as
            // those of waiting posts are.
            if (!platform::waitingPostsReleased())
                platform::NotificationCenter::defaultCenter().post(notification);
            undelivered->fetch_sub(1);
        },
        wait);
}

void QVPayPalGetTransactionDetailOperation::fetchDetails(const QString& transactionID,
                                                         QList<std::shared_ptr<PayPalPaymentTransactionType>>& results,
                                                         QMutex& resultsLock)
{
    // After a cancellation the calls not yet made are not made; at the program's end the call in
    // flight was abandoned, and its missing answer is no fault of the service.
    if (isCancelled() || platform::programIsEnding())
        return;
    PayPalGetTransactionDetailsRequestType request;
    request.setTransactionID(transactionID);
    const QByteArray data = send(request, QStringLiteral("Could not get a response for request: \n%1"));
    if (isCancelled() || platform::programIsEnding())
        return;

    const bool debug = platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("debug"));
    QString answerText;
    if (debug) {
        answerText = QString::fromUtf8(data);
        if (answerText.size() <= 9)
            platform::logInfo(QStringLiteral("no response!"));
    }
    if (isCancelled())
        return;

    std::shared_ptr<PayPalGetTransactionDetailsResponseType> answer = parseDetails(data);
    if (!answer) {
        answer = tryToRepairDetailResponseFromData(data);
        if (!answer) {
            platform::logError(QStringLiteral("Failed to repair GetTransactionDetail response"));
            noteUnreadableAnswer();
            return;
        }
    }

    const std::shared_ptr<PayPalPaymentTransactionType> details = answer->paymentTransactionDetails();
    const std::shared_ptr<PayPalPaymentInfoType> paymentInfo = details ? details->paymentInfo() : nullptr;
    const QString receivedID = paymentInfo ? paymentInfo->transactionID() : QString();
    if (!receivedID.isNull() && receivedID != transactionID) {
        post(kQVPayPalXMLReceivedNotification,
             {{kQVTransactionIDKey, transactionID},
              {kQVXMLKey, QStringLiteral("transactionID mismatch when doing GetTransactionDetails! -- requested: %1 - "
                                         "received: %2")
                              .arg(transactionID, receivedID)},
              {kQVDontCountAsCompletedKey, true}},
             true);
    }

    QVariantMap progressInfo;
    // An accepted answer without a record has nothing to apply; it is handled as a refused one.
    if (isAccepted(answer->ack()) && details) {
        const QString paymentType = paymentInfo ? paymentInfo->paymentType() : QString();
        if (paymentType == QLatin1String("none")) {
            platform::logInfo(QStringLiteral("unhandled paymentType type %1 for transaction %2").arg(paymentType, transactionID));
            return;
        }
        {
            QMutexLocker lock(&resultsLock);
            results.append(details);
        }
        progressInfo.insert(kQVTransactionKey, QVariant::fromValue(details));
        if (debug)
            progressInfo.insert(kQVXMLKey, answerText);
        postAnswer(progressInfo);
    } else {
        const QList<std::shared_ptr<PayPalErrorType>> errors = answer->errorss();
        const std::shared_ptr<PayPalErrorType> first = errors.isEmpty() ? nullptr : errors.first();
        const QString code = first ? first->errorCode() : QString();
        // 10004 refuses a single record, which the download does without.
        if (code != QLatin1String("10004")) {
            noteRefusal(errors);
            platform::logError(QStringLiteral("error: (%1) %2 [%3] %4")
                                   .arg(logText(code), logText(first ? first->shortMessage() : QString()),
                                        transactionID, logText(first ? first->longMessage() : QString())));
        }
        QVariantMap info{{kQVTransactionIDKey, transactionID}};
        if (debug)
            info.insert(kQVXMLKey, answerText);
        post(kQVPayPalXMLReceivedNotification, info, true);
        setErrorEnvelope(QVErrorEnvelope::errorEnvelopeWithPayPalErrors(errors, name()));
    }
    post(kQVOperationQueueMonitor_changed, progressInfo, false);
}
