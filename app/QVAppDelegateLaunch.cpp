// Waking, launching and quitting: the main window is made, the launch steps run in their order,
// the quit sequence keeps the user's work.
#include "app/QVAppDelegate.h"

#include "sync/QVDownloadScheduler.h"

#include "app/commands/AddressBookExport.h"
#include "app/commands/CommandController.h"
#include "app/launch/QuitSequence.h"
#include "app/launch/Startup.h"
#include "app/legacy/QVPasswordDialogController.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/sourcelist/QVOutlineView.h"
#include "app/style/QVIcons.h"
#include "kit/BWCustomizableAlert.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/legacy/QVLegacyDatabase.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/stack/QVStoreStack.h"
#include "store/userdata/QVUserDataBackup.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

namespace {
const QString kAcceptedUserAgreementVersionKey = QStringLiteral("acceptedUserAgreementVersion");
constexpr int kAgreementVersion = 7;
} // namespace

void QVAppDelegate::awakeFromNib()
{
    if (m_mainWindowController)
        return;
    m_smartFolders.clear();
    quitSequence(); // SIGTERM and the session's quit run the quit sequence from now on
    applicationSupportFolder();
    m_accountsWithCredentialTroubles.clear();
    const qreal ratio = QGuiApplication::primaryScreen() ? std::max<qreal>(2.0, QGuiApplication::primaryScreen()->devicePixelRatio()) : 2.0;
    app::style::installStatusImages(ratio);

    m_mainWindowController = std::make_unique<app::mainwindow::MainWindowController>(*this);
    app::mainwindow::QVMainWindow* window = m_mainWindowController->window();
    setWindow(window);
    adjustMainWindowTitle(QStringLiteral("Quorvel"));
    // The menus (the debug menu only with "debug", the legacy image's item only with an image) and
    // the toolbar, with the rules that enable their commands.
    m_commandController = std::make_unique<app::commands::CommandController>(*this, *window);
    // Receivers are named from the address book that "Add to Address Book" fills.
    app::commands::installAddressBookSearch();
    QObject::connect(window, &app::mainwindow::QVMainWindow::windowWillClose, window, [this] { windowWillClose(); });

    auto& center = platform::NotificationCenter::defaultCenter();
    auto accountsChanged = [this](const platform::Notification&) { handleAccountsDidChange(); };
    m_observations.emplace_back(center, center.addObserver(kQVAccountsDidChangeNotification, nullptr, accountsChanged));
    m_observations.emplace_back(center, center.addObserver(kQVSortedAccountsDidChangeNotification, nullptr, accountsChanged));
    m_observations.emplace_back(center, center.addObserver(kQVPredicatesDidChangeNotification, nullptr,
                                                           [this](const platform::Notification& n) {
                                                               handleArrayControllerPredicateDidUpdate(&n);
                                                           }));
    m_observations.emplace_back(center, center.addObserver(kQVDatabaseDidChangeNotification, nullptr,
                                                           [this](const platform::Notification&) {
                                                               if (m_mainWindowController)
                                                                   m_mainWindowController->fetchTransactionsForArrayController();
                                                           }));
    setAddressBookGroupName(QObject::tr("Quorvel Exported"));
    window->restoreLayout();
    // The scheduler observes the first-download request, which the first-run wizard makes before the
    // last launch steps run.
    if (!m_downloadScheduler)
        setUpDownloads();
}

void QVAppDelegate::applicationDidFinishLaunching()
{
    awakeFromNib();
    QWidget* window = m_window;
    m_launchSteps.runShowOpeningDatabaseWindow(window);
    m_launchSteps.runStartFromDiskImageCheck(window);

    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    if (defaults.objectForKey(kAcceptedUserAgreementVersionKey).toLongLong() <= kAgreementVersion) {
        if (!m_launchSteps.runShowAgreementPanel(window)) {
            m_launchSteps.runHideOpeningDatabaseWindow();
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            return;
        }
        const qint64 version = platform::Bundle::mainBundle().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toLongLong();
        defaults.setInteger(kAcceptedUserAgreementVersionKey, version);
    }

    // A legacy encrypted image: attached now, its store used for this run and copied out shortly.
    QVLegacyDatabase& legacy = QVLegacyDatabase::shared();
    if (legacy.doesDiskImageExist()) {
        legacy.environment().runPasswordDialog = [] { return QVPasswordDialogController::askForPassword(); };
        legacy.environment().terminate = [this] { QTimer::singleShot(0, m_window, [this] { terminate(); }); };
        if (!legacy.useLegacyImageAtLaunch(m_window)) {
            m_launchSteps.runHideOpeningDatabaseWindow();
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            return;
        }
    }

    if (doesUnencryptedDatabaseFileExist() || legacy.doesDiskImageExist()) {
        m_canOpenDatabase = true;
        cleanDatabase();
        m_launchSteps.runConfigureCrashReporting();
        executeLastStepsAfterApplicationDidFinishLaunchingCleanDatabase(false);
    } else {
        // The crash reporting waits for the wizard like the rest of the launch.
        m_launchSteps.runRunWelcomePanel(window, [this](bool clean) {
            m_launchSteps.runConfigureCrashReporting();
            executeLastStepsAfterApplicationDidFinishLaunchingCleanDatabase(clean);
        });
    }
    m_launchSteps.runHideOpeningDatabaseWindow();
}

