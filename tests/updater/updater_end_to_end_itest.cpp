// The updater against a real https server on 127.0.0.1 (cpp-httplib with a test CA), real unzip,
// mksquashfs and squashfuse, and a scratch installation folder.
#include "platform/AlertRunner.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tests/support/kit/GzipTestData.h"
#include "tests/support/soap/LoopbackHttpServer.h"
#include "tests/support/updater/UpdaterTestSupport.h"
#include "updater/BWUpdater.h"
#include "updater/BWUpdaterPreferencesManager.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <atomic>
#include <mutex>

using testsupport::readFile;
using testsupport::snapshotTree;
using testsupport::writeFile;
using testsupport::writeProgramFolder;

namespace {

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

struct Served {
    QByteArray body;
    QByteArray contentDisposition;
    qint64 announcedLength = -1; // above body size: a body cut short, or a huge announcement
    bool stall = false;
};

class UpdaterEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::UserDefaults::useFileForTests(dir.filePath("settings/Quorvel.plist"));
        previousRunner = platform::AlertRunner::install(alerts);
        installation = writeProgramFolder(dir.filePath("opt"), "Quorvel", "1.0", 57, "running");
        writeFile(dir.filePath("key.pem"), publisher.publicKeyPem());
        qputenv("QUORVEL_UPDATE_PUBLIC_KEY_FILE", QFile::encodeName(dir.filePath("key.pem")));

        server.server().Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.set_content(feedBody.constData(), size_t(feedBody.size()), "application/xml");
        });
        server.server().Get(R"(/download/(.+))", [this](const httplib::Request&, httplib::Response& response) {
            Served served;
            {
                std::lock_guard lock(mutex);
                served = download;
            }
            ++downloads;
            if (!served.contentDisposition.isEmpty())
                response.set_header("Content-Disposition", served.contentDisposition.toStdString());
            const size_t length = served.announcedLength >= 0 ? size_t(served.announcedLength) : size_t(served.body.size());
            response.set_content_provider(length, "application/octet-stream",
                                          [this, served](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (served.stall) {
                                                  server.waitForStop(std::chrono::seconds(20));
                                                  return false;
                                              }
                                              if (offset < size_t(served.body.size()))
                                                  sink.write(served.body.constData() + offset,
                                                             size_t(served.body.size()) - offset);
                                              else
                                                  return false; // cut short
                                              return true;
                                          });
        });
        ASSERT_TRUE(server.start());
        platform::UserDefaults::standardUserDefaults().setObject("updateURL", server.baseUrl() + "/feed");

        BWUpdaterEnvironment env;
        env.installationPath = installation;
        env.bundleName = "Quorvel";
        env.displayName = "Quorvel";
        env.versionString = "1.0";
        env.bundleVersion = "57";
        env.downloadRoot = dir.filePath("cache");
        env.additionalTrustedCertificates = server.trustedCertificatePem();
        env.downloadTimeoutForRequest = 1.5;
        env.feedLimits.timeoutForRequest = 1.5;
        env.relaunch = [this](qint64 pid, const QString& path, const QString& temporary) {
            relaunches.append({QString::number(pid), path, temporary});
            return true;
        };
        env.terminate = [this] { ++terminations; };
        env.privilegedInstall = [this](const QString&, const QString&, const QString&) {
            ++privilegedInstalls;
            return false;
        };
        updater = std::make_unique<BWUpdater>(env, windows);
    }

    void TearDown() override
    {
        updater.reset();
        server.stop();
        platform::AlertRunner::install(previousRunner);
        qunsetenv("QUORVEL_UPDATE_PUBLIC_KEY_FILE");
    }

    // Serves a feed of one release whose archive is served at /download/<name>.
    void offer(const QByteArray& archive, const QString& name, const QString& signature, int build = 60,
               const QByteArray& version = "2.0")
    {
        std::lock_guard lock(mutex);
        const QByteArray signatureElement =
            signature.isNull() ? QByteArray() : "<EdSignature>" + signature.toLatin1() + "</EdSignature>";
        feedBody = testsupport::gzipCompress(
            "<?xml version=\"1.0\"?><Feed><AppName>Quorvel</AppName><Releases><Release><Version>" + version
            + "</Version><BundleVersion>" + QByteArray::number(build) + "</BundleVersion><DownloadLink>"
            + (server.baseUrl() + "/download/" + name).toUtf8() + "</DownloadLink>"
            + "<Changes><![CDATA[<h3>New</h3><p>Faster search.</p>]]></Changes>" + signatureElement
            + "</Release></Releases></Feed>");
        download.body = archive;
    }

    // A zip of a program folder of the given build.
    QByteArray releaseZip(int build, const QByteArray& marker, const std::function<void(const QString&)>& tweak = {})
    {
        const QString staging = dir.filePath("staging-" + QString::number(++stagingCount));
        writeProgramFolder(staging, "Quorvel", "2.0", build, marker);
        if (tweak)
            tweak(staging);
        const QString archive = staging + ".zip";
        EXPECT_TRUE(testsupport::zipFolder(staging, archive));
        return readFile(archive);
    }

    // Runs an interactive check, accepts the offer and waits until the update has ended.
    void checkAndInstall()
    {
        const size_t alertsBefore = windows->alerts.size();
        updater->checkForUpdates();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return windows->alerts.size() > alertsBefore || !updater->updateInProgress(); }, 20000));
        if (windows->alerts.size() == alertsBefore)
            return;
        windows->alerts.back()->finished(BWUpdateAlertInstall);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!updater->updateInProgress())
                    return true;
                // Interactive: the panel offers "Install and Relaunch" once unpacked.
                auto& panel = *windows->panels.back();
                if (!panel.buttonTitles.isEmpty() && panel.buttonTitles.last() == "Install and Relaunch"
                    && panel.action) {
                    auto action = panel.action;
                    panel.action = nullptr;
                    action();
                }
                return false;
            },
            30000));
    }

    QStringList errorTexts() const
    {
        QStringList texts;
        for (const auto& alert : alerts->shown())
            if (alert.messageText == "Update Error")
                texts << alert.informativeText;
        return texts;
    }

    QTemporaryDir dir;
    testsupport::Ed25519KeyPair publisher;
    testsupport::LoopbackHttpServer server{testsupport::LoopbackHttpServer::Tls::TestCA};
    std::mutex mutex;
    QByteArray feedBody;
    Served download;
    std::atomic<int> downloads{0};
    QString installation;
    std::shared_ptr<testsupport::ScriptedUpdaterWindows> windows = std::make_shared<testsupport::ScriptedUpdaterWindows>();
    std::shared_ptr<platform::ScriptedAlertRunner> alerts = std::make_shared<platform::ScriptedAlertRunner>();
    std::shared_ptr<platform::AlertRunner> previousRunner;
    std::unique_ptr<BWUpdater> updater;
    QList<QStringList> relaunches;
    int terminations = 0;
    int privilegedInstalls = 0;
    int stagingCount = 0;
};

} // namespace

