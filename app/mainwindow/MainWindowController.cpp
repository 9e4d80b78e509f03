/*
 * Runs the main window: it ties source list, filter bar, transaction table, note editor, quick
 * info and progress line to one store context. The source list selection and the filter bar each
 * yield predicates; handleArrayControllerPredicateDidUpdate joins them and
 * fetchTransactionsForArrayController fills the table, from an in-memory search index when one is
 * ready and from the store otherwise. A selected transaction loads its note, and typing writes
 * back to the context at once. Flags such as m_reloadingOutline, m_loadingNote and the delegate's
 * ignoreSelectedTransactionsChanged keep changes made by code from being taken for the user's, so
 * they must enclose exactly the calls they guard.
 */
#include "app/mainwindow/MainWindowController.h"

#include "app/QVAppDelegate.h"
#include "app/cells/QVAccountCellDelegate.h"
#include "app/cells/QVQuickInfoOblongDelegate.h"
#include "app/cells/QVTwoLinesCellDelegate.h"
#include "app/mainwindow/AfterNextPaint.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/quickinfo/QuickInfoCalculator.h"
#include "app/quickinfo/QuickInfoModel.h"
#include "app/smartfolders/QVSmartFolderPredicateTranslator.h"
#include "app/sourcelist/QVOutlineView.h"
#include "app/sourcelist/SourceListModel.h"
#include "app/transactions/QVFilterBar.h"
#include "app/transactions/TransactionColumns.h"
#include "app/transactions/TransactionFetchPredicate.h"
#include "app/transactions/TransactionListModel.h"
#include "app/transactions/TransactionSearchIndex.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QVSmartFolder.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/UndoManager.h"
#include "store/preferences/QVPreferencesManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>

#include <cmath>
#include <unordered_set>
#include <utility>

namespace app::mainwindow {

using sourcelist::ItemKind;
using sourcelist::SourceListModel;

namespace {

const QString kSelectedOutlineRowsKey = QStringLiteral("selected outline rows");
// The two prefixes tell account IDs from smart folder IDs in the one stored list of selected rows.
// Changing either makes restoreSourceListSelection ignore the selections stored so far.
const QString kAccountPrefix = QStringLiteral("account:");
const QString kFolderPrefix = QStringLiteral("smartFolder:");
// Typing restarts this wait, so the list is fetched again only after a pause in the typing. The
// note itself is written to the context at each change and does not wait.
constexpr int kNotesDebounceMilliseconds = 600;
// Changes to the context restart this wait. With changes at 0, 400 and 900 ms the index is built
// once, at about 1900 ms, rather than three times.
constexpr int kSearchIndexSettleMilliseconds = 1000;
// A window not shown, or shown late, gets the rest of its list after this wait all the same.
constexpr int kLongestWaitForFirstPaintMs = 500;

QString bundleName()
{
    const QString name = platform::Bundle::mainBundle().name();
    return name.isEmpty() ? QStringLiteral("Quorvel") : name;
}

} // namespace

MainWindowController::MainWindowController(QVAppDelegate& delegate, QObject* parent)
    : QObject(parent), m_delegate(delegate)
{
    m_window = std::make_unique<QVMainWindow>(m_filter);
    m_sourceList = new SourceListModel(this);
    m_transactions = new transactions::TransactionListModel(this);
    m_quickInfo = new quickinfo::QuickInfoModel(this);

    // Source list.
    auto* outline = m_window->outlineView();
    // The model is set before the signals are connected, because setModel gives the view a new
    // selection model; a connection made to the earlier one would stay silent. The transaction
    // table below needs the same order.
    outline->setModel(m_sourceList);
    outline->setItemDelegate(new cells::QVAccountCellDelegate(outline));
    connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_reloadingOutline)
            outlineViewSelectionDidChange();
    });
    connect(outline, &sourcelist::QVOutlineView::deleteRequested, this, &MainWindowController::removeSelectedSourceListItems);

    // Quick info.
    auto* quick = m_window->quickInfoTableView();
    quick->setModel(m_quickInfo);
    m_bubbleDelegate = new cells::QVQuickInfoOblongDelegate(quick);
    quick->setItemDelegateForColumn(1, m_bubbleDelegate);
    connect(quick, &QWidget::customContextMenuRequested, this, [this, quick](const QPoint& at) {
        // The row is kept in a member while the menu is open, since exec returns only after the
        // menu closes and copyQuickInfoValue reads the row from there. A click beside the rows
        // gives -1, and Copy is enabled only if the clicked row has a value.
        m_clickedQuickInfoRow = quick->indexAt(at).row();
        QMenu menu;
        QAction* copy = menu.addAction(QCoreApplication::translate("MainWindow", "Copy"));
        copy->setEnabled(!clickedQuickInfoValue().isEmpty());
        connect(copy, &QAction::triggered, this, &MainWindowController::copyQuickInfoValue);
        menu.exec(quick->viewport()->mapToGlobal(at));
        m_clickedQuickInfoRow = -1;
    });

    // Transaction table.
    auto* table = m_window->transactionsTableView();
    table->setModel(m_transactions);
    table->setItemDelegate(new cells::QVTwoLinesCellDelegate(table));
    for (int c = 0; c < transactions::kColumnCount; ++c)
        table->setColumnWidth(c, transactions::columnInfo(c).defaultWidth);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindowController::tableViewSelectionDidChange);
    connect(table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &MainWindowController::sortIndicatorChanged);
    // While a fetch is filling the table the delegate's flag is up and this does nothing; the
    // fetch refreshes quick info and title once at its end.
    connect(m_transactions, &transactions::TransactionListModel::contentChanged, this, [this] {
        if (!m_delegate.ignoreSelectedTransactionsChanged()) {
            updateQuickInfo();
            updateMainWindowTitle();
        }
    });

    // Filter bar.
    m_filter.setDelegate([this](QVFilterViewController&, const std::optional<store::Predicate>& predicate) {
        // The predicate is stored first because the fetch in the last line reads it.
        // prepareSearchIndex returns at once and builds in the background, so a search typed
        // before the index is ready goes through the store.
        m_filterPredicate = predicate;
        prepareSearchIndex();
        handleArrayControllerPredicateDidUpdate();
    });

    // Notes.
    m_textDidChangeTimer = new QTimer(this);
    m_textDidChangeTimer->setSingleShot(true);
    m_textDidChangeTimer->setInterval(kNotesDebounceMilliseconds);
    connect(m_textDidChangeTimer, &QTimer::timeout, this, &MainWindowController::handleTextDidChangeTimer);
    m_searchIndexTimer = new QTimer(this);
    m_searchIndexTimer->setSingleShot(true);
    m_searchIndexTimer->setInterval(kSearchIndexSettleMilliseconds);
    connect(m_searchIndexTimer, &QTimer::timeout, this, &MainWindowController::prepareSearchIndex);
    connect(m_window->userNotesTextView(), &QTextEdit::textChanged, this, &MainWindowController::textDidChange);

    // Undo and redo.
    connect(m_window->undoAction(), &QAction::triggered, this, &MainWindowController::undo);
    connect(m_window->redoAction(), &QAction::triggered, this, &MainWindowController::redo);
    updateUndoActions();
}

