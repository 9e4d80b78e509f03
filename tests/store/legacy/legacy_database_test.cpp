/*
 * Checks how a legacy encrypted image is attached, detached and renamed, and how its database is
 * copied out into a plain store, without real encryption. The fixture puts a fake image tool, a
 * fake keychain and scripted alerts in place and hands the flow an environment whose callbacks
 * count calls and replay password answers. Most flow tests mount first, place a store in the mount
 * point, start the copy-out and then call detachAtQuit(), because the image gets its new name only
 * when it is detached. Calls on the image return an optional error, so a false result means
 * success.
 */
#include "store/legacy/QVDiskImage.h"
#include "store/legacy/QVLegacyDatabase.h"

#include "store/credentials/QVKeychainAccess.h"
#include "platform/AlertRunner.h"
#include "platform/DiskImageTool.h"
#include "platform/Log.h"
#include "store/preferences/QVPreferencesManager.h"
#include "tests/support/platform/FakeDiskImageTool.h"
#include "tests/support/platform/FakeKeychain.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <csignal>

#include <sys/resource.h>

namespace {

// Creates the parent folders as needed. An ASSERT in a void helper leaves the helper alone, so the
// calling test goes on after a failed open.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, the same as an empty file, so callers compare with
// contents that are not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test its own temporary folder, keychain, image tool and alert script. The callbacks
// from environment() capture this fixture, so whatever the flow does ends up in the counters and
// lists below.
class LegacyDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_alerts = std::make_shared<platform::ScriptedAlertRunner>();
        // The runner is shared by the whole process. The one replaced here is kept so that
        // TearDown can put it back for later tests.
        m_previousAlerts = platform::AlertRunner::install(m_alerts);
        // The image is a folder, not a single file, as gocryptfs keeps its encrypted data.
        QDir().mkpath(imagePath());
        m_tool->setPassphrase(imagePath(), "right");
    }
    void TearDown() override { platform::AlertRunner::install(m_previousAlerts); }

    QString folder() const { return m_dir.filePath(QStringLiteral("Quorvel")); }
    QString imagePath() const { return folder() + QStringLiteral("/Database.sparseimage"); }
    QString mountPoint() const { return folder() + QStringLiteral("/Mountpoint"); }
    QString plainStore() const { return folder() + QStringLiteral("/Quorvel.data"); }

    // A flow whose dialog answers from a script (an empty script answers quit).
    QVLegacyDatabase::Environment environment()
    {
        QVLegacyDatabase::Environment env;
        env.applicationSupportFolder = [this] { return folder(); };
        env.runPasswordDialog = [this] {
            ++m_dialogs;
            // The last field of an answer means quit. Falling back to it ends a flow that asks
            // more often than the script expects, instead of letting it ask for ever.
            if (m_answers.empty())
                return QVPasswordAnswer{{}, false, true};
            QVPasswordAnswer answer = m_answers.front();
            // An answer is used once, so the order in m_answers is the order of the dialogs.
            m_answers.erase(m_answers.begin());
            return answer;
        };
        // Reports success without starting anything, so the flow carries on as after a real
        // relaunch.
        env.relaunch = [this](QString*) {
            ++m_relaunches;
            return true;
        };
        env.terminate = [this] { ++m_terminations; };
        env.presentError = [this](const QString& message) { m_presented << message; };
        // A plain pointer to the tool the fixture owns, so a flow has to end before the fixture
        // does. The flows here are locals of the test bodies and meet this.
        env.tool = &*m_tool;
        return env;
    }

    // No item gives an empty string, so a comparison with a real password also proves that the
    // item exists. The account name serves as the item's ID too.
    QString keychainPassword() const
    {
        QString error;
        return QVKeychainAccess::sharedQVKeychainAccess()
            .passwordForItemWithAccountID(kQVDatabasePasswordAccountName, kQVDatabasePasswordDescription, &error)
            .value_or(QString());
    }

    // Declared first and therefore destroyed last, so the folder is still there while the fake
    // keychain and tool are taken down.
    QTemporaryDir m_dir;
    testsupport::ScopedFakeKeychain m_keychain;
    testsupport::ScopedFakeDiskImageTool m_tool;
    std::shared_ptr<platform::ScriptedAlertRunner> m_alerts;
    std::shared_ptr<platform::AlertRunner> m_previousAlerts;
    std::vector<QVPasswordAnswer> m_answers;
    QStringList m_presented;
    int m_dialogs = 0;
    int m_relaunches = 0;
    int m_terminations = 0;
};

} // namespace