TEST_F(UpdaterEndToEnd, SignedZipReleaseIsInstalledAndTheProgramRelaunched)
{
    const QByteArray archive = releaseZip(60, "new version", [](const QString& staging) {
        QFile::link("marker", staging + "/Quorvel/marker-link"); // a link inside the program stays a link
    });
    offer(archive, "Quorvel-2.0.zip", publisher.sign(archive));
    download.contentDisposition = "attachment; filename=\"../Quorvel-2.0.zip.txt\"";
    int willRestart = 0;
    auto observation = platform::NotificationCenter::defaultCenter().observe(
        kBWUpdaterWillRestartNotification, nullptr, [&](const platform::Notification&) {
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
    EXPECT_EQ(windows->panels[0]->titles,
              (QStringList{"Downloading update...", "Mounting update...", "Ready to install", "Installing update..."}));
    EXPECT_TRUE(windows->panels[0]->statusTexts.contains("100% downloaded."));
    EXPECT_EQ(readFile(installation + "/marker"), "new version");
    EXPECT_TRUE(QFileInfo(installation + "/marker-link").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(installation + ".old"));
    ASSERT_EQ(relaunches.size(), 1);
    EXPECT_EQ(relaunches[0][1], installation);
    // The archive was stored under a plain name inside the private download folder.
    const QString downloadFolder = relaunches[0][2];
    EXPECT_TRUE(downloadFolder.startsWith(dir.filePath("cache/BrasswickDownloads/")));
    EXPECT_TRUE(QFileInfo::exists(downloadFolder + "/Quorvel-2.0.zip"));
    EXPECT_EQ(QFileInfo(downloadFolder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(updater->updateInProgress());
}

TEST_F(UpdaterEndToEnd, SignedImageReleaseIsAttachedInstalledAndDetached)
{
    if (!fuseAvailable())
        GTEST_SKIP() << "no FUSE or squashfs tools here";
    const QString staging = dir.filePath("image-staging");
    writeProgramFolder(staging, "Quorvel", "2.0", 61, "from image");
    ASSERT_TRUE(testsupport::makeSquashfsImage(staging, dir.filePath("Quorvel.sqfs")));
    const QByteArray image = readFile(dir.filePath("Quorvel.sqfs"));
    offer(image, "Quorvel-2.0.sqfs", publisher.sign(image), 61);
    checkAndInstall();

    EXPECT_EQ(errorTexts(), QStringList());
    EXPECT_EQ(readFile(installation + "/marker"), "from image");
    ASSERT_EQ(relaunches.size(), 1);
    // Nothing stays attached.
    EXPECT_FALSE(readFile("/proc/self/mountinfo").contains(QFile::encodeName(relaunches[0][2])));
}

TEST_F(UpdaterEndToEnd, BadReleasesLeaveTheInstallationByteIdentical)
{
    const auto before = snapshotTree(installation);
    const QString downloadFailed = "An error occurred while downloading the update. Please try again later.";
    const QString unpackFailed = "An error occurred while mounting the update. Please try again later.";
    const QString installFailed = "An error occurred while installing. Please try again later.";

    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString shown;
    };
    testsupport::Ed25519KeyPair stranger;
    const std::vector<Case> cases = {
        {"wrong signature", [&] {
             const QByteArray a = releaseZip(60, "evil");
             offer(a, "q.zip", stranger.sign(a));
         }, downloadFailed},
        {"missing signature", [&] {
             const QByteArray a = releaseZip(60, "evil");
             offer(a, "q.zip", QString());
         }, downloadFailed},
        {"truncated archive", [&] {
             const QByteArray a = releaseZip(60, "evil");
             offer(a.left(a.size() / 2), "q.zip", publisher.sign(a));
         }, downloadFailed},
        {"archive cut short in transfer", [&] {
             const QByteArray a = releaseZip(60, "evil");
             offer(a.left(a.size() / 2), "q.zip", publisher.sign(a));
             download.announcedLength = a.size();
         }, downloadFailed},
        {"5 GB announced", [&] {
             offer("tiny", "q.zip", publisher.sign("tiny"));
             download.announcedLength = 5LL * 1024 * 1024 * 1024;
         }, downloadFailed},
        {"stalling server", [&] {
             const QByteArray a = releaseZip(60, "evil");
             offer(a, "q.zip", publisher.sign(a));
             download.stall = true;
         }, downloadFailed},
        {"downgrade inside a signed archive", [&] {
             const QByteArray a = releaseZip(50, "old");
             offer(a, "q.zip", publisher.sign(a));
         }, installFailed},
        {"zip with ../ entries", [&] {
             const QByteArray a = testsupport::makeZip({{"Quorvel/marker", "evil"}, {"../../escaped", "evil"}});
             offer(a, "q.zip", publisher.sign(a));
         }, unpackFailed},
        {"zip writing through a link", [&] {
             const QByteArray a = releaseZip(60, "evil", [this](const QString& staging) {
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
             const QByteArray a = testsupport::makeZip({{"Other/readme", "hello"}});
             offer(a, "q.zip", publisher.sign(a));
         }, installFailed},
        {"plain http download link", [&] {
             const QByteArray a = releaseZip(60, "evil");
             offer(a, "q.zip", publisher.sign(a));
             std::lock_guard lock(mutex);
             const QByteArray plain = testsupport::gzipCompress(
                 "<F><Releases><Release><Version>2.0</Version><BundleVersion>60</BundleVersion>"
                 "<DownloadLink>http://127.0.0.1:1/q.zip</DownloadLink><EdSignature>"
                 + publisher.sign(a).toLatin1() + "</EdSignature></Release></Releases></F>");
             feedBody = plain;
         }, downloadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        download = Served{};
        c.prepare();
        const int alertsBefore = int(alerts->shown().size());
        checkAndInstall();
        EXPECT_FALSE(updater->updateInProgress());
        EXPECT_EQ(snapshotTree(installation), before);
        EXPECT_TRUE(relaunches.isEmpty());
        EXPECT_EQ(terminations, 0);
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
    {
        std::lock_guard lock(mutex);
        feedBody = "<<<< not xml";
    }
    updater->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->updateInProgress(); }, 20000));
    ASSERT_EQ(alerts->shown().size(), 1u);
    EXPECT_EQ(alerts->shown()[0].informativeText,
              "An error occurred while downloading the update information. Please try again later.");
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->updateInProgress(); }, 20000));
    EXPECT_EQ(alerts->shown().size(), 1u);

    // Up to date: the release is not newer than the running build.
    const QByteArray archive = releaseZip(57, "same");
    offer(archive, "q.zip", publisher.sign(archive), 57, "1.0");
    updater->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->updateInProgress(); }, 20000));
    ASSERT_EQ(alerts->shown().size(), 2u);
    EXPECT_EQ(alerts->shown()[1].messageText, "Your Version of Quorvel is up to date.");
    EXPECT_EQ(alerts->shown()[1].informativeText, "Quorvel 1.0 (57) is currently the newest version available.");
    EXPECT_TRUE(windows->alerts.empty());
    EXPECT_EQ(downloads.load(), 0);
}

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
    windows->alerts[0]->finished(BWUpdateAlertSkip);
    EXPECT_FALSE(updater->updateInProgress());
    EXPECT_EQ(defaults.stringForKey("updaterSkippedReleaseVersion"), "2.0");
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->updateInProgress(); }, 20000));
    EXPECT_EQ(windows->alerts.size(), 1u);

    // Later removes the skip.
    updater->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows->alerts.size() == 2; }, 20000));
    windows->alerts[1]->finished(BWUpdateAlertLater);
    EXPECT_FALSE(defaults.objectForKey("updaterSkippedReleaseVersion").isValid());
    EXPECT_EQ(downloads.load(), 0);

    // Downloading in the background: a silent check installs without alert or panel, then asks to relaunch.
    BWUpdaterPreferencesManager::setUpdaterDownloadInBackground(true);
    alerts->answerNext({1, false}); // Relaunch Later
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->updateInProgress(); }, 30000));
    EXPECT_EQ(windows->alerts.size(), 2u);
    EXPECT_TRUE(windows->panels.empty());
    ASSERT_FALSE(alerts->shown().empty());
    EXPECT_EQ(alerts->shown().back().messageText, "A new version of Quorvel has been installed");
    EXPECT_EQ(readFile(installation + "/marker"), "automatic");
    EXPECT_TRUE(relaunches.isEmpty());
    EXPECT_EQ(terminations, 0);
}

