// Process entry: registers the defaults, refuses a second instance, loads the strings tables, makes
// the application delegate and runs the launch sequence.
#include "app/QVAppDelegate.h"
#include "app/accounts/DelegateAccountServices.h"
#include "app/launch/KeychainAvailability.h"
#include "app/launch/Startup.h"
#include "app/launch/Translations.h"
#include "app/opening/QVOpeningDatabaseWindowController.h"
#include "app/sheets/QVDelegateSheetServices.h"
#include "app/welcome/AccountWindowLaunchSteps.h"
#include "platform/ApplicationStyle.h"
#include "platform/MainThread.h"
#include "platform/SingleInstance.h"
#include "updater/ui/UpdaterLaunchHooks.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    platform::installApplicationStyle();
    // The application name stays the executable's file name: the single-instance lock compares the two
    // to tell a live holder from a stale lock file. No display name: the window system would append it
    // to every window title ("Quorvel - 3 transactions — Quorvel").
    QApplication::setDesktopFileName(QStringLiteral("quorvel"));
    // Closing the main window runs the quit sequence, which may keep the program running.
    QApplication::setQuitOnLastWindowClosed(false);
    // Workers blocked in a waiting post must not hold up the quit.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { platform::releaseWaitingPosts(); });
    app::useLoggingAlertsWhenNonInteractive();
    app::installTranslations(application);

    const QString failure = QVAppDelegate::initializeClass();
    if (!failure.isEmpty()) {
        app::reportStartupFailure(failure);
        return 1;
    }

    platform::SingleInstanceLock instanceLock;
    if (app::refuseIfAlreadyRunning(instanceLock))
        return 0;

    QVAppDelegate delegate;
    QVAppDelegateServices::setCurrent(&delegate);
    app::fillAccountWindowLaunchSteps(delegate.launchSteps());
    app::fillOpeningDatabaseLaunchSteps(delegate.launchSteps());
    // The account windows reach the store through the delegate, which opens it on first use.
    app::DelegateAccountServices accountServices;
    accountServices.hooks().managedObjectContext = [&delegate] { return delegate.managedObjectContext(); };
    accountServices.hooks().save = [&delegate] { return bool(delegate.save()); };
    app::AccountServices::setCurrent(&accountServices);
    // What the sheets and the send-money window ask of the program.
    QVDelegateSheetServices sheetServices(delegate);
    QVSheetServices::setCurrent(&sheetServices);
    bw::updater::connectUpdaterToApplication(delegate);
    delegate.applicationDidFinishLaunching();
    // Once the window is up, say so when credentials cannot be kept.
    QTimer::singleShot(0, &application, [] { app::warnIfKeychainUnavailable(); });
    const int status = application.exec();
    QVSheetServices::setCurrent(nullptr);
    app::AccountServices::setCurrent(nullptr);
    QVAppDelegateServices::setCurrent(nullptr);
    return status;
}
