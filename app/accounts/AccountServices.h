#pragma once
// What the account windows (preferences, welcome wizard, account panels) need of the application:
// its store context, its save, the refreshes that follow account changes and the first-run set-up. The application
// delegate provides it; tests provide their own over a store file of their own. Main thread only.

#include <QtCore/QString>

namespace store {
class ManagedObjectContext;
}

namespace app {

class AccountServices {
public:
    virtual ~AccountServices() = default;

    // The store's main context; null while no store is open.
    virtual store::ManagedObjectContext* managedObjectContext() = 0;
    // The application's save (which also writes the user-data backup); false when it failed.
    virtual bool save() = 0;
    // Restarts the automatic-download timer after its mode changed.
    virtual void startAutoDownloadTimer() = 0;
    // The transaction list fetches again (transactions left an account).
    virtual void refetchTransactions() = 0;
    // True while the example database is open: accounts cannot be edited then.
    virtual bool usesExampleDatabase() const = 0;
    // Where the example database is placed (the wizard copies it there).
    virtual QString exampleDatabasePath() const = 0;
    // Inserts the built-in smart folders when the store has none (not saved).
    virtual void createDefaultSmartFolders() = 0;

    // The services of the running application; null until the application sets them.
    static AccountServices* current();
    static void setCurrent(AccountServices* services);
};

} // namespace app
