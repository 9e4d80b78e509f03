/*
 * Asks a separate service, over a local socket, to copy and move files, launch programs, wait for
 * an application to quit and release items from quarantine. Each public operation builds a JSON
 * object with the operation's name and passes it to sendRequest, which opens a new connection,
 * sends one line and blocks until one line comes back. A missing answer is a connection failure
 * and is kept apart from a failure that the service reports in its answer. The socket path and the
 * reply timeout are shared by all calls and guarded by one mutex.
 */
#include "updater/BWUpdaterXPCService.h"

#include "kit/BWCustomizableAlert.h"
#include "platform/Assert.h"
#include "platform/MainThread.h"
#include "updater/BWUpdaterTexts.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QLocalSocket>

namespace {

struct ServiceSettings {
    QMutex mutex;
    QString socketPath;
    // Ten minutes, 600000 ms, by default. A negative value makes the wait for an answer unlimited.
    int replyTimeoutMs = 10 * 60 * 1000;
};

ServiceSettings& settings()
{
    static ServiceSettings s;
    return s;
}

BWError serviceError(const QString& description)
{
    return BWError{QStringLiteral("BWUpdaterXPCService"), 1, description, {}};
}

} // namespace

QString BWUpdaterXPCService::socketPath()
{
    {
        // The lock covers only the look at the override and ends with this block; the standard
        // location is worked out without it.
        QMutexLocker locker(&settings().mutex);
        if (!settings().socketPath.isEmpty())
            return settings().socketPath;
    }
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/'
        + QString::fromLatin1(kBWUpdaterSandboxServiceName);
}

void BWUpdaterXPCService::setSocketPathForTests(const QString& path)
{
    QMutexLocker locker(&settings().mutex);
    settings().socketPath = path;
}

void BWUpdaterXPCService::setReplyTimeoutMs(int milliseconds)
{
    QMutexLocker locker(&settings().mutex);
    settings().replyTimeoutMs = milliseconds;
}

// Returns the answer's object, or nothing when the exchange fails at any step. connectionError may
// be null and is written only on failure.
std::optional<QJsonObject> BWUpdaterXPCService::sendRequest(const QJsonObject& request, BWError* connectionError)
{
    int timeout = 0;
    {
        // The lock must be released before socketPath is called below: that method takes the same
        // mutex, which is not recursive, and would block forever.
        QMutexLocker locker(&settings().mutex);
        timeout = settings().replyTimeoutMs;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    auto fail = [&](const QString& why) -> std::optional<QJsonObject> {
        if (connectionError)
            *connectionError = serviceError(why);
        return std::nullopt;
    };
    // Connecting gets at most 30 seconds: a timeout of 5000 stays 5000, while 600000 and -1 both
    // become 30000.
    if (!socket.waitForConnected(timeout < 0 ? 30000 : std::min(timeout, 30000)))
        return fail(QStringLiteral("The updater service cannot be reached: %1").arg(socket.errorString()));
    // Compact JSON contains no raw line breaks, since those inside strings are escaped, so the
    // newline marks the end of the request.
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(30000))
        return fail(QStringLiteral("The updater service did not take the request: %1").arg(socket.errorString()));
    QByteArray answer;
    // The answer can arrive in pieces. The timeout starts anew with each wait, so it limits the
    // silence between pieces and not the total time.
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeout))
            return fail(QStringLiteral("The updater service gave no answer: %1").arg(socket.errorString()));
        answer += socket.readAll();
        // Keeps a service that never sends a newline from filling memory; the limit is 1048576
        // bytes.
        if (answer.size() > 1024 * 1024)
            return fail(QStringLiteral("The updater service's answer is too long."));
    }
    socket.disconnectFromServer();
    QJsonParseError parseError;
    // Only the first line is parsed; anything received after its newline is dropped.
    const QJsonDocument document = QJsonDocument::fromJson(answer.left(answer.indexOf('\n')), &parseError);
    if (!document.isObject())
        return fail(QStringLiteral("The updater service's answer cannot be read: %1").arg(parseError.errorString()));
    return document.object();
}

