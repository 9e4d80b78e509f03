#pragma once
// The one controller of the process: it owns the main window's state, the timers and the shared
// state that the store and the synchronisation use through QVAppDelegateServices. Main thread only.
// It is a small hub: its concerns live in files of their own beside this one (QVAppDelegateFolders,
// QVAppDelegateProgress, QVAppDelegateLists, QVAppDelegateAccounts, QVAppDelegateMoneyReceivers) and
// the windows' controllers in their folders (mainwindow/, sourcelist/, transactions/, quickinfo/).

#include "app/launch/LaunchSteps.h"
#include "platform/NotificationCenter.h"
#include "store/persistence/StoreResult.h"
#include "store/delegate/QVAppDelegateServices.h"
#include "sync/QVDownloadEnvironment.h"
#include "sync/QVProgressState.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMainWindow>
#include <QtCore/QString>

#include <memory>

class QTimer;
class QVSmartFolder;
class QVDownloadScheduler;
class QVMoneyReceiverList;
class QVOperationResultHandlers;

namespace store {
class ManagedObjectContext;
class PersistentStore;
}
namespace app::mainwindow {
class MainWindowController;
}
namespace app::commands {
class CommandController;
}
namespace app {
class QuitSequence;
}

class QVAppDelegate : public QVAppDelegateServices {
public:
    QVAppDelegate();
    ~QVAppDelegate() override;
    QVAppDelegate(const QVAppDelegate&) = delete;
    QVAppDelegate& operator=(const QVAppDelegate&) = delete;

    // Runs before a delegate is made: registers the standard defaults and (once per process) the CSV
    // value transformer under "QVCSVSaveTransformer". Returns why the defaults could not be
    // registered (the start then stops), empty on success.
    static QString initializeClass();

    // QVAppDelegateServices
    QString pathToApplicationSupportFolderFileWithName(const QString& name) const override;
    QString applicationSupportFolder() const override;
    void updateProgressWithMessage(const QString& message, double progress) override;
    void hideProgress() override;
    bool isDownloadingTransaction() const override { return m_downloadingTransaction; }
    void handleArrayControllerPredicateDidUpdate(const platform::Notification* notification) override;
    void reloadOutlineView() override;
    void addTransactionToMoneyReceivers(const std::shared_ptr<QVPayPalTransaction>& transaction) override;
    void runAddAccountPanelForCredentials(const QVariantMap& credentials) override;
    QSet<QString>& accountsWithCredentialTroubles() override { return m_accountsWithCredentialTroubles; }
    const std::vector<std::shared_ptr<QVPayPalAccount>>& activeAccounts() const override { return m_activeAccounts; }
    void setActiveAccounts(std::vector<std::shared_ptr<QVPayPalAccount>> accounts) override;
    const QStringList& activeAccountIDs() const override { return m_activeAccountIDs; }
    void setActiveAccountIDs(const QStringList& accountIDs) override { m_activeAccountIDs = accountIDs; }
    QTimer* autoDownloadTimer() const override { return m_autoDownloadTimer.get(); }
    void setAutoDownloadTimer(std::unique_ptr<QTimer> timer) override;
    std::shared_ptr<QVDiskImage> diskImage() const override { return m_diskImage; }
    void setDiskImage(std::shared_ptr<QVDiskImage> diskImage) override { m_diskImage = std::move(diskImage); }
    std::shared_ptr<QVProgressManager> progressManager() const override { return m_progressManager; }
    // Made at the first call; its context opens the store at the first request.
    QVStoreStack* storeStack() override;

    // --- launch and quit ---
    // Makes the main window and its controller, the observers and the menus (once).
    void awakeFromNib();
    // The launch sequence: opening window, disk-image check, agreement, then the store or the wizard.
    void applicationDidFinishLaunching();
    // The second half of launching; the wizard calls it when it closes.
    void executeLastStepsAfterApplicationDidFinishLaunchingCleanDatabase(bool clean);
    // The quit sequence; true: the program may end now. The money receivers are saved either way.
    bool applicationShouldTerminate();
    // Runs the quit sequence and ends the event loop when it agrees (true); else the window stays
    // usable. Once it agreed, or while it asks, further requests change nothing.
    bool terminate();
    app::QuitSequence& quitSequence();
    // The main window was closed: the quit follows 0.6 s later.
    void windowWillClose();
    // False for no error; else shows it and returns true.
    bool presentError(const QString& message);
    void handleAccountsDidChange();
    // Active accounts: those with credentials, and the example database's account.
    void updateActiveAccounts();
    void loadMoneyReceivers();
    void saveMoneyReceivers();
    // The possible payees of the send-money window, kept in "MoneyReceivers.data".
    QVMoneyReceiverList& moneyReceivers();

