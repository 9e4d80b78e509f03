#pragma once
// What download scheduling and the result handlers work with: the store context, the application
// delegate's services, the preferences, the operation queue, the credentials, the clock and whether
// the application is frontmost. The application fills it once at launch; tests give their own parts.
// Anything left empty takes the program's own (withDefaults()).

#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/Value.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QVAppDelegateServices;
class QVGenericPayPalOperation;
class QVPayPalTransactionFactory;
class QVPreferencesManager;
namespace platform {
class UserDefaults;
}

struct QVDownloadEnvironment {
    // The application's store context; null while there is none (nothing is applied then).
    std::function<store::ManagedObjectContext*()> context;
    QVAppDelegateServices* delegate = nullptr;
    QVPreferencesManager* preferences = nullptr;
    platform::UserDefaults* defaults = nullptr; // the preferences' defaults unless set
    QVPayPalTransactionFactory* factory = nullptr;
    std::function<void(const std::shared_ptr<QVGenericPayPalOperation>&)> enqueue;
    std::function<void()> cancelAllOperations;
    // The credential dictionary stored under an account's uniqueID.
    std::function<std::optional<QVariantMap>(const QString& uniqueID)> credentials;
    // The SOAP endpoint for live or sandbox accounts.
    std::function<QString(bool sandbox)> apiURL;
    std::function<store::Timestamp()> now;
    std::function<bool()> applicationIsActive;
    // Saves the context with the user-data backup; false when it failed.
    std::function<bool()> save;
    // Rebuilds the delegate's active accounts (and their source-list rows); the scheduler's own rule
    // over the delegate's fields when empty.
    std::function<void()> updateActiveAccounts;

    // A copy in which every empty part is the program's own.
    QVDownloadEnvironment withDefaults() const;
    store::Timestamp currentTime() const { return now ? now() : store::Timestamp::now(); }
};
