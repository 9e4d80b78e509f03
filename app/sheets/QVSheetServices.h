#pragma once
// What the download-range sheet, the refund sheet, the smart-folder editor and the send-money window
// ask of the application: the store, saving, the source list, downloads, connectors, the operation
// queue and the money receivers. The application delegate implements it and makes itself current;
// tests install their own. Main thread only.

#include "app/sheets/QVDownloadRange.h"
#include "store/persistence/Value.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace store {
class ManagedObjectContext;
}
class QVGenericPayPalOperation;
class QVMassPayInfo;
class QVPayPalAccount;
class QVPayPalConnection;

// One possible payee of the send-money window: a name (may be empty) and an e-mail address.
struct QVPayeeEntry {
    QString name;
    QString email;
};

class QVSheetServices {
public:
    virtual ~QVSheetServices() = default;

    static QVSheetServices* current();
    static void setCurrent(QVSheetServices* services);

    // The store.
    virtual store::ManagedObjectContext* context() = 0;
    // Saves through the application's save (which also writes the user-data backup); false on failure.
    virtual bool save() = 0;
    // Reloads the source list and lets the transaction list follow its selection.
    virtual void reloadSourceList() = 0;

    // Downloads. The account's balance and transactions between start and end (nothing: now); does
    // nothing while the example database is open.
    virtual void updateTransactionsForAccount(const std::shared_ptr<QVPayPalAccount>& account,
                                              store::Timestamp startDate,
                                              std::optional<store::Timestamp> endDate) = 0;
    // The download-range sheet's OK: downloads the chosen range for the accounts it names.
    virtual void downloadTransactionsForRange(const QVDownloadRangeAnswer& answer) = 0;

    // Payments. A connection for the account's keychain credentials (live or sandbox endpoint).
    virtual std::shared_ptr<QVPayPalConnection> connectionForAccount(const QString& accountUniqueID) = 0;
    // Queues an operation on the program's PayPal operation queue.
    virtual void addOperation(const std::shared_ptr<QVGenericPayPalOperation>& operation);
    // Lets later downloads recognise the transactions of a mass payment that succeeded.
    virtual void addMassPayInfo(const std::shared_ptr<QVMassPayInfo>& info) = 0;
    // The people the user has dealt with, in the list's order.
    virtual QList<QVPayeeEntry> allMoneyReceivers() const = 0;
    // While the example database is open nothing is refunded or sent.
    virtual bool usesExampleDatabase() const;
};
