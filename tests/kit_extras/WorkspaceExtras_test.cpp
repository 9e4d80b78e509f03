/*
 * Tests the process listing and the lookup of desktop entries against folders made for the
 * purpose. The process test writes a small imitation of /proc and passes its path in, then lists
 * the real one once. The desktop-entry test redirects the XDG data variables through a guard
 * object, writes entry files below it and looks them up by identifier and by name. The guard has
 * to be alive before the first lookup, and it restores the environment when the test ends.
 */
#include "kit_extras/workspace/WorkspaceExtras.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <algorithm>

using namespace bw::workspace;

namespace {

// Makes missing parent folders first. An ASSERT in a helper leaves only the helper, so the calling
// test goes on after a failed open and its own checks have to notice the missing file.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Points the XDG data folders at a temporary folder for the time of a test.
class ApplicationsFolder {
public:
    ApplicationsFolder()
        : m_home(qgetenv("XDG_DATA_HOME"))
        , m_dirs(qgetenv("XDG_DATA_DIRS"))
    {
        // The old values were copied in the initialiser list, before this overwrites them. Neither
        // folder is created here; writeFile makes the ones that are used.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("system")).toUtf8());
    }
    ~ApplicationsFolder()
    {
        qputenv("XDG_DATA_HOME", m_home);
        qputenv("XDG_DATA_DIRS", m_dirs);
    }
    // Entries go below the system folder, so a lookup succeeds only if XDG_DATA_DIRS is searched
    // too and not just XDG_DATA_HOME.
    QString entry(const QString& identifier) const
    {
        return dir.filePath(QStringLiteral("system/applications/") + identifier + QStringLiteral(".desktop"));
    }
    // The destructor body restores the variables before this member removes the folder, so the
    // environment does not point at a deleted path.
    QTemporaryDir dir;

private:
    QByteArray m_home;
    QByteArray m_dirs;
};

} // namespace

TEST(WorkspaceExtras, ProcessTableInTheKernelsOrder)
{
    QTemporaryDir proc;
    writeFile(proc.filePath(QStringLiteral("12/comm")), "bash\n");
    writeFile(proc.filePath(QStringLiteral("3/comm")), "systemd\n");
    writeFile(proc.filePath(QStringLiteral("self/comm")), "ignored\n");
    // A number with a leading zero is not a process folder, just as "self" is not; both have a
    // comm file, so only their names can rule them out.
    writeFile(proc.filePath(QStringLiteral("012/comm")), "ignored\n");
    QDir(proc.path()).mkpath(QStringLiteral("77")); // ended meanwhile: no comm
    const QList<QVariantMap> processes = launchedBSDProcessInformations(proc.path());
    ASSERT_EQ(processes.size(), 2);
    // Sorted by number and not by text, where "12" would come before "3". The newline at the end
    // of comm is cut off, and the id is a string.
    EXPECT_EQ(processes[0], (QVariantMap{{QStringLiteral("name"), QStringLiteral("systemd")}, {QStringLiteral("id"), QStringLiteral("3")}}));
    EXPECT_EQ(processes[1].value(QStringLiteral("name")).toString(), QStringLiteral("bash"));
    EXPECT_EQ(processes[1].value(QStringLiteral("id")).toString(), QStringLiteral("12"));
    EXPECT_TRUE(launchedBSDProcessInformations(proc.filePath(QStringLiteral("missing"))).isEmpty());

    const QList<QVariantMap> live = launchedBSDProcessInformations();
    const QString self = QString::number(QCoreApplication::applicationPid());
    // The test's own process is the one entry sure to be in the live table.
    EXPECT_TRUE(std::any_of(live.begin(), live.end(), [&](const QVariantMap& p) { return p.value(QStringLiteral("id")) == self; }));
}

TEST(WorkspaceExtras, DesktopEntriesByIdentifierAndName)
{
    ApplicationsFolder folder;
    const QString iconPath = folder.dir.filePath(QStringLiteral("icon.png"));
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(iconPath));
    writeFile(folder.entry(QStringLiteral("org.example.Shop")),
        "[Desktop Entry]\nType=Application\nName=Example Shop\nName[de]=Beispiel\nIcon=" + iconPath.toUtf8() + "\n"
        "[Desktop Action New]\nIcon=other\n");
    writeFile(folder.entry(QStringLiteral("org.example.NoIcon")), "[Desktop Entry]\nName=Plain\n");

    EXPECT_EQ(desktopEntryPathForIdentifier(QStringLiteral("org.example.Shop")), folder.entry(QStringLiteral("org.example.Shop")));
    // An identifier holding a path separator or starting with a dot gives an empty path, as do an
    // empty one and one with no file.
    for (const QString& refused : {QString(), QStringLiteral("../system/applications/org.example.Shop"),
             QStringLiteral(".hidden"), QStringLiteral("a/b"), QStringLiteral("org.example.Missing")})
        EXPECT_TRUE(desktopEntryPathForIdentifier(refused).isEmpty()) << refused.toStdString();
    EXPECT_EQ(fullPathForApplication(QStringLiteral("Example Shop")), folder.entry(QStringLiteral("org.example.Shop")));
    EXPECT_EQ(fullPathForApplication(QStringLiteral("org.example.Shop")), folder.entry(QStringLiteral("org.example.Shop")));
    // Only the plain Name key is compared, so the German name finds nothing.
    EXPECT_TRUE(fullPathForApplication(QStringLiteral("Beispiel")).isEmpty());
    EXPECT_TRUE(fullPathForApplication(QString()).isEmpty());
    // An entry without an Icon key and an empty path both give a null icon.
    EXPECT_TRUE(iconForDesktopEntry(folder.entry(QStringLiteral("org.example.NoIcon"))).isNull());
    EXPECT_TRUE(iconForDesktopEntry(QString()).isNull());
}
