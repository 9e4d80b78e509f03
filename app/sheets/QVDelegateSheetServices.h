#pragma once
// The sheets' services in the running program: the store, saving and the source list from the
// application delegate; downloads through its download scheduler; payment records to the transaction
// factory; the money receivers from the delegate's list; connectors from the keychain credentials.

#include "app/sheets/QVSheetServices.h"

class QVAppDelegate;

class QVDelegateSheetServices : public QVSheetServices {
public:
    explicit QVDelegateSheetServices(QVAppDelegate& delegate) : m_delegate(delegate) {}

    // The accounts a range download covers: the active accounts, or those of them selected in the
    // source list when the answer asks for the selected ones only and some are selected.
    static std::vector<std::shared_ptr<QVPayPalAccount>> accountsForRange(
        const std::vector<std::shared_ptr<QVPayPalAccount>>& activeAccounts, const QStringList& selectedAccountIDs,
        bool selectedAccountsOnly);

    store::ManagedObjectContext* context() override;
    bool save() override;
    void reloadSourceList() override;
    void updateTransactionsForAccount(const std::shared_ptr<QVPayPalAccount>& account, store::Timestamp startDate,
                                      std::optional<store::Timestamp> endDate) override;
    void downloadTransactionsForRange(const QVDownloadRangeAnswer& answer) override;
    std::shared_ptr<QVPayPalConnection> connectionForAccount(const QString& accountUniqueID) override;
    void addMassPayInfo(const std::shared_ptr<QVMassPayInfo>& info) override;
    QList<QVPayeeEntry> allMoneyReceivers() const override;

private:
    QVAppDelegate& m_delegate;
};
