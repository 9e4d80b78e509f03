/*
 * Routes a failed assertion to one process-wide handler, or to a default that logs and aborts when
 * none is installed. Mutex and handler sit in function-local statics, so they are built on first
 * use and an assertion during static initialisation finds them ready.
 */
#include "platform/Assert.h"

#include "platform/Log.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <cstdlib>

namespace platform {

namespace {

QMutex& handlerMutex()
{
    static QMutex mutex;
    return mutex;
}

AssertionHandler& installedHandler()
{
    static AssertionHandler handler;
    return handler;
}

void defaultHandler(const AssertionFailure& failure)
{
    QString line = QStringLiteral("Assertion failure in %1:%2: %3").arg(failure.file).arg(failure.line).arg(failure.condition);
    if (!failure.message.isEmpty())
        line += QStringLiteral(" (%1)").arg(failure.message);
    logError(line);
    std::abort();
}

} // namespace

AssertionHandler setAssertionHandler(AssertionHandler handler)
{
    QMutexLocker locker(&handlerMutex());
    // The moved-from slot is refilled before the lock is released. Passing an empty handler brings
    // the default back.
    AssertionHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

QString sourceFileBaseName(const char* file)
{
    // "src/Foo.cpp" gives "Foo". A name whose only dot comes first, such as ".cpp", is kept whole.
    QString name = QString::fromUtf8(file ? file : "");
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

void handleAssertionFailure(const char* file, int line, const char* condition, const QString& message)
{
    AssertionFailure failure{sourceFileBaseName(file), line, QString::fromUtf8(condition ? condition : ""), message};
    AssertionHandler handler;
    {
        QMutexLocker locker(&handlerMutex());
        // A copy, so that a swap during the call cannot destroy the running handler.
        handler = installedHandler();
    }
    // Called outside the lock so that a handler may itself assert or swap handlers.
    if (handler)
        handler(failure);
    else
        defaultHandler(failure);
}

} // namespace platform
