// The endpoint configuration as built and installed: the build's "quorvel.enc" opens with the
// installation's key, and a key that cannot be used really ends the process.
#include "store/preferences/QVPreferencesManager.h"

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "store/preferences/QVEndpointKey.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdio>

TEST(BuiltEndpointConfiguration, OpensWithTheInstallationsKeyAndNamesHttpsEndpoints)
{
    const QString buildFolder = qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR");
    if (buildFolder.isEmpty())
        GTEST_SKIP() << "run through ctest, which names the build folder";
    const QString resources = buildFolder + QStringLiteral("/resources");
    // Both files are checked before the manager is used, because no exit handler is installed
    // here: an unusable key would end the whole test process instead of failing one test.
    ASSERT_TRUE(QFileInfo::exists(resources + QStringLiteral("/quorvel.enc")));
    ASSERT_TRUE(QFileInfo::exists(QVEndpointKey::filePath())) << QVEndpointKey::filePath().toStdString();
    platform::Bundle::setResourceFolderForTests(resources);

    // The preferences live in a temporary folder, so the user's own settings are neither read nor
    // changed.
    QTemporaryDir settings;
    platform::UserDefaults defaults(settings.filePath(QStringLiteral("s.plist")));
    QVPreferencesManager prefs(&defaults);
    EXPECT_EQ(prefs.payPalAPIURL(), QStringLiteral("https://api-3t.paypal.com/2.0/"));
    EXPECT_EQ(prefs.payPalSandboxAPIURL(), QStringLiteral("https://api-3t.sandbox.paypal.com/2.0/"));
    EXPECT_EQ(prefs.crashReportDSN(), QString());
    platform::Bundle::setResourceFolderForTests(QString());
}

// The child reads the configuration with a key file that does not exist and no exit handler.
TEST(BuiltEndpointConfiguration, AMissingKeyEndsTheProcessWithTheMessage)
{
    // The same test body plays two parts. The parent starts this executable again with a filter
    // for this one test and sets the variable; the child finds it set, tries to read an endpoint
    // and returns before it could start a further child.
    if (qEnvironmentVariableIsSet("QUORVEL_ENDPOINT_CHILD")) {
        QTemporaryDir settings;
        platform::UserDefaults defaults(settings.filePath(QStringLiteral("s.plist")));
        platform::Bundle::setResourceFolderForTests(qEnvironmentVariable("QUORVEL_ENDPOINT_CHILD"));
        QVPreferencesManager prefs(&defaults);
        // Reached only if the process was not ended. The parent looks for "read " in the output to
        // prove that the child never got this far.
        std::printf("read %s\n", qPrintable(prefs.payPalAPIURL()));
        std::fflush(stdout);
        return;
    }
    const QString buildFolder = qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR");
    if (buildFolder.isEmpty())
        GTEST_SKIP() << "run through ctest, which names the build folder";
    QTemporaryDir folder;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_ENDPOINT_CHILD"), buildFolder + QStringLiteral("/resources"));
    // The name lies in a newly created, empty temporary folder, so the key file cannot exist. The
    // resource folder is the real one, which leaves the key as the only thing that is wrong.
    environment.insert(QString::fromLatin1(kQVEndpointKeyFileVariable), folder.filePath(QStringLiteral("missing.der")));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BuiltEndpointConfiguration.AMissingKeyEndsTheProcessWithTheMessage")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    // A normal exit with status 1 tells a deliberate end from a crash. The general message is
    // expected on standard output and the reason, with the file name, on standard error.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("Couldn't load crypt key"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("read "))) << output.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("missing.der does not exist"))) << errors.toStdString();
}
