#include "store/stack/QVStoreStack.h"

#include "platform/MainThread.h"
#include "store/copies/QVStoreCopies.h"
#include "store/credentials/QVAccountManager.h"
#include "store/delegate/QVAppDelegateServices.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QuorvelModel.h"
#include "store/migration/QVMigrationSteps.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/stack/QVExampleDatabase.h"
#include "store/stack/QVSecureCodingModelMigrator.h"
#include "store/persistence/Sqlite.h"
#include "store/persistence/UndoManager.h"
#include "store/userdata/QVUserDataBackup.h"

#include "kit/BWCustomizableAlert.h"
#include "platform/Assert.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/PrivateFiles.h"
#include "platform/UserDefaults.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <unordered_set>
#include <utility>

#include <sys/stat.h>

namespace {

// The file as a clean close left it: its path, inode, size and modification time to the nanosecond.
// Empty while a journal lies beside it (a write was cut short) or when it cannot be read.
QString closedFileState(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    struct stat journal {};
    if (::stat(QFile::encodeName(path + QStringLiteral("-journal")).constData(), &journal) == 0 && journal.st_size > 0)
        return {};
    return QStringLiteral("%1|%2|%3|%4.%5")
        .arg(path)
        .arg(quint64(info.st_ino))
        .arg(qint64(info.st_size))
        .arg(qint64(info.st_mtim.tv_sec))
        .arg(qint64(info.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
}

// Whether the saved store may hold a transaction without an account: one whose link is empty or
// names an account that no longer exists (read as none, as by the fetch "account == NULL"). The
// distinct links are walked through the link's index, a look-up per account instead of a join of
// every transaction. Unsaved changes or an error answer yes, leaving the answer to the fetch.
bool mayHaveTransactionsWithoutAccount(store::ManagedObjectContext& context)
{
    if (context.hasChanges())
        return true;
    auto found = context.persistentStore().database().queryInt(QStringLiteral(
        "WITH RECURSIVE link(id) AS ("
        " SELECT (SELECT MIN(account) FROM \"QVPayPalTransaction\")"
        " UNION ALL SELECT (SELECT MIN(account) FROM \"QVPayPalTransaction\" WHERE account > link.id)"
        " FROM link WHERE link.id IS NOT NULL)"
        " SELECT EXISTS (SELECT 1 FROM \"QVPayPalTransaction\" WHERE account IS NULL)"
        " OR EXISTS (SELECT 1 FROM link WHERE id IS NOT NULL AND id NOT IN (SELECT id FROM \"QVPayPalAccount\"))"));
    return !found || found.value() != 0;
}

// Only the additional information holds the change dates: when none is newer than the date, no
// transaction's is, and the pass over every transaction is not needed. An error answers yes.
bool mayHaveUserDataNewerThan(store::ManagedObjectContext& context, const store::Timestamp& date)
{
    auto predicate = store::Predicate::fromFormat(u"noteChangeDate > %@ OR stageChangeDate > %@", {date, date});
    if (!predicate)
        return true;
    auto newer = context.count(store::FetchRequest(QString::fromLatin1(QVAdditionalTransactionInfo::entityName), predicate.value(), {}));
    return !newer || newer.value() > 0;
}

const QString kDeletedLostCurrencyAmountsKey = QStringLiteral("deletedLostCurrencyAmounts");
// sqlite3 works on a closed file; a store of that size is cleaned within seconds.
constexpr int kSqlite3TimeoutMs = 5 * 60 * 1000;

QString defaultApplicationSupportFolder()
{
    if (const QVAppDelegateServices* delegate = QVAppDelegateServices::current())
        return delegate->applicationSupportFolder();
    return platform::Bundle::applicationSupportFolder();
}

void presentStoreError(const store::StoreError& error)
{
    platform::logError(QStringLiteral("The store could not be opened: %1").arg(error.message));
    BWRunCriticalAlertPanel(QCoreApplication::translate("QVStoreStack", "The database could not be opened"),
                            QStringLiteral("%@"), QCoreApplication::translate("QVStoreStack", "OK"), QString(),
                            QString(), error.message);
}

} // namespace

QVStoreStack::Environment QVStoreStack::standardEnvironment()
{
    Environment env;
    env.applicationSupportFolder = defaultApplicationSupportFolder;
    env.preferences = &QVPreferencesManager::sharedQVPreferencesManager();
    env.defaults = nullptr; // the preferences' defaults
    env.bundleVersion = [] { return platform::Bundle::mainBundle().bundleVersion(); };
    env.exampleDatabaseResource = [] {
        return platform::Bundle::mainBundle().pathForResource(QStringLiteral("QuorvelExampleDatabase"),
                                                              QStringLiteral("xml"));
    };
    env.backupCurrentDatabase = [](const QString& databaseFilePath) {
        QVStoreCopies copies(databaseFilePath);
        copies.setDeletesInBackground(true);
        copies.backupCurrentDatabase();
    };
    env.presentError = presentStoreError;
    env.allCredentials = [] { return QVAccountManager::sharedQVAccountManager().allPaypalAPICredentials(); };
    env.runAddAccountPanel = [](const QVariantMap& credentials) {
        if (QVAppDelegateServices* delegate = QVAppDelegateServices::current())
            delegate->runAddAccountPanelForCredentials(credentials);
    };
    env.userDataBackup = []() -> QVUserDataBackup& { return QVUserDataBackup::sharedQVUserDataBackup(); };
    env.migrations = qv::migration::quorvelMigrationSteps();
    return env;
}

QVStoreStack::QVStoreStack(Environment environment) : m_env(std::move(environment))
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_env.preferences)
        m_env.preferences = &QVPreferencesManager::sharedQVPreferencesManager();
    if (!m_env.defaults)
        m_env.defaults = &m_env.preferences->defaults();
    if (!m_env.applicationSupportFolder)
        m_env.applicationSupportFolder = defaultApplicationSupportFolder;
}

