#pragma once
// The one store of the process: which file is used, what happens to it before it opens (the dated
// copy, the one-time clean-up, migration), the main-thread context over it, the launch clean-up of
// records and the save that also writes the user-data backup. Main thread only.
//
// The file is fixed at the first request for the context: set the preferences' run-time flags
// (example database, legacy image) and attach a legacy image before that.

#include "store/persistence/BackgroundPageCheck.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/PersistentStore.h"
#include "store/persistence/StoreResult.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QVPreferencesManager;
class QVUserDataBackup;

namespace platform {
class UserDefaults;
}

inline const QString kQVUnencryptedDatabaseName = QStringLiteral("Quorvel.data");
inline const QString kQVExampleDatabaseName = QStringLiteral("QuorvelExampleDatabase.data");
inline const QString kQVDiskImageMountPointName = QStringLiteral("Mountpoint");

class QVStoreStack {
public:
    // What the stack needs from its surroundings; standardEnvironment() fills every field for the
    // running application, tests replace single fields.
    struct Environment {
        // The application's folder; the stack creates it when missing.
        std::function<QString()> applicationSupportFolder;
        QVPreferencesManager* preferences = nullptr;
        platform::UserDefaults* defaults = nullptr;
        std::function<int()> bundleVersion;
        QString sqlite3Program = QStringLiteral("/usr/bin/sqlite3");
        // The shipped example database in our XML form (placed when the example file is missing).
        std::function<QString()> exampleDatabaseResource;
        // Step one of opening, only for a store file that exists, while no store is open: the dated
        // copy. Empty: no copy.
        std::function<void(const QString& databaseFilePath)> backupCurrentDatabase;
        // Shows an error of opening to the user.
        std::function<void(const store::StoreError& error)> presentError;
        // Launch clean-up: the keychain's credential dictionaries in keychain order, and the
        // add-account panel for one of them (returns when the panel has ended).
        std::function<QList<QVariantMap>()> allCredentials;
        std::function<void(const QVariantMap& credentials)> runAddAccountPanel;
        std::function<QVUserDataBackup&()> userDataBackup;
        // Ordered steps from older schema versions to the model's.
        std::vector<store::MigrationStep> migrations;
        // A file to be checked page by page from this size on opens at once, read while its pages
        // are checked on a thread; smaller files are checked before they open.
        qint64 pageCheckBesideReadsFromBytes = qint64(64) << 20;
    };
    static Environment standardEnvironment();

    explicit QVStoreStack(Environment environment = standardEnvironment());
    ~QVStoreStack();
    QVStoreStack(const QVStoreStack&) = delete;
    QVStoreStack& operator=(const QVStoreStack&) = delete;

    // Paths in the application's folder (not created).
    QString pathToApplicationSupportFolderFileWithName(const QString& name) const;
    QString exampleDatabasePath() const;
    QString unencryptedDatabasePath() const;
    QString encryptedDatabasePath() const; // Mountpoint/Quorvel.data
    bool doesUnencryptedDatabaseFileExist() const;
    // The file in use: the example database, the store inside a legacy image, or the plain store.
    QString databaseFilePath() const;
    bool usesExampleDatabaseFile() const;

    // The context; the first call opens the store. When the store cannot be opened the error is
    // presented and the context works on an empty store in memory that cannot be saved.
    store::ManagedObjectContext& managedObjectContext();
    bool isOpened() const { return m_context != nullptr; }
    // True when the context works on a store file (false before opening and after a failure).
    bool hasStoreFile() const { return m_hasStoreFile; }
    // Why the store could not be opened; empty message when it opened.
    const store::StoreError& openingError() const { return m_openingError; }
    // The path that was opened (fixed at the first request).
    const QString& openedPath() const { return m_openedPath; }

    // Saves the context, then copies notes and stages changed since the backup's newest date, and
    // those an undo or redo put back, into the user-data backup and writes it, also when the
    // context's save failed. The result is the
    // context's; a backup failure is only logged. While the file's pages are being checked nothing
    // is written: the changes stay in the context and the save runs once the check has passed.
    store::Result<void> save();

    // Whether the file's pages are still being checked beside the reads (writes held meanwhile).
    bool isCheckingPages() const { return m_pageCheck != nullptr; }
    // Waits for that check and acts on its end now: the held save when the pages are sound; the
    // damaged-store error presented and every later save refused when not. Nothing when no check runs.
    void finishPageCheck();

    // Launch clean-up: an add-account panel for every keychain credential whose "uniqueid" names no
    // account (keychain order), transactions without an account deleted, then save().
    store::Result<void> cleanDatabase();

    // The one-time clean-up of currency amounts nothing refers to, for stores of bundle version 56
    // or older: runs sqlite3 on the closed file; its success is remembered in the user defaults.
    // True when it ran and succeeded.
    bool deletedLostCurrencyAmounts(const QString& databaseFilePath);
    static QString lostCurrencyAmountsStatement();

    // The settings key under which the store file's state is kept when it was closed cleanly.
    static const QString kClosedCleanlyKey;

private:
    store::Result<std::shared_ptr<store::PersistentStore>> openStoreFile(const QString& path, store::PageCheck pageCheck);

    Environment m_env;
    std::unique_ptr<store::ManagedObjectContext> m_context;
    // Notes an undo or redo changed since the last save: their restored change dates are older than
    // the backup's newest, so the date rule alone would keep the undone text in the backup.
    std::vector<std::shared_ptr<store::ManagedObject>> m_undoneUserData;
    std::shared_ptr<store::PersistentStore> m_store;
    store::StoreError m_openingError;
    QString m_openedPath;
    bool m_hasStoreFile = false;
    std::unique_ptr<store::BackgroundPageCheck> m_pageCheck;
    // Receives the check's end on the main thread.
    std::unique_ptr<QObject> m_pageCheckEnd;
    bool m_saveHeld = false;
};
