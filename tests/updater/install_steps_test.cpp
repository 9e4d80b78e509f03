/*
 * Checks the separate steps that turn a downloaded archive into an installed program: telling the
 * archive's kind, verifying its signature, judging the names and links it brings, and swapping the
 * folders. It also covers the modes and owners of the installed tree, the folders above it, and
 * whether a path lies on a mounted disk image. Tables put accepted and refused input through the
 * same function, mostly on real files in a temporary folder. Where a step can fail, the tests ask
 * for a reason as well as the refusal, or for an unchanged installation.
 */
#include "tests/support/updater/UpdaterTestSupport.h"
#include "updater/BWFolderSwap.h"
#include "updater/BWReadOnlyImage.h"
#include "updater/BWUpdateExtractor.h"
#include "updater/BWUpdateSignature.h"
#include "updater/BWSignedInstall.h"
#include "updater/BWUpdater.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using testsupport::readFile;
using testsupport::writeFile;

TEST(ArchiveKind, IsToldByTheFirstBytesOnly)
{
    namespace install = bw::updater::install;
    QTemporaryDir dir;
    const struct {
        const char* name; // names that once decided the unpacker decide nothing now
        QByteArray bytes;
        install::ArchiveKind kind;
    } cases[] = {
        {"update.sqfs", QByteArray("PK\x03\x04rest", 8), install::ArchiveKind::Zip},
        {"volume", "hsqs\x01\x02", install::ArchiveKind::Squashfs},
        {"Quorvel.ZIP", "hsqs", install::ArchiveKind::Squashfs},
        {"q.zip", "PK\x05\x06", install::ArchiveKind::Unknown},
        {"q.zip", "<html>", install::ArchiveKind::Unknown},
        {"empty.zip", "", install::ArchiveKind::Unknown},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        writeFile(path, c.bytes);
        std::string error;
        EXPECT_EQ(install::archiveKindOfFile(QFile::encodeName(path).toStdString(), &error), c.kind) << c.name;
        // q.zip occurs twice in the table, so every case starts without the file of the one
        // before.
        QFile::remove(path);
    }
    // Neither a link nor a pipe is read (a pipe would block).
    writeFile(dir.filePath("real.zip"), "PK\x03\x04");
    // The link and the pipe are asserted because a failure to make them would go unnoticed: their
    // cases would then pass just as missing.zip does. The link leads to a real zip, so following
    // it would give Zip instead of Unknown.
    ASSERT_TRUE(QFile::link(dir.filePath("real.zip"), dir.filePath("link.zip")));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("fifo.zip")).constData(), 0600), 0);
    for (const char* name : {"link.zip", "fifo.zip", "missing.zip"}) {
        std::string error;
        EXPECT_EQ(install::archiveKindOfFile(QFile::encodeName(dir.filePath(name)).toStdString(), &error),
                  install::ArchiveKind::Unknown)
            << name;
        // Unknown is also the answer for a readable file of another kind; the error text is what
        // tells that the file could not be taken at all.
        EXPECT_FALSE(error.empty()) << name;
    }
}

TEST(ZipListing, RefusesNamesThatLeadOutside)
{
    // checkListing works on text alone, the entry names and the line of totals, so an archive can
    // be refused before anything is unpacked. An empty answer means accepted, otherwise it holds
    // the reason.
    const QByteArray totals = "2 files, 10 bytes uncompressed, 10 bytes compressed:  0.0%\n";
    BWUpdateExtractorLimits limits;
    EXPECT_EQ(BWUpdateZIPExtractor::checkListing("Quorvel/\nQuorvel/quorvel\n", totals, limits), "");
    // A backslash counts as a separator, so a\..\b is refused like its slash form. In the pair
    // link and link/file the first name has no trailing slash, so it is not a folder, yet the
    // second lies beneath it: were it a link, the file would land wherever that leads. A listing
    // without names is refused too.
    for (const QByteArray& names : {QByteArray("../escape\n"), QByteArray("Quorvel/../../x\n"), QByteArray("/abs\n"),
                                    QByteArray("a\\..\\b\n"), QByteArray("link\nlink/file\n"), QByteArray("")})
        EXPECT_FALSE(BWUpdateZIPExtractor::checkListing(names, totals, limits).isEmpty()) << names.constData();
    // The size comes from the totals line: it declares 10 bytes, which is over the 5 allowed here.
    limits.maximumUnpackedBytes = 5;
    EXPECT_TRUE(BWUpdateZIPExtractor::checkListing("Quorvel/quorvel\n", totals, limits).contains("more than 5 bytes"));
    // Totals that cannot be read are a refusal, not a size of zero, even under the default limits.
    EXPECT_FALSE(BWUpdateZIPExtractor::checkListing("a\n", "garbage", {}).isEmpty());
}

