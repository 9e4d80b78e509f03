// The updater against a real https server on 127.0.0.1 (cpp-httplib with a test CA), real unzip,
// mksquashfs and squashfuse, and a scratch installation folder.
#include "platform/AlertRunner.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tests/support/kit/GzipTestData.h"
#include "tests/support/updater/UpdateFeedServer.h"
#include "tests/support/updater/UpdaterTestSupport.h"
#include "updater/BWUpdateExtractor.h"
#include "updater/BWUpdater.h"
#include "updater/BWUpdaterPreferencesManager.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

using testsupport::readFile;
using testsupport::snapshotTree;
using testsupport::writeFile;
using testsupport::writeProgramFolder;

namespace {

// Needs three things: the FUSE device, the program that attaches an image and the one that makes
// it.
bool fuseAvailable()
{
    return QFile::exists("/dev/fuse") && !QStandardPaths::findExecutable("squashfuse").isEmpty()
        && !QStandardPaths::findExecutable("mksquashfs").isEmpty();
}

// The fixed helper of the build (ctest names the build folder; a direct run finds it above the tests).
QString helperPath()
{
    const QString binaryDir = qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR",
                                                   QCoreApplication::applicationDirPath() + "/..");
    return QDir::cleanPath(binaryDir + "/quorvel-update-helper");
}

