// The store stack over real SQLite files in a temporary application folder, with the real sqlite3.
#include "store/stack/QVStoreStack.h"

#include "store/entities/QVEntities.h"
#include "store/stack/QVExampleDatabase.h"

#include "store/credentials/QVAccountManager.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/Sqlite.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/userdata/QVUserDataBackup.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace {

// Each test gets a new temporary folder and its own settings file. environment() hands the stack
// hooks that either lead into that folder or record the call in a member, so a test sets the
// members, builds a stack, asks it for its context, which opens the store, and then reads the
// recorded calls and the files.
class StoreStackTest : public ::testing::Test {
protected:
    // The path lies inside the temporary folder but is not created here, so that a test can see
    // the stack create it.
    QString folder() const { return m_dir.filePath(QStringLiteral("Quorvel")); }
    QString file(const QString& name) const { return QDir(folder()).filePath(name); }

    QVStoreStack::Environment environment()
    {
        // The hooks capture the fixture and are read when the stack calls them, so a stack made
        // from this environment must not outlive the test.
        QVStoreStack::Environment env;
        env.applicationSupportFolder = [this] { return folder(); };
        env.preferences = &m_prefs;
        env.defaults = &m_defaults;
        env.bundleVersion = [this] { return m_bundleVersion; };
        // Points into the source tree through a macro that the build has to define, so the shipped
        // resource itself is read and not a copy for tests.
        env.exampleDatabaseResource = [] {
            return QStringLiteral(QUORVEL_SOURCE_DIR "/resources/QuorvelExampleDatabase.xml");
        };
        // Records the path and copies nothing. Tests can tell that and for which file a copy was
        // asked for, not what a copy would hold.
        env.backupCurrentDatabase = [this](const QString& path) { m_backups << path; };
        env.presentError = [this](const store::StoreError& error) { m_presented << error.message; };
        env.allCredentials = [this] { return m_credentials; };
        env.runAddAccountPanel = [this](const QVariantMap& credentials) { m_panels << credentials; };
        // Hands out the same object each time. What it has learned about its file therefore lasts
        // across several stacks within one test.
        env.userDataBackup = [this]() -> QVUserDataBackup& { return m_backup; };
        return env;
    }

    // A plain store file with one account and one transaction, written and closed.
    void makeStoreFile(const QString& path)
    {
        // Creates the folder first, as the tests often remove it. The store closes when the locals
        // go, so callers can read or damage the file straight away. A failed ASSERT leaves this
        // helper but not the test.
        QDir().mkpath(QFileInfo(path).absolutePath());
        auto store = store::PersistentStore::open(path, qv::quorvelModel());
        ASSERT_TRUE(store.ok()) << store.error().message.toStdString();
        store::ManagedObjectContext context(store.value());
        auto account = context.insertNewObject<QVPayPalAccount>();
        account->setUniqueID(QStringLiteral("acct-1"));
        auto transaction = context.insertNewObject<QVPayPalTransaction>();
        transaction->setTransactionID(QStringLiteral("T-1"));
        transaction->setAccount(account);
        ASSERT_TRUE(context.save().ok());
    }

    // The schema's pages at the front stay; the rows written last become garbage.
    static void garbleLastPages(QByteArray& bytes)
    {
        // Overwrites the last 8 pages of 4096 bytes, 32768 bytes in all. Callers first check that
        // there are more than 16 pages, which keeps the start index positive and leaves at least
        // the first half alone.
        for (qsizetype i = bytes.size() - 8 * 4096; i < bytes.size(); ++i)
            bytes[i] = char((i * 131) ^ 0x5a);
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    // The order of these members matters: the settings need the folder's path, the preferences
    // keep a pointer to the settings, and the backup asks file() for its path.
    platform::UserDefaults m_defaults{m_dir.filePath(QStringLiteral("settings.ini"))};
    QVPreferencesManager m_prefs{&m_defaults};
    QVUserDataBackup m_backup{[this] { return file(QStringLiteral("QuorvelUserData.data")); }};
    // 57 is the first version that skips the clean-up of lost amounts. Tests that want the
    // clean-up set a lower one.
    int m_bundleVersion = 57;
    QStringList m_backups;
    QStringList m_presented;
    QList<QVariantMap> m_credentials;
    QList<QVariantMap> m_panels;
};

TEST_F(StoreStackTest, ChoosesTheFileFromTheRunTimeFlags)
{
    struct Case {
        bool example;
        bool encrypted;
        QString expected;
    };
    // Covers each combination of the two flags. Nothing is opened here; the path is a pure choice,
    // made before any file exists.
    const Case cases[] = {
        {false, false, QStringLiteral("Quorvel.data")},
        {false, true, QStringLiteral("Mountpoint/Quorvel.data")},
        {true, false, QStringLiteral("QuorvelExampleDatabase.data")},
        {true, true, QStringLiteral("QuorvelExampleDatabase.data")}, // the example wins
    };
    for (const Case& c : cases) {
        m_prefs.setUsesExampleDatabase(c.example);
        m_prefs.setUsesEncryptedDatabase(c.encrypted);
        QVStoreStack stack(environment());
        EXPECT_EQ(stack.databaseFilePath(), file(c.expected)) << c.expected.toStdString();
    }
}

TEST_F(StoreStackTest, OpeningWithoutAFileCreatesTheFolderAndAnEmptyStoreWithoutCopyOrCleanUp)
{
    // With version 56 the clean-up would be due for an existing file. The flag that stays unset
    // below therefore shows that a new store skips it.
    m_bundleVersion = 56;
    QVStoreStack stack(environment());
    EXPECT_FALSE(stack.doesUnencryptedDatabaseFileExist());
    // The first request for the context opens the store and creates folder and file. Until then
    // the stack has left the disk alone, as the check above shows.
    auto& context = stack.managedObjectContext();
    EXPECT_TRUE(stack.hasStoreFile());
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("Quorvel.data"))));
    EXPECT_TRUE(m_backups.isEmpty());
    EXPECT_FALSE(m_defaults.boolForKey(QStringLiteral("deletedLostCurrencyAmounts")));
    EXPECT_TRUE(m_presented.isEmpty());
    EXPECT_EQ(&context, &stack.managedObjectContext()); // opened once
}