TEST(TreeCheck, LinksMustStayInside)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    writeFile(root + "/Quorvel/lib/libx.so.1", "x");
    ASSERT_TRUE(QFile::link("libx.so.1", root + "/Quorvel/lib/libx.so"));
    EXPECT_EQ(BWUpdateExtractor::checkTreeStaysInside(root), "");
    // From root/Quorvel/lib three steps up reach the folder that holds root, so this leads just
    // outside. Nothing exists at that place; a link is refused for where it points, whether or not
    // the target is there.
    ASSERT_TRUE(QFile::link("../../../outside", root + "/Quorvel/lib/up"));
    EXPECT_TRUE(BWUpdateExtractor::checkTreeStaysInside(root).contains("points outside"));
    // With the first bad link gone, the next refusal can only come from the absolute one.
    QFile::remove(root + "/Quorvel/lib/up");
    ASSERT_TRUE(QFile::link("/etc/passwd", root + "/Quorvel/abs"));
    EXPECT_TRUE(BWUpdateExtractor::checkTreeStaysInside(root).contains("points outside"));
}

// The extractor's check of an unpacked update and the installer's of the tree it installs judge
// links alike: by their text and followed to the end of their chain.
TEST(TreeCheck, BothChecksFollowChainsOfLinks)
{
    // The place is relative to the case's own folder, while the text is stored in the link as it
    // stands and so counts from the folder the link lies in.
    struct Link {
        const char* at;
        QString text;
    };
    struct Case {
        const char* name;
        std::vector<Link> links;
        bool inside;
    };
    QTemporaryDir dir;
    // The depth must be counted on the canonical path, because the temporary folder may itself be
    // reached through a link and ".." follows the real folders. For /tmp/x there are two slashes,
    // and the numbered folder and Quorvel add two more levels, so four steps up lead from Quorvel/
    // to the root.
    const QString canonicalDir = QFileInfo(dir.path()).canonicalFilePath();
    // From Quorvel/ of a tree in dir, this many ".." reach the file system's root.
    const int upToRoot = int(canonicalDir.count(u'/')) + 2;
    // "lib/top" leads back to Quorvel/, so each pair in the text goes two deeper by its text only.
    const QString toPasswd = QStringLiteral("lib/top/").repeated(upToRoot / 2 + 1) +
                             QStringLiteral("../").repeated(upToRoot) + QStringLiteral("etc/passwd");
    // For /tmp/x, toPasswd is lib/top/ three times, then ../ four times, then etc/passwd. By its
    // text it goes six folders down and four up and so stays inside. On disk each lib/top/ ends in
    // Quorvel/ again, so the four steps up reach the root. Only a check that follows this link
    // notices.
    const Link top{"Quorvel/lib/top", QStringLiteral("..")};
    // The two folder link cases with lib/top/.. read as places in lib/, but really name the folder
    // above Quorvel/. One target exists and the other does not, and both must be refused. A cycle
    // has no end that could be shown to lie inside, so it is reported as pointing outside as well.
    const Case cases[] = {
        {"link to a link to a file inside", {{"Quorvel/a", "b"}, {"Quorvel/b", "lib/libx.so.1"}}, true},
        {"link through a folder link back inside", {top, {"Quorvel/a", "lib/top/lib/libx.so.1"}}, true},
        {"relative with .. staying inside", {{"Quorvel/lib/a", "../bin/tool"}}, true},
        {"link to a link to a place inside not there yet", {{"Quorvel/a", "b"}, {"Quorvel/b", "lib/later"}}, true},
        {"link to a link to /etc/passwd", {top, {"Quorvel/a", "b"}, {"Quorvel/b", toPasswd}}, false},
        {"link through a folder link out of the tree", {top, {"Quorvel/a", "lib/top/../outside"}}, false},
        {"link through a folder link to a place outside not there yet",
         {top, {"Quorvel/a", "b"}, {"Quorvel/b", "lib/top/../not-there-yet"}}, false},
        {"cycle", {{"Quorvel/a", "b"}, {"Quorvel/b", "a"}}, false},
        {"cycle through folders", {{"Quorvel/lib/loop", "../bin/loop"}, {"Quorvel/bin/loop", "../lib/loop"}}, false},
        {"absolute, outside", {{"Quorvel/a", "/etc/passwd"}}, false},
        {"absolute, inside", {{"Quorvel/a", canonicalDir + "/0/Quorvel/lib/libx.so.1"}}, false},
        {"relative with .. leading out", {{"Quorvel/lib/a", "../../../outside"}}, false},
    };
    // normalizeTree also sets owners; the test's own user and group can be given without being
    // root.
    const bw::updater::swap::Owner owner{geteuid(), getegid()};
    // The number names the case's folder and equals its place in the table. The check after the
    // loop looks into folder 4, so the chain to /etc/passwd must stay the fifth case.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = dir.filePath(QString::number(number++));
        ASSERT_TRUE(writeFile(root + "/Quorvel/lib/libx.so.1", "x"));
        ASSERT_TRUE(writeFile(root + "/Quorvel/bin/tool", "x"));
        ASSERT_TRUE(writeFile(root + "/outside", "x"));
        // Here Quorvel itself is the tree, so the file outside next to it is already out of
        // bounds.
        const QString tree = root + "/Quorvel";
        for (const Link& link : c.links)
            ASSERT_TRUE(QFile::link(link.text, root + "/" + link.at)) << link.at;

        const QString refusal = BWUpdateExtractor::checkTreeStaysInside(tree);
        const auto installed = bw::updater::swap::normalizeTree(tree.toStdString(), owner);

        if (c.inside) {
            EXPECT_EQ(refusal, "");
            EXPECT_TRUE(installed.ok) << installed.error;
        } else {
            EXPECT_TRUE(refusal.contains("points outside")) << refusal.toStdString();
            EXPECT_FALSE(installed.ok);
            EXPECT_NE(installed.error.find("points outside"), std::string::npos) << installed.error;
        }
    }
    // The chain to /etc/passwd really ends there.
    EXPECT_EQ(QFileInfo(dir.filePath("4/Quorvel/a")).canonicalFilePath(), QStringLiteral("/etc/passwd"));
}