TEST_F(UpdaterEndToEnd, AFolderThisUserCannotWriteGoesThroughTheFixedHelper)
{
    const QByteArray archive = releaseZip(60, "through the helper");
    offer(archive, "q.zip", publisher.sign(archive));
    const QString helper = helperPath();
    ASSERT_TRUE(QFileInfo(helper).isExecutable());
    QStringList arguments;
    updater->environment().canWriteInstallation = [](const QString&) { return false; };
    // In place of pkexec: the same fixed helper with the same arguments, run without privileges.
    updater->environment().privilegedInstall = [&](const QString& source, const QString& destination,
                                                   const QString& oldPath) {
        arguments = {"install", source, destination, oldPath};
        QProcess process;
        process.setProgram(helper);
        process.setArguments(arguments);
        process.setProcessEnvironment(QProcessEnvironment());
        process.start();
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    checkAndInstall();
    EXPECT_EQ(errorTexts(), QStringList());
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments[2], installation);
    EXPECT_EQ(arguments[3], installation + ".old");
    EXPECT_EQ(readFile(installation + "/marker"), "through the helper");
    EXPECT_FALSE(QFileInfo::exists(installation + ".old"));
    EXPECT_EQ(relaunches.size(), 1);

    // A refused or failed privileged install leaves everything as it was.
    const auto before = snapshotTree(installation);
    const QByteArray newer = releaseZip(61, "refused");
    offer(newer, "q.zip", publisher.sign(newer), 61);
    updater->environment().privilegedInstall = [](const QString&, const QString&, const QString&) { return false; };
    updater->environment().bundleVersion = "60";
    checkAndInstall();
    EXPECT_EQ(snapshotTree(installation), before);
    EXPECT_EQ(alerts->shown().back().informativeText,
              "You do not have permission to write to the application's directory. Are you running off a disk image?");
}

