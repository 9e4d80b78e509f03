// Process entry: registers the defaults, refuses a second instance and opens the main window.
#include "app/Startup.h"
#include "platform/Bundle.h"
#include "platform/MainThread.h"
#include "platform/SingleInstance.h"
#include "platform/UserDefaults.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The application name stays the executable's file name: the single-instance lock compares the two
    // to tell a live holder from a stale lock file.
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    // Workers blocked in a waiting post must not hold up the quit.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { platform::releaseWaitingPosts(); });
    app::useLoggingAlertsWhenNonInteractive();

    const QString failure =
        app::registerBundleDefaults(platform::UserDefaults::standardUserDefaults(), platform::Bundle::mainBundle());
    if (!failure.isEmpty()) {
        app::reportStartupFailure(failure);
        return 1;
    }

    platform::SingleInstanceLock instanceLock;
    if (app::refuseIfAlreadyRunning(instanceLock))
        return 0;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvel"));
    window.show();
    return application.exec();
}
