/*
 * Joins the window's actions to the code that runs them and keeps their enabled flags in step with
 * the selection, the models and the download state. Construction builds the menus and toolbar,
 * connects handlers and signals, then does a first enabling pass. After that a signal leads, at
 * once or through a zero timer, to revalidate(), which gathers a CommandState, has the rules judge
 * it and writes the answer to the catalogue and toolbar. A triggered action calls its handler
 * directly. A second path follows the divider and window size, limits the left pane's width and
 * moves the progress line along.
 */
#include "app/commands/CommandController.h"

#include "app/QVAppDelegate.h"
#include "app/commands/AboutPanel.h"
#include "app/commands/MainMenus.h"
#include "app/help/QVCredentialsExplanationWindowController.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/preferences/QVPreferencesWindowController.h"
#include "app/sendmoney/QVSendPaymentWindowController.h"
#include "app/sheets/QVRangeChooserWindowController.h"
#include "app/sheets/QVRefundWindowController.h"
#include "app/sheets/QVSheetCommands.h"
#include "app/smartfolders/QVSmartlistEditorWindowController.h"
#include "app/sourcelist/QVOutlineView.h"
#include "app/sourcelist/SourceListModel.h"
#include "app/transactions/QVFilterBar.h"
#include "app/transactions/TransactionListModel.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/legacy/QVLegacyDatabase.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/preferences/QVPreferencesManager.h"
#include "sync/QVProgressState.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>

namespace app::commands {

namespace {

// Info dictionary key holding the web page's address; the log names this key when the address
// cannot be used.
const QString kWebsiteKey = QStringLiteral("QVProductWebsite");

} // namespace

// Copies plain values out of the entity, so the rules never touch the store. Payer, receiver and
// additional info may each be missing; the field then keeps its default, an empty string or not
// suppressed. An incoming payment without a payer thus has no mail address and does not enable the
// mail command.
TransactionFacts CommandController::factsOf(const QVPayPalTransaction& t)
{
    TransactionFacts f;
    f.direction = t.direction();
    if (auto payer = t.payer())
        f.payerEmail = payer->payerEmail();
    if (auto receiver = t.receiver())
        f.receiver = receiver->receiver();
    f.transactionType = t.transactionType();
    f.paymentStatus = t.paymentStatus();
    if (auto info = t.additionalInfo())
        f.suppressed = info->isSuppressed();
    return f;
}

// The order matters: the menus must be installed before connectSignals() looks for them in the
// menu bar, and m_catalogue and m_toolbar must be set before the first revalidate(), which uses
// both without a check.
CommandController::CommandController(QVAppDelegate& delegate, mainwindow::QVMainWindow& window, QObject* parent)
    : QObject(parent), m_delegate(delegate), m_window(window)
{
    m_catalogue = &m_window.commandCatalogue();
    // Both options are read once here, so a later change of the debug setting or of the disk image
    // does not alter the installed menus.
    MenuOptions options;
    options.debugMenu = platform::UserDefaults::standardUserDefaults().boolForKey(kQVDebugKey);
    options.removeEncryptionItem = QVLegacyDatabase::shared().doesDiskImageExist();
    installMenus(m_window, *m_catalogue, options);
    m_toolbar = installToolbar(m_window, *m_catalogue);
    // The actions act on the whole window, whichever of its widgets has the focus.
    for (Command c : allCommands())
        m_window.addAction(m_catalogue->action(c));
    connectHandlers();
    connectSignals();
    revalidate();
    // Places the progress line for the first time, since the splitter reports nothing until its
    // divider is moved.
    moveProgressStuffToX(m_window.horizontalSplitView()->sizes().value(0));
}

CommandController::~CommandController() = default;

void CommandController::connectHandlers()
{
    // Undo and Redo are absent from this table and get no handler here. A new command needs a row,
    // or its action can be triggered without reaching this controller.
    const std::pair<Command, void (CommandController::*)()> handlers[] = {
        {Command::ShowAboutPanel, &CommandController::showAboutPanel},
        {Command::Preferences, &CommandController::preferencesAction},
        {Command::RemoveEncryptionOfDatabase, &CommandController::removeEncryptionOfDatabase},
        {Command::AddSmartFolder, &CommandController::addSmartFolder},
        {Command::Save, &CommandController::saveAction},
        {Command::ExportCSV, &CommandController::exportCSVAction},
        {Command::Find, &CommandController::performFind},
        {Command::UpdateTransactions, &CommandController::updateTransactions},
        {Command::RefundTransaction, &CommandController::refundTransaction},
        {Command::SendMoney, &CommandController::sendMoney},
        {Command::SendMail, &CommandController::sendMail},
        {Command::AddToAddressBook, &CommandController::addToAddressBook},
        {Command::RemoveTransaction, &CommandController::removeTransaction},
        {Command::VisitWebsite, &CommandController::visitWebsite},
        {Command::CredentialsHelp, &CommandController::credentialsHelp},
        {Command::DebugShowIntroPanel, &CommandController::debugShowIntroPanel},
        {Command::DebugDeleteAllTransactions, &CommandController::debugDeleteAllTransactions},
        {Command::DebugSaveAsXML, &CommandController::debugSaveAsXML},
    };
    for (const auto& [command, handler] : handlers)
        connect(action(command), &QAction::triggered, this, handler);
    // The quit sequence may keep the program running; it is the delegate's.
    connect(action(Command::Quit), &QAction::triggered, this, [this] { m_delegate.terminate(); });
}

// Runs once, from the constructor. If the delegate has no main window controller by then,
// selection and model changes are not connected, leaving progress changes and opening menus to
// refresh the actions.
void CommandController::connectSignals()
{
    mainwindow::MainWindowController* main = m_delegate.mainWindowController();
    if (main) {
        // Bound to the selection model the view has now. Qt gives a view a new selection model
        // when another model is set, and this connection would not follow it.
        connect(m_window.transactionsTableView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &CommandController::scheduleRevalidation);
        connect(m_window.outlineView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &CommandController::scheduleRevalidation);
        connect(m_window.outlineView(), &QAbstractItemView::doubleClicked, this, &CommandController::outlineDoubleAction);
        // A reset drops the selection without selectionChanged being emitted, so the resets need
        // connections of their own.
        connect(&main->transactionModel(), &QAbstractItemModel::modelReset, this, &CommandController::scheduleRevalidation);
        connect(&main->transactionModel(), &transactions::TransactionListModel::contentChanged, this,
                &CommandController::scheduleRevalidation);
        connect(&main->sourceListModel(), &QAbstractItemModel::modelReset, this, &CommandController::scheduleRevalidation);
    }
    // Connected to the immediate form, not the coalesced one, so the download flag reaches the
    // actions as soon as the progress state reports a change.
    connect(&m_delegate.progressState(), &QVProgressState::changed, this, &CommandController::revalidate);
    // Menus are checked again as they open, so an item never shows a stale state.
    for (QMenu* menu : m_window.menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, &CommandController::revalidate);

    QSplitter* split = m_window.horizontalSplitView();
    connect(split, &QSplitter::splitterMoved, this, &CommandController::splitterMoved);
    m_window.installEventFilter(this);
}

// The filter sees the resize before the window has handled it, when the splitter still has its old
// sizes. The zero timer delays the reading until control is back in the event loop. The event
// itself is passed on, not consumed.
bool CommandController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &CommandController::windowDidResize);
    return QObject::eventFilter(watched, event);
}

