/*
 * Fills the empty parts of an environment so that its users can call them without testing each
 * one. withDefaults() works on a copy in an order that matters: the preferences come first because
 * the defaults and the endpoint lookup are taken from them, and the context comes before the save
 * that captures it. Parts that were given stay as they are. The delegate, the clock and
 * updateActiveAccounts get no default here.
 */
#include "sync/QVDownloadEnvironment.h"

#include "platform/Log.h"
#include "store/credentials/QVAccountManager.h"
#include "store/preferences/QVPreferencesManager.h"
#include "sync/QVGenericPayPalOperation.h"
#include "sync/QVOperationManager.h"
#include "sync/QVPayPalTransactionFactory.h"

#include <QtGui/QGuiApplication>

QVDownloadEnvironment QVDownloadEnvironment::withDefaults() const
{
    QVDownloadEnvironment env = *this;
    if (!env.context)
        env.context = [] { return static_cast<store::ManagedObjectContext*>(nullptr); };
    if (!env.preferences)
        env.preferences = &QVPreferencesManager::sharedQVPreferencesManager();
    if (!env.defaults)
        env.defaults = &env.preferences->defaults();
    if (!env.factory)
        env.factory = &QVPayPalTransactionFactory::sharedInstance();
    if (!env.enqueue) {
        env.enqueue = [](const std::shared_ptr<QVGenericPayPalOperation>& operation) {
            QVOperationManager::sharedQVOperationManager().addMultiThreadedPayPalOperation(operation);
        };
    }
    if (!env.cancelAllOperations)
        env.cancelAllOperations = [] { QVOperationManager::sharedQVOperationManager().operationQueue()->cancelAllOperations(); };
    if (!env.credentials) {
        env.credentials = [](const QString& uniqueID) {
            return QVAccountManager::sharedQVAccountManager().paypalAPICredentialsForUniqueID(uniqueID);
        };
    }
    if (!env.apiURL) {
        // Copied into a local because the lambda outlives env; a preferences object that was given
        // also supplies the endpoints.
        QVPreferencesManager* preferences = env.preferences;
        env.apiURL = [preferences](bool sandbox) {
            return sandbox ? preferences->payPalSandboxAPIURL() : preferences->payPalAPIURL();
        };
    }
    if (!env.applicationIsActive)
        env.applicationIsActive = [] { return qGuiApp && qGuiApp->applicationState() == Qt::ApplicationActive; };
    if (!env.save) {
        auto context = env.context;
        env.save = [context] {
            store::ManagedObjectContext* c = context();
            // No context or no changes counts as saved; false is kept for a save that was tried
            // and failed.
            if (!c || !c->hasChanges())
                return true;
            const store::Result<void> saved = c->save();
            if (!saved)
                platform::logError(QStringLiteral("could not save the downloaded transactions: %1").arg(saved.error().message));
            return saved.ok();
        };
    }
    return env;
}
