#include "app/assembly/ProgramAssembly.h"

#include "app/QVAppDelegate.h"
#include "app/accounts/DelegateAccountServices.h"
#include "app/launch/KeychainAvailability.h"
#include "app/launch/Startup.h"
#include "app/launch/Translations.h"
#include "app/opening/QVOpeningDatabaseWindowController.h"
#include "app/sheets/QVDelegateSheetServices.h"
#include "app/welcome/AccountWindowLaunchSteps.h"
#include "platform/ApplicationStyle.h"
#include "platform/ProgramEnd.h"
#include "platform/SingleInstance.h"
#include "store/crashreports/QVCrashReportManager.h"
#include "sync/QVDownloadScheduler.h"
#include "updater/ui/UpdaterLaunchHooks.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace app {

namespace {
const char* const kPreparedProperty = "quorvelPrepared";
} // namespace

ProgramAssembly::ProgramAssembly(ProgramOptions options) : m_options(std::move(options)) {}

ProgramAssembly::~ProgramAssembly()
{
    if (m_delegate)
        bw::updater::disconnectUpdaterFromApplication();
    if (m_sheetServices && QVSheetServices::current() == m_sheetServices.get())
        QVSheetServices::setCurrent(nullptr);
    if (m_accountServices && AccountServices::current() == m_accountServices.get())
        AccountServices::setCurrent(nullptr);
    if (m_delegate && QVAppDelegateServices::current() == m_delegate.get())
        QVAppDelegateServices::setCurrent(nullptr);
    m_sheetServices.reset();
    m_accountServices.reset();
    m_delegate.reset();
}

void ProgramAssembly::prepareApplication(QApplication& application)
{
    if (application.property(kPreparedProperty).toBool())
        return;
    application.setProperty(kPreparedProperty, true);
    platform::installApplicationStyle();
    // The application name stays the executable's file name: the single-instance lock compares the two
    // to tell a live holder from a stale lock file. No display name: the window system would append it
    // to every window title ("Quorvel - 3 transactions — Quorvel").
    QApplication::setDesktopFileName(QStringLiteral("quorvel"));
    // Closing the main window runs the quit sequence, which may keep the program running.
    QApplication::setQuitOnLastWindowClosed(false);
    // Once the event loop has ended, and at an exit() from within it (Qt's when the display goes
    // away), no worker waits for the main thread, calls in flight are abandoned and every worker ends
    // before the objects it uses are destroyed.
    platform::armProgramEnd();
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { platform::endProgram(); });
    useLoggingAlertsWhenNonInteractive();
    installTranslations(application);
}

std::optional<int> ProgramAssembly::start(QApplication& application)
{
    prepareApplication(application);
    const QString failure = QVAppDelegate::initializeClass();
    if (!failure.isEmpty()) {
        reportStartupFailure(failure);
        return 1;
    }
    m_instanceLock = std::make_unique<platform::SingleInstanceLock>(m_options.lockPath);
    if (refuseIfAlreadyRunning(*m_instanceLock))
        return 0;

    assemble();
    m_delegate->applicationDidFinishLaunching();
    // Once the window is up, say so when credentials cannot be kept.
    QTimer::singleShot(0, &application, [] { warnIfKeychainUnavailable(); });
    return std::nullopt;
}

void ProgramAssembly::assemble()
{
    m_delegate = std::make_unique<QVAppDelegate>();
    QVAppDelegate& delegate = *m_delegate;
    QVAppDelegateServices::setCurrent(&delegate);

    // The windows of the launch: agreement, wizard, preferences, the opening-database window; the
    // updater adds the read-only image check and the background check.
    fillAccountWindowLaunchSteps(delegate.launchSteps());
    fillOpeningDatabaseLaunchSteps(delegate.launchSteps());
    delegate.launchSteps().configureCrashReporting = [] { QVCrashReportManager::configureCrashReporting(); };
    bw::updater::connectUpdaterToApplication(delegate);

    // The account windows reach the store, the download timer and the built-in folders through the
    // delegate, which opens the store on first use.
    m_accountServices = std::make_unique<DelegateAccountServices>();
    AccountServiceHooks& hooks = m_accountServices->hooks();
    hooks.managedObjectContext = [&delegate] { return delegate.managedObjectContext(); };
    hooks.save = [&delegate] { return bool(delegate.save()); };
    hooks.startAutoDownloadTimer = [&delegate] {
        if (QVDownloadScheduler* scheduler = delegate.downloadScheduler())
            scheduler->startAutoDownloadTimer();
    };
    hooks.createDefaultSmartFolders = [&delegate] { delegate.createDefaultSmartFolders(); };
    AccountServices::setCurrent(m_accountServices.get());

    // What the sheets and the send-money window ask of the program.
    m_sheetServices = std::make_unique<QVDelegateSheetServices>(delegate);
    QVSheetServices::setCurrent(m_sheetServices.get());
}

int runProgram(int& argc, char** argv)
{
    QApplication application(argc, argv);
    ProgramAssembly assembly;
    const std::optional<int> early = assembly.start(application);
    const int status = early ? *early : application.exec();
    platform::endProgram(); // before the assembly and the application go
    return status;
}

} // namespace app
