#pragma once
// What the menu and toolbar commands call to open the sheets and windows for work on transactions.
// Each returns the window it opened (owned by Qt: it deletes itself when it ends), or null when
// there is nothing to open it for. They need QVSheetServices::current().

#include <QtCore/QString>

#include <memory>

class QWidget;
class QVPayPalAccount;
class QVPayPalTransaction;
class QVRangeChooserWindowController;
class QVRefundWindowController;
class QVSendPaymentWindowController;
class QVSmartlistEditorWindowController;

namespace app {

// The update command: asks for the range, then hands the answer to the download scheduling.
QVRangeChooserWindowController* beginDownloadRangeSheet(QWidget* mainWindow);

// The refund command, for one refundable transaction of an account with credentials.
QVRefundWindowController* beginRefundSheet(QWidget* mainWindow, const std::shared_ptr<QVPayPalTransaction>& transaction);

// The new-smart-folder command (empty ID: a new folder under a fresh unique ID) and the double-click
// on a folder of the source list (its unique ID).
QVSmartlistEditorWindowController* beginSmartFolderEditor(QWidget* mainWindow, const QString& uniqueID = QString());

// The send-money command: a new window each time, from the first selected account (null: the first
// account), in that account's primary balance currency or else U.S. dollars.
QVSendPaymentWindowController* openSendMoneyWindow(const std::shared_ptr<QVPayPalAccount>& selectedAccount);

} // namespace app