TEST(DiskImageMountInfo, ReadsGocryptfsEntriesWithEscapes)
{
    // The table covers three things at once. \040 is octal for 32, a space. The first line has one
    // optional field, shared:1, before the dash and the second has none, so counting from 0 the
    // file system type is field 8 in one and field 7 in the other, and it has to be found from the
    // dash. The third line is malformed and must be dropped.
    const QByteArray table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "46 22 0:41 / /home/a\\040b/Mountpoint rw,nosuid - fuse.gocryptfs /home/a\\040b/Database.sparseimage rw\n"
        "broken line\n";
    const auto entries = platform::GocryptfsDiskImageTool::parseMountInfo(table);
    // Asserted because the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].mountPoint, QStringLiteral("/home/a b/Mountpoint"));
    EXPECT_EQ(entries[1].source, QStringLiteral("/home/a b/Database.sparseimage"));
    EXPECT_EQ(entries[1].fileSystemType, QStringLiteral("fuse.gocryptfs"));
    EXPECT_EQ(entries[1].device, QStringLiteral("0:41"));
    EXPECT_EQ(entries[0].mountPoint, QStringLiteral("/"));
}

// Goes through the refusals with a correct passphrase, so that only the condition set up in each
// step can explain the code that comes back.
TEST_F(LegacyDatabaseTest, DiskImageChecksBeforeAttachingInOrder)
{
    QDir().mkpath(mountPoint());
    {
        QVDiskImage missing(folder() + QStringLiteral("/Nothing.sparseimage"));
        EXPECT_EQ(missing.status(), kQVDiskImageStatusMissing);
        // The mount point exists at this moment, which leaves the image path as the sole reason to
        // refuse.
        EXPECT_EQ(missing.attachWithPassphrase("right", mountPoint(), true)->code, kQVDiskImageErrorImageMissing);
    }
    {
        QVDiskImage image(imagePath());
        EXPECT_EQ(image.status(), kQVDiskImageStatusDetached);
        EXPECT_EQ(image.attachWithPassphrase("right", folder() + QStringLiteral("/none"), true)->code,
                  kQVDiskImageErrorMountPointUnusable);
        // The folder itself is usable, but something else is mounted on it, which gives a code of
        // its own.
        m_tool->addForeignMount(mountPoint());
        EXPECT_EQ(image.attachWithPassphrase("right", mountPoint(), true)->code, kQVDiskImageErrorMountPointTaken);
        // Three attempts were refused and the tool was not asked once, so the checks come before
        // the passphrase is handed over.
        EXPECT_EQ(m_tool->attachCount(), 0);
    }
}