MainWindowController::~MainWindowController()
{
    // A build still running in the thread pool owns a share of this flag, so it can read it after
    // the controller is gone.
    if (m_cancelSearchIndex)
        m_cancelSearchIndex->store(true);
    // The models stop following the context before the window goes.
    m_transactions->setContext(nullptr);
}

// A null context is allowed: the models let go of theirs, the search index is dropped and undo and
// redo are disabled. This does not fetch the transaction list; that takes a call of
// handleArrayControllerPredicateDidUpdate or fetchTransactionsForArrayController.
void MainWindowController::setContext(store::ManagedObjectContext* context)
{
    m_context = context;
    m_sourceList->setContext(context);
    m_transactions->setContext(context);
    invalidateSearchIndex();
    // Without this, the undo manager of the previous context would go on refreshing the menu
    // items.
    disconnect(m_undoStateConnection);
    if (m_context) {
        connect(&m_context->notifier(), &store::ContextNotifier::objectsDidChange, this,
                [this] { invalidateSearchIndex(); m_searchIndexTimer->start(); });
        m_undoStateConnection = connect(&m_context->undoManager(), &store::UndoManager::stateChanged, this,
                                        &MainWindowController::updateUndoActions);
    }
    updateUndoActions();
}

// --- undo ---

void MainWindowController::updateUndoActions()
{
    // Runs at each state change of the undo manager, so that the menu items name the step that
    // would be undone or redone next.
    QAction* undo = m_window->undoAction();
    QAction* redo = m_window->redoAction();
    if (!m_context) {
        undo->setEnabled(false);
        redo->setEnabled(false);
        return;
    }
    const store::UndoManager& manager = m_context->undoManager();
    undo->setEnabled(manager.canUndo());
    undo->setText(manager.undoMenuItemTitle());
    redo->setEnabled(manager.canRedo());
    redo->setText(manager.redoMenuItemTitle());
}

void MainWindowController::undo()
{
    // The views are refreshed only when the manager reports that something was undone; with no
    // context or nothing to undo, list and note stay as they are.
    if (m_context && m_context->undoManager().undo())
        showUndoneChanges();
}

void MainWindowController::redo()
{
    if (m_context && m_context->undoManager().redo())
        showUndoneChanges();
}

// Shared by undo and redo. The pending note timer is stopped because the fetch it would start is
// made here right away.
void MainWindowController::showUndoneChanges()
{
    // The list followed the changed records already; folders and the note are shown anew.
    m_textDidChangeTimer->stop();
    reloadOutlineView();
    handleArrayControllerPredicateDidUpdate();
    const auto selected = selectedTransactions();
    // The note is loaded explicitly: tableViewSelectionDidChange leaves the editor alone when the
    // same transaction stays selected and its note was edited, so the text from before the undo
    // would remain on screen and the next keystroke would write it back.
    loadNoteOfTransaction(selected.empty() ? nullptr : selected.front());
}

// Drops the index and all that was derived from it. A running build is told to stop, and since the
// member no longer holds its flag, a result that arrives anyway is discarded. Clearing
// m_buildingSearchIndex lets a new build start before the old one has ended.
void MainWindowController::invalidateSearchIndex()
{
    if (m_cancelSearchIndex)
        m_cancelSearchIndex->store(true);
    m_cancelSearchIndex.reset();
    m_buildingSearchIndex = false;
    m_searchIndex.reset();
    m_searchBase = {};
}

// An index covers one search category, so one built for another category does not count as ready.
bool MainWindowController::searchIndexReady() const
{
    return m_searchIndex && m_searchIndex->category() == m_filter.searchCategory();
}

