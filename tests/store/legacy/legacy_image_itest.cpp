// The legacy encrypted image end to end with the real gocryptfs and FUSE: an encrypted folder made
// with "gocryptfs -init" holding a real store, attached after a wrong and a right passphrase, the store
// opened from the mount point, copied out, the image renamed once detached, and every transaction and
// note found again in the plain store.
#include "store/legacy/QVDiskImage.h"
#include "store/legacy/QVLegacyDatabase.h"

#include "store/credentials/QVKeychainAccess.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QuorvelModel.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/stack/QVStoreStack.h"
#include "store/userdata/QVUserDataBackup.h"

#include "platform/AlertRunner.h"
#include "platform/DiskImageTool.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Used both for writing and for checking. With notes on n = 0, 3, 6 up to 57, it gives 20 notes.
constexpr int kTransactions = 60;

// Why encrypted folders cannot be mounted here; empty when they can.
QString fuseUnavailableReason()
{
    // Both programs are needed: gocryptfs serves the decrypted view, and fusermount3 mounts and
    // unmounts it for a user who is not root.
    if (!QFileInfo(QStringLiteral("/usr/bin/gocryptfs")).isExecutable() ||
        !QFileInfo(QStringLiteral("/usr/bin/fusermount3")).isExecutable())
        return QStringLiteral("gocryptfs or fusermount3 is not installed");
    // Opens the device instead of testing that it exists, because a container can show the node
    // and still refuse access to it.
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("/dev/fuse cannot be opened, so FUSE file systems cannot be mounted here");
    ::close(fd);
    return {};
}

// Makes an empty encrypted folder and returns true only if the program ended normally with code 0.
// What it printed goes to output in either case, for the failure message.
bool makeEncryptedFolder(const QString& path, const QByteArray& passphrase, QString* output)
{
    QDir().mkpath(path);
    QProcess init;
    // Merged so that error messages and normal output both arrive in the one string.
    init.setProcessChannelMode(QProcess::MergedChannels);
    // A cheap key derivation keeps the test quick; the format is the same.
    init.start(QStringLiteral("/usr/bin/gocryptfs"),
               {QStringLiteral("-init"), QStringLiteral("-q"), QStringLiteral("-scryptn"), QStringLiteral("10"),
                QStringLiteral("--"), path});
    // The passphrase goes through standard input and so stays out of the process list. Closing the
    // channel afterwards tells the program that nothing more will come.
    init.write(passphrase + "\n");
    init.closeWriteChannel();
    init.waitForFinished(60000);
    *output = QString::fromLocal8Bit(init.readAll());
    return init.exitStatus() == QProcess::NormalExit && init.exitCode() == 0;
}

// The accented letters, the dash and the check mark lie outside ASCII, so a note damaged by a
// wrong encoding on its way through the copy would not compare equal.
QString noteText(int n)
{
    return QStringLiteral("Note %1: call the buyer back – ünïcode ✓").arg(n);
}

