/*
 * Opens the sheets and the send-money window and connects them with the shared services object.
 * The three sheets are created under the main window, marked for deletion on close and then begun
 * with a handler for their end. Because a sheet is destroyed when it closes, the returned pointer
 * must not be used after that. The send-money window comes from its own controller class and is
 * prepared with currency and account before it is shown.
 */
#include "app/sheets/QVSheetCommands.h"

#include "app/sendmoney/QVSendPaymentWindowController.h"
#include "app/sheets/QVRangeChooserWindowController.h"
#include "app/sheets/QVRefundWindowController.h"
#include "app/sheets/QVSheetServices.h"
#include "app/smartfolders/QVSmartlistEditorWindowController.h"
#include "store/entities/QVEntities.h"

#include <QtCore/QUuid>

namespace app {

QVRangeChooserWindowController* beginDownloadRangeSheet(QWidget* mainWindow)
{
    auto* sheet = new QVRangeChooserWindowController(mainWindow);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->beginSheetForParentWindow(mainWindow, [](const QVDownloadRangeAnswer& answer) {
        // The services are looked up when the answer arrives, not when the sheet opens. A return
        // code other than 1, or no current services by then, means no download.
        if (answer.returnCode == 1)
            if (QVSheetServices* services = QVSheetServices::current())
                services->downloadTransactionsForRange(answer);
    });
    return sheet;
}

QVRefundWindowController* beginRefundSheet(QWidget* mainWindow, const std::shared_ptr<QVPayPalTransaction>& transaction)
{
    QVSheetServices* services = QVSheetServices::current();
    const auto account = transaction ? transaction->account() : nullptr;
    // A null transaction also ends here, because its account was set to null above; uniqueID()
    // below needs a real account.
    if (!services || !account)
        return nullptr;
    auto* sheet = new QVRefundWindowController(transaction, services->connectionForAccount(account->uniqueID()),
                                               account->uniqueID(), mainWindow);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->beginSheetForParentWindow(mainWindow, [](int) {});
    return sheet;
}

QVSmartlistEditorWindowController* beginSmartFolderEditor(QWidget* mainWindow, const QString& uniqueID)
{
    QVSheetServices* services = QVSheetServices::current();
    if (!services || !services->context())
        return nullptr;
    // A fresh ID is an upper-case UUID with hyphens and no braces; an ID passed in is used
    // unchanged.
    const QString id = uniqueID.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : uniqueID;
    auto* sheet = new QVSmartlistEditorWindowController(id, *services->context(), mainWindow);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->beginSheetForParentWindow(mainWindow, [](int) {});
    return sheet;
}

QVSendPaymentWindowController* openSendMoneyWindow(const std::shared_ptr<QVPayPalAccount>& selectedAccount)
{
    QVSheetServices* services = QVSheetServices::current();
    std::shared_ptr<QVPayPalAccount> account = selectedAccount;
    // A failed fetch or an empty store leaves the account null, and the currency is then chosen
    // from an empty string.
    if (!account && services && services->context())
        if (auto accounts = services->context()->fetch<QVPayPalAccount>(QVPayPalAccount::fetchRequestSorted(true));
            accounts && !accounts.value().empty())
            account = accounts.value().front();
    auto* window = QVSendPaymentWindowController::addControllerToScreen();
    window->prepareWithPreselectedCurrencyCode(
        QVSendPaymentForm::preselectedCurrencyCode(account ? account->primaryBalanceCurrencyID() : QString()), account);
    window->show();
    window->raise();
    return window;
}

} // namespace app