const QString QVStoreStack::kClosedCleanlyKey = QStringLiteral("storeFileClosedCleanly");

QVStoreStack::~QVStoreStack()
{
    QV_ASSERT_MAIN_THREAD();
    m_pageCheck.reset(); // a check still running is stopped: the file was never known sound
    m_pageCheckEnd.reset();
    m_undoneUserData.clear();
    m_context.reset();
    if (!m_hasStoreFile || !m_store || m_store.use_count() != 1 || m_store->writes() != store::PersistentStore::Writes::Open)
        return; // someone else still holds the file open, or it was not checked: no clean close to note
    m_store.reset();
    // The next open may skip reading every page of a file nothing changed since.
    if (const QString state = closedFileState(m_openedPath); !state.isEmpty())
        m_env.defaults->setObject(kClosedCleanlyKey, state);
}

QString QVStoreStack::pathToApplicationSupportFolderFileWithName(const QString& name) const
{
    QV_ASSERT_MAIN_THREAD();
    return QDir::cleanPath(m_env.applicationSupportFolder() + QLatin1Char('/') + name);
}

QString QVStoreStack::exampleDatabasePath() const
{
    QV_ASSERT_MAIN_THREAD();
    return pathToApplicationSupportFolderFileWithName(kQVExampleDatabaseName);
}

QString QVStoreStack::unencryptedDatabasePath() const
{
    QV_ASSERT_MAIN_THREAD();
    return pathToApplicationSupportFolderFileWithName(kQVUnencryptedDatabaseName);
}

QString QVStoreStack::encryptedDatabasePath() const
{
    QV_ASSERT_MAIN_THREAD();
    return pathToApplicationSupportFolderFileWithName(kQVDiskImageMountPointName + QLatin1Char('/') +
                                                      kQVUnencryptedDatabaseName);
}