TEST_F(LegacyDatabaseTest, DiskImageAttachesDetachesAndKnowsAnAttachedImage)
{
    QDir().mkpath(mountPoint());
    QVDiskImage image(imagePath());
    // A wrong passphrase is reported as an image without a mount point. That state does not block
    // the object: the next attempt, with the right passphrase, succeeds.
    const auto wrong = image.attachWithPassphrase("wrong", mountPoint(), true);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->domain, kQVDiskImageErrorDomain);
    EXPECT_EQ(wrong->code, kQVDiskImageErrorNoMountPoint);
    EXPECT_EQ(image.status(), kQVDiskImageStatusNoMountPoint);

    EXPECT_FALSE(image.attachWithPassphrase("right", mountPoint(), true));
    EXPECT_EQ(image.status(), kQVDiskImageStatusAttached);
    EXPECT_EQ(image.mountPointPath(), mountPoint());
    EXPECT_EQ(image.attachWithPassphrase("right", mountPoint(), true)->code, kQVDiskImageErrorAlreadyAttached);
    {
        QVDiskImage second(imagePath()); // found attached
        EXPECT_EQ(second.status(), kQVDiskImageStatusAttached);
        EXPECT_EQ(second.mountPointPath(), mountPoint());
        EXPECT_EQ(second.attachWithPassphrase("right", mountPoint(), true)->code, kQVDiskImageErrorAlreadyAttached);
        platform::LogCapture log;
        EXPECT_FALSE(second.detachWithForce(false));
        // The detach just before succeeded, so this object knows that nothing is attached and says
        // so.
        EXPECT_EQ(second.detachWithForce(false)->code, kQVDiskImageErrorNotAttached);
    }
    // The first object still takes the image for attached until it detaches it.
    EXPECT_EQ(image.attachWithPassphrase("right", mountPoint(), true)->code, kQVDiskImageErrorAlreadyAttached);
    // The second object has already detached the image, yet this call succeeds because the first
    // one still held it as attached. After it the image can be attached again.
    EXPECT_FALSE(image.detachWithForce(false));
    // Detaching counts as done when the tool complains but the image has gone from the list.
    EXPECT_FALSE(image.attachWithPassphrase("right", mountPoint(), true));
    // True makes the fake complain although the image goes away; false, used further down, makes
    // it complain and keep the image attached.
    m_tool->failNextDetach(true);
    EXPECT_FALSE(image.detachWithForce(true));
    EXPECT_TRUE(m_tool->lastDetachForced());
    EXPECT_FALSE(image.attachWithPassphrase("right", mountPoint(), true));
    m_tool->failNextDetach(false);
    // The image is still listed, so the failure is passed on and the status stays attached. The
    // plain call at the end then detaches it normally.
    EXPECT_EQ(image.detachWithForce(false)->code, kQVDiskImageErrorDetachFailed);
    EXPECT_EQ(image.status(), kQVDiskImageStatusAttached);
    EXPECT_FALSE(image.detachWithForce(false));
}

TEST_F(LegacyDatabaseTest, AttachedImageIsRenamedOnlyOnceDetached)
{
    QDir().mkpath(mountPoint());
    QVDiskImage image(imagePath());
    ASSERT_FALSE(image.attachWithPassphrase("right", mountPoint(), true));
    const QString renamed = folder() + QStringLiteral("/_Database.sparseimage");
    // The returned text is an error message, and empty means the rename was accepted. It is only
    // noted for now, as the next line shows by finding the image under its old name.
    EXPECT_TRUE(image.renameAfterDetaching(renamed).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(imagePath()));
    // Detaching carries out the noted rename, so afterwards the old path is gone and the folder
    // stands under the new name.
    ASSERT_FALSE(image.detachWithForce(true));
    EXPECT_FALSE(QFileInfo::exists(imagePath()));
    EXPECT_TRUE(QFileInfo(renamed).isDir());
    EXPECT_FALSE(image.renameAfterDetaching(renamed).isEmpty()); // taken now
}

TEST_F(LegacyDatabaseTest, PassphraseFromTheKeychainNeedsNoDialog)
{
    QString error;
    ASSERT_TRUE(QVKeychainAccess::sharedQVKeychainAccess().createNewGenericPasswordItemForAccountName(
        kQVDatabasePasswordAccountName, kQVDatabasePasswordAccountName, kQVDatabasePasswordDescription, "right", &error));
    QVLegacyDatabase flow(environment());
    EXPECT_TRUE(flow.doesDiskImageExist());
    // With no passphrase passed in, the flow turns to the keychain item before it shows a dialog.
    EXPECT_EQ(flow.mountDiskImageAtStartupWithPassword(std::nullopt, true), QVLegacyDatabase::MountResult::Attached);
    EXPECT_EQ(m_dialogs, 0);
    // Nothing in the test or in SetUp made this folder, so the flow creates the mount point
    // itself.
    EXPECT_TRUE(QFileInfo(mountPoint()).isDir());
    EXPECT_EQ(flow.diskImage()->status(), kQVDiskImageStatusAttached);
    // Attached already: used as it is, nothing asked.
    EXPECT_EQ(flow.mountDiskImageAtStartupWithPassword(std::nullopt, true), QVLegacyDatabase::MountResult::Attached);
    // Two calls but one attach: the second call found the image in use and did not go to the tool.
    EXPECT_EQ(m_tool->attachCount(), 1);
    flow.detachAtQuit();
}