// Works with real mounts and with the keychain in use, neither of which vanishes with the test
// object, so both are cleaned up explicitly.
class LegacyImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked before anything is installed, so a skipped test leaves the members empty;
        // TearDown relies on that.
        const QString reason = fuseUnavailableReason();
        if (!reason.isEmpty())
            GTEST_SKIP() << "Encrypted images cannot be mounted in this environment: " << reason.toStdString();
        m_alerts = std::make_shared<platform::ScriptedAlertRunner>();
        m_previousAlerts = platform::AlertRunner::install(m_alerts);
        // An item left by an earlier run would be tried before the dialog and upset the expected
        // order of answers, so it is removed at the start as well as at the end.
        removeKeychainItem();
    }

    void TearDown() override
    {
        // Never leave a mount behind, whatever failed.
        platform::GocryptfsDiskImageTool tool;
        // Only mounts below this test's own folder are detached, so other encrypted folders on the
        // machine stay mounted. It has to happen before m_dir goes, because QTemporaryDir deletes
        // its contents recursively.
        for (const platform::AttachedImage& image : tool.attachedImages())
            if (image.mountPoint.startsWith(m_dir.path()))
                tool.detach(image.mountPoint, true);
        // TearDown also runs after a skip. Both pointers are then null, and the installed runner
        // was not replaced, so it is left as it is.
        if (m_previousAlerts || m_alerts)
            platform::AlertRunner::install(m_previousAlerts);
        removeKeychainItem();
    }

    // The result is ignored on purpose, since finding no item to remove is the normal case.
    static void removeKeychainItem()
    {
        QString error;
        QVKeychainAccess::sharedQVKeychainAccess().removeItemWithAccountID(kQVDatabasePasswordAccountName,
                                                                           kQVDatabasePasswordDescription, &error);
    }

    QString folder() const { return m_dir.filePath(QStringLiteral("Quorvel")); }
    QString imagePath() const { return folder() + QStringLiteral("/Database.sparseimage"); }

    // A store of kTransactions transactions, every third with a note, written into the image.
    void fillImage()
    {
        platform::GocryptfsDiskImageTool tool;
        // The image is filled through a mount folder of its own, so the flow's Mountpoint folder
        // does not exist before the flow runs.
        const QString setup = m_dir.filePath(QStringLiteral("setup"));
        QDir().mkpath(setup);
        const auto attached = tool.attach(imagePath(), setup, m_passphrase, true);
        ASSERT_TRUE(attached.succeeded()) << attached.output.toStdString();
        {
            // The block closes the context and the store before the detach below. Files still open
            // in the mount would keep it busy and make a detach without force fail.
            auto store = store::PersistentStore::open(setup + QStringLiteral("/Quorvel.data"), qv::quorvelModel());
            ASSERT_TRUE(store.ok()) << store.error().message.toStdString();
            store::ManagedObjectContext context(store.value());
            auto account = context.insertNewObject<QVPayPalAccount>();
            account->setUniqueID(QStringLiteral("acct-legacy"));
            for (int n = 0; n < kTransactions; ++n) {
                auto transaction = context.insertNewObject<QVPayPalTransaction>();
                transaction->setTransactionID(QStringLiteral("LEGACY-%1").arg(n));
                transaction->setAccount(account);
                if (n % 3 == 0) {
                    auto info = context.insertNewObject<QVAdditionalTransactionInfo>();
                    transaction->setAdditionalInfo(info);
                    info->setNote(QVAttributedText{noteText(n), QString()});
                }
            }
            ASSERT_TRUE(context.save().ok());
        }
        // Not forced, so success also shows that nothing in the image was still open.
        ASSERT_TRUE(tool.detach(setup, false).succeeded());
    }

    // Every transaction and note of fillImage() in the store file.
    static void expectEverythingIn(const QString& path)
    {
        auto store = store::PersistentStore::open(path, qv::quorvelModel());
        ASSERT_TRUE(store.ok()) << store.error().message.toStdString();
        store::ManagedObjectContext context(store.value());
        auto transactions = context.fetch<QVPayPalTransaction>(store::FetchRequest());
        ASSERT_TRUE(transactions.ok());
        // The exact number catches duplicates as well as losses.
        ASSERT_EQ(transactions.value().size(), std::size_t(kTransactions));
        int notes = 0;
        for (const auto& transaction : transactions.value()) {
            // The prefix "LEGACY-" has 7 characters, so "LEGACY-42" gives 42. The number comes
            // from the ID and not from the position, so the order of the fetch does not matter.
            const int n = transaction->transactionID().mid(7).toInt();
            ASSERT_TRUE(transaction->account());
            if (n % 3 != 0)
                continue;
            // Asserted because the next line reads through it; the number in the message names the
            // transaction.
            ASSERT_TRUE(transaction->additionalInfo()) << n;
            EXPECT_EQ(transaction->additionalInfo()->note()->string, noteText(n));
            ++notes;
        }
        // Rounds up in whole numbers: (60 + 2) / 3 is 20, the count of multiples of 3 from 0 to
        // 57.
        EXPECT_EQ(notes, (kTransactions + 2) / 3);
    }

    QTemporaryDir m_dir;
    QByteArray m_passphrase = "correct horse battery staple";
    std::shared_ptr<platform::ScriptedAlertRunner> m_alerts;
    std::shared_ptr<platform::AlertRunner> m_previousAlerts;
};

} // namespace

