// Extended attributes and the item replacement on the real file system, with the real helper.
#include "kit_extras/fileattributes/BWItemReplacement.h"
#include "kit_extras/fileattributes/BWXattrEditor.h"
#include "kit_extras/fileattributes/FileManagerSecurityExtensions.h"

#include "tests/support/platform/RecordedAssertions.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Opening for writing truncates, so a second call on the same path replaces what was there. The
// data leaves the buffer when the local file object is destroyed at return, and a caller may then
// read the path at once. A missing parent folder gives false.
bool writeFile(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Asks only for the length (no buffer, size 0), so an attribute with an empty value counts as
// present because 0 passes the test. A link is not followed, and the name must carry its
// namespace, as in "user.note", since this goes past BWXattrEditor.
bool hasRawAttribute(const QString& path, const char* name)
{
    return lgetxattr(QFile::encodeName(path).constData(), name, nullptr, 0) >= 0;
}

// A folder on a file system that keeps user attributes: the build folder's (a disk) before the
// temporary folder (a tmpfs keeps none on older kernels).
std::unique_ptr<QTemporaryDir> attributeFolder()
{
    // An unset variable reads as an empty string, which selects the default temporary folder.
    const QString build = qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR");
    auto dir = build.isEmpty() ? std::make_unique<QTemporaryDir>()
                               : std::make_unique<QTemporaryDir>(build + QStringLiteral("/xattr-test-XXXXXX"));
    if (!dir->isValid())
        return nullptr;
    // Support can only be found out by trying: a real attribute is set on the folder itself, and
    // any error counts as "no support". The null result makes the macro below skip the test
    // instead of failing it.
    const QByteArray probe = QFile::encodeName(dir->path());
    if (setxattr(probe.constData(), "user.quorvel-probe", "1", 1, 0) != 0)
        return nullptr;
    // The probe is taken off again so that the caller gets a folder without attributes of its own.
    removexattr(probe.constData(), "user.quorvel-probe");
    return dir;
}

// A macro and not a function because GTEST_SKIP returns from the function it stands in, which has
// to be the test body. The holder variable keeps the folder alive until the test ends; the name
// given by the caller is a reference into it.
#define REQUIRE_ATTRIBUTE_FOLDER(name)                                                                \
    const std::unique_ptr<QTemporaryDir> name##Holder = attributeFolder();                             \
    if (!name##Holder)                                                                                 \
        GTEST_SKIP() << "no file system with user extended attributes here";                           \
    QTemporaryDir& name = *name##Holder

// The helper run directly, without pkexec (as the user who runs the tests), recording its calls.
struct DirectLauncher {
    // One entry for each run, with the arguments joined by single spaces and the program left out.
    // An empty list proves that the helper was not started through this launcher.
    QStringList calls;
    // The returned object holds a pointer back to this one for recording, so this struct must
    // outlive every launcher it hands out.
    bw::filemanager::PrivilegedLauncher launcher()
    {
        bw::filemanager::PrivilegedLauncher l;
        l.helperPath = qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QStringLiteral("/quorvel-move-helper");
        l.run = [this](const QString& program, const QStringList& arguments) {
            // Recorded before the start, so a run that fails or never gets going is counted too.
            calls << arguments.join(u' ');
            QProcess process;
            process.setProcessEnvironment(QProcessEnvironment());
            process.start(program, arguments);
            // Success needs all three: finished within 30 seconds, no crash, exit code 0. After a
            // timeout the process object goes out of scope, which kills the child.
            return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
        };
        return l;
    }
};

} // namespace

// Writes through the editor are checked against the raw attribute, and values the editor would not
// write itself are planted with setxattr to test its reading side.
TEST(BWXattrEditor, TextValuesUpTo1024BytesInTheUserNamespace)
{
    REQUIRE_ATTRIBUTE_FOLDER(dir);
    const QString path = dir.filePath(QStringLiteral("f"));
    ASSERT_TRUE(writeFile(path));
    QString error;
    ASSERT_TRUE(BWXattrEditor::setValue(QStringLiteral("Gr\u00fc\u00dfe \u2603"), QStringLiteral("com.example.note"), path,
                                        &error))
        << error.toStdString();
    // The name was given without a namespace and is stored under "user."; the two reads that
    // follow show that the short and the full name reach the same attribute.
    EXPECT_TRUE(hasRawAttribute(path, "user.com.example.note"));
    EXPECT_EQ(BWXattrEditor::valueForName(QStringLiteral("com.example.note"), path),
              QStringLiteral("Gr\u00fc\u00dfe \u2603"));
    EXPECT_EQ(BWXattrEditor::valueForName(QStringLiteral("user.com.example.note"), path),
              QStringLiteral("Gr\u00fc\u00dfe \u2603"));

    // A link is followed.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_EQ(BWXattrEditor::valueForName(QStringLiteral("com.example.note"), link),
              QStringLiteral("Gr\u00fc\u00dfe \u2603"));

    // 1024 ASCII letters are 1024 bytes in UTF-8, which is the longest value that can be read
    // back.
    const QString exactly(1024, u'a');
    ASSERT_TRUE(BWXattrEditor::setValue(exactly, QStringLiteral("long"), path));
    EXPECT_EQ(BWXattrEditor::valueForName(QStringLiteral("long"), path), exactly);
    // The limit applies to reading, not to writing: 1025 bytes are stored without complaint, then
    // the read yields no value and an error text.
    ASSERT_TRUE(BWXattrEditor::setValue(exactly + u'a', QStringLiteral("long"), path));
    EXPECT_EQ(BWXattrEditor::valueForName(QStringLiteral("long"), path, &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());

    // The bytes ff fe are not valid UTF-8, so there is no text to return. They have to be set raw
    // because setValue takes a QString.
    ASSERT_EQ(setxattr(QFile::encodeName(path).constData(), "user.bad", "\xff\xfe", 2, 0), 0);
    EXPECT_EQ(BWXattrEditor::valueForName(QStringLiteral("bad"), path), std::nullopt);
    // An empty value exists on disk yet reads as no value, just like a missing attribute.
    ASSERT_EQ(setxattr(QFile::encodeName(path).constData(), "user.empty", "", 0, 0), 0);
    EXPECT_EQ(BWXattrEditor::valueForName(QStringLiteral("empty"), path), std::nullopt);

    EXPECT_TRUE(BWXattrEditor::removeValueForName(QStringLiteral("com.example.note"), path));
    EXPECT_EQ(BWXattrEditor::valueForName(QStringLiteral("com.example.note"), path), std::nullopt);
    // Removing an attribute that is already gone is reported as a failure, so callers can't treat
    // a second removal as success.
    EXPECT_FALSE(BWXattrEditor::removeValueForName(QStringLiteral("com.example.note"), path));
}

// An ordinary temporary folder is enough here, since none of these calls is expected to store
// anything.
TEST(BWXattrEditor, RefusesOtherNamespacesMissingFilesAndFileSystemsWithoutAttributes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    ASSERT_TRUE(writeFile(path));
    QString error;
    // Three foreign namespaces, and "user." with nothing after the prefix, which is no usable name
    // either.
    for (const char* name : {"trusted.x", "security.selinux", "system.posix_acl_access", "user."}) {
        EXPECT_FALSE(BWXattrEditor::setValue(QStringLiteral("v"), QString::fromLatin1(name), path, &error)) << name;
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(BWXattrEditor::setValue(QStringLiteral("v"), QStringLiteral("n"), dir.filePath(QStringLiteral("missing")),
                                         &error));
    EXPECT_FALSE(error.isEmpty());
    // /proc keeps no extended attributes: a clear error, no crash.
    error.clear();
    EXPECT_EQ(BWXattrEditor::valueForName(QStringLiteral("n"), QStringLiteral("/proc/version"), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(BWXattrEditor::setValue(QStringLiteral("v"), QStringLiteral("n"), QStringLiteral("/proc/version"), &error));
    EXPECT_FALSE(error.isEmpty());

    // From here on broken preconditions are collected as messages. The calls still return, with
    // false or no value.
    testsupport::RecordedAssertions assertions;
    EXPECT_FALSE(BWXattrEditor::setValue(QString(), QStringLiteral("n"), path));
    ASSERT_EQ(assertions.messages.size(), 1);
    EXPECT_EQ(assertions.messages[0], QStringLiteral("Invalid parameter not satisfying: !value.isEmpty()"));
    // The empty path is a second broken precondition, which brings the count of messages to two.
    EXPECT_EQ(BWXattrEditor::valueForName(QStringLiteral("n"), QString()), std::nullopt);
    EXPECT_EQ(assertions.messages.size(), 2);
    // The refused empty value must not have left an empty attribute behind.
    EXPECT_FALSE(hasRawAttribute(path, "user.n"));
}

TEST(FileManagerSecurityExtensions, ReleasingAFolderFromQuarantineClearsEveryItem)
{
    REQUIRE_ATTRIBUTE_FOLDER(dir);
    const QString root = dir.filePath(QStringLiteral("Download"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
    // Folders come before what is in them, and the order matters below: indexes 3 and 4 are the
    // files to create, the first three are the folders just made.
    const QStringList items{root, root + QStringLiteral("/a"), root + QStringLiteral("/a/b"),
                            root + QStringLiteral("/a/b/file"), root + QStringLiteral("/top")};
    ASSERT_TRUE(writeFile(items[3]));
    ASSERT_TRUE(writeFile(items[4]));
    // An item that never had the attribute, so the walk through the folder has to cope with
    // nothing to remove.
    const QString plain = root + QStringLiteral("/plain");
    ASSERT_TRUE(writeFile(plain));
    for (const QString& item : items)
        ASSERT_TRUE(BWXattrEditor::setValue(QStringLiteral("0081;5f000000;quorvel;"), bw::filemanager::kBWQuarantineAttributeName,
                                            item));
    // A link out of the folder is not followed.
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(writeFile(outside));
    ASSERT_TRUE(BWXattrEditor::setValue(QStringLiteral("keep"), bw::filemanager::kBWQuarantineAttributeName, outside));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/link")));

    bw::filemanager::releaseItemFromQuarantine(root);
    for (const QString& item : items)
        EXPECT_FALSE(hasRawAttribute(item, "user.com.apple.quarantine")) << item.toStdString();
    // The link inside the folder points at this file, so its attribute would be gone if the walk
    // had followed links.
    EXPECT_TRUE(hasRawAttribute(outside, "user.com.apple.quarantine"));
    // With nothing to remove the result is -1, in the style of the system call. The name is given
    // without "user." here, while the raw checks above need the prefix.
    EXPECT_EQ(bw::filemanager::removeXAttr("com.apple.quarantine", plain, bw::filemanager::kBWXattrNoFollow), -1);
    // A path that does not exist must simply do nothing, as the function has no result through
    // which to report it.
    bw::filemanager::releaseItemFromQuarantine(dir.filePath(QStringLiteral("missing")));
    // The attribute spared above can still be removed when the file is named directly, which also
    // shows that it was there all along.
    EXPECT_EQ(bw::filemanager::removeXAttr("com.apple.quarantine", outside, 0), 0);
}

TEST(ItemReplacement, TemporaryPathsAndRefusedPaths)
{
    using namespace bw::filemanager::replacement;
    // ".old" goes in front of the extension of the last path component, or at the end when there
    // is none. A trailing slash is dropped first, a leading dot does not start an extension, and a
    // dot in a parent folder does not count.
    EXPECT_EQ(temporaryPath("/Applications/Tool.app"), "/Applications/Tool.old.app");
    EXPECT_EQ(temporaryPath("/opt/tool"), "/opt/tool.old");
    EXPECT_EQ(temporaryPath("/opt/tool.app/"), "/opt/tool.old.app");
    EXPECT_EQ(temporaryPath("/opt/.hidden"), "/opt/.hidden.old");
    EXPECT_EQ(temporaryPath("/opt.d/tool"), "/opt.d/tool.old");
    // Refused are paths that do not begin with a slash, ".." as a whole component, a line break,
    // the root folder and the empty path.
    for (const char* path : {"relative/x", "-rf", "/a/../etc", "/a/..", "/a/b\nc", "/", ""})
        EXPECT_FALSE(refusalForPath(path).empty()) << path;
    // Accepted although they look similar: a dash after a slash, a space, bytes beyond ASCII, and
    // a component that merely begins with two dots.
    for (const char* path : {"/a/b", "/a/-rf", "/a/b c/\xc3\xa9", "/a/..b"})
        EXPECT_TRUE(refusalForPath(path).empty()) << path;
}

TEST(FileManagerSecurityExtensions, ReplacingInAWritableFolderUsesTheTrashAndNoPassword)
{
    QTemporaryDir dir;
    // Kept so that the variable can be put back at the end, because the environment is shared by
    // all tests in the process.
    const QByteArray previousData = qgetenv("XDG_DATA_HOME");
    // The Trash of the desktop standard lies below this folder, so the user's own Trash stays out
    // of the test and the discarded file can be inspected.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    const QString source = dir.filePath(QStringLiteral("new.txt"));
    const QString destination = dir.filePath(QStringLiteral("Tool.txt"));
    ASSERT_TRUE(writeFile(source, "new"));
    ASSERT_TRUE(writeFile(destination, "old"));
    DirectLauncher launcher;
    BWError error;
    EXPECT_TRUE(bw::filemanager::movePathWithAuthentication(source, destination, &error, launcher.launcher()))
        << error.localizedDescription.toStdString();
    // No recorded call means that the plain move was enough and the privileged way was not needed.
    EXPECT_TRUE(launcher.calls.isEmpty());
    EXPECT_EQ(readFile(destination), "new");
    EXPECT_FALSE(QFile::exists(source));
    // The replaced file is kept in the Trash under its own name, with the old content intact.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("data/Trash/files/Tool.txt"))), "old");

    // Nothing to replace: the privileged way is tried, refuses, and asks for no password either.
    ASSERT_TRUE(writeFile(source, "again"));
    const QString nowhere = dir.filePath(QStringLiteral("nowhere.txt"));
    EXPECT_FALSE(bw::filemanager::movePathWithAuthentication(source, nowhere, &error, launcher.launcher()));
    EXPECT_FALSE(error.localizedDescription.isEmpty());
    EXPECT_TRUE(launcher.calls.isEmpty());
    // A refused replacement must leave the source where it was.
    EXPECT_TRUE(QFile::exists(source));
    // A null array means the variable was not set at all, which differs from set but empty, hence
    // the two ways of putting it back.
    if (previousData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previousData);
}

TEST(FileManagerSecurityExtensions, ReplacingNeverLosesTheDestinationAcrossFileSystems)
{
    // A tmpfs is another file system than the temporary folder's disk where there is one.
    QTemporaryDir tmpfs(QStringLiteral("/dev/shm/quorvel-move-XXXXXX"));
    QTemporaryDir dir;
    struct stat shm {}, disk {};
    // Differing device numbers are the proof of two file systems; a rename between them fails,
    // which forces a copy. The validity check comes first because an invalid folder has no path
    // worth asking about.
    const bool twoFileSystems = tmpfs.isValid() && stat(QFile::encodeName(tmpfs.path()).constData(), &shm) == 0
        && stat(QFile::encodeName(dir.path()).constData(), &disk) == 0 && shm.st_dev != disk.st_dev;
    struct Case {
        const char* name;
        bool fromTmpfs;
        bool folder;      // a folder with a file and a link in it, else a file
        bool pipeInside;  // something that cannot be copied
        bool trashBlocked;
        bool replaced;
    };
    // A replacement is expected only where the source can be copied or renamed and the Trash can
    // be used. In the other rows both sides must stay as they were.
    const Case cases[] = {
        {"file, same file system", false, false, false, false, true},
        {"file from another file system", true, false, false, false, true},
        {"folder from another file system", true, true, false, false, true},
        {"folder that cannot be copied", true, true, true, false, false},
        {"no Trash, same file system", false, false, false, true, false},
        {"no Trash, from another file system", true, true, false, true, false},
    };
    const QByteArray previousData = qgetenv("XDG_DATA_HOME");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a second file system these rows would only repeat the simple rename, so the gap
        // is reported as a failure and the row is left out.
        if (c.fromTmpfs && !twoFileSystems) {
            ADD_FAILURE() << "no second file system at /dev/shm";
            continue;
        }
        // The counter moves on here, before the source path uses it: the first round works in
        // folder 0 of the disk and, when it comes from the tmpfs, in folder 1 there. Each round
        // that runs still gets folders of its own.
        const QString round = dir.filePath(QString::number(n++));
        const QString folder = round + QStringLiteral("/Apps");
        const QString destination = folder + QStringLiteral("/Tool");
        const QString source = (c.fromTmpfs ? tmpfs.path() + QLatin1Char('/') + QString::number(n) : round) + QStringLiteral("/new/Tool");
        // With a data folder for each round the Trash starts empty, so the replaced item can be
        // looked for under the plain name "Tool".
        const QString data = round + QStringLiteral("/data");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(source).absolutePath()));
        ASSERT_TRUE(writeFile(destination, "old"));
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(source));
            ASSERT_TRUE(writeFile(source + QStringLiteral("/tool"), "new"));
            // The target is relative, so after the move the link must lead to the file in the new
            // place and not back to the source.
            ASSERT_EQ(symlink("tool", QFile::encodeName(source + QStringLiteral("/link")).constData()), 0);
            // A named pipe has no content to copy. As this row also crosses file systems, a rename
            // can't help and the replacement has to give up halfway through a folder.
            if (c.pipeInside)
                ASSERT_EQ(mkfifo(QFile::encodeName(source + QStringLiteral("/pipe")).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(writeFile(source, "new"));
        }
        if (c.trashBlocked)
            ASSERT_TRUE(writeFile(data)); // a file where the Trash's folder would be
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));

        BWError error;
        DirectLauncher launcher;
        EXPECT_EQ(bw::filemanager::movePathWithAuthentication(source, destination, &error, launcher.launcher()), c.replaced)
            << error.localizedDescription.toStdString();
        // No round starts the helper, not even the ones that fail.
        EXPECT_TRUE(launcher.calls.isEmpty());
        const QString newFile = c.folder ? destination + QStringLiteral("/tool") : destination;
        if (c.replaced) {
            EXPECT_EQ(readFile(newFile), "new");
            // symLinkTarget gives an absolute path, so the relative target "tool" is expected
            // resolved inside the destination.
            if (c.folder)
                EXPECT_EQ(QFileInfo(destination + QStringLiteral("/link")).symLinkTarget(), destination + QStringLiteral("/tool"));
            EXPECT_FALSE(QFileInfo::exists(source));
            EXPECT_EQ(readFile(data + QStringLiteral("/Trash/files/Tool")), "old");
        } else {
            // After a failure there must be an error text, and both the old destination and the
            // new source must be complete.
            EXPECT_FALSE(error.localizedDescription.isEmpty());
            EXPECT_EQ(readFile(destination), "old");
            EXPECT_EQ(readFile(c.folder ? source + QStringLiteral("/tool") : source), "new");
        }
        // Nothing is left behind next to the destination.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Tool")});
    }
    if (previousData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previousData);
}

// The forced variant is called directly, because a folder the test user can write to would
// otherwise be handled without the helper.
TEST(FileManagerSecurityExtensions, PrivilegedReplacementThroughTheFixedHelper)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Build/Tool.app"));
    const QString destination = dir.filePath(QStringLiteral("Applications/Tool.app"));
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(destination));
    ASSERT_TRUE(writeFile(source + QStringLiteral("/bin/tool"), "new"));
    // This file exists only in the old folder and bin/tool only in the new one, so a merge of the
    // two would show up as well as a missing replacement.
    ASSERT_TRUE(writeFile(destination + QStringLiteral("/old"), "old"));
    // As root, the replaced item belongs to someone else, and the new one must end up theirs.
    const bool root = geteuid() == 0;
    // Only root may give files away, so the ownership checks run only then.
    if (root) {
        ASSERT_EQ(chown(QFile::encodeName(destination).constData(), 65534, 65534), 0);
    }

    DirectLauncher launcher;
    // Something in the way at the temporary path: refused, nothing changes, no helper run.
    const QString old = dir.filePath(QStringLiteral("Applications/Tool.old.app"));
    // This is the name temporaryPath gives for Tool.app, where the replaced item would be set
    // aside.
    ASSERT_TRUE(QDir().mkpath(old));
    EXPECT_FALSE(bw::filemanager::_movePathWithForcedAuthentication(source, destination, launcher.launcher()));
    EXPECT_TRUE(launcher.calls.isEmpty());
    EXPECT_EQ(readFile(destination + QStringLiteral("/old")), "old");
    // The obstacle must be gone before the next call, which would otherwise be refused for the
    // same reason.
    ASSERT_TRUE(QDir(old).removeRecursively());

    ASSERT_TRUE(bw::filemanager::_movePathWithForcedAuthentication(source, destination, launcher.launcher()));
    ASSERT_EQ(launcher.calls.size(), 1);
    // The whole replacement is a single helper run. The double dash stands between the verb and
    // the paths, and the paths come in the order source, destination.
    EXPECT_EQ(launcher.calls[0], QStringLiteral("replace -- %1 %2").arg(source, destination));
    EXPECT_EQ(readFile(destination + QStringLiteral("/bin/tool")), "new");
    EXPECT_FALSE(QFile::exists(destination + QStringLiteral("/old")));
    // Neither the set-aside copy nor the source may remain once the new folder is in place.
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_FALSE(QFileInfo::exists(source));
    if (root) {
        // The outer folder, the inner folder and the file were all created by root, so each must
        // have been given the owner and group of the replaced item, not just the top one.
        for (const QString& item : {destination, destination + QStringLiteral("/bin"), destination + QStringLiteral("/bin/tool")}) {
            struct stat info {};
            ASSERT_EQ(lstat(QFile::encodeName(item).constData(), &info), 0);
            EXPECT_EQ(info.st_uid, 65534u) << item.toStdString();
            EXPECT_EQ(info.st_gid, 65534u) << item.toStdString();
        }
    }
}

