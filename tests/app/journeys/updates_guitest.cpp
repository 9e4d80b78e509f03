// Updates as a user meets them in the running program (its own assembly): "Check for Updates…"
// against a release feed over https on 127.0.0.1, the update alert, the installation into the
// program's folder and the relaunch; a release whose signature does not verify changes nothing.
// Only what the program reads from its settings and environment points at the test's material: the
// feed's address, the trust of the feed's test CA, the publisher's key and the download folder; the
// installation is a folder of the test's, with small stand-ins for the program and its relaunch helper.
#include "app/QVAppDelegate.h"
#include "app/mainwindow/QVMainWindow.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "tests/support/app/ProgramJourney.h"
#include "tests/support/platform/Screenshot.h"
#include "tests/support/store/GeneratedStore.h"
#include "tests/support/updater/UpdateFeedServer.h"
#include "tests/support/updater/UpdaterTestSupport.h"
#include "updater/BWUpdater.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

using testsupport::readFile;
using testsupport::snapshotTree;
using testsupport::writeFile;

namespace {

constexpr int kPatienceMs = 60000; // guards against a hang only

// An environment variable set for the journey and put back after it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QString& value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_previous = qgetenv(name);
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedVariable()
    {
        if (m_previous)
            qputenv(m_name, *m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_previous;
};

// The visible top-level window of that object name, or null.
QWidget* visibleWindow(const QString& objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == objectName && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The enabled button of the window that reads text, or null.
QPushButton* enabledButton(QWidget* window, const QString& text)
{
    if (!window)
        return nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

// Waits (running the event loop) for the button to show in the window of that name; gives up early
// when giveUp() says so.
QPushButton* waitForButton(const QString& window, const QString& text, const std::function<bool()>& giveUp = {})
{
    QPushButton* found = nullptr;
    const bool ended = QTest::qWaitFor(
        [&] { return (found = enabledButton(visibleWindow(window), text)) != nullptr || (giveUp && giveUp()); },
        kPatienceMs);
    return ended ? found : nullptr;
}

class UpdatesJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs a QApplication (QUORVEL_GUI_TEST=1)";
        ASSERT_TRUE(m_dir.isValid());
        m_journey = std::make_unique<testsupport::ProgramJourney>();
        qv::testing::GeneratedStoreOptions options;
        options.transactions = 20;
        ASSERT_EQ(m_journey->prepareReturningUser(options), QString());

        ASSERT_TRUE(m_feed.start());
        platform::UserDefaults::standardUserDefaults().setObject(QStringLiteral("updateURL"), m_feed.feedUrl());
        ASSERT_TRUE(writeFile(m_dir.filePath("update-ca.pem"), m_feed.trustedCertificatePem()));
        ASSERT_TRUE(writeFile(m_dir.filePath("publisher.pem"), m_publisher.publicKeyPem()));
        m_variables.emplace_back(std::make_unique<ScopedVariable>(kBWUpdaterCAFileVariable, m_dir.filePath("update-ca.pem")));
        m_variables.emplace_back(
            std::make_unique<ScopedVariable>("QUORVEL_UPDATE_PUBLIC_KEY_FILE", m_dir.filePath("publisher.pem")));
        m_variables.emplace_back(std::make_unique<ScopedVariable>("XDG_CACHE_HOME", m_dir.filePath("cache")));
        // The program's own installation, as far as the updater is concerned: its version, a marker.
        const QVariantMap info = platform::readPropertyList(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/Info.plist")).toMap();
        m_installation = testsupport::writeProgramFolder(m_dir.filePath("opt"), QStringLiteral("Quorvel"),
                                                         info.value("CFBundleShortVersionString").toString(),
                                                         info.value("CFBundleVersion").toInt(), "running");
        platform::Bundle::setBundleFolderForTests(m_installation);
    }

    void TearDown() override
    {
        m_journey.reset();
        platform::Bundle::setBundleFolderForTests(QString());
        m_variables.clear();
    }

    // The feed offers the build after the running one, its archive carrying the stand-ins and signed by signer.
    void offerNewerRelease(const testsupport::Ed25519KeyPair& signer)
    {
        m_newerBuild = platform::Bundle::mainBundle().bundleVersion() + 1;
        ASSERT_GT(m_newerBuild, 1);
        m_newerVersion = platform::Bundle::mainBundle().versionString() + QStringLiteral(".1");
        // The relaunch helper of the new release notes what it was asked and starts the new program,
        // which notes that it ran.
        const QByteArray helper = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(relaunchRequestPath())
            + "'\nexec \"$3/quorvel\"\n";
        const QByteArray program = "#!/bin/sh\necho 'new version ran' > '" + QFile::encodeName(startedPath()) + "'\n";
        const QByteArray archive = testsupport::zipProgramRelease(
            m_dir.filePath("release"), QStringLiteral("Quorvel"), m_newerVersion, m_newerBuild, "new version",
            [&](const QString& staging) {
                writeFile(staging + "/Quorvel/quorvel-update-helper", helper);
                writeFile(staging + "/Quorvel/quorvel", program);
                for (const char* name : {"quorvel-update-helper", "quorvel"})
                    QFile::setPermissions(staging + "/Quorvel/" + name, QFile::ReadOwner | QFile::WriteOwner
                                                                            | QFile::ExeOwner | QFile::ReadGroup
                                                                            | QFile::ExeGroup | QFile::ReadOther
                                                                            | QFile::ExeOther);
            });
        ASSERT_FALSE(archive.isEmpty());
        m_feed.offer(archive, QStringLiteral("Quorvel-%1.zip").arg(m_newerVersion), signer.sign(archive), m_newerBuild,
                     m_newerVersion.toUtf8());
    }

    // "Check for Updates…" from the program menu, then the update alert's install button.
    void checkAndAcceptTheOffer(const QString& screenshot = QString())
    {
        QAction* check = m_journey->action(QStringLiteral("checkForUpdatesAction"));
        ASSERT_NE(check, nullptr);
        ASSERT_TRUE(check->isEnabled());
        check->trigger();
        QPushButton* install = waitForButton(QStringLiteral("updaterAlertPanel"), QStringLiteral("Install Update"),
                                             [this] { return !updateErrors().isEmpty(); });
        ASSERT_NE(install, nullptr) << "no update alert: " << updateErrors().join(" | ").toStdString();
        if (!screenshot.isEmpty())
            testsupport::saveScreenshot(install->window(), screenshot);
        QTest::mouseClick(install, Qt::LeftButton);
    }

    QStringList updateErrors() const
    {
        QStringList texts;
        for (const platform::AlertRequest& shown : m_journey->alerts()->shown())
            if (shown.messageText == u"Update Error")
                texts << shown.informativeText;
        return texts;
    }

    QString relaunchRequestPath() const { return m_dir.filePath("relaunch-request"); }
    QString startedPath() const { return m_dir.filePath("started"); }
    QString downloadsFolder() const { return m_dir.filePath("cache/Quorvel/BrasswickDownloads"); }

    QTemporaryDir m_dir;
    std::unique_ptr<testsupport::ProgramJourney> m_journey;
    testsupport::UpdateFeedServer m_feed;
    testsupport::Ed25519KeyPair m_publisher;
    std::vector<std::unique_ptr<ScopedVariable>> m_variables;
    QString m_installation;
    int m_newerBuild = 0;
    QString m_newerVersion;
};

} // namespace

TEST_F(UpdatesJourney, ASignedNewerReleaseIsInstalledAndTheProgramRelaunched)
{
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    ASSERT_NO_FATAL_FAILURE(offerNewerRelease(m_publisher));
    ASSERT_NO_FATAL_FAILURE(checkAndAcceptTheOffer(QStringLiteral("journey-update-alert")));

    QPushButton* relaunch = waitForButton(QStringLiteral("updaterStatusPanel"), QStringLiteral("Install and Relaunch"),
                                          [this] { return !updateErrors().isEmpty(); });
    ASSERT_NE(relaunch, nullptr) << updateErrors().join(" | ").toStdString();
    // The click comes within the program's event loop, which its quit sequence then ends.
    QTimer::singleShot(0, relaunch, [relaunch] { QTest::mouseClick(relaunch, Qt::LeftButton); });
    EXPECT_EQ(m_journey->runUntilExit(), 0);
    EXPECT_EQ(updateErrors(), QStringList());

    // The new version is the installation.
    QString why;
    const QVariantMap info = platform::readPropertyList(m_installation + "/resources/Info.plist", &why).toMap();
    EXPECT_EQ(info.value("CFBundleVersion").toString(), QString::number(m_newerBuild)) << why.toStdString();
    EXPECT_EQ(info.value("CFBundleShortVersionString").toString(), m_newerVersion);
    EXPECT_EQ(readFile(m_installation + "/marker"), "new version");
    EXPECT_EQ(QDir(m_dir.filePath("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Quorvel"});

    // The installation's relaunch helper was asked to start it once this process has ended, with the
    // download folder to remove; it started the new program.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(startedPath()); }, kPatienceMs));
    EXPECT_EQ(readFile(startedPath()), "new version ran\n");
    const QStringList request = QString::fromUtf8(readFile(relaunchRequestPath())).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(request.size(), 4) << request.join(' ').toStdString();
    EXPECT_EQ(request[0], "relaunch");
    EXPECT_EQ(request[1], QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(request[2], m_installation);
    EXPECT_TRUE(request[3].startsWith(downloadsFolder() + u'/')) << request[3].toStdString();
}

TEST_F(UpdatesJourney, AReleaseWhoseSignatureDoesNotVerifyChangesNothing)
{
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    const testsupport::Ed25519KeyPair stranger;
    ASSERT_NO_FATAL_FAILURE(offerNewerRelease(stranger));
    const auto before = snapshotTree(m_installation);
    ASSERT_NO_FATAL_FAILURE(checkAndAcceptTheOffer());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !updateErrors().isEmpty(); }, kPatienceMs));
    EXPECT_EQ(updateErrors(), QStringList{"An error occurred while downloading the update. Please try again later."});
    EXPECT_EQ(m_feed.downloads(), 1);
    EXPECT_EQ(snapshotTree(m_installation), before);
    EXPECT_EQ(QDir(m_dir.filePath("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Quorvel"});
    EXPECT_FALSE(QFileInfo::exists(relaunchRequestPath()));
    EXPECT_TRUE(QDir(downloadsFolder()).isEmpty());

    // Still running and usable: no update window left, the main window up, and the next check
    // offers the release again, which the user puts off.
    ASSERT_TRUE(m_journey->running());
    EXPECT_EQ(visibleWindow(QStringLiteral("updaterStatusPanel")), nullptr);
    EXPECT_TRUE(m_journey->mainWindow().isVisible());
    QAction* check = m_journey->action(QStringLiteral("checkForUpdatesAction"));
    ASSERT_NE(check, nullptr);
    check->trigger();
    QPushButton* later = waitForButton(QStringLiteral("updaterAlertPanel"), QStringLiteral("Remind Me Later"));
    ASSERT_NE(later, nullptr);
    QTest::mouseClick(later, Qt::LeftButton);
    EXPECT_EQ(visibleWindow(QStringLiteral("updaterAlertPanel")), nullptr);
    EXPECT_EQ(snapshotTree(m_installation), before);
    EXPECT_EQ(m_journey->quit(), 0);
}
