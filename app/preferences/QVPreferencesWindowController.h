/*
 * Declares a dialog whose widgets mirror data kept elsewhere: it owns the account editor, refers
 * to the application's services and reads the rest from the user defaults. Most callers need only
 * the shared accessor and showWindow. The slots take what the toolbar and buttons send, and the
 * private methods build the panes once, refresh them and guard the close. The keys below are the
 * names under which its choices are stored.
 */
#pragma once
// The preferences window: three panes chosen by a toolbar (General, Accounts, Update). The Accounts
// pane manages the store's PayPal accounts and their credentials (through QVAccountsEditor); the
// Update pane drives the updater through app::UpdaterSettings. One window per process.

#include <QtWidgets/QDialog>

#include <memory>

class AccountListView;
class CredentialFields;
class ProblemBanner;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QVAccountListModel;
class QVAccountsEditor;

namespace app {
class AccountServices;
}

// Holds a Pane value. It is written on a toolbar click and read when the window is made.
inline const QString kQVLastSelectedPreferencesPaneKey = QStringLiteral("lastSelectedPreferencesPane");
// 0 is every 15 minutes, 1 every hour and 2 never.
inline const QString kQVAutoTransactionDownloadModeKey = QStringLiteral("autoTransactionDownloadMode");
// Its check box is disabled while the mode is never, but the stored value is kept.
inline const QString kQVDoAutoDownloadOnlyInBackgroundKey = QStringLiteral("doAutoDownloadOnlyInBackground");
// A change made in the window is followed by kQVPredicatesDidChangeNotification.
inline const QString kQVDoShowInternalTransactionsKey = QStringLiteral("doShowInternalTransactions");

class QVPreferencesWindowController : public QDialog {
    Q_OBJECT
public:
    // These numbers are also the toolbar tags, the page indexes and the stored value, so
    // renumbering them would make saved settings open another pane.
    enum Pane { General = 0, Accounts = 1, Update = 2 };

    // The single window, created on first use over the application's account services.
    static QVPreferencesWindowController* sharedPreferencesWindowController();
    // The window is made for these services (tests make their own).
    explicit QVPreferencesWindowController(app::AccountServices& services, QWidget* parent = nullptr);
    // Defined in the source file, where QVAccountsEditor is complete; the unique_ptr could not
    // delete the forward-declared type here.
    ~QVPreferencesWindowController() override;

    // Shows the window (the preferences command).
    void showWindow();

    int currentPane() const;
    bool doesAutoDownload() const { return m_doesAutoDownload; }
    QVAccountsEditor& editor() const { return *m_editor; }

    // Widgets, for tests and screenshots.
    QToolBar* preferenceToolbar() const { return m_toolbar; }
    // Null for a number that is not a pane.
    QAction* paneAction(int pane) const;
    QWidget* paneView(int pane) const;
    AccountListView* accountsTableView() const { return m_accountsTable; }
    CredentialFields* credentialFields() const { return m_fields; }
    QToolButton* addAccountButton() const { return m_addButton; }
    QToolButton* removeAccountButton() const { return m_removeButton; }
    QToolButton* helpButton() const { return m_helpButton; }
    ProblemBanner* keychainBanner() const { return m_keychainBanner; }
    QComboBox* autoDownloadModePopUp() const { return m_autoDownloadMode; }
    QCheckBox* downloadAtStartupBox() const { return m_downloadAtStartup; }
    QCheckBox* onlyInBackgroundBox() const { return m_onlyInBackground; }
    QCheckBox* showInternalBox() const { return m_showInternal; }
    QCheckBox* checkForUpdatesBox() const { return m_checkForUpdates; }
    QCheckBox* downloadUpdatesBox() const { return m_downloadUpdates; }
    QCheckBox* systemInformationBox() const { return m_systemInformation; }
    QPushButton* checkNowButton() const { return m_checkNow; }

public slots:
    // Stores the pane, shows it and commits the account being edited.
    void toolbarIconClicked(int tag);
    // index is the row in the combo box, not the mode.
    void autoDownloadModeChanged(int index);
    void addAccount();
    void removeAccount();
    void checkForUpdates();
    void credentialsHelp();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reject() override;
    void buildToolbar();
    QWidget* buildGeneralPane();
    QWidget* buildAccountPane();
    QWidget* buildExampleDatabaseAccountPane();
    QWidget* buildUpdatePane();
    // animate has an effect only while the window is visible.
    void showPane(int pane, bool animate);
    // Treats the current account as left without changing the selection.
    void commitSelection();
    void showSelectedCredentials();
    void updateAccountButtons();
    void refreshUpdatePane();
    // Asked before windowWillClose; false stops the close with nothing cleaned up.
    bool windowShouldClose();
    void windowWillClose();

    // A reference, so the services must outlive the window's use of them.
    app::AccountServices& m_services;
    // Owned here, while the widgets below belong to their Qt parents and are not deleted by hand.
    std::unique_ptr<QVAccountsEditor> m_editor;
    QToolBar* m_toolbar = nullptr;
    QActionGroup* m_paneActions = nullptr;
    QStackedWidget* m_panes = nullptr;
    QWidget* m_generalView = nullptr;
    // This pane and the next are both built, but only one of them is a page of m_panes.
    QWidget* m_accountView = nullptr;
    QWidget* m_exampleDBAccountView = nullptr;
    QWidget* m_updatesView = nullptr;
    QVAccountListModel* m_accountModel = nullptr;
    AccountListView* m_accountsTable = nullptr;
    CredentialFields* m_fields = nullptr;
    QToolButton* m_addButton = nullptr;
    QToolButton* m_removeButton = nullptr;
    QToolButton* m_helpButton = nullptr;
    ProblemBanner* m_keychainBanner = nullptr;
    QComboBox* m_autoDownloadMode = nullptr;
    QCheckBox* m_downloadAtStartup = nullptr;
    QCheckBox* m_onlyInBackground = nullptr;
    QCheckBox* m_showInternal = nullptr;
    QCheckBox* m_checkForUpdates = nullptr;
    QCheckBox* m_downloadUpdates = nullptr;
    QCheckBox* m_systemInformation = nullptr;
    QLabel* m_lastCheck = nullptr;
    QPushButton* m_checkNow = nullptr;
    // False only while the mode is never; follows the combo box.
    bool m_doesAutoDownload = true;
    // True from windowWillClose until the window is shown again; keeps changeEvent from committing
    // meanwhile.
    bool m_closing = false;
};
