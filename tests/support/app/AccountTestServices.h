#pragma once
// The application's services for the account windows over a store file of a test's own, with
// counters of what the windows asked for, and small helpers the account window tests share.

#include "app/accounts/AccountServices.h"
#include "store/persistence/ManagedObjectContext.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>

class QVPayPalAccount;
class QVPayPalTransaction;
class QWidget;

namespace testsupport {

class AccountTestServices : public app::AccountServices {
public:
    // A new store file in a temporary folder; made current unless asked not to.
    explicit AccountTestServices(bool makeCurrent = true);
    ~AccountTestServices() override;

    store::ManagedObjectContext* managedObjectContext() override { return context.get(); }
    bool save() override;
    void startAutoDownloadTimer() override { ++timerRestarts; }
    void refetchTransactions() override { ++refetches; }
    bool usesExampleDatabase() const override { return exampleDatabase; }
    QString exampleDatabasePath() const override;
    void createDefaultSmartFolders() override;

    // A stored account with the name at the end of the order.
    std::shared_ptr<QVPayPalAccount> addAccount(const QString& name, const QString& uniqueID = {});
    std::shared_ptr<QVPayPalTransaction> addTransaction(const std::shared_ptr<QVPayPalAccount>& account,
                                                        const QString& transactionID);
    // The accounts as the store holds them (a fresh context over the file), by index.
    std::vector<std::shared_ptr<QVPayPalAccount>> storedAccounts();
    // Names in index order, read from the file.
    QStringList storedAccountNames();
    int smartFolderCount();

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<store::PersistentStore> persistentStore;
    std::unique_ptr<store::ManagedObjectContext> context;
    int saves = 0;
    int timerRestarts = 0;
    int refetches = 0;
    int smartFolderCreations = 0;
    bool exampleDatabase = false;

private:
    bool m_current;
    std::shared_ptr<store::PersistentStore> m_readStore;
    std::unique_ptr<store::ManagedObjectContext> m_readContext;
};

// Credentials that pass every rule.
QVariantMap plausibleCredentials();

// Runs the action on the next turn of the event loop with the active modal widget (null when
// there is none); it answers an app-modal panel while its exec() runs.
void whenModalShows(std::function<void(QWidget*)> action);

} // namespace testsupport