// Takes a fresh snapshot on each call and caches nothing. Without a main window controller the
// list, account and selection fields stay at zero or empty, which disables export, refund, mail
// and the other commands that depend on them.
CommandState CommandController::currentState() const
{
    CommandState state;
    state.appLaunchComplete = m_delegate.appLaunchComplete();
    state.downloading = m_delegate.isDownloadingTransaction();
    state.usesExampleDatabase = QVPreferencesManager::sharedQVPreferencesManager().usesExampleDatabase();
    mainwindow::MainWindowController* main = m_delegate.mainWindowController();
    if (!main)
        return state;
    state.listCount = main->transactionModel().rowCount();
    state.accountSelected = !main->selectedAccountIDs().isEmpty();
    state.storeAccountCount = main->sourceListModel().accountIDs().size();

    QModelIndexList rows = m_window.transactionsTableView()->selectionModel()->selectedRows();
    // Qt promises no row order for selectedRows(), while the state promises list order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // Set from the full selection before the loop can stop early. With three rows selected, the
    // first without an address and the second with one, selection ends with two entries and
    // selectedCount stays 3.
    state.selectedCount = rows.size();
    // The rules look at one selected transaction, or at whether any has a mail address: rows are
    // read until the first one with an address, so a large selection stays quick.
    for (const QModelIndex& i : rows) {
        auto t = main->transactionModel().transactionAtRow(i.row());
        // A row without a transaction adds no facts but still counts in selectedCount, so
        // selecting just that row gives a count of 1 and an empty selection.
        if (!t)
            continue;
        state.selection.push_back(factsOf(*t));
        if (rows.size() > 1 && !mailAddressForTransaction(state.selection.back()).isEmpty())
            break;
    }
    // Fetched for a single incoming transaction alone, so the property list is not read before it
    // is first needed. The pointer refers to a process-wide static and stays valid in copies of
    // the state.
    if (const auto single = singleSelectedTransaction(state); single && single->direction == QStringLiteral("incoming"))
        state.nonRefundableRules = &sharedNonRefundableRules();
    return state;
}