TEST(MountInfo, FindsTheMountHoldingAPathAndTellsImages)
{
    // The text has the form of /proc/self/mountinfo, where a space in a mount point is written as
    // \040 and must be decoded before it is compared with a path.
    const QByteArray info =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "47 22 0:42 / /home/u/My\\040Image rw,nosuid - fuse.squashfuse squashfuse rw,user_id=0\n"
        "48 22 7:0 / /mnt/cd ro,relatime - iso9660 /dev/loop0 ro\n"
        "49 22 0:50 / /mnt/share ro,relatime - nfs4 server:/export ro\n"
        "50 22 7:1 / /mnt/ext ro,relatime - ext4 /dev/loop1 ro\n";
    // "My Images" starts with the letters of the mount point "My Image" but is another folder, so
    // it falls to "/": a match has to end at a folder boundary. Neither ro nor the file system
    // type settles what is an image. The squashfuse mount is one though listed rw, the read-only
    // nfs4 share is not, and ext4 counts on a loop device but not on sda1.
    const struct {
        QString path;
        QString mountPoint;
        bool image;
    } cases[] = {
        {"/home/u/My Image/Quorvel", "/home/u/My Image", true},
        {"/home/u/My Images/x", "/", false},
        {"/mnt/cd/Quorvel", "/mnt/cd", true},
        {"/mnt/share/Quorvel", "/mnt/share", false},
        {"/mnt/ext/Quorvel", "/mnt/ext", true},
    };
    for (const auto& c : cases) {
        const auto entry = bw::updater::mountHolding(info, c.path);
        // The entry is dereferenced below, so a path without a mount has to end the test here.
        ASSERT_TRUE(entry) << c.path.toStdString();
        EXPECT_EQ(entry->mountPoint, c.mountPoint);
        EXPECT_EQ(bw::updater::isImageFileSystem(*entry), c.image) << c.path.toStdString();
    }
    QTemporaryDir dir;
    // These two ask the running system instead of a prepared text. A path that does not exist is
    // answered with false.
    EXPECT_FALSE(bw::updater::isReadOnlyDiskImageAtPath(dir.path()));
    EXPECT_FALSE(bw::updater::isReadOnlyDiskImageAtPath(dir.filePath("missing/x")));
}

