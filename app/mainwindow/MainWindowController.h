#pragma once
// Drives the main window: the source list and its selection, the one fetch predicate of the
// transaction list, its sort order and title, the note of the selected transaction, quick info and
// the progress line. The application delegate owns it; it holds no store of its own.

#include "app/transactions/QVFilterViewController.h"
#include "app/transactions/TransactionSearchIndex.h"
#include "store/persistence/FetchRequest.h"
#include "store/predicate/Predicate.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QVAppDelegate;
class QVPayPalTransaction;
class QVSmartFolder;

namespace store {
class ManagedObjectContext;
}
namespace app::sourcelist {
class SourceListModel;
}
namespace app::transactions {
class TransactionListModel;
}
namespace app::quickinfo {
class QuickInfoModel;
}
namespace app::cells {
class QVQuickInfoOblongDelegate;
}

namespace app::mainwindow {

class QVMainWindow;

class MainWindowController : public QObject {
    Q_OBJECT
public:
    explicit MainWindowController(QVAppDelegate& delegate, QObject* parent = nullptr);
    ~MainWindowController() override;

    QVMainWindow* window() const { return m_window.get(); }
    void setContext(store::ManagedObjectContext* context);
    store::ManagedObjectContext* context() const { return m_context; }

    sourcelist::SourceListModel& sourceListModel() const { return *m_sourceList; }
    transactions::TransactionListModel& transactionModel() const { return *m_transactions; }
    quickinfo::QuickInfoModel& quickInfoModel() const { return *m_quickInfo; }
    QVFilterViewController& filterController() { return m_filter; }

    // --- source list ---
    // Rebuilds the rows; the selection is kept by the IDs of the selected accounts and folders.
    void reloadOutlineView();
    void outlineViewSelectionDidChange();
    QStringList selectedAccountIDs() const;
    std::vector<std::shared_ptr<QVSmartFolder>> selectedSmartFolders() const;
    // Selects the rows of these accounts and smart folders (uniqueIDs), replacing the selection.
    void selectSourceListItems(const QStringList& accountIDs, const QStringList& smartFolderIDs);
    // Selects the first account row when there is one.
    void selectFirstAccount();
    // Deletes the selected smart folders and saves; other selected rows beep.
    void removeSelectedSourceListItems();
    // The selection kept in the settings by IDs ("selected outline rows").
    void storeSourceListSelection() const;
    void restoreSourceListSelection();

    // --- transaction list ---
    const std::optional<store::Predicate>& accountPredicate() const { return m_accountPredicate; }
    const std::optional<store::Predicate>& smartFolderPredicate() const { return m_smartFolderPredicate; }
    const std::optional<store::Predicate>& filterPredicate() const { return m_filterPredicate; }
    const store::Predicate& transactionsFetchPredicate() const { return m_fetchPredicate; }
    const std::vector<store::SortDescriptor>& transactionsSortDescriptors() const { return m_sorts; }
    // Sets the sort order and shows it in the table header (no fetch).
    void setTransactionsSortDescriptors(std::vector<store::SortDescriptor> sorts);
    void unarchiveAndSetSortDescriptorsForTableView();

    void handleArrayControllerPredicateDidUpdate();
    void fetchTransactionsForArrayController();
    // The launch's first fetch, when it lists the whole history in date order: the rows of the first
    // screen are listed first, the rest are added once they are painted (the window title's count
    // then). Falls back to one fetch of all when the stored row selection lies beyond that screen.
    void setListsFirstScreenFirst(bool first) { m_firstScreenFirst = first; }
    // False while the rest of the list waits for the first screen to be painted.
    bool listComplete() const { return !m_restOfList; }
    void updateMainWindowTitle();
    void updateQuickInfo();
    std::vector<std::shared_ptr<QVPayPalTransaction>> selectedTransactions() const;

    // --- notes ---
    // Writes what the note editor holds into the selected transaction now (quit commits edits).
    bool commitEditing();

