#pragma once
// The main window's commands: makes the catalogue, the menus and the toolbar, runs each command's
// handler, and re-runs the enabling rules at every selection or state change. It also keeps the
// progress line aligned with the source list's divider. The application delegate owns it.

#include "app/commands/CommandCatalogue.h"
#include "app/commands/CommandValidation.h"
#include "app/commands/CsvExportFlow.h"

#include <QtCore/QModelIndex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <vector>

class QToolBar;
class QVAppDelegate;
class QVPayPalTransaction;

namespace app::mainwindow {
class QVMainWindow;
}

namespace app::commands {

class CommandController : public QObject {
    Q_OBJECT
public:
    CommandController(QVAppDelegate& delegate, mainwindow::QVMainWindow& window, QObject* parent = nullptr);
    ~CommandController() override;

    const CommandCatalogue& catalogue() const { return *m_catalogue; }
    QAction* action(Command command) const { return m_catalogue->action(command); }
    QToolBar* toolbar() const { return m_toolbar; }

    // The state the rules read, gathered from the window and the delegate.
    CommandState currentState() const;
    // Runs the rules and enables the actions and the toolbar accordingly.
    void revalidate();
    // Revalidation soon (coalesced); used by signals that can come in bursts.
    void scheduleRevalidation();

    // Runs a command as its menu item would (disabled commands do nothing).
    void perform(Command command);

    // The transaction list's selected transactions, in list order.
    std::vector<std::shared_ptr<QVPayPalTransaction>> selectedTransactions() const;

    // Split view and progress line: the left pane's constrained width, and the progress line's x.
    void moveProgressStuffToX(int x);
    int progressStuffX() const { return m_progressX; }

    // Replaces the export's chooser and writer (tests); unset: the program's.
    void setCsvExportSteps(std::function<CsvExportSteps()> steps) { m_csvExportSteps = std::move(steps); }

    // The about panel while it is open (tests look at it).
    QDialog* aboutPanel() const { return m_aboutPanel; }

private:
    void connectSignals();
    void connectHandlers();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void splitterMoved(int pos, int index);
    void windowDidResize();
    // What the enabling rules and the mail command read of a transaction.
    static TransactionFacts factsOf(const QVPayPalTransaction& transaction);

    // Handlers (TransactionCommands.cpp holds those that act on the selection).
    void showAboutPanel();
    void preferencesAction();
    void removeEncryptionOfDatabase();
    void addSmartFolder();
    // A double-click on a smart folder opens the editor for it; other rows do nothing.
    void outlineDoubleAction(const QModelIndex& index);
    void saveAction();
    void exportCSVAction();
    void performFind();
    void sendMoney();
    void updateTransactions();
    void refundTransaction();
    void sendMail();
    void addToAddressBook();
    void removeTransaction();
    void visitWebsite();
    void credentialsHelp();
    void debugShowIntroPanel();
    void debugDeleteAllTransactions();
    void debugSaveAsXML();

    QVAppDelegate& m_delegate;
    mainwindow::QVMainWindow& m_window;
    CommandCatalogue* m_catalogue = nullptr; // the window's
    QToolBar* m_toolbar = nullptr;
    QPointer<QDialog> m_aboutPanel;
    // The sheets a command keeps while they are open.
    QPointer<QWidget> m_rangeChooserWindowController;
    QPointer<QWidget> m_refundWindowController;
    QPointer<QWidget> m_smartlistEditorWindowController;
    std::function<CsvExportSteps()> m_csvExportSteps;
    bool m_revalidationScheduled = false;
    bool m_constrainingSplit = false;
    int m_progressX = 0;
};

} // namespace app::commands