// Starts a build unless one is running or the index at hand fits the category. May be called as
// often as wanted; the filter bar does so at each change.
void MainWindowController::prepareSearchIndex()
{
    if (!m_context || searchIndexReady() || m_buildingSearchIndex)
        return;
    // An index for the wrong category is released before the new one is built, so that the two are
    // not held in memory together.
    if (m_searchIndex && m_searchIndex->category() != m_filter.searchCategory())
        m_searchIndex.reset();
    m_buildingSearchIndex = true;
    // The flag does two jobs: setting it stops the build, and its address identifies the build, so
    // a result can be matched with the request that is current when it arrives.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancelSearchIndex = cancel;
    // The worker gets the path, the model and the category by value. It must not touch m_context
    // or other members, which belong to the main thread and may change or vanish meanwhile.
    const QString path = m_context->persistentStore().path();
    auto model = m_context->persistentStore().sharedModel();
    const unsigned category = m_filter.searchCategory();
    QPointer<MainWindowController> self(this);
    QThreadPool::globalInstance()->start([self, cancel, path, model, category] {
        auto index = transactions::TransactionSearchIndex::build(path, *model, category, cancel.get());
        // The result is handed over in the main thread. The controller is looked at only there,
        // through the QPointer, so it cannot be destroyed between the check and the use.
        QMetaObject::invokeMethod(qApp, [self, cancel, index] {
            if (!self || cancel->load() || self->m_cancelSearchIndex != cancel)
                return;
            self->m_buildingSearchIndex = false;
            self->m_searchIndex = index;
            // The category changed while this one was read: read the current one.
            if (index && !self->searchIndexReady()) {
                // Runs only if an index came back. A build that gave none is not repeated from
                // here, which would loop for as long as it failed; the next filter or context
                // change tries again.
                self->prepareSearchIndex();
                return;
            }
            // The list without words is what the first letter will narrow: read it now.
            self->ensureSearchBase();
        }, Qt::QueuedConnection);
    });
}

// Makes m_searchBase hold the index rows of the list as it would be without search words, in the
// current order. Returns false if there is no fitting index, if the context has unsaved changes,
// which an index built from the store's path does not know, or if a fetch fails; the caller then
// searches through the store.
bool MainWindowController::ensureSearchBase()
{
    if (!searchIndexReady() || !m_context || m_context->hasChanges())
        return false;
    const bool showInternal = platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("doShowInternalTransactions"));
    // Takes the filter bar's direction predicate, not m_filterPredicate, which would bring the
    // search words in and make the base differ at each keystroke.
    const store::Predicate base = transactions::composeFetchPredicate(m_accountPredicate, m_smartFolderPredicate,
                                                                      m_filter.directionPredicate(), showInternal);
    // The key describes what the base depends on: category, predicate and order. A sort by
    // paymentDate, newest first, appends "|paymentDate-". A setting that affects the listed rows
    // or their order must go into it, or an outdated base is used again.
    QString key = QStringLiteral("%1|%2").arg(m_searchIndex->category()).arg(base.toString());
    for (const auto& s : m_sorts)
        key += QStringLiteral("|%1%2").arg(s.keyPath, s.ascending ? QStringLiteral("+") : QStringLiteral("-"));
    // The index is compared as well, because row numbers belong to one index: after a rebuild the
    // same key would lead to rows of the old one.
    if (key == m_searchBase.key && m_searchBase.index == m_searchIndex)
        return true;
    // Clearing the whole base also drops lastWords and lastFound, so searchWithIndex cannot narrow
    // a result found under another order or predicate. It happens before the steps that can fail;
    // a failure leaves an empty base, and the next call tries again.
    m_searchBase = {};
    // The list shown without words is the base already: a million IDs are not fetched twice. (An
    // empty list may be a failed fetch, and a list still waiting for its rest holds only its first
    // screen; both are asked again.)
    const auto& listed = m_transactions->sortDescriptors();
    // Both predicate and order must match, since the search result keeps the order of the base
    // rows and is shown without being sorted again.
    const bool listShowsBase = listComplete() && m_transactions->rowCount() > 0 && m_transactions->predicate() == base &&
                               listed.size() == m_sorts.size() &&
                               std::equal(listed.begin(), listed.end(), m_sorts.begin(), [](const auto& a, const auto& b) {
                                   return a.keyPath == b.keyPath && a.ascending == b.ascending;
                               });
    auto ids = listShowsBase ? store::Result<std::vector<qint64>>(m_transactions->objectIDs())
                             : m_context->fetchObjectIDs(store::FetchRequest(QString::fromUtf8(QVPayPalTransaction::entityName), base, m_sorts));
    if (!ids)
        return false;
    auto rows = m_searchIndex->rows(ids.value());
    if (!rows)
        return false;
    m_searchBase.index = m_searchIndex;
    m_searchBase.key = key;
    m_searchBase.rows = std::move(*rows);
    return true;
}

// Answers a search from memory and returns the object IDs in list order. No value means the index
// could not answer and the store must be asked, whereas an empty vector means that nothing
// matches.
std::optional<std::vector<qint64>> MainWindowController::searchWithIndex()
{
    const QStringList words = QVFilterViewController::searchWords(m_filter.searchString());
    if (words.isEmpty() || !ensureSearchBase())
        return std::nullopt;
    // More letters of the same words can only narrow the last result.
    const QStringList& lastWords = m_searchBase.lastWords;
    // Word by word, the new search must contain the old one. After "ab", the words "abc x" narrow:
    // "abc" contains "ab", and "x" can only remove more. After "abc", the shorter "ab" does not,
    // so the search starts again from the full base; the last result lacks rows that match only
    // "ab".
    bool narrowing = !lastWords.isEmpty() && words.size() >= lastWords.size();
    for (qsizetype i = 0; narrowing && i < lastWords.size(); ++i)
        narrowing = words[i].contains(lastWords[i]);
    const auto& index = *m_searchBase.index;
    auto found = index.filter(narrowing ? m_searchBase.lastFound : m_searchBase.rows, words);
    if (!found)
        return std::nullopt;
    std::vector<qint64> ids;
    ids.reserve(found->size());
    for (const transactions::FoldedTexts::Row row : *found)
        ids.push_back(index.id(row));
    // Words and result are stored as a pair, and only after the IDs were read from the result,
    // since the move below empties it.
    m_searchBase.lastWords = words;
    m_searchBase.lastFound = std::move(*found);
    return ids;
}