TEST_F(StoreStackTest, AnExistingFileIsCopiedBeforeItOpens)
{
    // Made before the stack exists, so the stack finds a file it did not create. This is what sets
    // the case apart from the one above, where no copy was asked for.
    makeStoreFile(file(QStringLiteral("Quorvel.data")));
    QVStoreStack stack(environment());
    auto& context = stack.managedObjectContext();
    // The list must hold exactly this path, so the copy is asked for once.
    EXPECT_EQ(m_backups, QStringList{file(QStringLiteral("Quorvel.data"))});
    auto all = context.fetch<QVPayPalTransaction>(store::FetchRequest());
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all.value().size(), 1u);
}

TEST_F(StoreStackTest, FilesThatCannotOpenArePresentedLeftUntouchedAndTheProgramRunsOnEmpty)
{
    struct Case {
        const char* name;
        // Empty content stands for a proper store that gets a higher version number below; other
        // content is written to the file as it is.
        QByteArray content;
        const char* messagePart;
    };
    const Case cases[] = {
        {"not SQLite", QByteArray("this is a text file, not a store\n").repeated(200), "not a store"},
        {"newer schema", QByteArray(), "newer version"},
    };
    for (const Case& c : cases) {
        const QString path = file(QStringLiteral("Quorvel.data"));
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        if (c.content.isEmpty()) {
            makeStoreFile(path);
            auto db = store::sqlite::Database::open(path, store::sqlite::Database::OpenMode::ReadWrite);
            ASSERT_TRUE(db.ok());
            // The rest of the file stays a valid store, so the version number is the one reason to
            // refuse it.
            ASSERT_TRUE(db.value()->exec(QStringLiteral("PRAGMA user_version = 99")).ok());
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        const QByteArray before = bytesOf(path);
        m_presented.clear();
        QVStoreStack stack(environment());
        auto& context = stack.managedObjectContext();
        // The context exists although no file is attached. Callers that need to know whether work
        // can be kept have to ask hasStoreFile.
        EXPECT_FALSE(stack.hasStoreFile()) << c.name;
        ASSERT_EQ(m_presented.size(), 1) << c.name;
        EXPECT_TRUE(m_presented.front().contains(QLatin1String(c.messagePart))) << m_presented.front().toStdString();
        EXPECT_EQ(bytesOf(path), before) << c.name;
        // Runs on: the empty context answers fetches; saving changes is refused, not faked.
        auto fetched = context.fetch<QVPayPalTransaction>(store::FetchRequest());
        ASSERT_TRUE(fetched.ok());
        EXPECT_TRUE(fetched.value().empty());
        // Gives the context a change, so that save has something to refuse. The bytes are compared
        // once more after it.
        context.insertNewObject<QVPayPalAccount>()->setUniqueID(QStringLiteral("x"));
        EXPECT_FALSE(stack.save().ok()) << c.name;
        EXPECT_EQ(bytesOf(path), before) << c.name;
    }
}

TEST_F(StoreStackTest, SaveWritesTheBackupOnlyForNotesChangedSinceItsNewestDate)
{
    QVStoreStack stack(environment());
    auto& context = stack.managedObjectContext();
    auto transaction = context.insertNewObject<QVPayPalTransaction>();
    transaction->setTransactionID(QStringLiteral("T-NOTE"));
    // The new transaction is saved while the backup stays away, so store changes alone do not
    // cause a backup.
    ASSERT_TRUE(stack.save().ok());
    EXPECT_FALSE(QFileInfo::exists(m_backup.pathToUserDataBackup())) << "no note, no backup file";

    auto info = context.insertNewObject<QVAdditionalTransactionInfo>();
    transaction->setAdditionalInfo(info);
    info->setNote(QVAttributedText{QStringLiteral("call back on Monday"), QString()});
    ASSERT_TRUE(stack.save().ok());
    // Without this wait the check for the file could run before the writing thread has made it.
    QVUserDataBackup::finishWrites(); // written beside the main thread
    ASSERT_TRUE(QFileInfo::exists(m_backup.pathToUserDataBackup()));
    auto record = m_backup.transactionDictForTransactionID(QStringLiteral("T-NOTE"));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->note->string, QStringLiteral("call back on Monday"));
    // The test sets no change date itself, so the note must have been given one. The backup takes
    // over exactly that date, in microseconds, and compares later notes with it.
    EXPECT_EQ(m_backup.dateOfNewestInformation(), info->noteChangeDate()->microseconds);

    // Nothing changed since: the file is not written again.
    const QDateTime written = QFileInfo(m_backup.pathToUserDataBackup()).lastModified();
    // Deleting the file turns a needless second write into something visible: it would bring the
    // file back. This is surer than comparing times, which could be equal for two quick writes.
    QFile::remove(m_backup.pathToUserDataBackup());
    ASSERT_TRUE(stack.save().ok());
    EXPECT_FALSE(QFileInfo::exists(m_backup.pathToUserDataBackup()));
    Q_UNUSED(written);
}

