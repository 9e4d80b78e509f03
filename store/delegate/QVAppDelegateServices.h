#pragma once
// What the store and the synchronisation ask of the application delegate: folder paths, the
// progress line, the refresh of the transaction and source lists, the money-receiver list, the
// add-account panel and the delegate's shared state. The application implements it and makes its
// delegate current at launch; lower folders reach the delegate only through this interface.
// Every call happens on the main thread.

#include "platform/Notification.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <memory>
#include <vector>

class QTimer;
class QVDiskImage;
class QVPayPalAccount;
class QVPayPalTransaction;
class QVProgressManager;
class QVStoreStack;

class QVAppDelegateServices {
public:
    virtual ~QVAppDelegateServices() = default;

    // The delegate of the running application; null before launch and in tests that set none.
    static QVAppDelegateServices* current();
    static void setCurrent(QVAppDelegateServices* delegate);

    // Folders.
    // The application's folder (not created) with the name appended; the name must not be empty.
    virtual QString pathToApplicationSupportFolderFileWithName(const QString& name) const = 0;
    // The application's folder, created when missing.
    virtual QString applicationSupportFolder() const = 0;

    // Progress line: a value below -0.1 is indeterminate; showing it marks a download in progress.
    virtual void updateProgressWithMessage(const QString& message, double progress) = 0;
    virtual void hideProgress() = 0;
    virtual bool isDownloadingTransaction() const = 0;

    // Lists: the transaction list composes its predicate again and fetches what the store now holds.
    virtual void handleArrayControllerPredicateDidUpdate(const platform::Notification* notification) = 0;
    virtual void reloadOutlineView() = 0;

    // Afterwards the transaction's payer and receiver are in the money-receiver list, each once.
    virtual void addTransactionToMoneyReceivers(const std::shared_ptr<QVPayPalTransaction>& transaction) = 0;

    // Runs the add-account panel app-modally for credentials that have no account; returns when it stops.
    virtual void runAddAccountPanelForCredentials(const QVariantMap& credentials) = 0;

    // Shared state.
    virtual QSet<QString>& accountsWithCredentialTroubles() = 0;
    virtual const std::vector<std::shared_ptr<QVPayPalAccount>>& activeAccounts() const = 0;
    virtual void setActiveAccounts(std::vector<std::shared_ptr<QVPayPalAccount>> accounts) = 0;
    virtual const QStringList& activeAccountIDs() const = 0;
    virtual void setActiveAccountIDs(const QStringList& accountIDs) = 0;
    virtual QTimer* autoDownloadTimer() const = 0;
    virtual void setAutoDownloadTimer(std::unique_ptr<QTimer> timer) = 0;
    virtual std::shared_ptr<QVDiskImage> diskImage() const = 0;
    virtual void setDiskImage(std::shared_ptr<QVDiskImage> diskImage) = 0;
    virtual std::shared_ptr<QVProgressManager> progressManager() const = 0;

    // The store of the process (its context and save()); null where none was made (tests).
    virtual QVStoreStack* storeStack() { return nullptr; }
};