void QVAppDelegate::executeLastStepsAfterApplicationDidFinishLaunchingCleanDatabase(bool clean)
{
    awakeFromNib();
    if (clean)
        cleanDatabase();
    m_launchSteps.runOrderOutWelcomePanel();
    m_canOpenDatabase = true;
    m_mainWindowController->setContext(managedObjectContext());
    if (!m_downloadScheduler)
        setUpDownloads();
    loadMoneyReceivers();
    m_launchSteps.runCheckForUpdatesInBackground();
    m_mainWindowController->unarchiveAndSetSortDescriptorsForTableView();
    // The accounts, the source list and the first fetch.
    updateActiveAccounts();
    m_mainWindowController->reloadOutlineView();
    m_mainWindowController->restoreSourceListSelection();
    m_mainWindowController->setListsFirstScreenFirst(true);
    m_mainWindowController->outlineViewSelectionDidChange();
    m_mainWindowController->setListsFirstScreenFirst(false);
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    m_downloadScheduler->handleOptionalsAtStartup();
    m_appLaunchComplete = true;
    // The toolbar waited for the end of the launch.
    m_commandController->revalidate();
    m_mainWindowController->prepareSearchIndex();
}

void QVAppDelegate::handleAccountsDidChange()
{
    updateActiveAccounts();
    if (!m_mainWindowController)
        return;
    m_mainWindowController->reloadOutlineView();
    m_mainWindowController->outlineViewSelectionDidChange();
}

bool QVAppDelegate::applicationShouldTerminate()
{
    bool terminate = true;
    if (m_mainWindowController)
        m_mainWindowController->storeSourceListSelection();
    if (m_mainWindowController && managedObjectContextIfOpen()) {
        if (!m_mainWindowController->commitEditing()) {
            terminate = false;
        } else {
            // Changes held while the file's pages are checked are saved, or refused, now.
            m_storeStack->finishPageCheck();
            if (managedObjectContextIfOpen()->hasChanges()) {
                auto saved = save();
                if (!saved) {
                    presentError(saved.error().message);
                    const long answer = BWRunAlertPanel(QString(), QObject::tr("Could not save changes while quitting. Quit anyway?"),
                                                        QObject::tr("Quit anyway"), QObject::tr("Cancel"), QString());
                    if (answer == kBWAlertSecondButtonReturn)
                        terminate = false;
                }
            }
        }
    }
    if (terminate && m_window)
        static_cast<app::mainwindow::QVMainWindow*>(m_window.data())->saveLayout();
    if (terminate) {
        QVUserDataBackup::finishWrites(); // the backup is written beside the main thread
        QVLegacyDatabase::shared().detachAtQuit(); // after the last save into it
    }
    saveMoneyReceivers();
    return terminate;
}

app::QuitSequence& QVAppDelegate::quitSequence()
{
    if (!m_quitSequence) {
        m_quitSequence = std::make_unique<app::QuitSequence>([this] { return applicationShouldTerminate(); }, [this] {
            // A cancelled quit leaves the window up and the program usable.
            if (m_window) {
                m_window->show();
                m_window->raise();
            }
        });
    }
    return *m_quitSequence;
}

bool QVAppDelegate::terminate()
{
    return quitSequence().quit();
}

void QVAppDelegate::windowWillClose()
{
    quitSequence().quitAfterWindowClosed();
}

bool QVAppDelegate::presentError(const QString& message)
{
    if (message.isEmpty())
        return false;
    platform::logError(message);
    BWRunAlertPanel(QObject::tr("Error"), QStringLiteral("%@"), QObject::tr("OK"), QString(), QString(), message);
    return true;
}