TEST_F(LegacyImageTest, WholeFlowKeepsEveryTransactionAndNote)
{
    QString output;
    ASSERT_TRUE(makeEncryptedFolder(imagePath(), m_passphrase, &output)) << output.toStdString();
    fillImage();
    // A failed ASSERT in fillImage() returns only from that function, so the test has to stop
    // itself here.
    if (HasFatalFailure())
        return;

    // The launch: a wrong passphrase first, then the right one, kept in the keyring.
    std::vector<QVPasswordAnswer> answers = {{QStringLiteral("not it"), false, false},
                                             {QString::fromUtf8(m_passphrase), true, false}};
    int relaunches = 0;
    int terminations = 0;
    QStringList presented;
    QVLegacyDatabase::Environment env;
    env.applicationSupportFolder = [this] { return folder(); };
    // The callbacks refer to locals of this test. These are declared before the flow and so
    // outlive it.
    env.runPasswordDialog = [&answers] {
        if (answers.empty())
            return QVPasswordAnswer{{}, false, true};
        QVPasswordAnswer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    // Counts the call and reports success in one expression, as the count is at least 1 after the
    // increment.
    env.relaunch = [&relaunches](QString*) { return ++relaunches > 0; };
    env.terminate = [&terminations] { ++terminations; };
    env.presentError = [&presented](const QString& message) { presented << message; };
    QVLegacyDatabase flow(env);
    ASSERT_TRUE(flow.doesDiskImageExist());
    ASSERT_EQ(flow.mountDiskImageAtStartupWithPassword(std::nullopt, true), QVLegacyDatabase::MountResult::Attached);
    // Both answers were used, so the dialog came up a second time after the wrong passphrase.
    EXPECT_TRUE(answers.empty());
    ASSERT_EQ(m_alerts->shown().size(), 1u);
    EXPECT_EQ(m_alerts->shown()[0].informativeText, QStringLiteral("Please make sure you entered the correct password"));
    QString error;
    // Only the second answer was ticked, so the item has to hold the passphrase that worked.
    EXPECT_EQ(QVKeychainAccess::sharedQVKeychainAccess()
                  .passwordForItemWithAccountID(kQVDatabasePasswordAccountName, kQVDatabasePasswordDescription, &error)
                  .value_or(QString()),
              QString::fromUtf8(m_passphrase));
    const QString mountPoint = folder() + QStringLiteral("/Mountpoint");
    EXPECT_EQ(flow.diskImage()->mountPointPath(), mountPoint);
    EXPECT_TRUE(QFileInfo::exists(mountPoint + QStringLiteral("/Quorvel.data")));

    // A second object finds the image attached, as a relaunch before the copy-out would.
    {
        QVDiskImage again(imagePath());
        EXPECT_EQ(again.status(), kQVDiskImageStatusAttached);
        EXPECT_EQ(again.attachWithPassphrase(QString::fromUtf8(m_passphrase), mountPoint, true)->code,
                  kQVDiskImageErrorAlreadyAttached);
        // The objects created in this block have no part in the mount's lifetime: the image is
        // still attached after an earlier temporary object has gone.
        EXPECT_EQ(QVDiskImage(imagePath()).mountPointPath(), mountPoint);
    }

    // This run works from the store inside the image; its dated copy goes there too.
    platform::UserDefaults defaults(m_dir.filePath(QStringLiteral("settings.ini")));
    QVPreferencesManager preferences(&defaults);
    preferences.setUsesEncryptedDatabase(true);
    QVUserDataBackup backup([this] { return folder() + QStringLiteral("/Mountpoint/QuorvelUserData.data"); });
    // Starts from the standard environment and replaces the parts that would reach outside the
    // temporary folder or depend on the build.
    QVStoreStack::Environment stackEnv = QVStoreStack::standardEnvironment();
    stackEnv.applicationSupportFolder = [this] { return folder(); };
    stackEnv.preferences = &preferences;
    stackEnv.defaults = &defaults;
    stackEnv.bundleVersion = [] { return 57; };
    // An empty list, so the stack is given no accounts from the keyring.
    stackEnv.allCredentials = [] { return QList<QVariantMap>(); };
    // The return type has to be spelled out: without it the lambda would return by value, not a
    // reference to the object above.
    stackEnv.userDataBackup = [&backup]() -> QVUserDataBackup& { return backup; };
    // Held by pointer so that the stack can be closed at a chosen point, after the detach.
    auto stack = std::make_unique<QVStoreStack>(stackEnv);
    // The preference set above is what leads the stack to the store in the mount point instead of
    // the plain one beside it.
    ASSERT_EQ(stack->databaseFilePath(), mountPoint + QStringLiteral("/Quorvel.data"));
    auto fetched = stack->managedObjectContext().fetch<QVPayPalTransaction>(store::FetchRequest());
    ASSERT_TRUE(fetched.ok());
    EXPECT_EQ(fetched.value().size(), std::size_t(kTransactions));
    // One file: setting up the stack made the dated copy, next to the store it belongs to.
    EXPECT_EQ(QDir(mountPoint + QStringLiteral("/Backups")).entryList(QDir::Files).size(), 1);

    // Half a second in: copy out, relaunch; the quit saves and detaches, which renames the image.
    ASSERT_TRUE(flow.removeEncryptionOfDatabaseShowWarning(false));
    EXPECT_TRUE(presented.isEmpty()) << presented.join(u'\n').toStdString();
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(terminations, 1);
    // The stack is still in use after the copy-out, as in the running program, and saving it must
    // still work because the image remains attached until the quit.
    ASSERT_TRUE(stack->save().ok());
    // The stack object still exists here, so the detach and the rename have to succeed without it
    // being closed first.
    flow.detachAtQuit();
    stack.reset();
    EXPECT_FALSE(flow.diskImage()->isDmgFileMounted(folder() + QStringLiteral("/_Database.sparseimage")));
    EXPECT_FALSE(QFileInfo::exists(imagePath()));
    // The configuration file came along, so the encrypted folder was renamed as a whole and kept,
    // not deleted.
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/_Database.sparseimage/gocryptfs.conf")));
    EXPECT_FALSE(QFileInfo::exists(mountPoint + QStringLiteral("/Quorvel.data"))); // nothing readable left there

    // The next launch finds no image and the plain store holds everything.
    EXPECT_FALSE(QVLegacyDatabase(env).doesDiskImageExist());
    const QString plain = folder() + QStringLiteral("/Quorvel.data");
    // The decrypted store must not be readable by the group or others, nor writable by others.
    EXPECT_EQ(QFileInfo(plain).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // Opens the plain file as a new store, so the check depends on what is on disk and not on
    // objects the stack had in memory.
    expectEverythingIn(plain);
}

TEST_F(LegacyImageTest, ImageThatWillNotAttachIsReportedAndLeftAlone)
{
    // An encrypted folder whose configuration is damaged: no passphrase opens it.
    QString output;
    ASSERT_TRUE(makeEncryptedFolder(imagePath(), m_passphrase, &output)) << output.toStdString();
    QFile config(imagePath() + QStringLiteral("/gocryptfs.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("{ not a configuration");
    // Closing writes the damaged text out before gocryptfs reads the file.
    config.close();

    QDir().mkpath(folder() + QStringLiteral("/Mountpoint"));
    QVDiskImage image(imagePath());
    // The passphrase is the right one, so only the damaged configuration can explain the failure.
    const auto error = image.attachWithPassphrase(QString::fromUtf8(m_passphrase), folder() + QStringLiteral("/Mountpoint"), true);
    ASSERT_TRUE(error);
    // The same code as for a wrong passphrase: the tool ran, but no mount came of it.
    EXPECT_EQ(error->code, kQVDiskImageErrorNoMountPoint);
    EXPECT_FALSE(error->localizedDescription.isEmpty());
    EXPECT_NE(image.status(), kQVDiskImageStatusAttached);
    // A failed attach must not remove or tidy up the encrypted folder.
    EXPECT_TRUE(QFileInfo::exists(imagePath() + QStringLiteral("/gocryptfs.conf")));
}

TEST_F(LegacyImageTest, CreatesAnImageThatAttaches)
{
    const QString path = m_dir.filePath(QStringLiteral("New.sparseimage"));
    // An empty passphrase is refused before anything is created. The next call uses the same path
    // and succeeds, so no half-made image was left there.
    EXPECT_EQ(QVDiskImage::createDiskImage(path, QString())->code, kQVDiskImageErrorEmptyPassphrase);
    ASSERT_FALSE(QVDiskImage::createDiskImage(path, QStringLiteral("pass word")));
    // The refusal also leaves the existing image untouched, since the first passphrase still opens
    // it below.
    EXPECT_EQ(QVDiskImage::createDiskImage(path, QStringLiteral("again"))->code, kQVDiskImageErrorImageExists);
    const QString mountPoint = m_dir.filePath(QStringLiteral("mnt"));
    // Attaching needs an existing folder to mount on, and here no flow is there to create it.
    QDir().mkpath(mountPoint);
    QVDiskImage image(path);
    ASSERT_FALSE(image.attachWithPassphrase(QStringLiteral("pass word"), mountPoint, true));
    // The object's own mount counts as taken too.
    EXPECT_TRUE(image.isMountPointAlreadyTaken(mountPoint));
    EXPECT_FALSE(image.detachWithForce(false));
    EXPECT_EQ(image.status(), kQVDiskImageStatusDetached);
}
