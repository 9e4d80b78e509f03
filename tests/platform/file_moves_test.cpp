// Renaming without replacing: a free name takes the file, a taken name is refused and both stay.
#include "platform/FileMoves.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cerrno>

namespace {

// A failed open ends only this helper, not the calling test. The file is closed on return, so the
// bytes are there for the next step.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The marker tells a file that cannot be opened from an empty one.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(FileMoves, RenameNoReplace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b")), c = dir.filePath(QStringLiteral("c ✓"));
    write(a, "A");
    write(b, "B");

    // The result is an errno value, with 0 for success.
    EXPECT_EQ(platform::renameNoReplace(a, b), EEXIST);
    EXPECT_EQ(read(a), "A");
    EXPECT_EQ(read(b), "B") << "the taken name keeps its file";

    EXPECT_EQ(platform::renameNoReplace(a, c), 0);
    EXPECT_EQ(read(c), "A");
    EXPECT_FALSE(QFile::exists(a));

    // The move to c has used up a, so the source no longer exists.
    EXPECT_EQ(platform::renameNoReplace(a, dir.filePath(QStringLiteral("d"))), ENOENT);
}