TEST_F(StoreStackTest, SaveWritesTheBackupEvenWhenTheStoreSaveFails)
{
    QDir().mkpath(folder());
    QFile f(file(QStringLiteral("Quorvel.data")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 7000 bytes that are no SQLite file. The stack runs without a store, so the save below must
    // fail while the note still has to reach the backup.
    f.write(QByteArray("garbage").repeated(1000));
    f.close();
    QVStoreStack stack(environment());
    auto& context = stack.managedObjectContext();
    ASSERT_FALSE(stack.hasStoreFile());
    auto transaction = context.insertNewObject<QVPayPalTransaction>();
    transaction->setTransactionID(QStringLiteral("T-TYPED"));
    auto info = context.insertNewObject<QVAdditionalTransactionInfo>();
    transaction->setAdditionalInfo(info);
    info->setNote(QVAttributedText{QStringLiteral("typed before a failed save"), QString()});
    EXPECT_FALSE(stack.save().ok());
    // A second object on the same path, so the record has to come from the file and not from the
    // memory of the one that wrote it.
    QVUserDataBackup reread([this] { return file(QStringLiteral("QuorvelUserData.data")); });
    auto record = reread.transactionDictForTransactionID(QStringLiteral("T-TYPED"));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->note->string, QStringLiteral("typed before a failed save"));
}

TEST_F(StoreStackTest, CleanDatabaseOffersOrphanedCredentialsInKeychainOrderAndDeletesTransactionsWithoutAccount)
{
    makeStoreFile(file(QStringLiteral("Quorvel.data")));
    // acct-1 belongs to a stored account and the third entry has no id, so neither is offered.
    // gone-2 stands before gone-1, so an implementation that sorted the ids would fail.
    m_credentials = {
        {{kQVAccountUniqueIDKey, QStringLiteral("gone-2")}, {kQVAccountUsernameKey, QStringLiteral("b")}},
        {{kQVAccountUniqueIDKey, QStringLiteral("acct-1")}},
        {{kQVAccountUsernameKey, QStringLiteral("no id")}},
        {{kQVAccountUniqueIDKey, QStringLiteral("gone-1")}},
    };
    QVStoreStack stack(environment());
    auto& context = stack.managedObjectContext();
    // Has no account, unlike T-1 from the fixture file. It is saved first, so the clean-up has to
    // find it in the store.
    auto orphan = context.insertNewObject<QVPayPalTransaction>();
    orphan->setTransactionID(QStringLiteral("T-ORPHAN"));
    ASSERT_TRUE(stack.save().ok());

    ASSERT_TRUE(stack.cleanDatabase().ok());
    ASSERT_EQ(m_panels.size(), 2);
    EXPECT_EQ(m_panels[0].value(kQVAccountUniqueIDKey).toString(), QStringLiteral("gone-2"));
    EXPECT_EQ(m_panels[1].value(kQVAccountUniqueIDKey).toString(), QStringLiteral("gone-1"));
    auto left = context.fetch<QVPayPalTransaction>(store::FetchRequest());
    ASSERT_TRUE(left.ok());
    ASSERT_EQ(left.value().size(), 1u);
    EXPECT_EQ(left.value().front()->transactionID(), QStringLiteral("T-1"));
    // cleanDatabase saves its deletions itself; the caller does not have to call save afterwards.
    EXPECT_FALSE(context.hasChanges());
}

// Amounts: one balance, one gross amount, two orphans.
static void addAmounts(const QString& path)
{
    // Needs a file made by makeStoreFile: the account and the transaction are taken as the first
    // results without a check that there are any.
    auto store = store::PersistentStore::open(path, qv::quorvelModel());
    ASSERT_TRUE(store.ok());
    store::ManagedObjectContext context(store.value());
    auto account = context.fetch<QVPayPalAccount>(store::FetchRequest()).value().front();
    auto balance = context.insertNewObject<QVPayPalCurrencyAmount>();
    balance->setAmount(10);
    account->addToMany(u"balances", balance);
    auto transaction = context.fetch<QVPayPalTransaction>(store::FetchRequest()).value().front();
    auto gross = context.insertNewObject<QVPayPalCurrencyAmount>();
    // Minus zero compares equal to zero, so a lost sign shows up with signbit alone. It tells
    // whether the clean-up by the outside program leaves stored numbers exactly as they were.
    gross->setAmount(-0.0);
    transaction->setGrossAmount(gross);
    // These two belong to no account and no transaction. They are the ones the clean-up has to
    // remove, from four amounts down to two.
    context.insertNewObject<QVPayPalCurrencyAmount>()->setAmount(1);
    context.insertNewObject<QVPayPalCurrencyAmount>()->setAmount(2);
    ASSERT_TRUE(context.save().ok());
}

TEST_F(StoreStackTest, LostAmountsCleanUpRunsSqlite3OnceOnlyForOldBundleVersions)
{
    struct Case {
        const char* name;
        int bundleVersion;
        QString program;
        bool alreadyDone;
        bool expectRan;
        qsizetype amountsLeft;
    };
    // The clean-up needs a version below 57, an unset flag and a program that succeeds. A program
    // that fails or is missing leaves the flag unset, so a later launch can try again. The cases
    // that run need sqlite3 at the path given.
    const Case cases[] = {
        {"version 56 runs", 56, QStringLiteral("/usr/bin/sqlite3"), false, true, 2},
        {"version 1 runs", 1, QStringLiteral("/usr/bin/sqlite3"), false, true, 2},
        {"version 57 never", 57, QStringLiteral("/usr/bin/sqlite3"), false, false, 4},
        {"done before", 56, QStringLiteral("/usr/bin/sqlite3"), true, false, 4},
        {"tool fails", 56, QStringLiteral("/bin/false"), false, false, 4},
        {"tool missing", 56, QStringLiteral("/nonexistent/sqlite3"), false, false, 4},
    };
    for (const Case& c : cases) {
        QDir(folder()).removeRecursively();
        makeStoreFile(file(QStringLiteral("Quorvel.data")));
        addAmounts(file(QStringLiteral("Quorvel.data")));
        // The settings last through the whole test, so the flag of the case before has to be
        // removed.
        m_defaults.removeObjectForKey(QStringLiteral("deletedLostCurrencyAmounts"));
        if (c.alreadyDone)
            m_defaults.setBool(QStringLiteral("deletedLostCurrencyAmounts"), true);
        m_bundleVersion = c.bundleVersion;
        auto env = environment();
        env.sqlite3Program = c.program;
        QVStoreStack stack(env);
        auto& context = stack.managedObjectContext();
        // The flag is set if the clean-up ran now or if it was set beforehand. It does not tell
        // the two apart; the number of amounts does.
        EXPECT_EQ(m_defaults.boolForKey(QStringLiteral("deletedLostCurrencyAmounts")), c.expectRan || c.alreadyDone)
            << c.name;
        auto amounts = context.fetch<QVPayPalCurrencyAmount>(store::FetchRequest());
        ASSERT_TRUE(amounts.ok());
        EXPECT_EQ(qsizetype(amounts.value().size()), c.amountsLeft) << c.name;
        auto transaction = context.fetch<QVPayPalTransaction>(store::FetchRequest()).value().front();
        // The gross amount is referenced by a transaction and has to survive in every case, also
        // when the clean-up ran.
        ASSERT_TRUE(transaction->grossAmount()) << c.name;
        EXPECT_TRUE(std::signbit(*transaction->grossAmount()->amount())) << "-0.0 keeps its sign: " << c.name;
    }
}

} // namespace

