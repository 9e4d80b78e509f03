/*
 * Runs one PayPal operation between a started and an ended notification and gives subclasses the
 * tools for their calls. main() brackets mainWithNotifications(), which a subclass overrides;
 * there it can call through send(), then note a failure or log PayPal's errors. The connector,
 * account ID, queue, error envelope and download failure share m_mutex. Their getters return
 * copies, so that lock is not held during a call or a post.
 */
#include "sync/QVGenericPayPalOperation.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/ProgramEnd.h"
#include "soap/BWXMLWriter.h"

#include <QtCore/QCoreApplication>

QVGenericPayPalOperation::QVGenericPayPalOperation(std::shared_ptr<QVPayPalConnection> connector, QString accountID)
    : m_connector(std::move(connector)), m_accountID(std::move(accountID))
{
}

QVGenericPayPalOperation::~QVGenericPayPalOperation() = default;

std::shared_ptr<QVGenericPayPalOperation> QVGenericPayPalOperation::fromNotificationObject(
    const platform::Notification& n)
{
    return n.objectAs<QVGenericPayPalOperation>();
}

std::shared_ptr<QVGenericPayPalOperation> QVGenericPayPalOperation::fromUserInfo(const QVariantMap& userInfo)
{
    // Without the key, value() yields an invalid QVariant and this returns a null pointer.
    return userInfo.value(kQVUserInfoKeyOperation).value<std::shared_ptr<QVGenericPayPalOperation>>();
}

QString QVGenericPayPalOperation::className() const
{
    return QStringLiteral("QVGenericPayPalOperation");
}

QString QVGenericPayPalOperation::name() const
{
    // className() is virtual, so a subclass that overrides only that still gets its own class name
    // in this text.
    return QCoreApplication::translate("QVGenericPayPalOperation", "generic name (%1)").arg(className());
}

QString QVGenericPayPalOperation::operationDescription() const
{
    return QCoreApplication::translate("QVGenericPayPalOperation", "generic description (%1)").arg(className());
}

void QVGenericPayPalOperation::setProgress(double progress)
{
    // exchange() stores and compares in one atomic step, so when two threads set 1.0 over 0.0 only
    // one of them posts.
    if (m_progress.exchange(progress) == progress)
        return;
    post(kQVGenericPayPalOperationNotification_changed, {}, false);
}

std::optional<QVErrorEnvelope> QVGenericPayPalOperation::errorEnvelope() const
{
    QMutexLocker lock(&m_mutex);
    return m_errorEnvelope;
}

void QVGenericPayPalOperation::setErrorEnvelope(std::optional<QVErrorEnvelope> envelope)
{
    QMutexLocker lock(&m_mutex);
    m_errorEnvelope = std::move(envelope);
}

std::optional<QVDownloadFailure> QVGenericPayPalOperation::downloadFailure() const
{
    QMutexLocker lock(&m_mutex);
    return m_downloadFailure;
}

void QVGenericPayPalOperation::noteDownloadFailure(const QVDownloadFailure& failure)
{
    QMutexLocker lock(&m_mutex);
    // Later failures are dropped: if send() noted CannotConnect, the Unreadable that follows from
    // its empty data does not replace it.
    if (!m_downloadFailure)
        m_downloadFailure = failure;
}

void QVGenericPayPalOperation::noteUnreadableAnswer()
{
    noteDownloadFailure(QVDownloadFailure::ofKind(QVDownloadFailure::Kind::Unreadable));
}

void QVGenericPayPalOperation::noteRefusal(const QList<std::shared_ptr<PayPalErrorType>>& errors)
{
    QVDownloadFailure failure = QVDownloadFailure::ofKind(QVDownloadFailure::Kind::Refused);
    // Only the first entry is read. If the list is empty or that entry is null, the failure is
    // still noted as Refused, with no code or message filled in here.
    if (!errors.isEmpty() && errors.first()) {
        failure.errorCode = errors.first()->errorCode();
        failure.shortMessage = errors.first()->shortMessage();
    }
    noteDownloadFailure(failure);
}

std::shared_ptr<QVPayPalConnection> QVGenericPayPalOperation::connector() const
{
    QMutexLocker lock(&m_mutex);
    return m_connector;
}

void QVGenericPayPalOperation::setConnector(std::shared_ptr<QVPayPalConnection> connector)
{
    QMutexLocker lock(&m_mutex);
    m_connector = std::move(connector);
}

