// The commands that act on the store and the list's selection: downloads, refunds, money, mail,
// the address book, removal, the CSV export and the debug menu.
#include "app/commands/CommandController.h"

#include "app/QVAppDelegate.h"
#include "app/commands/AddressBookExport.h"
#include "app/commands/CsvExportFlow.h"
#include "app/commands/XmlStoreExport.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/sendmoney/QVSendPaymentWindowController.h"
#include "app/sheets/QVRangeChooserWindowController.h"
#include "app/sheets/QVRefundWindowController.h"
#include "app/sheets/QVSheetCommands.h"
#include "app/smartfolders/QVSmartlistEditorWindowController.h"
#include "app/sourcelist/SourceListModel.h"
#include "app/transactions/TransactionListModel.h"
#include "kit/BWCustomizableAlert.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/preferences/QVPreferencesManager.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QTableView>

namespace app::commands {

namespace {

bool usesExampleDatabase()
{
    return QVPreferencesManager::sharedQVPreferencesManager().usesExampleDatabase();
}

} // namespace

// Starts the export for all objects of the list, not just the selected ones. The flow outlasts
// this call, and its last step uses the main window controller through a plain pointer, so that
// controller has to live until the writing is over.
void CommandController::exportCSVAction()
{
    mainwindow::MainWindowController* main = m_delegate.mainWindowController();
    if (!main)
        return;
    // A factory set in m_csvExportSteps replaces the default steps, but its listDidChange is
    // overwritten on the next line, so the list is refreshed either way.
    CsvExportSteps steps = m_csvExportSteps ? m_csvExportSteps() : defaultCsvExportSteps();
    steps.listDidChange = [main] { main->handleArrayControllerPredicateDidUpdate(); };
    exportCSV(&m_window, main->transactionModel().allObjectIDs(), steps);
}

// Opens the send money window with a sender taken from the selected accounts if possible,
// otherwise from the store.
void CommandController::sendMoney()
{
    mainwindow::MainWindowController* main = m_delegate.mainWindowController();
    if (!main)
        return;
    std::shared_ptr<QVPayPalAccount> sender;
    // The assignment inside the condition is intended: an ID without an existing account leaves
    // sender null and the loop goes on. With the IDs A and B, where only B is known, B becomes the
    // sender; if none is known, sender is still null afterwards.
    for (const QString& id : main->selectedAccountIDs())
        if ((sender = main->sourceListModel().existingAccount(id)))
            break;
    if (!sender) {
        // The first of all accounts; with none the window is not shown.
        auto accounts = QVPayPalAccount::allAccountsInManagedObjectContext(m_delegate.managedObjectContextIfOpen());
        if (!accounts || accounts.value().empty())
            return;
        sender = accounts.value().front();
    }
    openSendMoneyWindow(sender);
}

void CommandController::updateTransactions()
{
    // Checked before the sheet opens, so nobody picks a date range for a download that cannot
    // happen.
    if (usesExampleDatabase()) {
        BWRunAlertPanel(tr("Can't Update Example Database"), QStringLiteral("%@"), tr("OK"), QString(), QString(),
                        tr("Since there is no corresponding PayPal account, you can't update the example database."));
        return;
    }
    m_rangeChooserWindowController = beginDownloadRangeSheet(&m_window);
}

void CommandController::refundTransaction()
{
    // Needs exactly one transaction. The size is tested first because front() on an empty vector
    // is undefined.
    const auto selected = selectedTransactions();
    if (selected.size() != 1 || !selected.front())
        return;
    // The sheet itself refuses the example database and a transaction without account.
    m_refundWindowController = beginRefundSheet(&m_window, selected.front());
}

void CommandController::sendMail()
{
    // The facts of the whole selection are gathered before any address is chosen, because
    // mailAddressesForSelection decides from all of them together. Null entries are dropped on the
    // way.
    std::vector<TransactionFacts> facts;
    for (const auto& t : selectedTransactions())
        if (t)
            facts.push_back(factsOf(*t));
    // One mail window per transaction.
    for (const QString& address : mailAddressesForSelection(facts))
        QDesktopServices::openUrl(mailtoUrl(address));
}

void CommandController::addToAddressBook()
{
    const auto selected = selectedTransactions();
    if (selected.empty())
        return;
    // A failure is logged without an alert, and the table is repainted in either case. The repaint
    // goes to the viewport, since that is the widget a Qt item view draws its cells on.
    const QString error = addTransactionsToAddressBook(selected, m_delegate.addressBookGroupName());
    if (!error.isEmpty())
        platform::logError(error);
    // The receiver column may now name people it showed only the address of.
    if (mainwindow::MainWindowController* main = m_delegate.mainWindowController())
        main->window()->transactionsTableView()->viewport()->update();
}

// Hides the transaction instead of deleting it: the object stays in the store and its additional
// info is marked as suppressed. The checks that can refuse come first, so the question is asked
// only when there is one selected transaction and an open store.
void CommandController::removeTransaction()
{
    if (usesExampleDatabase()) {
        BWRunAlertPanel(tr("Example Database"), QStringLiteral("%@"), tr("OK"), QString(), QString(),
                        tr("Since you're using the example database, I won't remove any transactions."));
        return;
    }
    const auto selected = selectedTransactions();
    store::ManagedObjectContext* context = m_delegate.managedObjectContextIfOpen();
    if (selected.size() != 1 || !context)
        return;
    // Cancel is passed as the first button, so kBWAlertFirstButtonReturn below means that the user
    // declined.
    const long answer = BWRunCriticalAlertPanel(
        tr("Do you really want to remove this transaction?"), QStringLiteral("%@"), tr("Cancel"), tr("Remove"), QString(),
        tr("If you choose to remove this transaction, it will never be shown again. This cannot be undone."));
    // An alert that could not be shown counts as Cancel, so nothing is hidden without an answer.
    if (answer == kBWAlertFirstButtonReturn || answer == kBWAlertNotShown)
        return;
    const auto& transaction = selected.front();
    // Not each transaction has an info object yet. A missing one is inserted and linked to the
    // transaction before the flag is set, as the flag reaches the transaction only through that
    // link.
    auto info = transaction->additionalInfo();
    if (!info) {
        info = context->insertNewObject<QVAdditionalTransactionInfo>();
        if (!info)
            return;
        transaction->setAdditionalInfo(info);
    }
    info->setIsSuppressed(true);
    // Posted after the flag is set, so that observers which filter again already see the
    // transaction as suppressed.
    platform::NotificationCenter::defaultCenter().post(kQVPredicatesDidChangeNotification);
}

void CommandController::debugShowIntroPanel()
{
    // The callback captures the delegate, not this, so it does not depend on the command
    // controller when the panel is answered.
    QVAppDelegate* delegate = &m_delegate;
    m_delegate.launchSteps().runRunWelcomePanel(&m_window, [delegate](bool clean) {
        delegate->executeLastStepsAfterApplicationDidFinishLaunchingCleanDatabase(clean);
    });
}

// Removes each fetched transaction without asking first. If the fetch fails, nothing is deleted.
void CommandController::debugDeleteAllTransactions()
{
    store::ManagedObjectContext* context = m_delegate.managedObjectContextIfOpen();
    if (!context)
        return;
    auto all = context->fetch<QVPayPalTransaction>(store::FetchRequest(QString::fromUtf8(QVPayPalTransaction::entityName)));
    if (!all)
        return;
    for (const auto& t : all.value())
        (void)context->deleteObject(t);
    (void)m_delegate.save(); // errors are ignored here
    // Sent whatever the save returned, because the objects have already been deleted from the
    // context by then.
    platform::NotificationCenter::defaultCenter().post(kQVPredicatesDidChangeNotification);
}

void CommandController::debugSaveAsXML()
{
    // Saving comes first, and a failed save ends the command before a file is asked for. The
    // program is ended only through the callback below, which saveStoreAsXML calls after a
    // successful write.
    if (auto saved = m_delegate.save(); !saved) {
        m_delegate.presentError(saved.error().message);
        return;
    }
    saveStoreAsXML(&m_window, m_delegate.managedObjectContextIfOpen(), [this] { m_delegate.terminate(); });
}

} // namespace app::commands