// Sets up a program of build 57 in a scratch folder, a server that offers a release, and an
// updater between them. The windows, alerts, relaunch and quit are scripted or counted, while the
// download, signature check, unpacking and exchange are real. A test calls offer() and then a
// check, or checkAndInstall() for the whole path, and compares the folder before and after.
class UpdaterEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::UserDefaults::useFileForTests(dir.filePath("settings/Quorvel.plist"));
        previousRunner = platform::AlertRunner::install(alerts);
        installation = writeProgramFolder(dir.filePath("opt"), "Quorvel", "1.0", 57, "running");
        writeFile(dir.filePath("key.pem"), publisher.publicKeyPem());
        // The updater under test takes the publisher's key from the file named here; TearDown
        // unsets the variable so that it does not reach other tests.
        qputenv("QUORVEL_UPDATE_PUBLIC_KEY_FILE", QFile::encodeName(dir.filePath("key.pem")));

        // Started before its address is stored as the update URL on the next line.
        ASSERT_TRUE(feed.start());
        platform::UserDefaults::standardUserDefaults().setObject("updateURL", feed.feedUrl());

        BWUpdaterEnvironment env;
        // Describes the running program as version 1.0, build 57, so the default offer of build 60
        // is newer.
        env.installationPath = installation;
        env.bundleName = "Quorvel";
        env.displayName = "Quorvel";
        env.versionString = "1.0";
        env.bundleVersion = "57";
        env.downloadRoot = dir.filePath("cache");
        // The server's certificate comes from a test authority that the system does not know, so
        // it is added here.
        env.additionalTrustedCertificates = feed.trustedCertificatePem();
        // Short, so that the case with a stalling server ends after seconds.
        env.downloadTimeoutForRequest = 1.5;
        env.feedLimits.timeoutForRequest = 1.5;
        // Each record is process id, program path and temporary folder, which is why the tests
        // read the path at index 1 and the folder at index 2.
        env.relaunch = [this](qint64 pid, const QString& path, const QString& temporary) {
            relaunches.append({QString::number(pid), path, temporary});
            return true;
        };
        env.terminate = [this] { ++terminations; };
        // Refuses and counts. A test that needs the privileged way puts its own function in this
        // place.
        env.privilegedInstall = [this](const QString&, const QString&) {
            ++privilegedInstalls;
            return false;
        };
        updater = std::make_unique<BWUpdater>(env, windows);
    }

    void TearDown() override
    {
        // The updater goes first, because its environment calls back into this fixture and its
        // downloads come from the server that stops next.
        updater.reset();
        feed.stop();
        platform::AlertRunner::install(previousRunner);
        qunsetenv("QUORVEL_UPDATE_PUBLIC_KEY_FILE");
    }

    // Serves a feed of one release whose archive is served at /download/<name>.
    void offer(const QByteArray& archive, const QString& name, const QString& signature, int build = 60,
               const QByteArray& version = "2.0")
    {
        feed.offer(archive, name, signature, build, version);
    }

    // A zip of a program folder of the given build.
    QByteArray releaseZip(int build, const QByteArray& marker, const std::function<void(const QString&)>& tweak = {})
    {
        // A new staging folder for each archive, so files from an earlier one do not slip into the
        // next. The version inside is "2.0" whatever the build is.
        const QByteArray zip = testsupport::zipProgramRelease(dir.filePath("staging-" + QString::number(++stagingCount)),
                                                              "Quorvel", "2.0", build, marker, tweak);
        // An EXPECT, because an ASSERT returns without a value and does not compile in a function
        // that has to return one.
        EXPECT_FALSE(zip.isEmpty());
        return zip;
    }

    // Runs an interactive check, accepts the offer and waits until the update has ended; beforeInstall
    // runs while the panel waits for the user at "Ready to install".
    void checkAndInstall(const std::function<void()>& beforeInstall = {})
    {
        // The alerts add up over a test, so the offer of this check is recognised by the count
        // going up.
        const size_t alertsBefore = windows->alerts.size();
        updater->checkForUpdates();
        // Two things can end the wait: an offer appears, or the check finishes without one, as it
        // does after an error or when nothing is newer.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return windows->alerts.size() > alertsBefore || !updater->updateInProgress(); }, 20000));
        // The check ended without an offer, so there is nothing to accept.
        if (windows->alerts.size() == alertsBefore)
            return;
        // Stands for the user's click on the install button.
        windows->alerts.back()->finished(BWUpdateAlertInstall);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The update has ended, well or badly; the caller tells which from the folder and
                // the alerts.
                if (!updater->updateInProgress())
                    return true;
                // Interactive: the panel offers "Install and Relaunch" once unpacked.
                auto& panel = *windows->panels.back();
                if (!panel.buttonTitles.isEmpty() && panel.buttonTitles.last() == "Install and Relaunch"
                    && panel.action) {
                    // The action is taken out and cleared before it is called. This condition is
                    // polled again and again, so a button left in place would be pressed more than
                    // once.
                    auto action = panel.action;
                    panel.action = nullptr;
                    // Runs after unpacking and before the click, the moment at which a real user
                    // would be thinking.
                    if (beforeInstall)
                        beforeInstall();
                    action();
                }
                // Pressing the button is not the end, so polling goes on until the update is over.
                return false;
            },
            30000));
    }

    // The installation as a system would have it: this build's helper and the publisher's key inside.
    void installWithHelper()
    {
        // Starts from an empty folder, because QFile::copy() below does not overwrite a helper
        // that is already there.
        QDir(dir.filePath("opt")).removeRecursively();
        installation = writeProgramFolder(dir.filePath("opt"), "Quorvel", "1.0", 57, "running");
        // The helper judges signatures by this key inside the installation, not by the file named
        // in the environment.
        writeFile(installation + "/resources/update-public-key.pem", publisher.publicKeyPem());
        ASSERT_TRUE(QFile::copy(helperPath(), installation + "/quorvel-update-helper"));
        // These flags add up to mode 0755, which the helper's own check of modes after an update
        // expects of a program.
        QFile::setPermissions(installation + "/quorvel-update-helper",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // The updater already exists since SetUp, so its environment is changed in place.
        updater->environment().installationPath = installation;
    }

    // A stand-in for pkexec that runs its arguments as they are (the tests already run as root).
    QString fakePkexec()
    {
        const QString path = dir.filePath("bin/pkexec");
        // With exec the helper takes the shell's place, so its exit code is what the caller sees,
        // and the quoted "$@" passes each argument on unchanged.
        writeFile(path, "#!/bin/sh\nexec \"$@\"\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Gives an empty string unless there is exactly one download folder, so a caller must expect
    // none before the download starts and after the clean-up.
    QString downloadFolder() const
    {
        const QDir downloads(dir.filePath("cache/BrasswickDownloads"));
        const QStringList entries = downloads.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return entries.size() == 1 ? downloads.filePath(entries[0]) : QString();
    }

    // Leaves out alerts that are no errors, such as the one saying that the program is up to date.
    QStringList errorTexts() const
    {
        QStringList texts;
        for (const auto& alert : alerts->shown())
            if (alert.messageText == "Update Error")
                texts << alert.informativeText;
        return texts;
    }

    // Declared first and so destroyed last, after the updater and the server that use files in it.
    QTemporaryDir dir;
    testsupport::Ed25519KeyPair publisher;
    testsupport::UpdateFeedServer feed;
    QString installation;
    std::shared_ptr<testsupport::ScriptedUpdaterWindows> windows = std::make_shared<testsupport::ScriptedUpdaterWindows>();
    std::shared_ptr<platform::ScriptedAlertRunner> alerts = std::make_shared<platform::ScriptedAlertRunner>();
    std::shared_ptr<platform::AlertRunner> previousRunner;
    std::unique_ptr<BWUpdater> updater;
    // One entry for each relaunch: process id, program path, temporary folder.
    QList<QStringList> relaunches;
    int terminations = 0;
    int privilegedInstalls = 0;
    int stagingCount = 0;
};

} // namespace

// Follows one good release through the whole path. Around it lie things that must not disturb it:
// a link inside the program, an odd file name from the server and a leftover folder beside the
// installation.
TEST_F(UpdaterEndToEnd, SignedZipReleaseIsInstalledAndTheProgramRelaunched)
{
    const QByteArray archive = releaseZip(60, "new version", [](const QString& staging) {
        QFile::link("marker", staging + "/Quorvel/marker-link"); // a link inside the program stays a link
    });
    offer(archive, "Quorvel-2.0.zip", publisher.sign(archive));
    // A path that climbs out of the folder and a wrong extension; neither may influence where the
    // archive is stored or how it is unpacked.
    feed.download().contentDisposition = "attachment; filename=\"../Quorvel-2.0.zip.txt\"";
    // A leftover of an update that was interrupted long ago is not in the way.
    writeFile(installation + ".old/marker", "left over");
    int willRestart = 0;
    auto observation = platform::NotificationCenter::defaultCenter().observe(
        kBWUpdaterWillRestartNotification, nullptr, [&](const platform::Notification&) {
            // Checked inside the callback, because afterwards the count is 1 either way and the
            // order could no longer be seen.
            EXPECT_EQ(terminations, 0); // before the program is asked to quit
            ++willRestart;
        });
    checkAndInstall();
    EXPECT_EQ(willRestart, 1);

    EXPECT_EQ(errorTexts(), QStringList());
    ASSERT_EQ(windows->alerts.size(), 1u);
    EXPECT_EQ(windows->alerts[0]->release->title, "Quorvel 2.0 (60)");
    EXPECT_EQ(windows->alerts[0]->startButtonTitle, "Install Update");
    ASSERT_EQ(windows->panels.size(), 1u);
    // The whole list is compared, so a missing, repeated or misplaced step fails. A zip passes
    // through "Mounting update..." as well.
    EXPECT_EQ(windows->panels[0]->titles,
              (QStringList{"Downloading update...", "Mounting update...", "Ready to install", "Installing update..."}));
    EXPECT_TRUE(windows->panels[0]->statusTexts.contains("100% downloaded."));
    EXPECT_EQ(readFile(installation + "/marker"), "new version");
    EXPECT_TRUE(QFileInfo(installation + "/marker-link").isSymLink());
    // The exchange neither uses nor clears a folder that happens to be called "Quorvel.old".
    EXPECT_EQ(readFile(installation + ".old/marker"), "left over");
    // Hidden entries are included, so a forgotten working folder beside the installation would
    // show up.
    EXPECT_EQ(QDir(dir.filePath("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Quorvel", "Quorvel.old"}));
    ASSERT_EQ(relaunches.size(), 1);
    EXPECT_EQ(relaunches[0][1], installation);
    // The archive was stored under our own name inside the private download folder.
    const QString downloadFolder = relaunches[0][2];
    EXPECT_TRUE(downloadFolder.startsWith(dir.filePath("cache/BrasswickDownloads/")));
    EXPECT_TRUE(QFileInfo::exists(downloadFolder + "/archive"));
    // The mask covers reading by group and others and writing by others; any of these bits would
    // make the result non-zero.
    EXPECT_EQ(QFileInfo(downloadFolder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(updater->updateInProgress());
}

// The same path with a squashfs image, which has to be detached again once its files are copied.
TEST_F(UpdaterEndToEnd, SignedImageReleaseIsAttachedInstalledAndDetached)
{
    if (!fuseAvailable())
        GTEST_SKIP() << "no FUSE or squashfs tools here";
    const QString staging = dir.filePath("image-staging");
    writeProgramFolder(staging, "Quorvel", "2.0", 61, "from image");
    ASSERT_TRUE(testsupport::makeSquashfsImage(staging, dir.filePath("Quorvel.sqfs")));
    const QByteArray image = readFile(dir.filePath("Quorvel.sqfs"));
    // The image is offered under a .zip name, which must not keep it from being attached as an
    // image.
    offer(image, "Quorvel-2.0.zip", publisher.sign(image), 61);
    // The server's name for it decides nothing, not even one that is the mount point's.
    feed.download().contentDisposition = "attachment; filename=\"volume\"";
    checkAndInstall();

    EXPECT_EQ(errorTexts(), QStringList());
    EXPECT_EQ(readFile(installation + "/marker"), "from image");
    ASSERT_EQ(relaunches.size(), 1);
    // Nothing stays attached.
    EXPECT_FALSE(readFile("/proc/self/mountinfo").contains(QFile::encodeName(relaunches[0][2])));
}

// Runs one broken release after another against the same installation. Each must end in an error,
// without relaunch or quit, and with the folder exactly as it was before the first.
TEST_F(UpdaterEndToEnd, BadReleasesLeaveTheInstallationByteIdentical)
{
    const auto before = snapshotTree(installation);
    const QString downloadFailed = "An error occurred while downloading the update. Please try again later.";
    const QString unpackFailed = "An error occurred while mounting the update. Please try again later.";
    const QString installFailed = "An error occurred while installing. Please try again later.";

    struct Case {
        const char* name;
        // Runs right before its own check, because the server holds one offer at a time.
        std::function<void()> prepare;
        // The text also tells the stage: download covers transfer and signature, mounting covers
        // unpacking, and installing covers the look at the unpacked program.
        QString shown;
    };
    // A valid key pair that the updater does not know.
    testsupport::Ed25519KeyPair stranger;
    const std::vector<Case> cases = {
        {"wrong signature", [&] {
             // The archive is sound and correctly signed, but by the stranger, so nothing but the
             // key can be the reason.
             const QByteArray a = releaseZip(60, "evil");
             offer(a, "q.zip", stranger.sign(a));
         }, downloadFailed},
        {"missing signature", [&] {
             const QByteArray a = releaseZip(60, "evil");
             offer(a, "q.zip", QString());
         }, downloadFailed},
        {"truncated archive", [&] {
             const QByteArray a = releaseZip(60, "evil");
             // The signature belongs to the whole archive and half of it is served as a complete
             // file, so the transfer succeeds and the signature does not.
             offer(a.left(a.size() / 2), "q.zip", publisher.sign(a));
         }, downloadFailed},
        {"archive cut short in transfer", [&] {
             const QByteArray a = releaseZip(60, "evil");
             offer(a.left(a.size() / 2), "q.zip", publisher.sign(a));
             // The same half, now announced with the full length, so the transfer itself ends
             // early.
             feed.download().announcedLength = a.size();
         }, downloadFailed},
        {"5 GB announced", [&] {
             offer("tiny", "q.zip", publisher.sign("tiny"));
             // 5,368,709,120 bytes are announced for a body of 4. The signature matches the 4
             // bytes, so it cannot be the cause.
             feed.download().announcedLength = 5LL * 1024 * 1024 * 1024;
         }, downloadFailed},
        {"stalling server", [&] {
             const QByteArray a = releaseZip(60, "evil");
             offer(a, "q.zip", publisher.sign(a));
             // The server goes quiet and the request timeout of 1.5 seconds ends the wait.
             feed.download().stall = true;
         }, downloadFailed},
        {"downgrade inside a signed archive", [&] {
             // The feed says 60 by default but the archive holds 50. The offer therefore looks
             // newer than 57 and passes the check and the signature; the build inside the archive
             // has to be compared again before installing.
             const QByteArray a = releaseZip(50, "old");
             offer(a, "q.zip", publisher.sign(a));
         }, installFailed},
        {"zip with ../ entries", [&] {
             // Signed by the right key: a good signature does not excuse an entry that would land
             // outside the unpacking folder.
             const QByteArray a = testsupport::makeZip({{"Quorvel/marker", "evil"}, {"../../escaped", "evil"}});
             offer(a, "q.zip", publisher.sign(a));
         }, unpackFailed},
        {"zip writing through a link", [&] {
             const QByteArray a = releaseZip(60, "evil", [this](const QString& staging) {
                 // The target does not exist; the last line of the test makes sure that nothing
                 // has created it.
                 QFile::link(dir.filePath("outside"), staging + "/Quorvel/lib");
             });
             offer(a, "q.zip", publisher.sign(a));
         }, unpackFailed},
        {"symlink pointing outside", [&] {
             const QByteArray a = releaseZip(60, "evil", [](const QString& staging) {
                 QFile::link("/etc/passwd", staging + "/Quorvel/passwd");
             });
             offer(a, "q.zip", publisher.sign(a));
         }, unpackFailed},
        {"image that will not attach", [&] {
             const QByteArray a = "this is no squashfs image";
             offer(a, "q.sqfs", publisher.sign(a));
         }, unpackFailed},
        {"release without the program folder", [&] {
             // Unpacks without trouble, so the missing program folder is found one stage later
             // than in the cases above.
             const QByteArray a = testsupport::makeZip({{"Other/readme", "hello"}});
             offer(a, "q.zip", publisher.sign(a));
         }, installFailed},
        {"plain http download link", [&] {
             const QByteArray a = releaseZip(60, "evil");
             offer(a, "q.zip", publisher.sign(a));
             // Replaces the feed that offer() has just set. Everything but the http address is in
             // order, the signature included.
             feed.setFeedBody(testsupport::gzipCompress(
                 "<F><Releases><Release><Version>2.0</Version><BundleVersion>60</BundleVersion>"
                 "<DownloadLink>http://127.0.0.1:1/q.zip</DownloadLink><EdSignature>"
                 + publisher.sign(a).toLatin1() + "</EdSignature></Release></Releases></F>"));
         }, downloadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the announced length and the stall of the case before, which would otherwise
        // carry over.
        feed.download() = testsupport::UpdateFeedServer::Served{};
        c.prepare();
        // Alerts from earlier cases stay in the list, so growth is what proves that this case
        // reported something.
        const int alertsBefore = int(alerts->shown().size());
        checkAndInstall();
        EXPECT_FALSE(updater->updateInProgress());
        EXPECT_EQ(snapshotTree(installation), before);
        EXPECT_TRUE(relaunches.isEmpty());
        EXPECT_EQ(terminations, 0);
        // An ASSERT, since otherwise the last alert could belong to the previous case and match
        // its text by chance.
        ASSERT_GT(int(alerts->shown().size()), alertsBefore);
        EXPECT_EQ(alerts->shown().back().informativeText, c.shown);
        // Nothing of the failed update is left on disk or attached.
        EXPECT_TRUE(QDir(dir.filePath("cache/BrasswickDownloads")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        EXPECT_FALSE(readFile("/proc/self/mountinfo").contains(QFile::encodeName(dir.path())));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("outside")));
}

TEST_F(UpdaterEndToEnd, FeedOutcomesOfTheCheck)
{
    // Not XML: an interactive check says so, a silent one says nothing.
    feed.setFeedBody("<<<< not xml");
    updater->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->updateInProgress(); }, 20000));
    ASSERT_EQ(alerts->shown().size(), 1u);
    EXPECT_EQ(alerts->shown()[0].informativeText,
              "An error occurred while downloading the update information. Please try again later.");
    // The same broken feed again, but nobody asked for this check, so the count of alerts stays at
    // 1.
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->updateInProgress(); }, 20000));
    EXPECT_EQ(alerts->shown().size(), 1u);

    // Up to date: the release is not newer than the running build.
    const QByteArray archive = releaseZip(57, "same");
    // Build 57 equals the running build. Equal is not newer, so nothing is offered.
    offer(archive, "q.zip", publisher.sign(archive), 57, "1.0");
    updater->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->updateInProgress(); }, 20000));
    ASSERT_EQ(alerts->shown().size(), 2u);
    EXPECT_EQ(alerts->shown()[1].messageText, "Your Version of Quorvel is up to date.");
    // Names the running version and build.
    EXPECT_EQ(alerts->shown()[1].informativeText, "Quorvel 1.0 (57) is currently the newest version available.");
    EXPECT_TRUE(windows->alerts.empty());
    // Finding out that nothing is newer must not cost a download.
    EXPECT_EQ(feed.downloads(), 0);
}