// --- source list ---

void MainWindowController::reloadOutlineView()
{
    // The selection is remembered by ID, not by index, because a reload may move or remove rows.
    const QStringList accounts = selectedAccountIDs();
    QStringList folders;
    for (const auto& f : selectedSmartFolders())
        folders << f->uniqueID();
    m_reloadingOutline = true;
    m_sourceList->reload(m_delegate.activeAccountIDs(), m_delegate.accountsWithCredentialTroubles());
    expandGroups();
    // The flag falls before the selection is restored, so that a change caused by restoring does
    // reach outlineViewSelectionDidChange. If the selected rows are all gone there may be no
    // signal at all, which is why the IDs are compared below.
    m_reloadingOutline = false;
    const QStringList before = accounts + folders;
    selectSourceListItems(accounts, folders);
    QStringList after = selectedAccountIDs();
    for (const auto& f : selectedSmartFolders())
        after << f->uniqueID();
    // Rows that disappeared change the predicates.
    if (after != before)
        outlineViewSelectionDidChange();
}

void MainWindowController::expandGroups()
{
    auto* outline = m_window->outlineView();
    for (const QVOutlineGroup& g : m_sourceList->groups())
        if (g.isExpanded())
            outline->expand(m_sourceList->groupIndex(QVOutlineGroup::Type(g.type())));
}

// Gives the IDs by group and then by row, as they stand in the list, because the selection model
// returns rows in no promised order. The fixed order also lets reloadOutlineView compare the lists
// from before and after.
QStringList MainWindowController::selectedAccountIDs() const
{
    QStringList ids;
    QModelIndexList rows = m_window->outlineView()->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.parent().row() != b.parent().row() ? a.parent().row() < b.parent().row() : a.row() < b.row();
    });
    for (const QModelIndex& i : rows) {
        const QString id = m_sourceList->accountIDAt(i);
        // Rows of accounts that are not in the store are skipped.
        if (!id.isEmpty() && m_sourceList->existingAccount(id))
            ids << id;
    }
    return ids;
}

std::vector<std::shared_ptr<QVSmartFolder>> MainWindowController::selectedSmartFolders() const
{
    std::vector<std::shared_ptr<QVSmartFolder>> folders;
    QModelIndexList rows = m_window->outlineView()->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows)
        if (auto f = m_sourceList->smartFolderAt(i))
            folders.push_back(f);
    return folders;
}

// Turns the selected rows into the account and smart folder predicates. It does not fetch; it
// posts a notification that the predicates changed.
void MainWindowController::outlineViewSelectionDidChange()
{
    QStringList accountIDs;
    QModelIndexList rows = m_window->outlineView()->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.parent().row() != b.parent().row() ? a.parent().row() < b.parent().row() : a.row() < b.row();
    });
    std::vector<store::Predicate> folderPredicates;
    for (const QModelIndex& i : rows) {
        if (SourceListModel::kindOf(i) == ItemKind::Account) {
            // Unlike in selectedAccountIDs, an account without a record in the store counts here,
            // so its ID still takes part in the predicate.
            accountIDs << m_sourceList->accountIDAt(i);
        } else if (auto folder = m_sourceList->smartFolderAt(i)) {
            // A stored predicate that cannot be read selects nothing rather than everything.
            folderPredicates.push_back(folder->predicate().value_or(store::Predicate::falsePredicate()));
        }
    }
    m_accountPredicate = transactions::accountPredicateForIDs(accountIDs);
    // No folder means no restriction by folder, one is used as it is, and several are joined with
    // "or": with two folders selected, the list shows transactions that match either.
    if (folderPredicates.empty())
        m_smartFolderPredicate.reset();
    else if (folderPredicates.size() == 1)
        m_smartFolderPredicate = folderPredicates.front();
    else
        m_smartFolderPredicate = store::Predicate::orPredicate(std::move(folderPredicates));
    // migrateSmartFolderPredicate: relative dates refer to this moment.
    if (m_smartFolderPredicate)
        m_smartFolderPredicate = QVSmartFolderPredicateTranslator().migratedSmartFolderPredicateForPredicate(*m_smartFolderPredicate);
    platform::NotificationCenter::defaultCenter().post(kQVPredicatesDidChangeNotification);
}