void CommandController::revalidate()
{
    // Cleared first, so a signal arriving during the pass can schedule another. A direct call also
    // clears it while a timer is pending; that timer still fires and merely repeats the pass.
    m_revalidationScheduled = false;
    const CommandEnabling enabling = validateCommands(currentState());
    m_catalogue->applyEnabling(enabling);
    m_toolbar->setEnabled(enabling.toolbarEnabled);
}

void CommandController::scheduleRevalidation()
{
    // Ten selection signals in one turn of the event loop lead to one pass: the first starts the
    // timer and the other nine return here.
    if (m_revalidationScheduled)
        return;
    m_revalidationScheduled = true;
    QTimer::singleShot(0, this, &CommandController::revalidate);
}

void CommandController::perform(Command command)
{
    // A coalesced pass may still be waiting, so the flags are refreshed first. trigger() does
    // nothing on a disabled action, which makes the rules binding for callers in code too.
    revalidate();
    action(command)->trigger();
}

std::vector<std::shared_ptr<QVPayPalTransaction>> CommandController::selectedTransactions() const
{
    if (mainwindow::MainWindowController* main = m_delegate.mainWindowController())
        return main->selectedTransactions();
    return {};
}

// --- split view and progress line ---

void CommandController::splitterMoved(int pos, int index)
{
    // Index 1 is the divider between the first two panes; others are ignored. The flag makes a
    // nested call return while setSizes() below is at work.
    if (m_constrainingSplit || index != 1)
        return;
    QSplitter* split = m_window.horizontalSplitView();
    const int constrained = constrainSplitPosition(pos, split->width());
    if (constrained != pos) {
        m_constrainingSplit = true;
        // The sum of the two panes is kept, so what one loses the other gains. In a view 1000
        // wide, a drag to 120 with sizes 120 and 870 is constrained to 200 and gives 200 and 790.
        const int total = split->sizes().value(0) + split->sizes().value(1);
        split->setSizes({constrained, std::max(0, total - constrained)});
        m_constrainingSplit = false;
    }
    // Reads the size the splitter really gave, which may differ from the requested one because of
    // the panes' own size limits.
    moveProgressStuffToX(split->sizes().value(0));
}

void CommandController::windowDidResize()
{
    moveProgressStuffToX(m_window.horizontalSplitView()->sizes().value(0));
}

void CommandController::moveProgressStuffToX(int x)
{
    m_progressX = x;
    m_window.setProgressLineOffset(x);
}

// --- handlers of the program, file and help menus ---

void CommandController::showAboutPanel()
{
    // The QPointer becomes null once the panel is destroyed, so a panel that still exists is
    // brought forward and otherwise a new one is made.
    if (m_aboutPanel) {
        m_aboutPanel->raise();
        m_aboutPanel->activateWindow();
        return;
    }
    m_aboutPanel = makeAboutPanel(&m_window);
    if (m_aboutPanel)
        m_aboutPanel->show();
}

void CommandController::preferencesAction()
{
    if (QVPreferencesWindowController* preferences = QVPreferencesWindowController::sharedPreferencesWindowController())
        preferences->showWindow();
}

void CommandController::removeEncryptionOfDatabase()
{
    QVLegacyDatabase::shared().removeEncryptionOfDatabase();
}

void CommandController::addSmartFolder()
{
    m_smartlistEditorWindowController = beginSmartFolderEditor(&m_window);
}

void CommandController::outlineDoubleAction(const QModelIndex& index)
{
    mainwindow::MainWindowController* main = m_delegate.mainWindowController();
    const auto folder = main ? main->sourceListModel().smartFolderAt(index) : nullptr;
    // While an editor is still tracked, a double-click opens no second one, which would replace
    // the pointer to the first.
    if (folder && !m_smartlistEditorWindowController)
        m_smartlistEditorWindowController = beginSmartFolderEditor(&m_window, folder->uniqueID());
}

void CommandController::saveAction()
{
    if (auto saved = m_delegate.save(); !saved)
        m_delegate.presentError(saved.error().message);
}

void CommandController::performFind()
{
    // Found by object name: if the filter bar's field is renamed, Find silently does nothing.
    // Selecting the old text lets typing replace it.
    if (auto* field = m_window.filterBar()->findChild<QLineEdit*>(QStringLiteral("searchField"))) {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    }
}

void CommandController::visitWebsite()
{
    // A missing setting yields an empty, invalid URL, which ends in the log branch below.
    const QUrl url(platform::Bundle::mainBundle().objectForInfoDictionaryKey(kWebsiteKey).toString());
    // Only a web page of the installation's setting, and only over https.
    if (url.isValid() && url.scheme() == QStringLiteral("https"))
        QDesktopServices::openUrl(url);
    else
        platform::logError(QStringLiteral("The product web page (%1) is not set to an https address.").arg(kWebsiteKey));
}

void CommandController::credentialsHelp()
{
    QVCredentialsExplanationWindowController::showExplanationWindow();
}

} // namespace app::commands