// One feed with build 60 serves the whole test, so each change in behaviour comes from the stored
// choice and not from the offer.
TEST_F(UpdaterEndToEnd, SkipLaterAndTheAutomaticInstallation)
{
    const QByteArray archive = releaseZip(60, "automatic");
    offer(archive, "q.zip", publisher.sign(archive));
    auto& defaults = platform::UserDefaults::standardUserDefaults();

    // Skip stores the version; a silent check then ends quietly.
    updater->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windows->alerts.empty(); }, 20000));
    // A second interactive check only beeps and brings the alert forward.
    updater->checkForUpdates();
    EXPECT_EQ(windows->beeps, 1);
    EXPECT_EQ(windows->alerts[0]->frontRequests, 1);
    // Answers the first alert. The check ends within this call, so the next line needs no waiting.
    windows->alerts[0]->finished(BWUpdateAlertSkip);
    EXPECT_FALSE(updater->updateInProgress());
    EXPECT_EQ(defaults.stringForKey("updaterSkippedReleaseVersion"), "2.0");
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->updateInProgress(); }, 20000));
    // Still 1: the skipped version is not offered by a silent check.
    EXPECT_EQ(windows->alerts.size(), 1u);

    // Later removes the skip.
    updater->checkForUpdates();
    // An interactive check offers the version although it is skipped, because the user asked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows->alerts.size() == 2; }, 20000));
    windows->alerts[1]->finished(BWUpdateAlertLater);
    EXPECT_FALSE(defaults.objectForKey("updaterSkippedReleaseVersion").isValid());
    EXPECT_EQ(feed.downloads(), 0);

    // Downloading in the background: a silent check installs without alert or panel, then asks to relaunch.
    BWUpdaterPreferencesManager::setUpdaterDownloadInBackground(true);
    // Queued beforehand, because the question comes up while the check below is running.
    alerts->answerNext({1, false}); // Relaunch Later
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->updateInProgress(); }, 30000));
    // Still the two alerts from above, so the installation went by without an offer.
    EXPECT_EQ(windows->alerts.size(), 2u);
    EXPECT_TRUE(windows->panels.empty());
    ASSERT_FALSE(alerts->shown().empty());
    EXPECT_EQ(alerts->shown().back().messageText, "A new version of Quorvel has been installed");
    EXPECT_EQ(readFile(installation + "/marker"), "automatic");
    // The files are exchanged, but the old process keeps running until the user restarts it: no
    // relaunch and no quit.
    EXPECT_TRUE(relaunches.isEmpty());
    EXPECT_EQ(terminations, 0);
}

