#pragma once
// The first-run wizard: a chain of pages that slide left and right. The user opens the example
// database to look around, or enters the first account; either way the wizard then hands control
// back to the launch sequence through its finished handler (with the clean-up flag).

#include <QtCore/QVariantMap>
#include <QtWidgets/QWidget>

#include <functional>

class CredentialFields;
class QCheckBox;
class QPushButton;
class QStackedWidget;
class ZLVLinkedView;

namespace app {
class AccountServices;
}

class QVWelcomeWindowController : public QWidget {
    Q_OBJECT
public:
    using Finished = std::function<void(bool clean)>;

    // Loads the single wizard (on first use), prepares it and brings it to the front. finished runs
    // once when the user leaves the wizard; mainWindow is brought to the front for the example database.
    static void runWelcomePanelForParentWindow(QWidget* mainWindow, Finished finished);
    // Hides the wizard's window, if there is one.
    static void orderOut();
    static QVWelcomeWindowController* existingController();

    // The window is made for these services (tests make their own).
    explicit QVWelcomeWindowController(app::AccountServices& services);
    ~QVWelcomeWindowController() override;

    void setFinishedHandler(Finished finished) { m_finished = std::move(finished); }
    void setMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }
    // Back and Done enabled, window centred.
    void prepare();

    // State, for tests and screenshots.
    QVariantMap credentials() const;
    QString accountName() const;
    bool doDownload() const;
    bool isEnabledBackAndDone() const { return m_isEnabledBackAndDone; }
    bool doShowDatabaseCreating() const { return m_doShowDatabaseCreating; }
    ZLVLinkedView* currentView() const { return m_currentView; }
    const QList<ZLVLinkedView*>& pages() const { return m_pages; }
    CredentialFields* fields() const { return m_fields; }
    QCheckBox* downloadBox() const { return m_downloadBox; }
    QPushButton* exampleDatabaseButton() const { return m_exampleButton; }
    QPushButton* doneButton() const { return m_doneButton; }

    // Swaps the page with a slide from the right (forward) or the left.
    void setCurrentView(ZLVLinkedView* view, bool fromRight);

public slots:
    void exampleDatabaseAction();
    void okAction();
    void nextView();
    void previousView();
    void credentialsHelp();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ZLVLinkedView* buildWelcomePage();
    ZLVLinkedView* buildCredentialsPage();
    ZLVLinkedView* buildAccountPage();
    void setEnabledBackAndDone(bool enabled);
    void finish(bool clean);

    app::AccountServices& m_services;
    Finished m_finished;
    QWidget* m_mainWindow = nullptr;
    QStackedWidget* m_changerView;
    QList<ZLVLinkedView*> m_pages;
    ZLVLinkedView* m_currentView = nullptr;
    CredentialFields* m_fields = nullptr;
    QCheckBox* m_downloadBox = nullptr;
    QPushButton* m_exampleButton = nullptr;
    QPushButton* m_doneButton = nullptr;
    bool m_isEnabledBackAndDone = true;
    bool m_doShowDatabaseCreating = false;
    bool m_finishedOnce = false;
};