    // --- undo ---
    // Undoes (redoes) the last edit made through the store's context and shows the result: the Edit
    // menu's Undo and Redo. The actions' texts and enabled state follow the context's undo manager.
    void undo();
    void redo();

    // --- progress line ---
    void showProgress(const QString& message, double progress);
    void hideProgress();
    // Why downloads failed, one account a line; empty hides it.
    void showDownloadFailures(const QString& text);

    // --- quick info ---
    QString clickedQuickInfoValue() const;
    void copyQuickInfoValue();

    // The groups are expanded as they say and the source list filled (the launch's last steps).
    void expandGroups();

    // Prepares the search texts of the current search category in the background; typing then
    // filters them instead of querying the store. True once they are ready.
    void prepareSearchIndex();
    bool searchIndexReady() const;

private:
    void tableViewSelectionDidChange();
    void textDidChange();
    void handleTextDidChangeTimer();
    void sortIndicatorChanged(int column, Qt::SortOrder order);
    void sizeQuickInfoColumnsToFit();
    void loadNoteOfTransaction(const std::shared_ptr<QVPayPalTransaction>& transaction);
    void updateUndoActions();
    void showUndoneChanges();

    // Lists the first screen's rows and schedules the rest; false (nothing listed) when that does not apply.
    bool listFirstScreen();
    void listRestOfTransactions();

    // IDs for a search typed in the filter field, from the prepared texts; nullopt: ask the store.
    std::optional<std::vector<qint64>> searchWithIndex();
    // The IDs and texts of the list without the search words, for the current selection and order.
    bool ensureSearchBase();
    void invalidateSearchIndex();
    // The records of the transactions with these IDs, for the selection kept while the list changes.
    std::vector<qint64> storedSelectionObjectIDs(const QStringList& transactionIDs);

    QVAppDelegate& m_delegate;
    std::shared_ptr<const transactions::TransactionSearchIndex> m_searchIndex;
    std::shared_ptr<std::atomic<bool>> m_cancelSearchIndex;
    bool m_buildingSearchIndex = false;
    // The rows of the list without the search words, kept while only the words change. They are rows
    // of the index held here, so they are never read in another one when the category or the store
    // changes.
    struct SearchBase {
        std::shared_ptr<const transactions::TransactionSearchIndex> index;
        QString key; // category, predicate and order
        std::vector<transactions::FoldedTexts::Row> rows;
        // The last search over the base: typing more of the same words only narrows it.
        QStringList lastWords;
        std::vector<transactions::FoldedTexts::Row> lastFound;
    };
    SearchBase m_searchBase;
    std::unique_ptr<QVMainWindow> m_window;
    store::ManagedObjectContext* m_context = nullptr;
    QVFilterViewController m_filter;
    sourcelist::SourceListModel* m_sourceList = nullptr;
    transactions::TransactionListModel* m_transactions = nullptr;
    quickinfo::QuickInfoModel* m_quickInfo = nullptr;
    cells::QVQuickInfoOblongDelegate* m_bubbleDelegate = nullptr;
    QTimer* m_textDidChangeTimer = nullptr;
    // Saves come in bursts while a download arrives; the search texts are read again once they pause.
    QTimer* m_searchIndexTimer = nullptr;
    QMetaObject::Connection m_undoStateConnection;

    std::optional<store::Predicate> m_accountPredicate;
    std::optional<store::Predicate> m_smartFolderPredicate;
    std::optional<store::Predicate> m_filterPredicate;
    store::Predicate m_fetchPredicate;
    std::vector<store::SortDescriptor> m_sorts;
    qint64 m_noteObjectID = 0; // the transaction whose note the editor shows
    bool m_loadingNote = false;
    bool m_noteEdited = false;
    int m_clickedQuickInfoRow = -1;
    bool m_reloadingOutline = false;
    bool m_firstScreenFirst = false;
    // The list's generation whose rest is still to be added.
    std::optional<quint64> m_restOfList;
};

} // namespace app::mainwindow
