/*
 * Creates, narrows and writes files and folders through the private-file helpers, then reads the
 * permission bits back with stat(). Folders are expected at 0700 and files at 0600, whether they
 * are new or existed with wider bits. The fixture gives each case a temporary folder and a fixed
 * umask, so the results don't depend on the session that runs them. Failing calls must return
 * false, and where the message is checked it must name the path.
 */
#include "platform/PrivateFiles.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>

namespace {

// Returns 0 when the path can't be examined, which fails a comparison with any expected mode. The
// mask keeps the sticky and set-id bits too, so 01777 doesn't shrink to 0777.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// chmod() ignores the umask, so the file gets exactly this mode. A failed assertion leaves this
// helper, not the test that called it.
void setMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Runs every case under the usual desktop umask, which would leave new files readable by all.
class PrivateFilesTest : public ::testing::Test {
protected:
    // The umask belongs to the whole process, so the old one is kept and put back for the tests
    // that follow.
    void SetUp() override { m_oldMask = ::umask(022); }
    void TearDown() override { ::umask(m_oldMask); }
    QTemporaryDir m_dir;
    mode_t m_oldMask = 0;
};

} // namespace

TEST_F(PrivateFilesTest, FoldersAreOwnerOnly)
{
    const QString base = m_dir.path();
    struct Case {
        const char* name;
        QString folder;
        mode_t existingMode; // 0: missing before
    } cases[] = {
        {"new nested", base + "/a/b/c", 0},
        {"existing wide", base + "/wide", 0755},
        {"existing private", base + "/private", 0700},
        {"existing group", base + "/group", 0750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With mode 0 nothing is prepared, and makePrivateFolder() has to create a, b and c
        // itself.
        if (c.existingMode) {
            ASSERT_TRUE(QDir().mkpath(c.folder));
            setMode(c.folder, c.existingMode);
        }
        QString error;
        ASSERT_TRUE(platform::makePrivateFolder(c.folder, &error)) << error.toStdString();
        EXPECT_EQ(modeOf(c.folder), 0700u);
    }
    // A shared folder is never narrowed.
    const QString shared = base + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared));
    // Where 0755 and 0750 dropped to 0700 above, this mode, the usual one of /tmp, has to stay
    // while the call still succeeds.
    setMode(shared, 01777);
    ASSERT_TRUE(platform::makePrivateFolder(shared));
    EXPECT_EQ(modeOf(shared), 01777u);
    // New parents are private too; the existing base is left as it was.
    EXPECT_EQ(modeOf(base + "/a"), 0700u);
    EXPECT_EQ(modeOf(base + "/a/b"), 0700u);
}

TEST_F(PrivateFilesTest, FolderErrorsNameThePath)
{
    const QString file = m_dir.filePath("plain");
    ASSERT_TRUE(platform::writePrivateFile(file, "x"));
    QString error;
    // The path leads through a plain file, so no folder can be made below it.
    EXPECT_FALSE(platform::makePrivateFolder(file + "/sub", &error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_FALSE(platform::makePrivateFolder({}, &error));
}

TEST_F(PrivateFilesTest, FilesAreOwnerOnlyAndExistingOnesNarrowed)
{
    const QString created = m_dir.filePath("created");
    ASSERT_TRUE(platform::createPrivateFile(created));
    EXPECT_EQ(modeOf(created), 0600u);
    EXPECT_EQ(QFileInfo(created).size(), 0);

    // createPrivateFile narrows but never truncates.
    const QString wide = m_dir.filePath("wide");
    {
        // The inner scope closes the file, which puts "keep" on disk before the helper and the
        // later read get to it.
        QFile f(wide);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    setMode(wide, 0644);
    ASSERT_TRUE(platform::createPrivateFile(wide));
    EXPECT_EQ(modeOf(wide), 0600u);
    QFile check(wide);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "keep");

    setMode(wide, 0666);
    ASSERT_TRUE(platform::narrowFileToPrivate(wide));
    EXPECT_EQ(modeOf(wide), 0600u);
    // A missing file counts as success, since there is nothing to narrow, and must not be created
    // by the attempt.
    EXPECT_TRUE(platform::narrowFileToPrivate(m_dir.filePath("missing")));
    EXPECT_FALSE(QFile::exists(m_dir.filePath("missing")));

    QString error;
    // Missing parent folders are not created for a file; the call fails instead.
    EXPECT_FALSE(platform::createPrivateFile(m_dir.filePath("no/such/folder/file"), &error));
    EXPECT_TRUE(error.contains("no/such/folder/file")) << error.toStdString();
}

TEST_F(PrivateFilesTest, WritesReplaceAtomicallyAsOwnerOnly)
{
    const QString path = m_dir.filePath("data");
    ASSERT_TRUE(platform::writePrivateFile(path, "first"));
    EXPECT_EQ(modeOf(path), 0600u);
    // Widened on purpose: the second write must end at 0600 and not take over the mode of the file
    // it replaces.
    setMode(path, 0644);
    ASSERT_TRUE(platform::writePrivateFile(path, "second"));
    EXPECT_EQ(modeOf(path), 0600u);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second");

    QString error;
    EXPECT_FALSE(platform::writePrivateFile(m_dir.filePath("none/data"), "x", &error));
    EXPECT_TRUE(error.contains("none/data")) << error.toStdString();
}

TEST_F(PrivateFilesTest, OpenFilesAreNarrowedBeforeWriting)
{
    const QString path = m_dir.filePath("stream");
    QSaveFile save(path);
    ASSERT_TRUE(save.open(QIODevice::WriteOnly));
    // QSaveFile writes to a temporary file and renames it on commit. Narrowing the open file first
    // means the row is never stored under wider bits, and the mode goes along with the rename.
    ASSERT_TRUE(platform::makeOpenFilePrivate(save));
    save.write("row\n");
    ASSERT_TRUE(save.commit());
    EXPECT_EQ(modeOf(path), 0600u);

    QFile closed(m_dir.filePath("closed"));
    QString error;
    // A file that was never opened has no handle to narrow, so the call has to fail.
    EXPECT_FALSE(platform::makeOpenFilePrivate(closed, &error));
}
