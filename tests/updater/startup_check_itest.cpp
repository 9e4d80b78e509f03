// The read-only image check at start-up with a real squashfs image attached by squashfuse.
#include "platform/AlertRunner.h"
#include "tests/support/updater/UpdaterTestSupport.h"
#include "updater/BWDiskImageStartupCheck.h"
#include "updater/BWReadOnlyImage.h"
#include "updater/BWUpdateExtractor.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

namespace {

// Packs a program folder into a squashfs image, attaches it and describes a program started from
// there. The steps that would start or end a process are replaced by ones that record their calls.
class StartupCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves out the test body but TearDown still runs, which is why it looks at
        // attached and previous first.
        if (!QFile::exists("/dev/fuse") || QStandardPaths::findExecutable("squashfuse").isEmpty())
            GTEST_SKIP() << "no FUSE or squashfuse here";
        testsupport::writeProgramFolder(dir.filePath("staging"), "Quorvel", "1.0", 57, "on the image");
        ASSERT_TRUE(testsupport::makeSquashfsImage(dir.filePath("staging"), dir.filePath("Quorvel.sqfs")));
        mount = dir.filePath("mnt");
        QDir().mkpath(mount);
        ASSERT_EQ(QProcess::execute("squashfuse", {dir.filePath("Quorvel.sqfs"), mount}), 0);
        // Set once the mount has succeeded, so TearDown does not detach something that was not
        // attached.
        attached = true;
        previous = platform::AlertRunner::install(alerts);

        env.program.installationPath = mount + "/Quorvel";
        env.program.displayName = "Quorvel";
        env.program.relaunch = [this](qint64, const QString& path, const QString& temporary) {
            relaunched << path;
            temporaries << temporary;
            return true;
        };
        env.program.terminate = [this] { ++terminations; };
        env.applicationsFolder = dir.filePath("home/.local/opt");
        // The real check is used here, so the answer depends on the mounted file system.
        env.isReadOnlyDiskImage = [](const QString& path) { return bw::updater::isReadOnlyDiskImageAtPath(path); };
    }
    void TearDown() override
    {
        if (attached) {
            // Must come before the temporary folder is deleted, because a mounted image inside it
            // could not be removed.
            EXPECT_TRUE(BWUpdateImageMounter::detach(mount));
        }
        if (previous)
            platform::AlertRunner::install(previous);
    }

    QTemporaryDir dir;
    QString mount;
    bool attached = false;
    std::shared_ptr<platform::ScriptedAlertRunner> alerts = std::make_shared<platform::ScriptedAlertRunner>();
    std::shared_ptr<platform::AlertRunner> previous;
    BWDiskImageStartupCheck::Environment env;
    QStringList relaunched;
    QStringList temporaries;
    int terminations = 0;
};

} // namespace

TEST_F(StartupCheck, TellsAnAttachedImageFromAWritableFolder)
{
    EXPECT_TRUE(bw::updater::isReadOnlyDiskImageAtPath(mount + "/Quorvel"));
    // The same files off the image, so the place decides and not the content.
    EXPECT_FALSE(bw::updater::isReadOnlyDiskImageAtPath(dir.filePath("staging/Quorvel")));
    // Nothing is offered to a program in a writable folder.
    env.program.installationPath = dir.filePath("staging/Quorvel");
    EXPECT_FALSE(BWDiskImageStartupCheck::handleStartFromDiskImage(env, false));
    EXPECT_TRUE(alerts->shown().empty());
}

TEST_F(StartupCheck, ContinueRunsFromTheImageAndCopyStartsTheCopy)
{
    // The number is the button's index: 1 is the second title checked below, 0 the first.
    alerts->answerNext({1, false}); // Continue
    EXPECT_FALSE(BWDiskImageStartupCheck::handleStartFromDiskImage(env, false));
    ASSERT_EQ(alerts->shown().size(), 1u);
    EXPECT_EQ(alerts->shown()[0].messageText, "Running from Disk Image");
    EXPECT_EQ(alerts->shown()[0].buttonTitles, (QStringList{"Copy and Restart", "Continue"}));
    EXPECT_FALSE(QFileInfo::exists(env.applicationsFolder + "/Quorvel"));

    // An older copy is replaced.
    testsupport::writeProgramFolder(env.applicationsFolder, "Quorvel", "0.9", 50, "older copy");
    alerts->answerNext({0, false});
    // True tells the caller to stop starting up, because the copy takes over; false lets the
    // launch go on.
    EXPECT_TRUE(BWDiskImageStartupCheck::handleStartFromDiskImage(env, false));
    // The marker held "older copy" before, so this text proves that the folder was replaced.
    EXPECT_EQ(testsupport::readFile(env.applicationsFolder + "/Quorvel/marker"), "on the image");
    EXPECT_TRUE(QFileInfo(env.applicationsFolder + "/Quorvel/quorvel").isExecutable());
    EXPECT_EQ(relaunched, QStringList{env.applicationsFolder + "/Quorvel"});
    EXPECT_EQ(terminations, 1);
    // The folder the relaunch removes is a fresh private one, not a name anyone could make first.
    ASSERT_EQ(temporaries.size(), 1);
    EXPECT_NE(temporaries[0], QDir::tempPath() + "/diskimagestartupcheck-" + QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(QFileInfo(temporaries[0]).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);
    // The recording relaunch does not remove the folder as a real one would, so the test does.
    QDir(temporaries[0]).removeRecursively();
}

TEST_F(StartupCheck, AFailedCopySaysSoAndTheLaunchGoesOn)
{
    // A folder on the attached image cannot be created even by root, since the file system itself
    // is read-only.
    env.applicationsFolder = mount + "/cannot-write-here";
    alerts->answerNext({0, false});
    EXPECT_FALSE(BWDiskImageStartupCheck::handleStartFromDiskImage(env, false));
    // The question comes first, then the error; the launch continues from the image as if the user
    // had declined.
    ASSERT_EQ(alerts->shown().size(), 2u);
    EXPECT_EQ(alerts->shown()[1].messageText, "Update Error");
    EXPECT_EQ(alerts->shown()[1].informativeText, "You do not have permission to write to the /Applications directory.");
    EXPECT_TRUE(relaunched.isEmpty());
    EXPECT_EQ(terminations, 0);
}