bool QVStoreStack::doesUnencryptedDatabaseFileExist() const
{
    QV_ASSERT_MAIN_THREAD();
    return QFileInfo::exists(unencryptedDatabasePath());
}

bool QVStoreStack::usesExampleDatabaseFile() const
{
    QV_ASSERT_MAIN_THREAD();
    return m_env.preferences->usesExampleDatabase();
}

QString QVStoreStack::databaseFilePath() const
{
    QV_ASSERT_MAIN_THREAD();
    if (m_env.preferences->usesExampleDatabase())
        return exampleDatabasePath();
    if (m_env.preferences->usesEncryptedDatabase())
        return encryptedDatabasePath();
    return unencryptedDatabasePath();
}

store::ManagedObjectContext& QVStoreStack::managedObjectContext()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_context)
        return *m_context;

    auto model = qv::quorvelModel();
    QVSecureCodingModelMigrator::migrateModel(*model);

    const QString folder = m_env.applicationSupportFolder();
    if (QString error; !platform::makePrivateFolder(folder, &error))
        platform::logError(QStringLiteral("Cannot create the application folder %1: %2").arg(folder, error));

    m_openedPath = databaseFilePath();
    const bool example = usesExampleDatabaseFile();
    if (example && !QFileInfo::exists(m_openedPath) && m_env.exampleDatabaseResource) {
        // Normally the first-run wizard places the shipped copy; do it here when nobody did.
        const QString resource = m_env.exampleDatabaseResource();
        if (!resource.isEmpty() && !QFile::copy(resource, m_openedPath))
            platform::logError(QStringLiteral("Cannot copy the example database to %1").arg(m_openedPath));
    }

    // The user-data backup is read on a thread of its own while the store file is copied and opened;
    // the launch's save waits for it.
    if (m_env.userDataBackup)
        m_env.userDataBackup();

    if (QFileInfo::exists(m_openedPath)) {
        if (m_env.backupCurrentDatabase && QV_ASSERT_MSG(!m_store, QStringLiteral("the database must not be opened for the backup")))
            m_env.backupCurrentDatabase(m_openedPath);
        if (!example)
            deletedLostCurrencyAmounts(m_openedPath);
    }

    // Every page of a file is read before it is written to, unless it is as this program closed it
    // cleanly: over a large store the check takes seconds at every launch. The note is gone as soon as
    // the file is opened, so a run that ends without a clean close leaves the next open to check.
    // A large file is read while a thread checks it, and written to only once the check has passed.
    const QString closedCleanly = m_env.defaults->stringForKey(kClosedCleanlyKey);
    const bool unchanged = !closedCleanly.isEmpty() && closedCleanly == closedFileState(m_openedPath);
    m_env.defaults->removeObjectForKey(kClosedCleanlyKey);
    const bool large = QFileInfo(m_openedPath).size() >= m_env.pageCheckBesideReadsFromBytes;
    auto opened = openStoreFile(m_openedPath, unchanged ? store::PageCheck::Skip
                                              : large   ? store::PageCheck::InBackground
                                                        : store::PageCheck::EveryPage);
    if (opened) {
        m_store = std::move(opened.value());
        m_hasStoreFile = true;
        if (m_store->writes() == store::PersistentStore::Writes::Held) {
            m_pageCheckEnd = std::make_unique<QObject>();
            QObject* end = m_pageCheckEnd.get();
            m_pageCheck = std::make_unique<store::BackgroundPageCheck>(m_openedPath, [this, end] {
                QMetaObject::invokeMethod(end, [this] { finishPageCheck(); }, Qt::QueuedConnection);
            });
        }
    } else {
        m_openingError = opened.error();
        if (m_env.presentError)
            m_env.presentError(m_openingError);
        // Runs on with nothing stored; save() refuses to pretend it kept anything.
        auto empty = store::PersistentStore::open(QStringLiteral(":memory:"), model);
        if (!empty) {
            platform::logError(QStringLiteral("Cannot make an empty store: %1").arg(empty.error().message));
            qFatal("no store can be made");
        }
        m_store = std::move(empty.value());
    }
    m_context = std::make_unique<store::ManagedObjectContext>(m_store);
    QObject::connect(&m_context->undoManager(), &store::UndoManager::changesApplied, [this](const store::ChangedObjects& changes) {
        for (const auto* list : {&changes.inserted, &changes.updated})
            for (const auto& o : *list)
                if (o->entity().name() == QLatin1String(QVAdditionalTransactionInfo::entityName))
                    m_undoneUserData.push_back(o);
    });
    return *m_context;
}