namespace {

TEST_F(StoreStackTest, TheShippedExampleDatabaseOpensAsAStoreWithItsAccountNotesAndSmartFolders)
{
    // No file lies in the folder yet, so the stack has to make the example database from the
    // resource.
    m_prefs.setUsesExampleDatabase(true);
    QVStoreStack stack(environment());
    auto& context = stack.managedObjectContext();
    // The text shown on failure looks into the list first, because front() on an empty list is not
    // allowed.
    ASSERT_TRUE(stack.hasStoreFile()) << (m_presented.isEmpty() ? std::string() : m_presented.front().toStdString());
    EXPECT_EQ(stack.openedPath(), file(QStringLiteral("QuorvelExampleDatabase.data")));
    EXPECT_FALSE(qv::example::isXmlStoreFile(stack.openedPath())) << "converted into a SQLite store";

    auto accounts = context.fetch<QVPayPalAccount>(store::FetchRequest());
    ASSERT_EQ(accounts.value().size(), 1u);
    EXPECT_EQ(accounts.value().front()->uniqueID(), QStringLiteral("ExampleDatabase"));
    // Asks the shared account manager and not the fixture: no stored credentials may exist for the
    // example account.
    EXPECT_FALSE(QVAccountManager::sharedQVAccountManager()
                     .paypalAPICredentialsForUniqueID(QStringLiteral("ExampleDatabase"))
                     .has_value());

    auto transactions = context.fetch<QVPayPalTransaction>(store::FetchRequest());
    ASSERT_TRUE(transactions.ok());
    // Lower bounds here and below leave room for the example to grow. The directions are compared
    // as a whole set, as each of the four must occur and no other.
    EXPECT_GE(transactions.value().size(), 200u);
    QSet<QString> currencies, directions, types, statuses;
    int notes = 0;
    for (const auto& t : transactions.value()) {
        ASSERT_TRUE(t->account());
        // A transaction may have no gross amount, and further down no payer or additional info, so
        // each link is tested before use.
        if (auto gross = t->grossAmount())
            currencies.insert(gross->currencyID());
        directions.insert(t->direction());
        types.insert(t->transactionType());
        statuses.insert(t->paymentStatus());
        if (auto info = t->additionalInfo(); info && info->note())
            ++notes;
        if (auto payer = t->payer()) {
            // Payer addresses have to stay in the domain reserved for examples, so that none
            // belongs to a real mailbox.
            EXPECT_TRUE(payer->payerEmail().endsWith(QStringLiteral("@example.com"))) << payer->payerEmail().toStdString();
        }
    }
    EXPECT_GE(currencies.size(), 3);
    EXPECT_EQ(directions, (QSet<QString>{QStringLiteral("incoming"), QStringLiteral("outgoing"),
                                         QStringLiteral("neutral"), QStringLiteral("bill")}));
    EXPECT_GE(types.size(), 4);
    EXPECT_GE(statuses.size(), 3);
    EXPECT_GE(notes, 10);

    auto folders = QVSmartFolder::allSmartFoldersInManagedObjectContext(context);
    ASSERT_EQ(folders.value().size(), 2u);
    // Having a value means that the stored bytes of the folder's predicate could be decoded.
    for (const auto& folder : folders.value())
        EXPECT_TRUE(folder->predicate().has_value()) << folder->name().toStdString();
}

TEST_F(StoreStackTest, ABrokenExampleFileIsPresentedAndLeftAsItWas)
{
    struct Case {
        const char* name;
        QByteArray xml;
        const char* messagePart;
    };
    const QByteArray head = "<?xml version=\"1.0\"?>\n<store>\n";
    const Case cases[] = {
        {"broken element", head + "<object entity=\"QVPayPalAccount\" id=\"a\">\n<attribute name=\"name\">x</attribte>\n",
         "line 4"},
        {"unknown entity", head + "<object entity=\"Evil\" id=\"a\"/></store>", "unknown entity"},
        {"bad number", head + "<object entity=\"QVPayPalCurrencyAmount\" id=\"a\"><attribute name=\"amount\">1,5"
                              "</attribute></object></store>", "unreadable value"},
        {"dangling reference", head + "<object entity=\"QVPayPalTransaction\" id=\"t\"><relationship name=\"account\" "
                                      "ref=\"nobody\"/></object></store>", "nobody"},
        {"document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE store [<!ENTITY a \"aaaa\">]>\n<store/>",
         "document type"},
    };
    // Makes the stack look at the example file. Since one is already there, it has to be read as
    // it is and not replaced from the resource.
    m_prefs.setUsesExampleDatabase(true);
    for (const Case& c : cases) {
        QDir().mkpath(folder());
        const QString path = file(QStringLiteral("QuorvelExampleDatabase.data"));
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.xml);
        f.close();
        m_presented.clear();
        QVStoreStack stack(environment());
        auto& context = stack.managedObjectContext();
        EXPECT_FALSE(stack.hasStoreFile()) << c.name;
        ASSERT_EQ(m_presented.size(), 1) << c.name;
        EXPECT_TRUE(m_presented.front().contains(QLatin1String(c.messagePart))) << c.name << ": "
                                                                               << m_presented.front().toStdString();
        EXPECT_EQ(bytesOf(path), c.xml) << c.name;
        // The conversion works in a file beside the original. A failed one has to remove it, or it
        // would stay in the folder.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".converting"))) << c.name;
        // A broken file yields nothing at all, not the objects read before the error: the first
        // case has an account ahead of the bad line.
        EXPECT_TRUE(context.fetch<QVPayPalAccount>(store::FetchRequest()).value().empty()) << c.name;
    }
}

} // namespace

