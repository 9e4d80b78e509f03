/*
 * Holds small start-up helpers that report failure by return value or alert and leave ending the
 * process to the caller. Default registration hands back a reason that can be passed on to the
 * failure report. The switch to logging alerts affects only alerts run after it, so it has to come
 * before the other steps that may show one.
 */
#include "app/launch/Startup.h"

#include "kit/BWCustomizableAlert.h"
#include "platform/AlertRunner.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "platform/UserDefaults.h"

#include <QtCore/QDir>

namespace app {

QString registerBundleDefaults(platform::UserDefaults& defaults, const platform::Bundle& bundle)
{
    QString path = bundle.pathForResource(QStringLiteral("defaults"), QStringLiteral("plist"));
    if (path.isEmpty())
        path = QDir(bundle.resourcePath()).filePath(QStringLiteral("defaults.plist")); // named in the message
    return defaults.registerDefaultsFromFile(path);
}

void reportStartupFailure(const QString& reason)
{
    platform::logError(QStringLiteral("Quorvel cannot start: %1").arg(reason));
    // The reason is passed as the argument for "%@" and not as the format, so a percent sign
    // inside it is not read as a placeholder.
    BWRunCriticalAlertPanel(QObject::tr("Quorvel cannot start"), QStringLiteral("%@"), QObject::tr("Quit"), QString(),
                            QString(), reason);
}

bool refuseIfAlreadyRunning(platform::SingleInstanceLock& lock)
{
    // A successful tryLock() leaves the lock held by the caller's object, which must therefore
    // outlive the run of the program.
    if (lock.tryLock())
        return false;
    BWRunCriticalAlertPanel(QObject::tr("Quorvel is already running!"),
                            QObject::tr("Another copy of Quorvel is already running. This is not supported."),
                            QObject::tr("Quit"), QString(), QString());
    platform::logInfo(QStringLiteral("Another copy of Quorvel is already running; this one quits."));
    return true;
}

void useLoggingAlertsWhenNonInteractive()
{
    // Only the exact value 1 switches the runner; an unset variable or a value such as "true"
    // leaves the current one in place.
    if (qEnvironmentVariable("QUORVEL_NONINTERACTIVE") == QLatin1String("1"))
        platform::AlertRunner::install(std::make_shared<platform::LoggingAlertRunner>());
}

} // namespace app