    // --- downloads ---
    // Makes the progress manager, the scheduler and the result handlers over the environment (empty
    // parts are the program's own: this delegate's store, save and active accounts) and registers for
    // the operations' results. Once at launch; tests give their own parts.
    void setUpDownloads(QVDownloadEnvironment environment = {});
    // Null before setUpDownloads.
    QVDownloadScheduler* downloadScheduler() const { return m_downloadScheduler.get(); }

    // --- store (opened on first use) ---
    store::ManagedObjectContext* managedObjectContext();
    store::ManagedObjectContext* managedObjectContextIfOpen() const;
    store::Result<void> save();
    bool doesUnencryptedDatabaseFileExist() const;
    void cleanDatabase();
    // The built-in smart folders, inserted (unsaved) into the store when it has none, then shown.
    void createDefaultSmartFolders();

    app::mainwindow::MainWindowController* mainWindowController() const { return m_mainWindowController.get(); }
    // The menus, the toolbar and their commands; made with the main window.
    app::commands::CommandController* commandController() const { return m_commandController.get(); }

    // The main window; the delegate does not own it.
    QMainWindow* window() const { return m_window; }
    void setWindow(QMainWindow* window) { m_window = window; }
    void adjustMainWindowTitle(const QString& title);

    // The progress line's text and value while it shows (below -0.1: indeterminate).
    QString progressMessage() const { return m_progressMessage; }
    double progressValue() const { return m_progressValue; }
    // What the progress line shows, with a signal for every change.
    QVProgressState& progressState() { return m_progressState; }

    // The launch steps that open windows of other folders; filled before the launch runs.
    app::LaunchSteps& launchSteps() { return m_launchSteps; }
    const app::LaunchSteps& launchSteps() const { return m_launchSteps; }

    bool appLaunchComplete() const { return m_appLaunchComplete; }
    void setAppLaunchComplete(bool value) { m_appLaunchComplete = value; }
    bool canOpenDatabase() const { return m_canOpenDatabase; }
    void setCanOpenDatabase(bool value) { m_canOpenDatabase = value; }
    bool ignoreSelectedTransactionsChanged() const { return m_ignoreSelectedTransactionsChanged; }
    void setIgnoreSelectedTransactionsChanged(bool value) { m_ignoreSelectedTransactionsChanged = value; }
    QString addressBookGroupName() const { return m_addressBookGroupName; }
    void setAddressBookGroupName(const QString& name) { m_addressBookGroupName = name; }

private:
    QPointer<QMainWindow> m_window;
    std::unique_ptr<app::mainwindow::MainWindowController> m_mainWindowController;
    std::unique_ptr<app::commands::CommandController> m_commandController;
    std::vector<platform::NotificationCenter::Observation> m_observations;
    std::vector<std::shared_ptr<QVSmartFolder>> m_smartFolders;
    std::unique_ptr<app::QuitSequence> m_quitSequence;
    app::LaunchSteps m_launchSteps;
    std::vector<std::shared_ptr<QVPayPalAccount>> m_activeAccounts;
    QStringList m_activeAccountIDs;
    QSet<QString> m_accountsWithCredentialTroubles;
    QString m_addressBookGroupName;
    std::shared_ptr<QVProgressManager> m_progressManager;
    std::unique_ptr<QTimer> m_autoDownloadTimer;
    std::unique_ptr<QTimer> m_textDidChangeTimer;
    std::shared_ptr<QVDiskImage> m_diskImage;
    std::unique_ptr<QVStoreStack> m_storeStack;
    QVProgressState m_progressState;
    std::unique_ptr<QVMoneyReceiverList> m_moneyReceivers;
    std::unique_ptr<QVDownloadScheduler> m_downloadScheduler;
    std::unique_ptr<QVOperationResultHandlers> m_resultHandlers;
    QString m_progressMessage;
    double m_progressValue = 0.0;
    bool m_downloadingTransaction = false;
    bool m_appLaunchComplete = false;
    bool m_canOpenDatabase = false;
    bool m_ignoreSelectedTransactionsChanged = false;
};
