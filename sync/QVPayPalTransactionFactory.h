#pragma once
// Turns what PayPal answers into the store's transaction graph: a search result creates or updates a
// transaction with its date, type, status, payer e-mail and amounts; a detail record fills in the
// rest. Both create the transaction when its PayPal ID is new. The factory also completes the
// sub-objects, fills missing texts with "", repairs wrongly decoded address texts, restores the
// user's note from the user-data backup, recognises mass payments sent from this program and hands
// every searched transaction to the money-receiver list. Main thread only; nothing here saves.

#include "soap/paypal_types/PayPalDataTypes.h"
#include "store/persistence/ManagedObjectContext.h"
#include "sync/QVMassPayInfo.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

class QVPayPalAccount;
class QVPayPalTransaction;
class QVUserDataBackup;

class QVPayPalTransactionFactory {
public:
    using ContextProvider = std::function<store::ManagedObjectContext*()>;

    static QVPayPalTransactionFactory& sharedInstance();

    QVPayPalTransactionFactory();
    QVPayPalTransactionFactory(const QVPayPalTransactionFactory&) = delete;
    QVPayPalTransactionFactory& operator=(const QVPayPalTransactionFactory&) = delete;

    // Remembers a successful mass payment until a searched transaction matches it; null is ignored.
    void addMassPayInfo(std::shared_ptr<QVMassPayInfo> info);
    const std::vector<std::shared_ptr<QVMassPayInfo>>& massPayInfos() const { return m_massPayInfos; }
    void setMassPayInfos(std::vector<std::shared_ptr<QVMassPayInfo>> infos) { m_massPayInfos = std::move(infos); }

    // Inserts the missing sub-objects, each linked both ways; a missing note becomes an empty text.
    void addAllSubObjectsToTransaction(const std::shared_ptr<QVPayPalTransaction>& transaction,
                                       store::ManagedObjectContext& context);

    // Applies one GetTransactionDetails record; xml null clears the stored XML. Returns the
    // transaction, null when the record has no transaction ID or the store could not be read.
    std::shared_ptr<QVPayPalTransaction> addOrUpdateTransactionWithTransactionType(
        const PayPalPaymentTransactionType& record, const QString& xml,
        const std::shared_ptr<QVPayPalAccount>& account, store::ManagedObjectContext& context);

    // Applies one TransactionSearch result; a result without a transaction ID is skipped (logged).
    std::shared_ptr<QVPayPalTransaction> addOrUpdateTransactionWithTransactionSearchResultType(
        const PayPalPaymentTransactionSearchResultType& result, const QString& xml,
        const std::shared_ptr<QVPayPalAccount>& account, store::ManagedObjectContext& context);
    // A page of results in order, with one store look-up for all of them.
    std::vector<std::shared_ptr<QVPayPalTransaction>> addOrUpdateTransactionsWithTransactionSearchResults(
        const QList<std::shared_ptr<PayPalPaymentTransactionSearchResultType>>& results,
        const std::shared_ptr<QVPayPalAccount>& account, store::ManagedObjectContext& context);

    // Completes the sub-objects, then sets "" in every listed text attribute that has no value.
    void setEmptyStringsToTransaction(const std::shared_ptr<QVPayPalTransaction>& transaction,
                                      store::ManagedObjectContext& context);

    // The application's store context (null before the application set a provider).
    store::ManagedObjectContext* managedObjectContext() const;
    void setManagedObjectContextProvider(ContextProvider provider) { m_contextProvider = std::move(provider); }

    // Repairs UTF-8 read as Latin-1 in the letters U+00C0 to U+00FE; "" for an empty text.
    static QString correctedStringWithString(const QString& text);
    // Replaces every occurrence and logs a change.
    static QString correctedStringWithString(const QString& text, const QString& falseString,
                                             const QString& correctString);
    // Wrong two-character text -> right letter, 63 entries.
    static const QList<QPair<QString, QString>>& generatedCorrectionTable();

    // "incoming", "outgoing", "neutral" or "bill".
    static QString directionForPayPalTransaction(const QVPayPalTransaction& transaction,
                                                 store::ManagedObjectContext& context);

    // Where notes are restored from; the shared backup unless a test sets another.
    void setUserDataBackup(QVUserDataBackup* backup) { m_userDataBackup = backup; }
    QVUserDataBackup& userDataBackup() const;

    // The transaction with this ID, found through the factory's own index of what it applied
    // before it asks the store; a new one when there is none. Null when the store could not be read.
    std::shared_ptr<QVPayPalTransaction> transactionWithPaypalTransactionID(const QString& transactionID,
                                                                            store::ManagedObjectContext& context);

private:
    std::shared_ptr<QVPayPalTransaction> knownTransaction(const QString& transactionID,
                                                          const store::ManagedObjectContext& context);
    void remember(const std::shared_ptr<QVPayPalTransaction>& transaction);
    std::shared_ptr<QVPayPalTransaction> applySearchResult(const std::shared_ptr<QVPayPalTransaction>& transaction,
                                                           const PayPalPaymentTransactionSearchResultType& result,
                                                           const QString& xml,
                                                           const std::shared_ptr<QVPayPalAccount>& account,
                                                           store::ManagedObjectContext& context);
    void matchMassPayment(const std::shared_ptr<QVPayPalTransaction>& transaction,
                          const PayPalPaymentTransactionSearchResultType& result);
    void restoreNote(const std::shared_ptr<QVPayPalTransaction>& transaction);

    std::vector<std::shared_ptr<QVMassPayInfo>> m_massPayInfos;
    ContextProvider m_contextProvider;
    QVUserDataBackup* m_userDataBackup = nullptr;
    // Transactions applied so far, by PayPal ID: a look-up among many unsaved records costs a scan.
    QHash<QString, std::weak_ptr<QVPayPalTransaction>> m_known;
};