TEST_F(LegacyDatabaseTest, WrongPassphraseIsAskedAgainAndOnlyATickedAnswerIsKept)
{
    // The fields are the typed text, the tick to keep it and quit. The first answer is wrong but
    // ticked and the second right but unticked, so the keychain shows which of the two was stored.
    m_answers = {{QStringLiteral("wrong"), true, false}, {QStringLiteral("right"), false, false}};
    QVLegacyDatabase flow(environment());
    // Capturing starts before the mount so that the lines written during both attempts are
    // searched below.
    platform::LogCapture log;
    EXPECT_EQ(flow.mountDiskImageAtStartupWithPassword(std::nullopt, true), QVLegacyDatabase::MountResult::Attached);
    EXPECT_EQ(m_dialogs, 2);
    EXPECT_EQ(m_tool->passphrasesTried(), (QStringList{QStringLiteral("wrong"), QStringLiteral("right")}));
    ASSERT_EQ(m_alerts->shown().size(), 1u);
    EXPECT_EQ(m_alerts->shown()[0].messageText, QStringLiteral("Cannot access protected database"));
    EXPECT_EQ(m_alerts->shown()[0].informativeText, QStringLiteral("Please make sure you entered the correct password"));
    EXPECT_EQ(keychainPassword(), QStringLiteral("wrong")); // the ticked answer, the unticked one not
    // Neither passphrase may reach the log. The search is for plain words, so a new log message
    // that happens to contain "right" or "wrong" would fail here too.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("right"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("wrong"))) << line.toStdString();
    }
    flow.detachAtQuit();
}

TEST_F(LegacyDatabaseTest, TickedAnswerReplacesAStaleKeychainItem)
{
    QString error;
    ASSERT_TRUE(QVKeychainAccess::sharedQVKeychainAccess().createNewGenericPasswordItemForAccountName(
        kQVDatabasePasswordAccountName, kQVDatabasePasswordAccountName, kQVDatabasePasswordDescription, "stale", &error));
    m_answers = {{QStringLiteral("right"), true, false}};
    QVLegacyDatabase flow(environment());
    EXPECT_EQ(flow.mountDiskImageAtStartupWithPassword(std::nullopt, true), QVLegacyDatabase::MountResult::Attached);
    // The stored passphrase is tried first, and the dialog's answer follows once it has failed.
    EXPECT_EQ(m_tool->passphrasesTried(), (QStringList{QStringLiteral("stale"), QStringLiteral("right")}));
    EXPECT_EQ(keychainPassword(), QStringLiteral("right"));
    // One item, not two: the ticked answer took the place of the stale one.
    EXPECT_EQ(m_keychain->items().size(), 1u);
    flow.detachAtQuit();
}

// The answer script is left empty, so the first dialog answers quit. The flow then terminates once
// and never asks the tool to attach.
TEST_F(LegacyDatabaseTest, QuitFromTheDialogEndsTheProgram)
{
    QVLegacyDatabase flow(environment());
    EXPECT_EQ(flow.mountDiskImageAtStartupWithPassword(std::nullopt, true), QVLegacyDatabase::MountResult::Quit);
    EXPECT_EQ(m_terminations, 1);
    EXPECT_EQ(m_tool->attachCount(), 0);
}

TEST_F(LegacyDatabaseTest, ImageThatCannotAttachSaysWhy)
{
    QDir().mkpath(mountPoint());
    m_tool->addForeignMount(mountPoint());
    // The passphrase is correct, so it cannot be the reason for the failure. Should the flow ask
    // again, the script is used up and answers quit.
    m_answers = {{QStringLiteral("right"), false, false}};
    QVLegacyDatabase flow(environment());
    EXPECT_EQ(flow.mountDiskImageAtStartupWithPassword(std::nullopt, true), QVLegacyDatabase::MountResult::Quit);
    ASSERT_EQ(m_alerts->shown().size(), 1u);
    EXPECT_TRUE(m_alerts->shown()[0].informativeText.contains(QStringLiteral("Something else is attached at")));
}