TEST(Signature, OnlyTheRightKeyOverTheWholeArchiveVerifies)
{
    QTemporaryDir dir;
    testsupport::Ed25519KeyPair publisher;
    testsupport::Ed25519KeyPair stranger;
    const QString archive = dir.filePath("a.zip");
    const QByteArray bytes = QByteArray(100000, 'z') + "end";
    writeFile(archive, bytes);
    const QString good = publisher.sign(bytes);

    EXPECT_TRUE(bw::updater::verifyArchiveSignature(archive, good, publisher.publicKeyPem()).valid);
    // White space around the signature does not matter, as when it was read from a file or feed
    // with a line break.
    EXPECT_TRUE(bw::updater::verifyArchiveSignature(archive, " " + good + "\n", publisher.publicKeyPem()).valid);
    // Each row spoils one thing and leaves the other right. The signature over the first 1000
    // bytes is genuine, made with the right key, and still refused because it does not cover the
    // rest. Cutting to 20 characters leaves whole Base64 groups, so that one fails by its length,
    // not by its coding.
    const struct {
        QString signature;
        QByteArray key;
        const char* why;
    } refusals[] = {
        {good, stranger.publicKeyPem(), "other key"},
        {stranger.sign(bytes), publisher.publicKeyPem(), "other signer"},
        {publisher.sign(bytes.left(1000)), publisher.publicKeyPem(), "signature of a truncated archive"},
        {"", publisher.publicKeyPem(), "missing"},
        {"not base64!", publisher.publicKeyPem(), "garbage"},
        {good.left(20), publisher.publicKeyPem(), "short"},
        {good, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", "bad key"},
    };
    for (const auto& r : refusals) {
        const auto check = bw::updater::verifyArchiveSignature(archive, r.signature, r.key);
        EXPECT_FALSE(check.valid) << r.why;
        EXPECT_FALSE(check.error.isEmpty()) << r.why;
    }
    // A truncated archive does not match the signature of the whole one.
    writeFile(archive, bytes.left(bytes.size() - 1));
    EXPECT_FALSE(bw::updater::verifyArchiveSignature(archive, good, publisher.publicKeyPem()).valid);
    EXPECT_FALSE(bw::updater::verifyArchiveSignature(dir.filePath("none"), good, publisher.publicKeyPem()).valid);

    // The variable names a file that is not there yet, so the first call has to fail and name the
    // file in its error.
    qputenv("QUORVEL_UPDATE_PUBLIC_KEY_FILE", QFile::encodeName(dir.filePath("key.pem")));
    QString error;
    EXPECT_TRUE(bw::updater::publisherPublicKeyPem(&error).isEmpty());
    EXPECT_TRUE(error.contains("key.pem"));
    // An empty key file says so.
    writeFile(dir.filePath("key.pem"), " \n");
    // Cleared so that the text checked next must come from this call.
    error.clear();
    EXPECT_TRUE(bw::updater::publisherPublicKeyPem(&error).isEmpty());
    EXPECT_TRUE(error.contains("is empty")) << error.toStdString();
    writeFile(dir.filePath("key.pem"), publisher.publicKeyPem());
    EXPECT_EQ(bw::updater::publisherPublicKeyPem(&error), publisher.publicKeyPem());
    // The environment belongs to the whole process; left set, it would point later tests at a
    // deleted file.
    qunsetenv("QUORVEL_UPDATE_PUBLIC_KEY_FILE");
}

TEST(FolderSwap, ReplacesCompletelyOrNotAtAll)
{
    QTemporaryDir dir;
    const QString installed = testsupport::writeProgramFolder(dir.filePath("opt"), "Quorvel", "1.0", 57, "old");
    const QString fresh = testsupport::writeProgramFolder(dir.filePath("new"), "Quorvel", "2.0", 60, "new");
    ASSERT_TRUE(QFile::link("marker", fresh + "/marker-link"));
    // The modes an installed tree gets, so the copy can be compared byte for byte.
    QFile::setPermissions(fresh + "/quorvel", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const auto before = testsupport::snapshotTree(installed);
    // Hidden entries are listed too, so a working folder left beside the installation shows up
    // even if its name starts with a dot.
    auto entries = [&] {
        return QDir(dir.filePath("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    // A source that is not a folder, or one holding a pipe: nothing changes, nothing is left behind.
    auto result = bw::updater::swap::replaceFolder(dir.filePath("missing").toStdString(), installed.toStdString());
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(mkfifo(QFile::encodeName(fresh + "/pipe").constData(), 0644), 0);
    result = bw::updater::swap::replaceFolder(fresh.toStdString(), installed.toStdString());
    EXPECT_FALSE(result.ok);
    // The pipe must go before the swap that is meant to succeed, since it alone makes this source
    // unacceptable.
    QFile::remove(fresh + "/pipe");
    EXPECT_EQ(testsupport::snapshotTree(installed), before);
    EXPECT_EQ(entries(), QStringList{"Quorvel"});

    // A leftover of an interrupted update is not in the way.
    QDir().mkpath(installed + ".old");
    result = bw::updater::swap::replaceFolder(fresh.toStdString(), installed.toStdString());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(testsupport::snapshotTree(installed), testsupport::snapshotTree(fresh));
    EXPECT_EQ(readFile(installed + "/marker"), "new");
    EXPECT_TRUE(QFileInfo(installed + "/marker-link").isSymLink());
    // The leftover's name is still there after the swap and nothing else has been added. Only the
    // name is asked for, not what the folder holds.
    EXPECT_EQ(entries(), (QStringList{"Quorvel", "Quorvel.old"}));
}

TEST(FolderSwap, InstalledTreesGetPackageModesAndTheInstallationsOwner)
{
    QTemporaryDir dir;
    const QString tree = testsupport::writeProgramFolder(dir.path(), "Quorvel", "2.0", 60, "x");
    // A file with any execute bit ends as 0755 and one without as 0644, so 02711 becomes 0755 and
    // 0600 becomes 0644. Set-user, set-group and sticky bits are dropped. S_IFDIR in the given
    // mode only tells the loop to make a folder.
    const struct {
        const char* name;
        mode_t given;
        mode_t expected;
    } cases[] = {
        {"quorvel", 04755, 0755}, {"setgid", 02711, 0755}, {"anyone-writes", 0777, 0755},
        {"marker", 0666, 0644},   {"private", 0600, 0644}, {"sticky", 01644, 0644},
        {"lib", 0777 | S_IFDIR, 0755},
    };
    for (const auto& c : cases) {
        const QByteArray path = QFile::encodeName(tree + "/" + c.name);
        if (S_ISDIR(c.given))
            ASSERT_EQ(mkdir(path.constData(), 0700), 0);
        else if (!QFileInfo::exists(tree + "/" + c.name))
            writeFile(tree + "/" + c.name, "x");
        // The mode is set in a step of its own because the umask would take bits away from one
        // given at creation. The mask 07777 removes the folder mark.
        ASSERT_EQ(chmod(path.constData(), c.given & 07777), 0);
    }
    // As root (as the tests run) everything goes to the owner asked for.
    const bw::updater::swap::Owner owner =
        geteuid() == 0 ? bw::updater::swap::Owner{4321, 8765} : bw::updater::swap::Owner{geteuid(), getegid()};
    // As root the ids differ from those the files were made with, so the checks below prove a real
    // change of owner. Otherwise they can only confirm that the owner stayed.
    const auto result = bw::updater::swap::normalizeTree(tree.toStdString(), owner);
    ASSERT_TRUE(result.ok) << result.error;
    for (const auto& c : cases) {
        struct stat info {};
        ASSERT_EQ(lstat(QFile::encodeName(tree + "/" + c.name).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected) << c.name;
        EXPECT_EQ(info.st_uid, owner.uid) << c.name;
        EXPECT_EQ(info.st_gid, owner.gid) << c.name;
    }
    // Links inside the tree, also one that leads to the tree itself, are kept.
    ASSERT_TRUE(QFile::link("..", tree + "/lib/top"));
    ASSERT_TRUE(QFile::link("lib/top/marker", tree + "/marker-again"));
    // This is the second run over the same tree, so one that is already normalized must be
    // accepted again.
    ASSERT_TRUE(bw::updater::swap::normalizeTree(tree.toStdString(), owner).ok);
    // A link leading out of the tree is refused, by its text or by the links on its way.
    for (const char* outside : {"../../etc", "lib/top/lib/top/.."}) {
        // By its text lib/top/lib/top/.. ends at lib/top/lib, inside the tree. On disk each
        // lib/top is the tree itself, so the last step leads to the folder above it.
        ASSERT_TRUE(QFile::link(outside, tree + "/out"));
        EXPECT_FALSE(bw::updater::swap::normalizeTree(tree.toStdString(), owner).ok) << outside;
        // The next round makes a link of the same name, which would fail if this one were still
        // there.
        ASSERT_TRUE(QFile::remove(tree + "/out"));
    }
}

// Whoever else may write a folder above the installation could rename what the installer makes there.
// A user's own private group (per-user groups with umask 002) is nobody else, though.
TEST(FolderSwap, FoldersAboveTheInstallationOnlyTheUserMayChange)
{
    struct Account {
        uid_t uid = 0;
        gid_t gid = 0;
        bool ownGroup = false; // a group of the same name that lists nobody
    };
    auto account = [](const char* name) -> std::optional<Account> {
        const passwd* entry = getpwnam(name);
        if (!entry)
            return std::nullopt;
        // The entry lies in storage that the C library reuses, so the numbers are copied out and
        // no pointer leaves the lambda.
        Account a{entry->pw_uid, entry->pw_gid};
        const group* own = getgrgid(a.gid);
        a.ownGroup = own && std::string(own->gr_name) == name && !own->gr_mem[0];
        return a;
    };
    const std::optional<Account> daemon = account("daemon");
    const std::optional<Account> lp = account("lp");
    if (geteuid() != 0 || !daemon || !lp || !daemon->ownGroup)
        GTEST_SKIP() << "needs root and the system users daemon and lp, daemon with its own group";
    // The test runs as root but asks on behalf of daemon, so the answer must depend on the user
    // passed in, not on the one running.
    const uid_t user = daemon->uid;
    QTemporaryDir dir;
    const QString folder = dir.filePath("apps");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray path = QFile::encodeName(folder);
    // The owner must be the user or root, as lp's folder is refused even though only lp can write
    // it. Group writing passes for the user's own group but not for lp's or root's. The last row
    // passes although anyone may write: in a sticky folder only an entry's owner, the folder's
    // owner or root can rename or remove it.
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool accepted;
    } cases[] = {
        {"the user's, only the user writes", user, daemon->gid, 0755, true},
        {"the user's, the user's own group writes", user, daemon->gid, 0775, true},
        {"the user's, another group writes", user, lp->gid, 0775, false},
        {"the user's, anyone writes", user, daemon->gid, 0777, false},
        {"root's, root's group writes", 0, 0, 0775, false},
        {"another user's", lp->uid, lp->gid, 0755, false},
        {"root's, sticky, anyone writes", 0, 0, 01777, true},
    };
    for (const auto& c : cases) {
        // One folder takes on the rows in turn. A failed change would leave the state of the row
        // before and judge that instead, hence the asserts.
        ASSERT_EQ(chown(path.constData(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(path.constData(), c.mode), 0);
        std::string resolved;
        EXPECT_EQ(bw::updater::swap::checkFolderChain(folder.toStdString(), user, &resolved).ok, c.accepted) << c.name;
    }
}