TEST(UpdateHelper, RelaunchWaitsForTheOldProcessThenStartsTheProgram)
{
    QTemporaryDir dir;
    const QString helper = helperPath();
    const QString program = testsupport::writeProgramFolder(dir.path(), "Quorvel", "2.0", 60, "x");
    // The "program" leaves a mark when it starts.
    writeFile(program + "/quorvel", ("#!/bin/sh\necho started > '" + dir.filePath("started") + "'\n").toUtf8());
    QFile::setPermissions(program + "/quorvel", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString temporary = dir.filePath("downloads");
    QDir().mkpath(temporary + "/inner");

    QProcess old;
    old.start("sleep", {"1"});
    ASSERT_TRUE(old.waitForStarted());
    QProcess relaunch;
    relaunch.start(helper, {"relaunch", QString::number(old.processId()), program, temporary});
    ASSERT_TRUE(relaunch.waitForStarted());
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("started"))); // still waiting for the old process
    ASSERT_TRUE(old.waitForFinished(5000));
    ASSERT_TRUE(relaunch.waitForFinished(10000));
    EXPECT_EQ(relaunch.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(dir.filePath("started")); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(temporary));

    // Bad arguments are refused before anything happens.
    for (const QStringList& bad : {QStringList{"relaunch", "1", program, temporary},
                                   QStringList{"relaunch", "12x", program, temporary},
                                   QStringList{"install", "relative", program, program + ".old"},
                                   QStringList{"unknown"}}) {
        QProcess process;
        process.start(helper, bad);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_NE(process.exitCode(), 0) << bad.join(' ').toStdString();
    }
}