TEST(FileManagerSecurityExtensions, HostilePathsNeverReachTheHelperAsOptions)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("-rf"));
    const QString destination = dir.filePath(QStringLiteral("--help"));
    ASSERT_TRUE(writeFile(source, "new"));
    ASSERT_TRUE(writeFile(destination, "old"));
    DirectLauncher launcher;
    // Names beginning with "-" are fine: the paths are absolute and come after "--".
    EXPECT_TRUE(bw::filemanager::_movePathWithForcedAuthentication(source, destination, launcher.launcher()));
    EXPECT_EQ(readFile(destination), "new");

    // The second path would lead to the real destination if ".." were resolved, so it must be
    // turned down for its form.
    const QString refused[] = {QStringLiteral("relative"), dir.path() + QStringLiteral("/x/../--help"),
                               dir.path() + QStringLiteral("/a\nb")};
    // The successful move above used up the source, so it is written anew.
    ASSERT_TRUE(writeFile(source, "new"));
    // With this folder in place "x/../--help" really leads to the destination, and a refusal can't
    // come from a missing folder.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("x"))));
    // Every bad path is tried once as the destination and once as the source, with a good path on
    // the other side.
    for (const QString& path : refused) {
        EXPECT_FALSE(bw::filemanager::_movePathWithForcedAuthentication(source, path, launcher.launcher()));
        EXPECT_FALSE(bw::filemanager::_movePathWithForcedAuthentication(path, destination, launcher.launcher()));
    }
    // Still the one call from the successful move: the refusals happen before the helper is
    // started.
    EXPECT_EQ(launcher.calls.size(), 1);

    // The helper itself refuses the same, and anything but its one fixed form.
    const QString helper = launcher.launcher().helperPath;
    // One fault in each row: no double dash, a relative source, ".." in the destination, and an
    // unknown verb without paths.
    const QStringList badCalls[] = {
        {QStringLiteral("replace"), source, destination},
        {QStringLiteral("replace"), QStringLiteral("--"), QStringLiteral("rel"), destination},
        {QStringLiteral("replace"), QStringLiteral("--"), source, dir.path() + QStringLiteral("/x/../--help")},
        {QStringLiteral("--help")},
    };
    // Started without the launcher, so the checks made before a launch can't hide what the helper
    // does by itself.
    for (const QStringList& arguments : badCalls) {
        QProcess process;
        process.start(helper, arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_NE(process.exitCode(), 0) << arguments.join(u' ').toStdString();
    }
    // None of the refused calls may have moved anything.
    EXPECT_EQ(readFile(destination), "new");
    EXPECT_EQ(readFile(source), "new");
}