QString QVGenericPayPalOperation::accountID() const
{
    QMutexLocker lock(&m_mutex);
    return m_accountID;
}

void QVGenericPayPalOperation::setAccountID(const QString& accountID)
{
    QMutexLocker lock(&m_mutex);
    m_accountID = accountID;
}

std::weak_ptr<platform::OperationQueue> QVGenericPayPalOperation::queue() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue;
}

void QVGenericPayPalOperation::setQueue(std::weak_ptr<platform::OperationQueue> queue)
{
    QMutexLocker lock(&m_mutex);
    m_queue = std::move(queue);
}

std::shared_ptr<QVGenericPayPalOperation> QVGenericPayPalOperation::sharedSelf()
{
    // shared_from_this() throws std::bad_weak_ptr unless a shared_ptr already owns the object. A
    // constructor therefore must not post, nor change the progress, which posts.
    return std::static_pointer_cast<QVGenericPayPalOperation>(shared_from_this());
}

void QVGenericPayPalOperation::post(const QString& name, const QVariantMap& userInfo, bool waitUntilDone)
{
    platform::postNotificationNameToMainThread(name, sharedSelf(), userInfo, waitUntilDone);
}

// An early return from mainWithNotifications() still reaches the ended notification and the
// delayed one, so a subclass need not post them.
void QVGenericPayPalOperation::main()
{
    post(kQVGenericPayPalOperationNotification_started, {}, false);
    mainWithNotifications();
    post(kQVGenericPayPalOperationNotification_ended, {}, false);
    // The monitor learns of the end one second later, when the queue no longer lists the operation.
    const QVariantMap userInfo{{kQVUserInfoKeyOperation, QVariant::fromValue(sharedSelf())}};
    // lock() gives null when the queue is gone or was never set; the operation still travels in
    // the user info.
    platform::postNotificationNameToMainThreadAfterDelay(kQVOperationQueueOperation_changed, queue().lock(),
                                                         userInfo, 1000);
}

void QVGenericPayPalOperation::mainWithNotifications()
{
    platform::handleAssertionFailure(
        __FILE__, __LINE__, "mainWithNotifications overridden",
        QStringLiteral("this method has to be overridden by operation %1").arg(className()));
}

bool QVGenericPayPalOperation::connectorHasCredentials() const
{
    // One copy serves all three tests, so a setConnector() from another thread cannot swap the
    // object between them.
    const std::shared_ptr<QVPayPalConnection> c = connector();
    return c && !c->username().isEmpty() && !c->password().isEmpty();
}

QByteArray QVGenericPayPalOperation::send(const BWGeneratedObject& request, const QString& noAnswerFormat)
{
    const std::shared_ptr<QVPayPalConnection> c = connector();
    QVPayPalConnection::Reply reply = c ? c->sendRequestWithFailure(request) : QVPayPalConnection::Reply{};
    // No connector counts as a failed call: the data stays empty and the reason becomes
    // CannotConnect.
    if (!c)
        reply.failure = QVDownloadFailure::ofKind(QVDownloadFailure::Kind::CannotConnect);
    if (reply.failure)
        noteDownloadFailure(*reply.failure);
    // A call abandoned because the program ends is no failure to log.
    if (reply.data.isEmpty() && !platform::programIsEnding())
        platform::logError(noAnswerFormat.arg(bw::xml::xmlRequest(request)));
    return reply.data;
}

bool QVGenericPayPalOperation::logPayPalErrors(const QList<std::shared_ptr<PayPalErrorType>>& errors) const
{
    bool credentialsRefused = false;
    for (const auto& error : errors) {
        if (!error)
            continue;
        // The loop goes on after a 10002, so the remaining non-null errors are logged too.
        const bool refused = error->errorCode() == QLatin1String("10002");
        credentialsRefused = credentialsRefused || refused;
        const QString format =
            refused ? QStringLiteral("Wrong credentials? %1 ERROR: [%2] %3 (%4)") : QStringLiteral("%1 ERROR: [%2] %3 (%4)");
        // arg() with several strings fills all places in one pass, so a "%1" inside PayPal's own
        // text is left as it is.
        platform::logError(format.arg(className(), logText(error->errorCode()), logText(error->longMessage()),
                                      logText(error->shortMessage())));
    }
    return credentialsRefused;
}

QString QVGenericPayPalOperation::logText(const QString& value)
{
    // An empty but non-null value stays empty, so the log tells the two apart.
    return value.isNull() ? QStringLiteral("(null)") : value;
}
