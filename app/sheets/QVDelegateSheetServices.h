#pragma once
// The sheets' services in the running program. The store, saving, the source list and connectors
// come from the application delegate, the account manager and the preferences; the download
// scheduling, the payment records of the transaction factory and the money-receiver list are hooks
// that their owners fill at launch. An unset hook is a service that is not there yet.

#include "app/sheets/QVSheetServices.h"

#include <functional>

class QVAppDelegate;

struct QVSheetServiceHooks {
    std::function<void(const std::shared_ptr<QVPayPalAccount>&, store::Timestamp, std::optional<store::Timestamp>)>
        updateTransactionsForAccount;
    std::function<void(const QVDownloadRangeAnswer&)> downloadTransactionsForRange;
    std::function<void(const std::shared_ptr<QVMassPayInfo>&)> addMassPayInfo;
    std::function<QList<QVPayeeEntry>()> allMoneyReceivers;
    // A connection for a credential dictionary; unset: made here by the delegate's rules.
    std::function<std::shared_ptr<QVPayPalConnection>(const QVariantMap& credentials)> connectorForCredentials;
};

class QVDelegateSheetServices : public QVSheetServices {
public:
    explicit QVDelegateSheetServices(QVAppDelegate& delegate) : m_delegate(delegate) {}

    QVSheetServiceHooks& hooks() { return m_hooks; }

    // A connector for the credentials: the sandbox or live endpoint of the preferences, API version
    // 216, logging as "isXmlLoggingEnabled" says.
    static std::shared_ptr<QVPayPalConnection> connectionForCredentials(const QVariantMap& credentials);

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
    QVSheetServiceHooks m_hooks;
};