store::Result<std::shared_ptr<store::PersistentStore>> QVStoreStack::openStoreFile(const QString& path, store::PageCheck pageCheck)
{
    QV_ASSERT_MAIN_THREAD();
    if (usesExampleDatabaseFile() && qv::example::isXmlStoreFile(path)) {
        if (auto imported = qv::example::convertXmlStoreFile(path, qv::quorvelModel()); !imported)
            return imported.error();
    }
    return store::PersistentStore::open(path, qv::quorvelModel(), m_env.migrations, pageCheck);
}

void QVStoreStack::finishPageCheck()
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_pageCheck)
        return;
    store::Result<void> checked = m_pageCheck->result();
    m_pageCheck.reset();
    if (checked)
        checked = m_store->releaseWrites(); // fails when another program holds the file
    if (!checked) {
        m_store->refuseWrites(checked.error());
        m_openingError = checked.error();
        if (m_env.presentError)
            m_env.presentError(m_openingError);
        return;
    }
    if (std::exchange(m_saveHeld, false) || m_context->hasChanges())
        if (auto saved = save(); !saved)
            platform::logError(QStringLiteral("The changes held while the store was checked could not be saved: %1")
                                   .arg(saved.error().message));
}

store::Result<void> QVStoreStack::save()
{
    QV_ASSERT_MAIN_THREAD();
    store::ManagedObjectContext& context = managedObjectContext();
    if (m_store->writes() == store::PersistentStore::Writes::Held) {
        m_saveHeld = true;
        return {};
    }
    store::Result<void> saved;
    if (!m_hasStoreFile && context.hasChanges())
        saved = store::StoreError{QCoreApplication::translate(
            "QVStoreStack", "The changes cannot be saved because no database is open.")};
    else
        saved = context.save();

    // A store found damaged gives the backup nothing: what it read may be wrong.
    if (m_env.userDataBackup && m_store->writes() == store::PersistentStore::Writes::Open) {
        QVUserDataBackup& backup = m_env.userDataBackup();
        const store::Timestamp newest{backup.dateOfNewestInformation()};
        auto predicate = store::Predicate::fromFormat(
            u"additionalInfo.noteChangeDate > %@ OR additionalInfo.stageChangeDate > %@", {newest, newest});
        if (predicate && (!m_undoneUserData.empty() || mayHaveUserDataNewerThan(context, newest))) {
            auto changed = QVPayPalTransaction::transactionsWithPredicate(predicate.value(), context);
            if (changed) {
                for (const auto& o : m_undoneUserData)
                    if (auto transaction = std::static_pointer_cast<QVAdditionalTransactionInfo>(o)->transaction())
                        changed.value().push_back(transaction);
            }
            m_undoneUserData.clear();
            if (changed && !changed.value().empty()) {
                backup.addUserDataForTransactions(changed.value());
                // Encoded and written on the writer's thread: a large backup would hold up the window.
                QString error;
                if (!backup.saveInBackground(&error))
                    platform::logError(QStringLiteral("The user-data backup could not be written: %1").arg(error));
            }
        }
    }
    return saved;
}

