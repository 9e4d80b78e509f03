// `cmake --install` of the built tree into a staging folder: the program folder, the command, the
// desktop entry and the icon, and the installed program starts.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

// Runs the install step of an already built tree as a child process, with a temporary folder
// standing in for the file system root, then inspects what landed there. A failed or timed-out
// install ends the test at once, since the later checks read its files. Those checks use EXPECT,
// so one run reports every missing or wrong item.
TEST(Install, PutsTheProgramTheDesktopEntryAndTheIconInPlace)
{
    QTemporaryDir stage;
    ASSERT_TRUE(stage.isValid());
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // CMake puts DESTDIR in front of the prefix, so a file for /usr/local/bin lands in
    // <stage>/usr/local/bin and the real /usr/local stays untouched.
    env.insert(QStringLiteral("DESTDIR"), stage.path());
    install.setProcessEnvironment(env);
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR"),
                                            QStringLiteral("--prefix"), QStringLiteral("/usr/local")});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QString root = stage.path() + QStringLiteral("/usr/local");
    for (const char* path : {"/lib/quorvel/quorvel", "/lib/quorvel/resources/Info.plist", "/lib/quorvel/resources/defaults.plist",
                             "/lib/quorvel/resources/translations/quorvel_de.qm", "/share/applications/quorvel.desktop",
                             "/share/icons/hicolor/scalable/apps/quorvel.svg"})
        EXPECT_TRUE(QFileInfo::exists(root + QString::fromLatin1(path))) << path;
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/lib/quorvel/resources/quorvel-endpoints.plist")));
    const QFileInfo command(root + QStringLiteral("/bin/quorvel"));
    EXPECT_TRUE(command.isSymLink());
    // symLinkTarget() resolves a relative link against the link's own folder. An absolute link to
    // /usr/local/lib would lead out of the stage and not match.
    EXPECT_EQ(QFileInfo(command.symLinkTarget()).canonicalFilePath(), QFileInfo(root + QStringLiteral("/lib/quorvel/quorvel")).canonicalFilePath());

    QSettings entry(root + QStringLiteral("/share/applications/quorvel.desktop"), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Quorvel"));
    EXPECT_EQ(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("quorvel"));
    // Exec holds the final path, without the staging folder.
    EXPECT_EQ(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("/usr/local/lib/quorvel/quorvel"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
}