bool BWUpdaterXPCService::copyOrMovePathWithAuthentication(const QString& source, const QString& destination,
                                                           long operationType, std::optional<BWError>* error)
{
    QString operation;
    if (operationType == Copy) {
        operation = QStringLiteral("copyPathWithAuthentication");
    } else if (operationType == Move) {
        operation = QStringLiteral("movePathWithAuthentication");
    } else {
        // Only Copy and Move are known. For another value nothing is sent, and error keeps
        // whatever it held.
        platform::handleAssertionFailure(__FILE__, __LINE__, "operationType",
                                         QStringLiteral("Unknown opeeration type %1").arg(operationType));
        return false;
    }
    BWError connectionError;
    const auto answer = sendRequest(
        QJsonObject{{QStringLiteral("operation"), operation}, {QStringLiteral("source"), source},
                    {QStringLiteral("destination"), destination}},
        &connectionError);
    if (!answer) {
        if (error)
            *error = connectionError;
        return false;
    }
    // An answer without a boolean success counts as failure.
    const bool success = answer->value(QStringLiteral("success")).toBool();
    const QJsonObject e = answer->value(QStringLiteral("error")).toObject();
    // The error is set from the answer independently of success: without an error object it is
    // cleared, even when the result is false. Callers therefore have to go by the return value.
    if (error) {
        if (e.isEmpty())
            error->reset();
        else
            *error = BWError{e.value(QStringLiteral("domain")).toString(),
                             qint64(e.value(QStringLiteral("code")).toDouble()),
                             e.value(QStringLiteral("description")).toString(), {}};
    }
    return success;
}

bool BWUpdaterXPCService::copyPathWithAuthentication(const QString& source, const QString& destination,
                                                     std::optional<BWError>* error)
{
    return copyOrMovePathWithAuthentication(source, destination, Copy, error);
}

bool BWUpdaterXPCService::movePathWithAuthentication(const QString& source, const QString& destination,
                                                     std::optional<BWError>* error)
{
    return copyOrMovePathWithAuthentication(source, destination, Move, error);
}

namespace {

// Shared by both launch methods, which differ only in wait. The reason for a failed connection is
// not collected, so callers just see that there is no answer.
std::optional<QJsonObject> launchRequest(const QString& launchPath, const QStringList& arguments, bool wait)
{
    return BWUpdaterXPCService::sendRequest(
        QJsonObject{{QStringLiteral("operation"), QStringLiteral("launchTaskWithLaunchPath")},
                    {QStringLiteral("launchPath"), launchPath},
                    {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)},
                    {QStringLiteral("waitUntilExit"), wait}},
        nullptr);
}

} // namespace

bool BWUpdaterXPCService::launchTaskWithLaunchPath(const QString& launchPath, const QStringList& arguments)
{
    // True means that the service answered; the content of the answer is not examined.
    return launchRequest(launchPath, arguments, false).has_value();
}

int BWUpdaterXPCService::terminationStatusOfTaskWithLaunchPath(const QString& launchPath, const QStringList& arguments)
{
    const auto answer = launchRequest(launchPath, arguments, true);
    // -1 stands for no answer, an answer without a status and a status that is not an integer
    // alike. An answer that takes longer than the reply timeout also ends here.
    if (!answer || !answer->contains(QStringLiteral("status")))
        return -1;
    return answer->value(QStringLiteral("status")).toInt(-1);
}

void BWUpdaterXPCService::waitForApplicationWithProcessIDToQuit(qint32 processID, const QString& path,
                                                                const QString& temporaryFolder)
{
    BWError error;
    // Blocks the calling thread until the service answers. Only a failed exchange is shown to the
    // user; what the answer says is not looked at.
    if (!sendRequest(QJsonObject{{QStringLiteral("operation"), QStringLiteral("waitForApplicationWithProcessIDToQuit")},
                                 {QStringLiteral("processID"), processID},
                                 {QStringLiteral("path"), path},
                                 {QStringLiteral("temporaryFolder"), temporaryFolder}},
                     &error))
        proxyErrorHandler(error);
}

void BWUpdaterXPCService::releaseItemAtPathFromQuarantine(const QString& path)
{
    BWError error;
    if (!sendRequest(QJsonObject{{QStringLiteral("operation"), QStringLiteral("releaseItemAtPathFromQuarantine")},
                                 {QStringLiteral("path"), path}},
                     &error))
        proxyErrorHandler(error);
}

void BWUpdaterXPCService::proxyErrorHandler(const BWError& error)
{
    // The text is copied into the lambda, so it does not depend on the caller's error object still
    // existing when the alert is shown.
    platform::runOnMainThread(
        [description = error.localizedDescription] {
            // The description is passed as an argument to "%@" and not as the format itself, so a
            // percent sign in it is shown as it stands.
            BWRunAlertPanel(BWUpdaterTexts::tr("Update Error"), QStringLiteral("%@"), BWUpdaterTexts::tr("Cancel"),
                            QString(), QString(), description);
        },
        false);
}