store::Result<void> QVStoreStack::cleanDatabase()
{
    QV_ASSERT_MAIN_THREAD();
    store::ManagedObjectContext& context = managedObjectContext();
    std::unordered_set<QString> accountIDs;
    if (auto accounts = context.fetch<QVPayPalAccount>(QVPayPalAccount::fetchRequest()))
        for (const auto& account : accounts.value())
            accountIDs.insert(account->uniqueID());
    const QList<QVariantMap> credentials = m_env.allCredentials ? m_env.allCredentials() : QList<QVariantMap>();
    for (const QVariantMap& dictionary : credentials) {
        const QVariant uniqueID = dictionary.value(kQVAccountUniqueIDKey);
        if (!uniqueID.isValid() || uniqueID.isNull() || accountIDs.count(uniqueID.toString()))
            continue;
        if (m_env.runAddAccountPanel)
            m_env.runAddAccountPanel(dictionary);
    }

    auto predicate = store::Predicate::parse(u"account == NULL");
    if (predicate && mayHaveTransactionsWithoutAccount(context)) {
        auto orphans = QVPayPalTransaction::transactionsWithPredicate(predicate.value(), context);
        if (orphans)
            for (const auto& transaction : orphans.value())
                if (auto deleted = context.deleteObject(transaction); !deleted)
                    platform::logError(QStringLiteral("Cannot delete a transaction without account: %1")
                                           .arg(deleted.error().message));
    }
    return save();
}

QString QVStoreStack::lostCurrencyAmountsStatement()
{
    // Amounts that are no account's balance and no record's amount.
    return QStringLiteral(
        "DELETE FROM \"QVPayPalCurrencyAmount\" WHERE id NOT IN ("
        "SELECT target FROM \"QVPayPalAccount_balances\""
        " UNION SELECT \"feeAmount\" FROM \"QVPayPalTransaction\" WHERE \"feeAmount\" IS NOT NULL"
        " UNION SELECT \"grossAmount\" FROM \"QVPayPalTransaction\" WHERE \"grossAmount\" IS NOT NULL"
        " UNION SELECT \"netAmount\" FROM \"QVPayPalTransaction\" WHERE \"netAmount\" IS NOT NULL"
        " UNION SELECT \"settleAmount\" FROM \"QVPayPalTransaction\" WHERE \"settleAmount\" IS NOT NULL"
        " UNION SELECT \"taxAmount\" FROM \"QVPayPalTransaction\" WHERE \"taxAmount\" IS NOT NULL"
        " UNION SELECT \"amount\" FROM \"QVPayPalPaymentItem\" WHERE \"amount\" IS NOT NULL"
        " UNION SELECT \"amount\" FROM \"QVPayPalSubscriptionTerms\" WHERE \"amount\" IS NOT NULL"
        " UNION SELECT \"giftWrapAmount\" FROM \"QVPayPalGiftInfo\" WHERE \"giftWrapAmount\" IS NOT NULL"
        " UNION SELECT \"shippingOptionAmount\" FROM \"QVPayPalUserSelectedOptions\""
        " WHERE \"shippingOptionAmount\" IS NOT NULL);");
}

bool QVStoreStack::deletedLostCurrencyAmounts(const QString& databaseFilePath)
{
    QV_ASSERT_MAIN_THREAD();
    const int bundleVersion = m_env.bundleVersion ? m_env.bundleVersion() : 0;
    if (bundleVersion > 56 || m_env.defaults->boolForKey(kDeletedLostCurrencyAmountsKey))
        return false;
    QProcess sqlite3;
    // An absolute path can never be taken for one of sqlite3's options.
    sqlite3.start(m_env.sqlite3Program,
                  {QFileInfo(databaseFilePath).absoluteFilePath(), lostCurrencyAmountsStatement()});
    if (!sqlite3.waitForStarted() || !sqlite3.waitForFinished(kSqlite3TimeoutMs)) {
        sqlite3.kill();
        sqlite3.waitForFinished();
        return false;
    }
    if (sqlite3.exitStatus() != QProcess::NormalExit || sqlite3.exitCode() != 0)
        return false;
    m_env.defaults->setBool(kDeletedLostCurrencyAmountsKey, true);
    return true;
}