// Every page is read at open unless the file is as a clean close of the stack left it. A damaged file
// that is not is refused with a clear error and left alone; one whose damage kept the clean close's
// size and time opens, and its damage shows as errors of the reads, never as a crash.
TEST_F(StoreStackTest, PagesAreCheckedUnlessTheFileIsAsACleanCloseLeftIt)
{
    // Each case lets a stack close its file cleanly, damages the last pages and opens a second
    // stack. The cases differ in what still matches the first closing: the file's times, the
    // stored note, or both.
    const QString path = file(QStringLiteral("Quorvel.data"));
    enum class After { WrittenSince, NoCleanClose, Unchanged };
    const struct {
        const char* what;
        After after;
    } cases[] = {
        {"written since the clean close", After::WrittenSince},
        {"no clean close noted", After::NoCleanClose},
        {"damaged with size and time kept", After::Unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        // The settings outlive the folder, so the note of the previous case would otherwise still
        // be there.
        m_defaults.removeObjectForKey(QVStoreStack::kClosedCleanlyKey);
        makeStoreFile(path);
        {
            QVStoreStack stack(environment());
            auto& context = stack.managedObjectContext();
            for (int i = 0; i < 500; ++i) // rows on pages behind the schema
                context.insertNewObject<QVPayPalTransaction>()->setTransactionID(QStringLiteral("T-%1-with-some-length").arg(i));
            ASSERT_TRUE(stack.save().ok());
            // The note is absent while the stack is open. A program that dies in between therefore
            // leaves none behind, and the next opening checks the pages.
            EXPECT_TRUE(m_defaults.stringForKey(QVStoreStack::kClosedCleanlyKey).isEmpty()) << "noted while open";
        }
        // The block above has ended, so it is the destructor of the stack that wrote the note.
        ASSERT_FALSE(m_defaults.stringForKey(QVStoreStack::kClosedCleanlyKey).isEmpty());

        // Taken before the damage, to be able to give the file its old times back.
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        QByteArray bytes = bytesOf(path);
        ASSERT_GT(bytes.size(), 16 * 4096);
        garbleLastPages(bytes);
        {
            QFile f(path);
            // ReadWrite does not cut the file to zero, and the same number of bytes is written, so
            // the size stays equal in each case.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite)); // in place: the same file
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
        // NoCleanClose gets its old times back as well. It then differs from Unchanged by the
        // missing note alone, which shows that matching times without a note do not spare the
        // check.
        if (c.after != After::WrittenSince) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        }
        if (c.after == After::NoCleanClose)
            m_defaults.removeObjectForKey(QVStoreStack::kClosedCleanlyKey);

        m_presented.clear();
        QVStoreStack stack(environment());
        auto& context = stack.managedObjectContext();
        auto fetched = context.fetch<QVPayPalTransaction>(store::FetchRequest());
        // Size, time and note all match, so the pages are not checked and the store opens. The
        // damage appears when the fetch reaches a garbled page, as an error with a text.
        if (c.after == After::Unchanged) {
            EXPECT_TRUE(stack.hasStoreFile());
            ASSERT_FALSE(fetched.ok());
            EXPECT_FALSE(fetched.error().message.isEmpty());
            continue;
        }
        EXPECT_FALSE(stack.hasStoreFile());
        ASSERT_EQ(m_presented.size(), 1);
        EXPECT_TRUE(m_presented.front().contains(QLatin1String("is damaged"))) << m_presented.front().toStdString();
        // Refusing the file includes leaving it alone: it still holds the damaged bytes, which may
        // matter for a rescue.
        EXPECT_EQ(bytesOf(path), bytes);
    }
}

// A large file not closed cleanly is read at once while a thread checks its pages. Until the check
// has passed nothing is written to it, neither the changes saved meanwhile nor the user-data backup;
// then both are. Damage the check finds is presented, later saves are refused, the file is left as
// it was and is not noted as closed cleanly; reads of the damaged pages meanwhile give errors.
TEST_F(StoreStackTest, PagesCheckedBesideTheReadsHoldEveryWriteUntilTheyAreKnownSound)
{
    // The check can end in three ways: the caller waits for it, the event loop delivers its end,
    // or the stack is destroyed while it still runs.
    enum class End { Waited, ThroughTheEventLoop, StackClosedFirst };
    const struct {
        const char* what;
        bool damaged;
        End end;
    } cases[] = {
        {"sound, the end waited for (as at quit)", false, End::Waited},
        {"sound, the end delivered by the event loop", false, End::ThroughTheEventLoop},
        {"damaged, the end delivered by the event loop", true, End::ThroughTheEventLoop},
        {"damaged, the end waited for", true, End::Waited},
        {"closed before the check ended", false, End::StackClosedFirst},
    };
    const QString path = file(QStringLiteral("Quorvel.data"));
    const QString backupPath = file(QStringLiteral("QuorvelUserData.data"));
    std::int64_t noteDate = 5000; // newer at each case than what the fixture's backup holds
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        m_defaults.removeObjectForKey(QVStoreStack::kClosedCleanlyKey);
        makeStoreFile(path);
        {
            // Opened without a stack, so no clean close is noted and the next stack has to check
            // the pages. The rows also make the file large enough for the damage to miss its
            // front.
            auto opened = store::PersistentStore::open(path, qv::quorvelModel());
            ASSERT_TRUE(opened.ok());
            store::ManagedObjectContext context(opened.value());
            for (int i = 0; i < 500; ++i) // rows on pages behind the schema
                context.insertNewObject<QVPayPalTransaction>()->setTransactionID(QStringLiteral("T-%1-with-some-length").arg(i));
            ASSERT_TRUE(context.save().ok());
        }
        QByteArray bytes = bytesOf(path);
        ASSERT_GT(bytes.size(), 16 * 4096);
        // Written in place and at full length, so bytes holds the exact state that the file must
        // keep for as long as writes are held.
        if (c.damaged) {
            garbleLastPages(bytes);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
        m_presented.clear();
        QVStoreStack::Environment env = environment();
        // Lowers the size from which pages are checked on a thread to nothing, so that this small
        // file is treated like a large one.
        env.pageCheckBesideReadsFromBytes = 0;
        {
            QVStoreStack stack(std::move(env));
            auto& context = stack.managedObjectContext();
            EXPECT_TRUE(stack.hasStoreFile());
            // The event loop has not run since the store opened, so the end of the check cannot
            // have been delivered yet and the checks below see the held state.
            EXPECT_TRUE(stack.isCheckingPages());
            auto fetched = context.fetch<QVPayPalTransaction>(store::FetchRequest());
            if (c.damaged)
                EXPECT_FALSE(fetched.ok());
            else
                EXPECT_EQ(fetched.ok() ? fetched.value().size() : 0u, 501u);
            auto account = context.insertNewObject<QVPayPalAccount>(); // its table's pages are sound
            ASSERT_TRUE(account);
            account->setUniqueID(QStringLiteral("acct-meanwhile"));
            // With damage just the account is changed, as the transactions lie on garbled pages.
            // That is enough to have a change which must be refused later.
            if (!c.damaged) {
                auto transaction = context.insertNewObject<QVPayPalTransaction>();
                ASSERT_TRUE(transaction);
                transaction->setTransactionID(QStringLiteral("T-MEANWHILE"));
                transaction->setAccount(account);
                auto info = context.insertNewObject<QVAdditionalTransactionInfo>();
                transaction->setAdditionalInfo(info);
                info->setNote(QVAttributedText{QStringLiteral("typed while the pages were checked"), QString()});
                // An explicit date instead of the clock's: 5001 in the first undamaged case and
                // one more in each further one. The fixture's backup object lives on between the
                // cases, so a date no newer than the one it remembers would not be written.
                info->setNoteChangeDate(store::Timestamp{++noteDate});
            }
            EXPECT_TRUE(stack.save().ok()) << "held, not failed";
            // save reports success although nothing has reached the disk. Callers have to ask
            // hasChanges to learn whether the changes are stored.
            EXPECT_TRUE(context.hasChanges());
            EXPECT_EQ(bytesOf(path), bytes);
            EXPECT_FALSE(QFile::exists(backupPath));

            if (c.end != End::StackClosedFirst) {
                if (c.end == End::Waited)
                    stack.finishPageCheck();
                // After finishPageCheck the loop has nothing left to do. Otherwise it turns the
                // event loop a limited number of times, so an end that never arrives fails the
                // assertion below and does not hang the test.
                for (int i = 0; i < 600 && stack.isCheckingPages(); ++i)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                ASSERT_FALSE(stack.isCheckingPages());
                if (c.damaged) {
                    ASSERT_EQ(m_presented.size(), 1);
                    EXPECT_TRUE(m_presented.front().contains(QLatin1String("is damaged"))) << m_presented.front().toStdString();
                    // The finding is remembered: each later save fails with the same reason, and
                    // the changes stay in the context and are not thrown away.
                    auto saved = stack.save();
                    ASSERT_FALSE(saved.ok());
                    EXPECT_TRUE(saved.error().message.contains(QLatin1String("is damaged"))) << saved.error().message.toStdString();
                    EXPECT_TRUE(context.hasChanges());
                } else {
                    EXPECT_TRUE(m_presented.isEmpty());
                    // Nobody called save again. The end of the check alone carried out the save
                    // that was held back.
                    EXPECT_FALSE(context.hasChanges());
                    QVUserDataBackup::finishWrites();
                    EXPECT_TRUE(QFile::exists(backupPath));
                }
            }
        }
        // Changes reach the file if the pages are sound and the check ended before the stack did.
        // Closing earlier gives the held changes up.
        const bool saved = !c.damaged && c.end != End::StackClosedFirst;
        // A clean close is noted in the same cases. A stack closed during the check leaves no note
        // even for a sound file, so the next opening checks the pages again.
        EXPECT_EQ(m_defaults.stringForKey(QVStoreStack::kClosedCleanlyKey).isEmpty(), !saved);
        if (!saved) {
            EXPECT_EQ(bytesOf(path), bytes);
            EXPECT_FALSE(QFile::exists(backupPath));
            continue;
        }
        // Read through a plain store and a new context, so the result comes from the file and not
        // from objects still in memory.
        auto reopened = store::PersistentStore::open(path, qv::quorvelModel());
        ASSERT_TRUE(reopened.ok());
        store::ManagedObjectContext context(reopened.value());
        // Follows the link to the account, so one match shows that the transaction, the account
        // and the relationship between them were saved.
        auto predicate = store::Predicate::parse(u"transactionID == 'T-MEANWHILE' AND account.uniqueID == 'acct-meanwhile'");
        ASSERT_TRUE(predicate.ok());
        auto found = context.count(store::FetchRequest(QString::fromLatin1(QVPayPalTransaction::entityName), predicate.value(), {}));
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(found.value(), 1);
    }
}

// The launch as it runs: the shared user-data backup is made (and starts reading its file) when the
// store opens, before the clean-up looks for transactions without an account and saves.
TEST_F(StoreStackTest, TheLaunchCleanUpDeletesTransactionsWithoutAccountAndSavesWhatTheBackupLacks)
{
    // Orphan says how a transaction came to be without an account, Backup what the backup file
    // knows beforehand. The clean-up has to get rid of the first and bring the second up to date
    // in one go.
    enum class Orphan { None, EmptyLink, LinkToADeletedAccount, Unsaved };
    enum class Backup { UpToDate, Missing, OlderThanAStage };
    const struct {
        const char* what;
        Orphan orphan;
        Backup backup;
    } cases[] = {
        {"nothing to clean, the backup holds every note", Orphan::None, Backup::UpToDate},
        {"a transaction without account, no backup file", Orphan::EmptyLink, Backup::Missing},
        {"a link to an account no longer stored", Orphan::LinkToADeletedAccount, Backup::UpToDate},
        {"an orphan not saved yet, a stage newer than the backup", Orphan::Unsaved, Backup::OlderThanAStage},
    };
    const QString path = file(QStringLiteral("Quorvel.data"));
    const QString backupPath = file(QStringLiteral("QuorvelUserData.data"));
    // The stage is dated later than the note. A backup that knows the note with 1000 is therefore
    // behind once a stage with 3000 is stored.
    const std::int64_t noteDate = 1000, stageDate = 3000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        makeStoreFile(path);
        {
            auto opened = store::PersistentStore::open(path, qv::quorvelModel());
            ASSERT_TRUE(opened.ok());
            store::ManagedObjectContext context(opened.value());
            // The fixture file holds one transaction, T-1, which has an account and must survive
            // every case.
            auto transaction = context.fetch<QVPayPalTransaction>(store::FetchRequest()).value().front();
            auto info = context.insertNewObject<QVAdditionalTransactionInfo>();
            transaction->setAdditionalInfo(info);
            info->setNote(QVAttributedText{QStringLiteral("ask for the invoice"), QString()});
            info->setNoteChangeDate(store::Timestamp{noteDate});
            if (c.backup == Backup::OlderThanAStage) {
                info->setStage(QStringLiteral("shipped"));
                info->setStageChangeDate(store::Timestamp{stageDate});
            }
            if (c.orphan == Orphan::EmptyLink)
                context.insertNewObject<QVPayPalTransaction>()->setTransactionID(QStringLiteral("T-ORPHAN"));
            if (c.orphan == Orphan::LinkToADeletedAccount) {
                auto gone = context.insertNewObject<QVPayPalAccount>();
                gone->setUniqueID(QStringLiteral("acct-gone"));
                auto linked = context.insertNewObject<QVPayPalTransaction>();
                linked->setTransactionID(QStringLiteral("T-ORPHAN"));
                linked->setAccount(gone);
            }
            ASSERT_TRUE(context.save().ok());
            // Deletes the row behind the back of the context, so the transaction keeps its link to
            // an account that is gone. A search for empty links alone would not find this orphan.
            if (c.orphan == Orphan::LinkToADeletedAccount)
                ASSERT_TRUE(opened.value()->database().exec(
                    QStringLiteral("DELETE FROM \"QVPayPalAccount\" WHERE \"uniqueID\" = 'acct-gone'")).ok());
        }
        if (c.backup != Backup::Missing) {
            // A separate object writes the backup and is gone before the stack starts. It holds
            // the note without a stage, so in the last case the stage is what it lacks.
            QVUserDataBackup written([&] { return backupPath; });
            QVUserDataSource source;
            source.transactionID = QStringLiteral("T-1");
            source.note = QVAttributedText{QStringLiteral("ask for the invoice"), QString()};
            source.searchableNote = source.note.string;
            source.noteChangeDate = noteDate;
            written.addUserDataForTransactions(QList<QVUserDataSource>{source});
            ASSERT_TRUE(written.save());
        }
        // Stays empty when there is no backup file. The comparison below uses it in the cases
        // where one was written.
        const QByteArray backupBefore = bytesOf(backupPath);

        // Declared outside the block of the stack, since the stack gets a reference to it and must
        // not outlive it.
        std::unique_ptr<QVUserDataBackup> shared;
        auto env = environment();
        // Makes the object at the first call, as the program does at launch. This shows when the
        // stack first asks for it, which the ready-made backup of the fixture could not.
        env.userDataBackup = [&]() -> QVUserDataBackup& {
            if (!shared)
                shared = std::make_unique<QVUserDataBackup>([&] { return backupPath; }, QVUserDataBackup::Reading::InBackground);
            return *shared;
        };
        {
            QVStoreStack stack(env);
            auto& context = stack.managedObjectContext();
            ASSERT_TRUE(shared) << "the backup is made when the store opens";
            // This orphan exists in the context alone, so the clean-up has to look at unsaved
            // objects as well as at stored rows.
            if (c.orphan == Orphan::Unsaved)
                context.insertNewObject<QVPayPalTransaction>()->setTransactionID(QStringLiteral("T-ORPHAN"));
            ASSERT_TRUE(stack.cleanDatabase().ok());
            // Covers the orphan that was never saved too: it may not remain as a pending insert.
            EXPECT_FALSE(context.hasChanges());
        }

        auto reopened = store::PersistentStore::open(path, qv::quorvelModel());
        ASSERT_TRUE(reopened.ok());
        store::ManagedObjectContext context(reopened.value());
        auto left = context.fetch<QVPayPalTransaction>(store::FetchRequest());
        ASSERT_TRUE(left.ok());
        // Whatever kind of orphan there was, the file holds T-1 alone afterwards.
        ASSERT_EQ(left.value().size(), 1u);
        EXPECT_EQ(left.value().front()->transactionID(), QStringLiteral("T-1"));

        // The case with the deleted account also comes here. Its store was changed and saved, yet
        // the backup keeps its bytes, because no note or stage is newer than what it holds.
        if (c.backup == Backup::UpToDate) {
            EXPECT_EQ(bytesOf(backupPath), backupBefore) << "nothing newer: not written again";
            continue;
        }
        // Reads the file anew, so the record is what a later launch would find.
        QVUserDataBackup reread([&] { return backupPath; });
        const auto record = reread.transactionDictForTransactionID(QStringLiteral("T-1"));
        ASSERT_TRUE(record.has_value());
        ASSERT_TRUE(record->note.has_value());
        EXPECT_EQ(record->note->string, QStringLiteral("ask for the invoice"));
        // The backup keeps the note's own date of 1000, not the time at which it was written.
        EXPECT_EQ(record->noteChangeDate, noteDate);
        if (c.backup == Backup::OlderThanAStage) {
            EXPECT_EQ(record->stage, QStringLiteral("shipped"));
            // The newest date is taken over notes and stages alike: 3000 from the stage wins over
            // 1000 from the note.
            EXPECT_EQ(reread.dateOfNewestInformation(), stageDate);
        }
    }
}