TEST_F(LegacyDatabaseTest, CopyOutMovesAnOldPlainStoreAsideCopiesAndRenamesAfterDetaching)
{
    m_answers = {{QStringLiteral("right"), false, false}};
    QVLegacyDatabase flow(environment());
    ASSERT_EQ(flow.mountDiskImageAtStartupWithPassword(std::nullopt, true), QVLegacyDatabase::MountResult::Attached);
    // The two stores get different contents, so the checks below can tell which one ended up under
    // which name.
    writeFile(mountPoint() + QStringLiteral("/Quorvel.data"), "the store inside");
    writeFile(plainStore(), "an old plain store");

    // False leaves out the question that the menu command asks first.
    EXPECT_TRUE(flow.removeEncryptionOfDatabaseShowWarning(false));
    EXPECT_TRUE(m_presented.isEmpty()) << m_presented.join(u'\n').toStdString();
    EXPECT_EQ(readFile(plainStore()), QByteArray("the store inside"));
    // The copy is no longer encrypted, so neither the group nor others may read it.
    EXPECT_EQ(QFileInfo(plainStore()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(readFile(plainStore() + QStringLiteral(".bak")), QByteArray("an old plain store"));
    EXPECT_EQ(m_relaunches, 1);
    EXPECT_EQ(m_terminations, 1);
    EXPECT_TRUE(QFileInfo::exists(imagePath())); // still attached
    // The quit is what completes the work: the image is detached and takes its new name, which
    // marks it as dealt with.
    flow.detachAtQuit();
    EXPECT_FALSE(QFileInfo::exists(imagePath()));
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/_Database.sparseimage")).isDir());
}

TEST_F(LegacyDatabaseTest, LaunchWithAnImageSaysEncryptionIsGoneBeforeTheCopyOutStarts)
{
    m_answers = {{QStringLiteral("right"), false, false}};
    QVLegacyDatabase flow(environment());
    QObject context;
    ASSERT_TRUE(flow.useLegacyImageAtLaunch(&context));
    // The store is put in place only after the launch call has returned. This works because the
    // copy-out has not started yet, and the test depends on that order.
    writeFile(mountPoint() + QStringLiteral("/Quorvel.data"), "the store inside");
    ASSERT_EQ(m_alerts->shown().size(), 1u);
    EXPECT_EQ(m_alerts->shown()[0].messageText, QStringLiteral("Encryption feature removed"));
    EXPECT_EQ(m_alerts->shown()[0].informativeText,
              QStringLiteral("Quorvel is currently configured to use an encrypted database. This feature is no longer "
                             "supported. Quorvel will now decrypt your database and restart itself afterwards."));
    // The launch switched the preference on, so the rest of this run works with the store inside
    // the image.
    EXPECT_TRUE(QVPreferencesManager::sharedQVPreferencesManager().usesEncryptedDatabase());
    // The copy-out comes later, on the event loop, after the user has read the alert.
    EXPECT_FALSE(QFileInfo::exists(plainStore()));
    EXPECT_EQ(m_relaunches, 0);
    // Runs the event loop until the relaunch is counted and returns at once when it is; the 60
    // seconds are only an upper limit.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_relaunches == 1; }, 60000));
    EXPECT_EQ(readFile(plainStore()), QByteArray("the store inside"));
    flow.detachAtQuit();
    // The shared preferences outlive this test, so the setting is put back for the ones that
    // follow.
    QVPreferencesManager::sharedQVPreferencesManager().setUsesEncryptedDatabase(false);
}

TEST_F(LegacyDatabaseTest, FailuresOfTheCopyOutLeaveEverythingAsItWas)
{
    // Each row sets up one obstacle. fullDisk has a default, so the rows without it can leave it
    // out.
    struct Case {
        const char* name;
        bool storeInside;
        bool bakExists;
        bool renamedExists;
        bool fullDisk = false;
    } cases[] = {
        {"no store inside the image", false, false, false},
        {"an existing .bak stops the move", true, true, false},
        {"the image's new name is taken", true, false, true},
        {"a full disk during the copy", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's renamed files and mounts away from the next.
        QTemporaryDir dir;
        m_answers = {{QStringLiteral("right"), false, false}};
        m_presented.clear();
        m_relaunches = 0;
        QVLegacyDatabase::Environment env = environment();
        const QString base = dir.path();
        // Only the folder is replaced, and base is captured by value. The other callbacks still
        // report to the fixture, which is why its list and relaunch count are reset above.
        env.applicationSupportFolder = [base] { return base; };
        QDir().mkpath(base + QStringLiteral("/Database.sparseimage"));
        m_tool->setPassphrase(base + QStringLiteral("/Database.sparseimage"), "right");
        QVLegacyDatabase flow(env);
        ASSERT_EQ(flow.mountDiskImageAtStartupWithPassword(std::nullopt, true), QVLegacyDatabase::MountResult::Attached);
        if (c.storeInside)
            writeFile(base + QStringLiteral("/Mountpoint/Quorvel.data"), QByteArray(64 * 1024, 'i'));
        writeFile(base + QStringLiteral("/Quorvel.data"), "plain");
        if (c.bakExists)
            writeFile(base + QStringLiteral("/Quorvel.data.bak"), "older");
        if (c.renamedExists)
            QDir().mkpath(base + QStringLiteral("/_Database.sparseimage"));

        // A file-size limit makes the copy's writes fail part-way, as a full disk does.
        struct sigaction ignore {}, previousAction {};
        rlimit previousLimit {};
        if (c.fullDisk) {
            // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets
            // the write fail with an error that the copy can report.
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGXFSZ, &ignore, &previousAction);
            ::getrlimit(RLIMIT_FSIZE, &previousLimit);
            rlimit small = previousLimit;
            // The limit is 16 KiB and the store inside is 64 KiB, so the copy breaks off after a
            // quarter at most. Only the soft limit is lowered, because raising it again needs no
            // privilege.
            small.rlim_cur = 16 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        EXPECT_FALSE(flow.removeEncryptionOfDatabaseShowWarning(false));
        // Limit and signal handling belong to the whole process, so both are restored before
        // anything else writes a file.
        if (c.fullDisk) {
            ::setrlimit(RLIMIT_FSIZE, &previousLimit);
            ::sigaction(SIGXFSZ, &previousAction, nullptr);
        }
        EXPECT_EQ(m_presented.size(), 1);
        EXPECT_EQ(m_relaunches, 0);
        // The old plain store has to be back under its own name even where it had been moved aside
        // first. The next check proves it from the other side: a .bak exists only if the case put
        // one there.
        EXPECT_EQ(readFile(base + QStringLiteral("/Quorvel.data")), QByteArray("plain"));
        EXPECT_EQ(QFileInfo::exists(base + QStringLiteral("/Quorvel.data.bak")), c.bakExists);
        flow.detachAtQuit();
        // Detaching after a failure must not rename the image, since it still holds the only good
        // copy.
        EXPECT_TRUE(QFileInfo(base + QStringLiteral("/Database.sparseimage")).isDir());
    }
}

TEST_F(LegacyDatabaseTest, MenuCommandAsksFirstAndCancelChangesNothing)
{
    m_answers = {{QStringLiteral("right"), false, false}};
    QVLegacyDatabase flow(environment());
    ASSERT_EQ(flow.mountDiskImageAtStartupWithPassword(std::nullopt, true), QVLegacyDatabase::MountResult::Attached);
    writeFile(mountPoint() + QStringLiteral("/Quorvel.data"), "inside");
    // The 1 is the button's position: the titles checked below are OK, then Cancel.
    m_alerts->answerNext({1, false}); // Cancel
    flow.removeEncryptionOfDatabase();
    ASSERT_EQ(m_alerts->shown().size(), 1u);
    EXPECT_EQ(m_alerts->shown()[0].messageText, QStringLiteral("Remove Encryption"));
    EXPECT_EQ(m_alerts->shown()[0].informativeText,
              QStringLiteral("Do you really want to remove encryption? This can not be undone."));
    EXPECT_EQ(m_alerts->shown()[0].buttonTitles, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
    EXPECT_EQ(m_alerts->shown()[0].style, platform::AlertStyle::Critical);
    EXPECT_FALSE(QFileInfo::exists(plainStore()));
    EXPECT_EQ(m_relaunches, 0);

    // The scripted answer is used up, so the runner gives its default, the OK button. The earlier
    // cancel has left the flow ready to be asked again.
    flow.removeEncryptionOfDatabase(); // OK
    EXPECT_EQ(readFile(plainStore()), QByteArray("inside"));
    EXPECT_EQ(m_relaunches, 1);
    flow.detachAtQuit();
}
