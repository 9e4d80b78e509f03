/*
 * Checks how the bundle finds its property list, resources and support folder, first with the
 * program's own resource folder and then with a temporary one. The overrides are static and
 * outlive a test, so the fixture clears them after each one; the last test needs this, since it
 * starts by expecting the folders derived from the executable.
 */
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using platform::Bundle;

namespace {

class BundleTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Bundle::setResourceFolderForTests({});
        Bundle::setApplicationSupportFolderForTests({});
    }
};

} // namespace

TEST_F(BundleTest, ReadsTheProgramsInfoPlist)
{
    Bundle::setResourceFolderForTests(QUORVEL_SOURCE_DIR "/resources");
    const Bundle& bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle.name(), "Quorvel");
    EXPECT_EQ(bundle.displayName(), "Quorvel");
    EXPECT_EQ(bundle.versionString(), "1.0");
    // A lower bound, so that raising the bundle version does not break the test.
    EXPECT_GE(bundle.bundleVersion(), 57);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleName").toString(), "Quorvel");
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey("NoSuchKey").isValid());
}

TEST_F(BundleTest, ProgramsDefaultsFileRegisters)
{
    Bundle::setResourceFolderForTests(QUORVEL_SOURCE_DIR "/resources");
    const QString path = Bundle::mainBundle().pathForResource("defaults", "plist");
    ASSERT_FALSE(path.isEmpty());
    // Nothing was ever written under this path, so the values found below can only come from the
    // registered defaults.
    platform::UserDefaults defaults(QTemporaryDir().filePath("unused.plist"));
    // The result is an error text; an empty one means the file was registered.
    ASSERT_EQ(defaults.registerDefaultsFromFile(path), QString());
    for (const char* key : {"doGetTransactionsAtStartup", "maxConcurrentOperations", "isXmlLoggingEnabled",
                            "logFailedOperations", "debug", "doShowInternalTransactions"})
        EXPECT_TRUE(defaults.objectForKey(key).isValid()) << key;
    // The loop has shown that the key exists, so this false is a registered value and not a
    // missing one.
    EXPECT_FALSE(defaults.boolForKey("debug"));
}

TEST_F(BundleTest, DisplayNameFallsBackToNameAndResourcesAreLookedUpInTheFolder)
{
    QTemporaryDir dir;
    QFile info(dir.filePath("Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    // There is no display name in this list, so displayName() has to fall back to "Other".
    info.write(platform::writeXmlPropertyList(QVariantMap{{"CFBundleName", "Other"}, {"CFBundleVersion", 60}}));
    info.close();
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(dir.filePath("thing.txt")).open(QIODevice::WriteOnly);

    Bundle::setResourceFolderForTests(dir.path());
    const Bundle& bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle.resourcePath(), dir.path());
    EXPECT_EQ(bundle.displayName(), "Other");
    EXPECT_EQ(bundle.bundleVersion(), 60); // a number works as well as a string
    EXPECT_EQ(bundle.pathForResource("thing", "txt"), dir.filePath("thing.txt"));
    // With an empty extension the name is taken whole, so both calls find the same file.
    EXPECT_EQ(bundle.pathForResource("thing.txt", {}), dir.filePath("thing.txt"));
    EXPECT_TRUE(bundle.pathForResource("missing", "txt").isEmpty());
}

TEST_F(BundleTest, FoldersFollowTheExecutableAndXdgDataHome)
{
    const Bundle& bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle.bundlePath(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(bundle.resourcePath(), QCoreApplication::applicationDirPath() + "/resources");

    QTemporaryDir data;
    // A null result means the variable was unset, which differs from set but empty; the restoring
    // code below relies on that difference.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // The property list in this folder names the program Quorvel, the last part of the path
    // expected next.
    Bundle::setResourceFolderForTests(QUORVEL_SOURCE_DIR "/resources");
    EXPECT_EQ(Bundle::applicationSupportFolder(), data.path() + "/Quorvel");
    EXPECT_FALSE(QDir(data.path() + "/Quorvel").exists()); // named, not created
    // The override wins even while XDG_DATA_HOME is still set.
    Bundle::setApplicationSupportFolderForTests(data.filePath("override"));
    EXPECT_EQ(Bundle::applicationSupportFolder(), data.filePath("override"));
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}
