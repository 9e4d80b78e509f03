#pragma once
// The account windows' services in the running program: what the delegate answers through its
// services is taken from it (the transaction list's refetch, the example-database path and flag);
// the store's context and save, the automatic-download timer and the built-in smart folders are
// hooks that main() and their owners fill. An unset hook is a service that is not there (no store).

#include "app/accounts/AccountServices.h"

#include <functional>

namespace app {

struct AccountServiceHooks {
    std::function<store::ManagedObjectContext*()> managedObjectContext;
    std::function<bool()> save;
    std::function<void()> startAutoDownloadTimer;
    std::function<void()> createDefaultSmartFolders;
};

class DelegateAccountServices : public AccountServices {
public:
    AccountServiceHooks& hooks() { return m_hooks; }

    store::ManagedObjectContext* managedObjectContext() override;
    bool save() override;
    void startAutoDownloadTimer() override;
    void refetchTransactions() override;
    bool usesExampleDatabase() const override;
    QString exampleDatabasePath() const override;
    void createDefaultSmartFolders() override;

private:
    AccountServiceHooks m_hooks;
};

} // namespace app