namespace {

// Qt's message handler is a plain function without a context argument, so the target list has to
// be reachable from here.
QStringList* capturedWarnings = nullptr;

void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Keeps warnings and worse, and drops everything while no list is set.
    if (type != QtDebugMsg && type != QtInfoMsg && capturedWarnings)
        capturedWarnings->append(message);
}

// Every entry's mode and owner are those a package would give (no set-id, nothing writable by others).
QStringList entriesWithoutPackageModes(const QString& root, uid_t uid)
{
    QStringList wrong;
    // Hidden and System bring in dot files, broken links and FIFOs, which a plain listing would
    // leave out. The root folder itself is not among the entries.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        // lstat() looks at a link itself and does not follow it, so a link's target is not judged
        // in its place.
        if (lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        // Keeps the set-id and sticky bits too. With 0777 as the mask, a file of mode 04755 would
        // pass as 0755.
        const mode_t mode = info.st_mode & 07777;
        // A link has no mode of its own that matters, so just its owner is checked.
        const bool ok = S_ISLNK(info.st_mode)
            || (S_ISDIR(info.st_mode) && mode == 0755) || (S_ISREG(info.st_mode) && (mode == 0755 || mode == 0644));
        if (!ok || info.st_uid != uid)
            wrong << QStringLiteral("%1 %2").arg(path).arg(mode, 0, 8);
    }
    return wrong;
}

} // namespace