// Replaces the selection by the rows of these IDs. IDs without a row are skipped, and two empty
// lists clear the selection. The rows are gathered first and selected in one call, so
// selectionChanged comes once and not for each row.
void MainWindowController::selectSourceListItems(const QStringList& accountIDs, const QStringList& smartFolderIDs)
{
    QItemSelection selection;
    for (const QString& id : accountIDs)
        if (const QModelIndex i = m_sourceList->indexOfAccount(id); i.isValid())
            selection.select(i, i);
    for (const QString& id : smartFolderIDs)
        if (const QModelIndex i = m_sourceList->indexOfSmartFolder(id); i.isValid())
            selection.select(i, i);
    m_window->outlineView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void MainWindowController::selectFirstAccount()
{
    if (!m_sourceList->accountIDs().isEmpty())
        selectSourceListItems({m_sourceList->accountIDs().first()}, {});
}

// Deletes the selected smart folders only; any other selected row just beeps. The folders are
// collected before the first deletion, because deleting may change the rows.
void MainWindowController::removeSelectedSourceListItems()
{
    const QModelIndexList rows = m_window->outlineView()->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    std::vector<std::shared_ptr<QVSmartFolder>> folders;
    for (const QModelIndex& i : rows) {
        if (auto f = m_sourceList->smartFolderAt(i))
            folders.push_back(f);
        else
            QApplication::beep();
    }
    if (folders.empty() || !m_context)
        return;
    {
        // One edit spans all deletions, so a single undo brings the folders back together. The
        // enclosing block ends the edit before the save.
        store::UndoableEdit edit(*m_context, folders.size() == 1
                                                 ? QCoreApplication::translate("MainWindow", "Delete Smart Folder")
                                                 : QCoreApplication::translate("MainWindow", "Delete Smart Folders"));
        for (const auto& f : folders)
            (void)m_context->deleteObject(f);
    }
    (void)m_delegate.save(); // a failed save is not reported here
    reloadOutlineView();
}

void MainWindowController::storeSourceListSelection() const
{
    QStringList ids;
    for (const QString& id : selectedAccountIDs())
        ids << kAccountPrefix + id;
    for (const auto& f : selectedSmartFolders())
        ids << kFolderPrefix + f->uniqueID();
    platform::UserDefaults::standardUserDefaults().setObject(kSelectedOutlineRowsKey, ids);
}

void MainWindowController::restoreSourceListSelection()
{
    const QVariant stored = platform::UserDefaults::standardUserDefaults().objectForKey(kSelectedOutlineRowsKey);
    QStringList accounts, folders;
    // Anything but a list of IDs (an older form) leaves the list without a selection.
    if (stored.canConvert<QStringList>() && stored.typeId() != QMetaType::QByteArray)
        for (const QString& id : stored.toStringList()) {
            // "smartFolder:F1" gives the folder ID "F1". An entry with neither prefix is ignored,
            // and an ID whose row no longer exists is skipped by selectSourceListItems.
            if (id.startsWith(kAccountPrefix))
                accounts << id.mid(kAccountPrefix.size());
            else if (id.startsWith(kFolderPrefix))
                folders << id.mid(kFolderPrefix.size());
        }
    selectSourceListItems(accounts, folders);
}

// --- transaction list ---

void MainWindowController::setTransactionsSortDescriptors(std::vector<store::SortDescriptor> sorts)
{
    m_sorts = std::move(sorts);
    auto* header = m_window->transactionsTableView()->horizontalHeader();
    const int column = m_sorts.empty() ? -1 : transactions::columnForSortKeyPath(m_sorts.front().keyPath);
    // Moving the indicator would otherwise emit sortIndicatorChanged, which replaces m_sorts,
    // stores it as a preference and fetches. On the line below, m_sorts.front() is read only if a
    // column was found, hence never on an empty list.
    QSignalBlocker block(header);
    header->setSortIndicator(column, column >= 0 && m_sorts.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void MainWindowController::unarchiveAndSetSortDescriptorsForTableView()
{
    auto stored = QVPreferencesManager::sharedQVPreferencesManager().mainTableViewSortDescriptors();
    std::vector<store::SortDescriptor> sorts;
    if (stored && !stored->empty()) {
        // Keys that no column sorts by (or that the store cannot resolve) are dropped.
        for (const auto& s : *stored)
            if (transactions::columnForSortKeyPath(s.keyPath) >= 0)
                sorts.push_back(s);
    }
    if (sorts.empty())
        sorts = {{QStringLiteral("paymentDate"), false}};
    setTransactionsSortDescriptors(std::move(sorts));
}

// Handles a click on a column header. Ascending by a name column gives two keys, that column and
// then paymentDate descending; the date column gives one. The predicate is unchanged, so the list
// is fetched directly.
void MainWindowController::sortIndicatorChanged(int column, Qt::SortOrder order)
{
    const transactions::ColumnInfo& info = transactions::columnInfo(column);
    std::vector<store::SortDescriptor> sorts = {{QString::fromLatin1(info.sortKeyPath), order == Qt::AscendingOrder}};
    // Ties in the date order, newest first, so equal names keep a stable order.
    if (info.column != transactions::Column::Date)
        sorts.push_back({QStringLiteral("paymentDate"), false});
    m_sorts = sorts;
    QVPreferencesManager::sharedQVPreferencesManager().setMainTableViewSortDescriptors(m_sorts);
    fetchTransactionsForArrayController();
}

// The preference for internal transactions is read at each call, so a changed setting takes effect
// with the next one.
void MainWindowController::handleArrayControllerPredicateDidUpdate()
{
    const bool showInternal = platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("doShowInternalTransactions"));
    m_fetchPredicate = transactions::composeFetchPredicate(m_accountPredicate, m_smartFolderPredicate, m_filterPredicate, showInternal);
    fetchTransactionsForArrayController();
}

// Fills the table for m_fetchPredicate and m_sorts, then selects the stored transactions again.
// There are three sources, tried in turn: the search index, the first screen of a long list, and a
// full fetch.
void MainWindowController::fetchTransactionsForArrayController()
{
    if (!m_delegate.canOpenDatabase() || !m_context)
        return;
    auto* table = m_window->transactionsTableView();
    // Refilling can change the selection. With the flag up, the stored IDs are not overwritten: if
    // a search hides the selected transaction, it stays stored and is selected again once the
    // search is cleared.
    m_delegate.setIgnoreSelectedTransactionsChanged(true);
    // The shortcut is used up by the first fetch that gets this far, whether or not it helps.
    const bool firstScreenFirst = std::exchange(m_firstScreenFirst, false);
    m_restOfList.reset(); // this fetch replaces any list still waiting for its rest
    if (auto found = searchWithIndex())
        m_transactions->setObjectIDs(std::move(*found), m_fetchPredicate, m_sorts);
    else if (!(firstScreenFirst && listFirstScreen()) && !m_transactions->fetch(m_fetchPredicate, m_sorts))
        platform::logDebug(QStringLiteral("The transaction list could not be fetched."));
    const QStringList stored = QVPreferencesManager::sharedQVPreferencesManager().selectedTransactionIDs();
    if (!stored.isEmpty() && m_transactions->rowCount() > 0) {
        if (const auto objectIDs = storedSelectionObjectIDs(stored); !objectIDs.empty()) {
            QItemSelection selection;
            int firstRow = -1;
            for (const int row : m_transactions->rowsOfObjectIDs(objectIDs)) {
                if (row < 0)
                    continue;
                // The range covers all columns, because selectedRows reports only rows that are
                // selected across their full width.
                selection.select(m_transactions->index(row, 0), m_transactions->index(row, transactions::kColumnCount - 1));
                if (firstRow < 0 || row < firstRow)
                    firstRow = row;
            }
            table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
            // Makes the topmost selected row current. NoUpdate keeps the selection just made; the
            // default way of moving the current index could replace it.
            if (firstRow >= 0)
                table->selectionModel()->setCurrentIndex(m_transactions->index(firstRow, 0), QItemSelectionModel::NoUpdate);
        }
    }
    // Called by hand, with the flag still up, so the note follows the new selection while the
    // stored IDs stay untouched.
    tableViewSelectionDidChange();
    m_delegate.setIgnoreSelectedTransactionsChanged(false);
    updateQuickInfo();
    updateMainWindowTitle();
}

// Looks up the object IDs for stored transaction IDs. Needs a context, which the callers check
// first. The result may hold IDs that are not listed, and a failed fetch gives an empty result, so
// nothing is selected.
std::vector<qint64> MainWindowController::storedSelectionObjectIDs(const QStringList& transactionIDs)
{
    // Only listed rows are selected, so the list's predicate is not evaluated again. A few IDs are
    // sought as equalities, which the store answers from its index of transaction IDs (its form of
    // IN reads every transaction, at each keystroke).
    constexpr qsizetype kSoughtOneByOne = 64;
    const QString key = QStringLiteral("transactionID");
    std::vector<store::Predicate> equalities;
    store::ValueList ids;
    for (const QString& id : transactionIDs) {
        ids << store::Value(id);
        // Up to 64 IDs become equalities joined with "or". With 65 the vector stays empty, and
        // that is what chooses the IN form below.
        if (transactionIDs.size() <= kSoughtOneByOne)
            equalities.push_back(store::Predicate::comparison(store::Expression::keyPath(key), store::ComparisonOperator::Equal,
                                                              store::Expression::constant(store::Value(id))));
    }
    const store::Predicate predicate =
        equalities.empty() ? store::Predicate::comparison(store::Expression::keyPath(key), store::ComparisonOperator::In,
                                                          store::Expression::constant(store::Value(ids)))
                           : store::Predicate::orPredicate(std::move(equalities));
    auto r = m_context->fetchObjectIDs(store::FetchRequest(QString::fromUtf8(QVPayPalTransaction::entityName), predicate));
    return r ? std::move(r.value()) : std::vector<qint64>{};
}

// Lists the first rows at once and leaves the rest to listRestOfTransactions. Returns false, with
// the table untouched, when the shortcut does not apply; the caller then fetches the whole list.
bool MainWindowController::listFirstScreen()
{
    // More rows than any screen shows; the date index yields them at once. Other orders and
    // filters read every row for the first few too, so they are fetched whole.
    constexpr int kFirstScreenRows = 500;
    if (!m_context || m_context->hasChanges() || m_accountPredicate || m_smartFolderPredicate || m_filterPredicate
        || m_sorts.empty() || m_sorts.front().keyPath != QLatin1String("paymentDate"))
        return false;
    store::FetchRequest request(QString::fromUtf8(QVPayPalTransaction::entityName), m_fetchPredicate, m_sorts);
    request.limit = kFirstScreenRows;
    auto first = m_context->fetchObjectIDs(request);
    if (!first)
        return false;
    // 499 rows are surely the whole list. Exactly 500 may have been cut off by the limit, so they
    // count as incomplete.
    const bool whole = first.value().size() < size_t(kFirstScreenRows);
    if (!whole) {
        // A selected row further down must be selected (and scrolled to) as the whole list would.
        const std::unordered_set<qint64> shown(first.value().begin(), first.value().end());
        const QStringList stored = QVPreferencesManager::sharedQVPreferencesManager().selectedTransactionIDs();
        for (qint64 id : stored.isEmpty() ? std::vector<qint64>{} : storedSelectionObjectIDs(stored))
            if (!shown.count(id))
                return false;
    }
    m_transactions->setObjectIDs(std::move(first.value()), m_fetchPredicate, m_sorts);
    if (!whole) {
        // The generation is taken after the rows were set and identifies this very list. While
        // m_restOfList has a value, updateMainWindowTitle leaves the title alone, so the bare name
        // set below stays until the count is known.
        m_restOfList = m_transactions->generation();
        m_delegate.adjustMainWindowTitle(bundleName()); // no count until it is known
        AfterNextPaint::run(m_window->transactionsTableView()->viewport(), kLongestWaitForFirstPaintMs, this,
                            [this] { listRestOfTransactions(); });
    }
    return true;
}

void MainWindowController::listRestOfTransactions()
{
    if (!m_restOfList)
        return;
    // Clearing the member first matters: updateMainWindowTitle at the end would otherwise still
    // take the list for incomplete and show no count.
    const quint64 generation = *std::exchange(m_restOfList, std::nullopt);
    // A fetch or an update since has listed the whole list already.
    if (m_context && m_transactions->generation() == generation) {
        m_delegate.setIgnoreSelectedTransactionsChanged(true);
        auto all = m_context->fetchObjectIDs(
            store::FetchRequest(QString::fromUtf8(QVPayPalTransaction::entityName), m_fetchPredicate, m_sorts));
        // Extends the list on screen instead of replacing it. If the model refuses, or the fetch
        // failed, the list is fetched whole; the shortcut is used up by then, so this cannot go
        // round in circles.
        const bool continued = all && m_transactions->continueObjectIDs(std::move(all.value()));
        m_delegate.setIgnoreSelectedTransactionsChanged(false);
        if (!continued) {
            fetchTransactionsForArrayController(); // the store changed meanwhile: listed anew
            return;
        }
    }
    updateQuickInfo();
    updateMainWindowTitle();
}

void MainWindowController::updateMainWindowTitle()
{
    if (m_restOfList)
        return; // the count is known once the rest is listed
    m_delegate.adjustMainWindowTitle(transactions::mainWindowTitle(bundleName(), m_transactions->rowCount()));
}

// Sorted by row, so that the first entry is the topmost selected transaction, the one whose note
// the editor shows.
std::vector<std::shared_ptr<QVPayPalTransaction>> MainWindowController::selectedTransactions() const
{
    std::vector<std::shared_ptr<QVPayPalTransaction>> out;
    QModelIndexList rows = m_window->transactionsTableView()->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows)
        if (auto t = m_transactions->transactionAtRow(i.row()))
            out.push_back(t);
    return out;
}

// --- notes ---

void MainWindowController::loadNoteOfTransaction(const std::shared_ptr<QVPayPalTransaction>& transaction)
{
    QTextEdit* notes = m_window->userNotesTextView();
    // Filling the editor emits textChanged. Without this flag commitEditing would run while
    // m_noteObjectID still names the previous transaction, and would write the new text into that
    // one's note.
    m_loadingNote = true;
    // Typing into another note (or into this one again later) is an undo step of its own.
    if (m_context)
        m_context->undoManager().breakCoalescing();
    if (!transaction) {
        notes->clear();
        notes->setReadOnly(true);
        notes->setPlaceholderText(QCoreApplication::translate("MainWindow", "Select a transaction to write a note about it."));
        // Zero stands for no open note, and commitEditing then writes nothing.
        m_noteObjectID = 0;
    } else {
        notes->setPlaceholderText(QCoreApplication::translate("MainWindow", "Write a note about this transaction."));
        std::optional<QVAttributedText> note;
        if (auto info = transaction->additionalInfo())
            note = info->note();
        if (!note)
            notes->clear();
        else if (!note->html.isEmpty())
            notes->setHtml(note->html);
        else
            notes->setPlainText(note->string);
        notes->setReadOnly(false);
        m_noteObjectID = transaction->objectID();
    }
    m_noteEdited = false;
    m_loadingNote = false;
}

void MainWindowController::tableViewSelectionDidChange()
{
    const auto selected = selectedTransactions();
    const auto first = selected.empty() ? nullptr : selected.front();
    // A refill that keeps the same transaction selected leaves the editor (and its cursor) alone.
    if (!(first && first->objectID() == m_noteObjectID && m_noteEdited))
        loadNoteOfTransaction(first);
    if (!m_delegate.ignoreSelectedTransactionsChanged()) {
        QStringList ids;
        for (const auto& t : selected)
            ids << t->transactionID();
        QVPreferencesManager::sharedQVPreferencesManager().setSelectedTransactionIDs(ids);
    }
}

// Each change goes into the context at once; the timer only delays the new fetch, which is needed
// because the note may decide whether the transaction still matches the filter.
void MainWindowController::textDidChange()
{
    if (m_loadingNote)
        return;
    if (!commitEditing())
        return;
    m_textDidChangeTimer->start();
}

// Writes the editor's text into the note it belongs to. Returns false only if a new info record
// could not be inserted; having nothing to write counts as success.
bool MainWindowController::commitEditing()
{
    if (!m_context || m_noteObjectID == 0)
        return true;
    const int row = m_transactions->rowOfObjectID(m_noteObjectID);
    const auto transaction = m_transactions->transactionAtRow(row);
    if (!transaction)
        return true;
    QTextEdit* notes = m_window->userNotesTextView();
    QVAttributedText text;
    text.string = notes->toPlainText();
    // Keep the rich form only when the note carries formatting beyond plain text.
    const QString plainAsHtml = [&] {
        // The comparison document needs the editor's default font, because toHtml writes that font
        // into its output and every note would look formatted otherwise. Plain "Paid" gives equal
        // HTML and is stored as a string alone; with one bold letter the HTML is stored too.
        QTextDocument plain;
        plain.setDefaultFont(notes->document()->defaultFont());
        plain.setPlainText(text.string);
        return plain.toHtml();
    }();
    const QString html = notes->toHtml();
    if (html != plainAsHtml)
        text.html = html;
    auto info = transaction->additionalInfo();
    std::optional<QVAttributedText> current = info ? info->note() : std::nullopt;
    // An emptied editor means no note, rather than a note with empty text.
    const std::optional<QVAttributedText> next = text.string.isEmpty() && text.html.isEmpty() ? std::nullopt : std::optional(text);
    // An unchanged note ends here, so it leaves no undo step and no change in the context.
    if (current == next || (!current && !next))
        return true;
    // The key names the note, for instance "note:17", so that successive typing in it can merge
    // into one undo step until loadNoteOfTransaction breaks the run.
    store::UndoableEdit edit(*m_context, QCoreApplication::translate("MainWindow", "Typing"),
                             QStringLiteral("note:%1").arg(m_noteObjectID));
    // The record is created on the first edit, inside the same edit as the text, so that undoing
    // takes both back together.
    if (!info) {
        info = m_context->insertNewObject<QVAdditionalTransactionInfo>();
        if (!info)
            return false;
        transaction->setAdditionalInfo(info);
    }
    info->setNote(next);
    m_noteEdited = true;
    return true;
}

void MainWindowController::handleTextDidChangeTimer()
{
    m_textDidChangeTimer->stop();
    handleArrayControllerPredicateDidUpdate();
}

// --- quick info ---

void MainWindowController::updateQuickInfo()
{
    // Only accounts selected: their balances are summed up. Only smart folders: the listed
    // transactions are. With both kinds or nothing selected, rows stays empty and the table is
    // cleared.
    const QStringList accounts = selectedAccountIDs();
    const auto folders = selectedSmartFolders();
    std::vector<QVQuickInfoContainer> rows;
    if (!accounts.isEmpty() && folders.empty()) {
        std::vector<quickinfo::AccountBalances> balances;
        for (const QString& id : accounts) {
            const auto account = m_sourceList->existingAccount(id);
            if (!account)
                continue;
            quickinfo::AccountBalances a;
            a.primaryCurrencyID = account->primaryBalanceCurrencyID();
            for (const auto& b : account->balances())
                if (b)
                    a.balances.push_back({b->currencyID(), b->amount().value_or(0)});
            balances.push_back(std::move(a));
        }
        rows = quickinfo::balanceSummary(balances, quickinfo::localeAmountFormatter(), quickinfo::supportedCurrencyNamer());
    } else if (accounts.isEmpty() && !folders.empty()) {
        std::vector<quickinfo::TransactionAmounts> amounts;
        const QStringList amountLinks{QStringLiteral("grossAmount"), QStringLiteral("feeAmount"), QStringLiteral("netAmount")};
        // Sums what the table lists at this moment. If that is just the first screen,
        // listRestOfTransactions calls updateQuickInfo again once the rest is there.
        for (const auto& t : m_transactions->allTransactions(amountLinks)) {
            quickinfo::TransactionAmounts a;
            a.direction = t->direction();
            if (auto g = t->grossAmount()) {
                a.gross = g->amount();
                a.grossCurrencyID = g->currencyID();
            }
            if (auto n = t->netAmount()) {
                a.net = n->amount();
                a.netCurrencyID = n->currencyID();
            }
            if (auto f = t->feeAmount())
                a.fee = f->amount();
            amounts.push_back(std::move(a));
        }
        rows = quickinfo::transactionSummary(amounts, quickinfo::localeAmountFormatter());
    }
    m_quickInfo->setRows(std::move(rows));
    // Comes after setRows, because the widths are measured from the rows in the model.
    sizeQuickInfoColumnsToFit();
}

void MainWindowController::sizeQuickInfoColumnsToFit()
{
    auto* quick = m_window->quickInfoTableView();
    // An empty table keeps the widths it had.
    if (m_quickInfo->rows().empty())
        return;
    const QFontMetrics fm(quick->font());
    int nameWidth = 0;
    qreal bubble = 0;
    for (const auto& row : m_quickInfo->rows()) {
        // Both columns follow their widest entry, so the bubbles share one width. Names of 80 and
        // 120 pixels give a first column of 136, with 16 pixels to spare.
        nameWidth = std::max(nameWidth, fm.horizontalAdvance(row.name));
        bubble = std::max(bubble, cells::QVQuickInfoOblongDelegate::bubbleWidthForString(row.value, quick->font()));
    }
    m_bubbleDelegate->setBubbleWidth(bubble);
    quick->setColumnWidth(0, nameWidth + 16);
    // The view is not told about the delegate's new bubble width, so it is repainted here.
    quick->viewport()->update();
}

QString MainWindowController::clickedQuickInfoValue() const
{
    return m_quickInfo->valueAtRow(m_clickedQuickInfoRow);
}

void MainWindowController::copyQuickInfoValue()
{
    const QString value = clickedQuickInfoValue();
    if (value.isEmpty())
        return;
    // The clipboard takes ownership of the data, so it must not be deleted here.
    auto* data = new QMimeData;
    data->setText(value);
    QGuiApplication::clipboard()->setMimeData(data);
}

// --- progress line ---

void MainWindowController::showProgress(const QString& message, double progress)
{
    QProgressBar* bar = m_window->progressIndicator();
    // A clearly negative progress means the length is unknown; the range 0 to 0 makes Qt show a
    // busy bar. Slightly negative values such as -0.05 count as zero. Otherwise the bar runs in
    // thousandths: 0.4567 becomes 457, and 1.5 is cut to 1000.
    if (progress < -0.1) {
        bar->setRange(0, 0);
    } else {
        bar->setRange(0, 1000);
        bar->setValue(int(std::lround(std::clamp(progress, 0.0, 1.0) * 1000)));
    }
    m_window->progressTextField()->setText(message);
    bar->show();
    m_window->progressTextField()->show();
}

// An empty text hides the field. hideProgress does not touch it, so failures stay readable after
// the progress line is gone.
void MainWindowController::showDownloadFailures(const QString& text)
{
    QLabel* field = m_window->downloadFailureTextField();
    field->setText(text);
    field->setVisible(!text.isEmpty());
}

void MainWindowController::hideProgress()
{
    m_window->progressIndicator()->hide();
    m_window->progressTextField()->hide();
    m_window->progressTextField()->clear();
}

} // namespace app::mainwindow
