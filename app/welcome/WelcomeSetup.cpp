/*
 * Turns the wizard's entries into stored credentials and an account record, and puts the shipped
 * example database in place. finishWelcome() first asks whether credentials exist already and then
 * whether the store has accounts; it creates an account only when there are neither. Problems are
 * shown to the user here, so the caller only has to act on the returned outcome.
 */
#include "app/welcome/WelcomeSetup.h"

#include "app/accounts/CredentialKeychain.h"
#include "kit/BWCustomizableAlert.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/PrivateFiles.h"
#include "store/credentials/QVAccountManager.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVPayPalAccount.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

namespace app {

namespace {

// Gives the free functions below a tr() with the context "WelcomeSetup"; translations are looked
// up under that name.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(WelcomeSetup)
};

// A key missing from the map reads as an empty string and so counts as not filled in. Blanks count
// as filled.
bool allFieldsFilled(const WelcomeEntries& entries)
{
    for (const QString& key : {kQVAccountUsernameKey, kQVAccountPasswordKey, kQVAccountSignatureKey}) {
        if (entries.credentials.value(key).toString().isEmpty())
            return false;
    }
    return !entries.accountName.isEmpty();
}

// A store that is not open and a count that fails both answer false, the same as an empty store.
bool storeHasAccounts(AccountServices& services)
{
    store::ManagedObjectContext* context = services.managedObjectContext();
    if (!context)
        return false;
    auto counted = context->count(QVPayPalAccount::fetchRequest());
    return counted && counted.value() > 0;
}

} // namespace

// problem must not be null, as it is written without a test. It is empty on success and holds the
// text for the alert when null is returned.
std::shared_ptr<QVPayPalAccount> createFirstAccount(AccountServices& services, const WelcomeEntries& entries,
                                                    QString* problem)
{
    store::ManagedObjectContext* context = services.managedObjectContext();
    if (!context) {
        *problem = Texts::tr("The database could not be opened.");
        return nullptr;
    }
    const QString uniqueID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QVariantMap credentials = entries.credentials;
    // The same ID goes into the credentials and the record, which ties the two together.
    credentials.insert(kQVAccountUniqueIDKey, uniqueID);
    credentials.insert(kQVAccountAccountnameKey, entries.accountName);
    *problem = storeAccountCredentials(credentials, uniqueID);
    // An empty text means success. Storing the credentials comes first, so a failure here leaves
    // no account record behind.
    if (!problem->isEmpty())
        return nullptr;
    auto account = context->insertNewObject<QVPayPalAccount>();
    if (!account) {
        *problem = Texts::tr("The account could not be created.");
        return nullptr;
    }
    account->setName(entries.accountName);
    account->setUniqueID(uniqueID);
    account->setIndex(0);
    services.save();
    return account;
}

WelcomeDone finishWelcome(AccountServices& services, const WelcomeEntries& entries,
                          const std::function<void()>& beforeDownload)
{
    WelcomeDone done;
    // Asked before anything is created, because createFirstAccount() stores credentials itself and
    // the answer would then be true for a new user too.
    const bool hadCredentials = !QVAccountManager::sharedQVAccountManager().allPaypalAPICredentials().isEmpty();
    if (!hadCredentials && !allFieldsFilled(entries)) {
        BWRunAlertPanel(
            Texts::tr("Not all fields filled in"),
            Texts::tr(
                "Please make sure all fields are filled in. Quorvel cannot create a new account otherwise"),
            Texts::tr("OK"), QString(), QString());
        done.outcome = WelcomeDone::Outcome::MissingFields;
        return done;
    }
    if (!storeHasAccounts(services)) {
        // With earlier credentials and an empty store the entries are ignored: only the default
        // folders are made, and clean becomes true.
        if (!hadCredentials) {
            QString problem;
            done.account = createFirstAccount(services, entries, &problem);
            if (!done.account) {
                // The problem is passed as an argument and not as the format, so a percent sign in
                // it is not taken for a placeholder.
                BWRunAlertPanel(Texts::tr("The account could not be created"), QStringLiteral("%@"),
                                Texts::tr("OK"), QString(), QString(), problem);
                // Used for every failure of createFirstAccount(), including a database that could
                // not be opened.
                done.outcome = WelcomeDone::Outcome::KeychainProblem;
                return done;
            }
        }
        services.createDefaultSmartFolders();
    }
    if (done.account) {
        if (beforeDownload)
            beforeDownload();
        // The account travels as a shared_ptr<void>, so receivers must cast it back to
        // QVPayPalAccount.
        if (entries.doDownload)
            platform::NotificationCenter::defaultCenter().post(kQVGetAccountTransactionsFirstTimeNotification,
                                                               std::static_pointer_cast<void>(done.account));
    }
    // Credentials of an earlier installation are offered to the user by the launch clean-up.
    done.clean = hadCredentials;
    return done;
}

void placeExampleDatabase(const QString& path)
{
    if (path.isEmpty())
        return;
    // QFile::copy() does not overwrite, so an earlier copy has to go first.
    QFile::remove(path);
    const QString source = platform::Bundle::mainBundle().pathForResource(QStringLiteral("QuorvelExampleDatabase"),
                                                                          QStringLiteral("xml"));
    if (source.isEmpty()) {
        platform::logError(QStringLiteral("The example database is missing from the program's resources"));
        return;
    }
    platform::makePrivateFolder(QFileInfo(path).absolutePath()); // a failure shows in the copy
    if (!QFile::copy(source, path)) {
        platform::logError(QStringLiteral("The example database could not be copied to %1").arg(path));
        return;
    }
    // The copy is changed in use like any store of the program: owner-only as they are.
    platform::narrowFileToPrivate(path);
}

} // namespace app