// The installation is declared not writable, which sends the update through the script that stands
// for pkexec to the real helper.
TEST_F(UpdaterEndToEnd, AFolderThisUserCannotWriteGoesThroughTheFixedHelper)
{
    installWithHelper();
    const QByteArray archive = releaseZip(60, "through the helper", [](const QString& staging) {
        // Modes a package would never install: they are not kept.
        QFile::setPermissions(staging + "/Quorvel/marker", QFileDevice::Permissions(0x7777));
        // 06777 is set-uid and set-gid with everything open to all; after installing, the program
        // must come out as 0755.
        ASSERT_EQ(chmod(QFile::encodeName(staging + "/Quorvel/quorvel").constData(), 06777), 0);
    });
    offer(archive, "q.zip", publisher.sign(archive));
    // Decides the way without touching real permissions, which would not hold root back anyway.
    updater->environment().canWriteInstallation = [](const QString&) { return false; };
    const QString helper = installation + "/quorvel-update-helper";
    // Takes the place of the counting function from SetUp, which refuses.
    updater->environment().privilegedInstall = BWUpdaterEnvironment::privilegedInstallThrough(fakePkexec(), helper);

    QStringList warnings;
    // The list is set before the handler is installed, and the handler is removed before the list
    // is cleared, so no message finds a list that is gone.
    capturedWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    checkAndInstall();
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;

    EXPECT_EQ(errorTexts(), QStringList());
    EXPECT_EQ(warnings, QStringList());
    EXPECT_EQ(readFile(installation + "/marker"), "through the helper");
    // Owner 0, because the helper runs as root here and the files it installs must belong to root.
    EXPECT_EQ(entriesWithoutPackageModes(installation, 0), QStringList());
    EXPECT_EQ(QFileInfo(installation + "/quorvel").permissions() & QFile::ExeOther, QFile::ExeOther);
    EXPECT_EQ(QDir(dir.filePath("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Quorvel"});
    EXPECT_EQ(relaunches.size(), 1);

    // A refused or failed privileged install leaves everything as it was.
    const auto before = snapshotTree(installation);
    const QByteArray newer = releaseZip(61, "refused");
    offer(newer, "q.zip", publisher.sign(newer), 61);
    updater->environment().privilegedInstall = [](const QString&, const QString&) { return false; };
    // The environment still says 57; it is brought in line with what is installed now, and build
    // 61 is newer than that.
    updater->environment().bundleVersion = "60";
    checkAndInstall();
    EXPECT_EQ(snapshotTree(installation), before);
    EXPECT_EQ(alerts->shown().back().informativeText,
              "You do not have permission to write to the application's directory. Are you running off a disk image?");
}

// Calls the helper directly, as anyone who can reach it might, so the checks of the updater in
// front of it do not count.
TEST_F(UpdaterEndToEnd, TheHelperInstallsOnlyWhatTheInstallationsKeyVerifies)
{
    installWithHelper();
    const QString helper = installation + "/quorvel-update-helper";
    const QByteArray good = releaseZip(60, "signed");
    const QByteArray older = releaseZip(50, "older");
    const QByteArray evil = releaseZip(60, "evil");
    testsupport::Ed25519KeyPair stranger;
    writeFile(dir.filePath("good.zip"), good);
    writeFile(dir.filePath("older.zip"), older);
    writeFile(dir.filePath("evil.zip"), evil);
    // The caller's own key in the caller's environment is not the installation's.
    writeFile(dir.filePath("stranger.pem"), stranger.publicKeyPem());
    // The state that each refusal below is compared with.
    const auto before = snapshotTree(installation);
    // Run through pkexec the helper acts for the user pkexec names: a file of the caller's is opened
    // with the caller's rights, so it never reads for them what they may not (a device, root's files).
    const QString nobody = "65534";
    // Each row differs from an acceptable call in one respect, so a refusal can be traced to it.
    // In the second row, for example, the signature is the publisher's but was made for good.zip.
    const struct {
        const char* name;
        QStringList arguments;
        QString caller; // PKEXEC_UID, as pkexec sets it
    } refusals[] = {
        {"signed by another key", {"install", dir.filePath("evil.zip"), stranger.sign(evil)}, {}},
        {"signature of other bytes", {"install", dir.filePath("evil.zip"), publisher.sign(good)}, {}},
        {"an older build, signed", {"install", dir.filePath("older.zip"), publisher.sign(older)}, {}},
        {"a link to the signed archive", {"install", dir.filePath("link.zip"), publisher.sign(good)}, {}},
        {"a relative path", {"install", "good.zip", publisher.sign(good)}, {}},
        {"no signature", {"install", dir.filePath("good.zip"), ""}, {}},
        {"a file the caller may not read", {"install", dir.filePath("good.zip"), publisher.sign(good)}, nobody},
        {"a caller who is nobody here", {"install", dir.filePath("good.zip"), publisher.sign(good)}, "4000000000"},
    };
    // Made before the loop because one row points to it. The content behind the link is properly
    // signed, so it is the link that is refused.
    QFile::link(dir.filePath("good.zip"), dir.filePath("link.zip"));
    for (const auto& r : refusals) {
        QProcess process;
        // Starts empty, so the helper sees the variables inserted here and none from the test run.
        QProcessEnvironment environment;
        // Points to the stranger's key. A helper that listened to this variable would accept the
        // first row.
        environment.insert("QUORVEL_UPDATE_PUBLIC_KEY_FILE", dir.filePath("stranger.pem"));
        // An empty caller leaves PKEXEC_UID unset, as when the helper is run without pkexec.
        if (!r.caller.isEmpty())
            environment.insert("PKEXEC_UID", r.caller);
        process.setProcessEnvironment(environment);
        // The relative name good.zip exists from here, so the refusal is about the form of the
        // path and not about a missing file.
        process.setWorkingDirectory(dir.path());
        process.start(helper, r.arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << r.name;
        EXPECT_NE(process.exitCode(), 0) << r.name;
        EXPECT_EQ(snapshotTree(installation), before) << r.name;
        EXPECT_EQ(QDir(dir.filePath("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"Quorvel"})
            << r.name;
    }
    // Nor does it take a key that someone but root (or the installation's owner) may change.
    const struct {
        const char* name;
        QString path;
        // The mode set for one run: 0666 and 0777 let anyone write, 0775 lets the group.
        mode_t mode;
    } keyPlaces[] = {
        {"a key anyone may write", installation + "/resources/update-public-key.pem", 0666},
        {"a resources folder anyone may write", installation + "/resources", 0777},
        {"an installation its group may write", installation, 0775},
    };
    for (const auto& k : keyPlaces) {
        struct stat info {};
        const QByteArray path = QFile::encodeName(k.path);
        // Keeps the old mode, so the end of the loop can put it back.
        ASSERT_EQ(stat(path.constData(), &info), 0);
        ASSERT_EQ(chmod(path.constData(), k.mode), 0);
        // Taken after the mode change, so that the change made by the test does not count as a
        // difference.
        const auto unchanged = snapshotTree(installation);
        QProcess process;
        // Archive and signature are good, which leaves the openness of the key's place as the
        // reason for the refusal.
        process.start(helper, {"install", dir.filePath("good.zip"), publisher.sign(good)});
        ASSERT_TRUE(process.waitForFinished(60000)) << k.name;
        EXPECT_NE(process.exitCode(), 0) << k.name;
        EXPECT_EQ(snapshotTree(installation), unchanged) << k.name;
        // Without this the next row would have two open places and prove nothing about its own.
        ASSERT_EQ(chmod(path.constData(), info.st_mode & 07777), 0);
    }

    // The caller's own readable file is installed.
    QTemporaryDir callers;
    // QTemporaryDir creates its folder for the owner alone. That is why the caller could not read
    // good.zip in the table above, and with 0755 the same caller can.
    ASSERT_EQ(chmod(QFile::encodeName(callers.path()).constData(), 0755), 0);
    writeFile(callers.filePath("good.zip"), good);
    QProcess process;
    QProcessEnvironment environment;
    // The same user id that was refused before; now the file is readable for it.
    environment.insert("PKEXEC_UID", nobody);
    process.setProcessEnvironment(environment);
    process.start(helper, {"install", callers.filePath("good.zip"), publisher.sign(good)});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(readFile(installation + "/marker"), "signed");
}

// Someone running as the user changes the download folder between the signature check and the
// exchange: after the check, while the panel waits for the user, and while the installer runs. The
// installation must end either as it was or as exactly the signed release.
TEST_F(UpdaterEndToEnd, ChangesToTheDownloadFolderNeverReachTheInstallation)
{
    const QString staging = dir.filePath("signed-release");
    writeProgramFolder(staging, "Quorvel", "2.0", 60, "signed");
    // Already in the modes it gets installed with, so what is installed compares byte for byte.
    ASSERT_EQ(chmod(QFile::encodeName(staging + "/Quorvel/quorvel").constData(), 0755), 0);
    ASSERT_TRUE(testsupport::zipFolder(staging, dir.filePath("signed.zip")));
    const QByteArray signedZip = readFile(dir.filePath("signed.zip"));
    // What a successful update has to look like, byte for byte and link for link.
    const auto signedTree = snapshotTree(staging + "/Quorvel");
    // What an attacker would rather have installed: the same program with a set-uid extra.
    const QString evilStaging = dir.filePath("evil-release");
    // Same version and build as the signed release, so a comparison of numbers could not tell them
    // apart.
    writeProgramFolder(evilStaging, "Quorvel", "2.0", 60, "evil");
    writeFile(evilStaging + "/Quorvel/evil", "#!/bin/sh\n");
    ASSERT_EQ(chmod(QFile::encodeName(evilStaging + "/Quorvel/evil").constData(), 04755), 0);
    ASSERT_TRUE(testsupport::zipFolder(evilStaging, dir.filePath("evil.zip")));

    // Each change applies to what is there at that moment: the archive and, once unpacked, the tree.
    auto replace = [](const QString& path, const std::function<void(const QString&)>& make) {
        // exists() follows links, so a link whose target is missing is found by the second test. A
        // path that is not there yet is left alone.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            // Removes a link itself and not what it points to.
            QFile::remove(path);
            make(path);
        }
    };
    const QString evilZip = dir.filePath("evil.zip");
    const struct {
        const char* name;
        std::function<void(const QString& folder)> apply;
        bool archiveStays; // the archive itself is left as downloaded, so the signed release goes in
    } changes[] = {
        {"a file changed", [&](const QString& folder) {
             // Hits both places at once: the archive, which no longer fits its signature, and the
             // tree unpacked from it.
             replace(folder + "/archive", [&](const QString& p) { QFile::copy(evilZip, p); });
             replace(folder + "/unpacked/Quorvel/marker", [](const QString& p) { writeFile(p, "evil"); });
         }, false},
        {"a file added", [&](const QString& folder) {
             if (QFileInfo::exists(folder + "/unpacked/Quorvel")) {
                 writeFile(folder + "/unpacked/Quorvel/evil", "#!/bin/sh\n");
                 chmod(QFile::encodeName(folder + "/unpacked/Quorvel/evil").constData(), 04755);
             }
             // Plants a second folder with the program's name next to the archive, in case
             // something looked for the release there.
             writeFile(folder + "/Quorvel/evil", "#!/bin/sh\n");
         }, true},
        {"replaced by a symlink", [&](const QString& folder) {
             replace(folder + "/archive", [&](const QString& p) { QFile::link(evilZip, p); });
             replace(folder + "/unpacked/Quorvel/marker", [](const QString& p) { QFile::link("/etc/passwd", p); });
         }, false},
        {"replaced by a FIFO", [&](const QString& folder) {
             // Opening a FIFO to read waits until someone writes to it, so a plain open would hang
             // here and the update would run into the timeout.
             auto fifo = [](const QString& p) { mkfifo(QFile::encodeName(p).constData(), 0666); };
             replace(folder + "/archive", fifo);
             replace(folder + "/unpacked/Quorvel/marker", fifo);
         }, false},
        {"a mode changed", [&](const QString& folder) {
             chmod(QFile::encodeName(folder + "/archive").constData(), 0666);
             // Set-id bits and write access for all on the unpacked files; none of it may show in
             // the installed program.
             chmod(QFile::encodeName(folder + "/unpacked/Quorvel/quorvel").constData(), 06777);
             chmod(QFile::encodeName(folder + "/unpacked/Quorvel").constData(), 0777);
         }, true},
    };
    // Three points in time between the signature check and the exchange. The trace prints them as
    // 0, 1 and 2.
    enum Moment { AfterTheCheck, WaitingForTheUser, DuringTheInstallation };
    const QString pkexec = fakePkexec();
    int installedCount = 0;
    // Two ways to install, three moments and five changes make 30 updates.
    for (const bool privileged : {true, false}) {
        for (const Moment moment : {AfterTheCheck, WaitingForTheUser, DuringTheInstallation}) {
            for (const auto& change : changes) {
                SCOPED_TRACE(std::string(change.name) + (privileged ? ", through the helper" : ", by the user")
                             + ", moment " + std::to_string(moment));
                // Goes back to build 57, since the pass before may have installed build 60.
                installWithHelper();
                const auto before = snapshotTree(installation);
                offer(signedZip, "q.zip", publisher.sign(signedZip));
                auto apply = [&] {
                    // Looked up at the moment of the change, because the folder is created anew
                    // for each download; without one there is nothing to change.
                    const QString folder = downloadFolder();
                    if (!folder.isEmpty())
                        change.apply(folder);
                };
                // Called with each new panel title. "Mounting update..." follows the finished
                // download, so this is the moment right after the check.
                windows->onPanelTitle = [&](const QString& title) {
                    if (moment == AfterTheCheck && title == "Mounting update...")
                        apply();
                };
                // While the installer runs, the change is made again and again.
                std::atomic<bool> installing{false};
                std::thread again;
                auto startChanging = [&] {
                    if (moment != DuringTheInstallation)
                        return;
                    // The first change is made on the calling thread, so it is in place before the
                    // installer goes on; the thread then repeats it.
                    apply();
                    // Set before the thread starts, or its loop could end at once.
                    installing = true;
                    again = std::thread([&] {
                        while (installing)
                            apply();
                    });
                };
                // Serves two purposes: the result chooses the way to install, and for an
                // installation by the user the call is the sign that the installer is about to
                // begin.
                updater->environment().canWriteInstallation = [&](const QString&) {
                    if (!privileged)
                        startChanging();
                    return !privileged;
                };
                const auto throughHelper =
                    BWUpdaterEnvironment::privilegedInstallThrough(pkexec, installation + "/quorvel-update-helper");
                // On the privileged way, the sign is this call; the changes start and then the
                // real helper is run.
                updater->environment().privilegedInstall = [&](const QString& archive, const QString& signature) {
                    startChanging();
                    return throughHelper(archive, signature);
                };
                checkAndInstall([&] {
                    if (moment == WaitingForTheUser)
                        apply();
                });
                // The thread has to stop before the folders are compared and before the variables
                // it refers to go out of scope.
                installing = false;
                // The thread was started in the passes that change things during the installation;
                // in the others there is nothing to join.
                if (again.joinable())
                    again.join();
                // The hook refers to variables of this pass, so it must not outlive it.
                windows->onPanelTitle = nullptr;

                EXPECT_FALSE(updater->updateInProgress());
                const auto after = snapshotTree(installation);
                // The archive still fits its signature, so these changes must not even prevent the
                // update.
                if (change.archiveStays) {
                    EXPECT_EQ(after, signedTree);
                }
                // For the other changes both results are allowed, refused or installed, but an
                // installed tree must be the signed one in every detail.
                if (after != before) {
                    ++installedCount;
                    EXPECT_EQ(after, signedTree);
                    EXPECT_EQ(entriesWithoutPackageModes(installation, 0), QStringList());
                }
                EXPECT_EQ(QDir(dir.filePath("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                          QStringList{"Quorvel"});
            }
        }
    }
    // Changes to the unpacked tree or the folder alone do not stop the signed release.
    EXPECT_GT(installedCount, 0);
}

// The helper runs in the program's terminal session: closing the terminal or ^C must not stop it half
// way, leaving its private folder (or, without an atomic exchange, no installation) behind.
TEST_F(UpdaterEndToEnd, TheTerminalsSignalsDoNotStopTheHelperHalfWay)
{
    installWithHelper();
    // Large enough that the helper is still at work when the signals come.
    const QByteArray archive = releaseZip(60, "whole", [](const QString& staging) {
        // 50,331,648 bytes of random data. It hardly compresses, so the archive stays large and
        // keeps the helper busy; zeros would shrink to almost nothing.
        QByteArray noise(48 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        writeFile(staging + "/Quorvel/data", noise);
    });
    writeFile(dir.filePath("release.zip"), archive);
    QProcess helper;
    helper.start(installation + "/quorvel-update-helper",
                 {"install", dir.filePath("release.zip"), publisher.sign(archive)});
    ASSERT_TRUE(helper.waitForStarted());
    const QDir opt(dir.filePath("opt"));
    bool signalled = false;
    // Waits a millisecond at a time, so the helper's folder is noticed soon after it appears and
    // the loop ends when the helper does.
    while (!helper.waitForFinished(1)) {
        // Once its private folder is there: the terminal hangs up, ^C, ^\, and a polite request to end.
        if (!signalled && opt.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size() > 1) {
            for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
                kill(pid_t(helper.processId()), s);
            signalled = true;
        }
    }
    // Without this the test would also pass if the helper had finished before a signal was sent.
    EXPECT_TRUE(signalled);
    // A process ended by a signal is reported as CrashExit, so NormalExit shows that it ran to its
    // own end.
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    EXPECT_EQ(readFile(installation + "/marker"), "whole");
    EXPECT_EQ(opt.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Quorvel"});
}

// A password prompt that nobody asked for is to be avoided, so the silent check has to find out
// about the missing rights before it does anything else.
TEST_F(UpdaterEndToEnd, ASilentUpdateNeverAsksForAPassword)
{
    const QByteArray archive = releaseZip(60, "automatic");
    offer(archive, "q.zip", publisher.sign(archive));
    BWUpdaterPreferencesManager::setUpdaterDownloadInBackground(true);
    updater->environment().canWriteInstallation = [](const QString&) { return false; };
    const auto before = snapshotTree(installation);
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->updateInProgress(); }, 30000));
    EXPECT_EQ(privilegedInstalls, 0);
    // It ends before the download, since the release could not be installed anyway.
    EXPECT_EQ(feed.downloads(), 0);
    EXPECT_TRUE(alerts->shown().empty());
    EXPECT_EQ(snapshotTree(installation), before);

    // The next interactive check offers it, and may ask.
    checkAndInstall();
    // The function from SetUp counts the request and refuses it; that it was called once is what
    // matters.
    EXPECT_EQ(privilegedInstalls, 1);
}

// Runs the helper's relaunch with a process that the test controls, then feeds it arguments it has
// to turn down.
TEST(UpdateHelper, RelaunchWaitsForTheOldProcessThenStartsTheProgram)
{
    QTemporaryDir dir;
    const QString helper = helperPath();
    const QString program = testsupport::writeProgramFolder(dir.path(), "Quorvel", "2.0", 60, "x");
    // The "program" leaves a mark when it starts.
    writeFile(program + "/quorvel", ("#!/bin/sh\necho started > '" + dir.filePath("started") + "'\n").toUtf8());
    // The file now holds a script and must be executable, or the relaunch could not start it.
    QFile::setPermissions(program + "/quorvel", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString temporary = dir.filePath("downloads");
    // The inner folder makes sure that the clean-up removes a whole tree and not just an empty
    // folder.
    QDir().mkpath(temporary + "/inner");

    // The old process lasts until the test ends it, however slowly this machine runs.
    QProcess old;
    old.start("sleep", {"600"});
    ASSERT_TRUE(old.waitForStarted());
    QProcess relaunch;
    relaunch.start(helper, {"relaunch", QString::number(old.processId()), program, temporary});
    ASSERT_TRUE(relaunch.waitForStarted());
    // Time enough for a helper that does not wait to start the program and so be caught by the
    // next line.
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("started"))); // still waiting for the old process
    old.kill();
    // Also collects the child's exit status; until then the kernel would keep its process id as a
    // zombie.
    ASSERT_TRUE(old.waitForFinished(5000));
    ASSERT_TRUE(relaunch.waitForFinished(10000));
    EXPECT_EQ(relaunch.exitCode(), 0);
    // The started program runs on its own, so its mark may appear a little after the helper has
    // ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(dir.filePath("started")); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(temporary));

    // Bad arguments are refused before anything happens.
    for (const QStringList& bad : {QStringList{"relaunch", "1", program, temporary},
                                   QStringList{"relaunch", "12x", program, temporary},
                                   QStringList{"install", "relative", "c2ln"},
                                   QStringList{"install", program + "/a.zip", "c2ln", "extra"},
                                   QStringList{"unknown"}}) {
        QProcess process;
        process.start(helper, bad);
        ASSERT_TRUE(process.waitForFinished(5000));
        // In turn: process id 1, an id with a letter in it, a relative path, one argument too many
        // and an unknown command.
        EXPECT_NE(process.exitCode(), 0) << bad.join(' ').toStdString();
    }
}

// Destroys an extractor whose unzip is stuck for good and checks that the destruction returns and
// that its delegate hears nothing afterwards.
TEST(UpdateExtractor, GoingAwayStopsItsProgramInsteadOfWaitingForIt)
{
    QTemporaryDir dir;
    // unzip waits on this pipe for a writer that never comes.
    const QString fifo = dir.filePath("archive");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Declared before the extractor that holds its address, so it is still there when the
    // extractor goes. The count is atomic because a call might come from another thread.
    struct Delegate : BWUpdateExtractorDelegate {
        std::atomic<int> calls{0};
        void extractorDidFinish(BWUpdateExtractor&) override { ++calls; }
        void extractorDidFail(BWUpdateExtractor&) override { ++calls; }
    } delegate;
    auto extractor = std::make_unique<BWUpdateZIPExtractor>(&delegate);
    BWUpdateExtractorLimits limits;
    // No time limit, so a timeout cannot end unzip and make the test pass for the wrong reason.
    limits.programTimeoutMs = -1;
    extractor->setLimits(limits);
    extractor->unzipPath(fifo, false);

    // Cancel while "Mounting update..." drops the extractor: that must not wait for unzip to end.
    std::atomic<bool> gone{false};
    // On a thread of its own, so that a destructor that hangs can be noticed after 30 seconds and
    // does not hang the whole test.
    std::thread dropper([&] {
        extractor.reset();
        gone = true;
    });
    const bool returned = QTest::qWaitFor([&] { return gone.load(); }, 30000);
    if (!returned) {
        // Opening the other end of the pipe and closing it again gives unzip its end of file;
        // without that the join below would wait forever.
        QFile writer(fifo); // lets unzip end, so the test itself can
        writer.open(QIODevice::WriteOnly);
    }
    dropper.join();
    EXPECT_TRUE(returned);
    // Delivers calls that may still be queued for this thread, so that a late one would be counted
    // by the check below.
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.calls.load(), 0);
}
