#include "tests/support/updater/UpdaterTestSupport.h"
#include "updater/BWFolderSwap.h"
#include "updater/BWReadOnlyImage.h"
#include "updater/BWUpdateExtractor.h"
#include "updater/BWUpdateSignature.h"
#include "updater/BWUpdater.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using testsupport::readFile;
using testsupport::writeFile;

TEST(DownloadFileName, IsAPlainBaseName)
{
    const QUrl url("https://example.invalid/releases/Quorvel-2.zip");
    const struct {
        QByteArray disposition;
        QString expected;
    } cases[] = {
        {"", "Quorvel-2.zip"},
        {"attachment; filename=\"Quorvel-3.sqfs\"", "Quorvel-3.sqfs"},
        {"attachment; filename=Quorvel.sqfs.txt", "Quorvel.sqfs"},
        {"attachment; filename=\"../../.bashrc\"", "bashrc"},
        {"attachment; filename=\"/etc/passwd\"", "passwd"},
        {"attachment; filename=\"..\\\\evil.zip\"", "evil.zip"},
        {"attachment; filename*=UTF-8''a%2Fb%0A.zip", "b.zip"},
        {"attachment; filename=\"...\"", "update"},
        {"attachment; filename=\".txt\"", "txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BWUpdater::downloadFileName(c.disposition, url), c.expected) << c.disposition.constData();
    EXPECT_EQ(BWUpdater::downloadFileName({}, QUrl("https://example.invalid/")), "update");
}

TEST(ZipListing, RefusesNamesThatLeadOutside)
{
    const QByteArray totals = "2 files, 10 bytes uncompressed, 10 bytes compressed:  0.0%\n";
    BWUpdateExtractorLimits limits;
    EXPECT_EQ(BWUpdateZIPExtractor::checkListing("Quorvel/\nQuorvel/quorvel\n", totals, limits), "");
    for (const QByteArray& names : {QByteArray("../escape\n"), QByteArray("Quorvel/../../x\n"), QByteArray("/abs\n"),
                                    QByteArray("a\\..\\b\n"), QByteArray("link\nlink/file\n"), QByteArray("")})
        EXPECT_FALSE(BWUpdateZIPExtractor::checkListing(names, totals, limits).isEmpty()) << names.constData();
    limits.maximumUnpackedBytes = 5;
    EXPECT_TRUE(BWUpdateZIPExtractor::checkListing("Quorvel/quorvel\n", totals, limits).contains("more than 5 bytes"));
    EXPECT_FALSE(BWUpdateZIPExtractor::checkListing("a\n", "garbage", {}).isEmpty());
}

TEST(TreeCheck, LinksMustStayInside)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    writeFile(root + "/Quorvel/lib/libx.so.1", "x");
    ASSERT_TRUE(QFile::link("libx.so.1", root + "/Quorvel/lib/libx.so"));
    EXPECT_EQ(BWUpdateExtractor::checkTreeStaysInside(root), "");
    ASSERT_TRUE(QFile::link("../../../outside", root + "/Quorvel/lib/up"));
    EXPECT_TRUE(BWUpdateExtractor::checkTreeStaysInside(root).contains("points outside"));
    QFile::remove(root + "/Quorvel/lib/up");
    ASSERT_TRUE(QFile::link("/etc/passwd", root + "/Quorvel/abs"));
    EXPECT_TRUE(BWUpdateExtractor::checkTreeStaysInside(root).contains("points outside"));
}

TEST(MountInfo, FindsTheMountHoldingAPathAndTellsImages)
{
    const QByteArray info =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "47 22 0:42 / /home/u/My\\040Image rw,nosuid - fuse.squashfuse squashfuse rw,user_id=0\n"
        "48 22 7:0 / /mnt/cd ro,relatime - iso9660 /dev/loop0 ro\n"
        "49 22 0:50 / /mnt/share ro,relatime - nfs4 server:/export ro\n"
        "50 22 7:1 / /mnt/ext ro,relatime - ext4 /dev/loop1 ro\n";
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
        ASSERT_TRUE(entry) << c.path.toStdString();
        EXPECT_EQ(entry->mountPoint, c.mountPoint);
        EXPECT_EQ(bw::updater::isImageFileSystem(*entry), c.image) << c.path.toStdString();
    }
    QTemporaryDir dir;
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
    EXPECT_TRUE(bw::updater::verifyArchiveSignature(archive, " " + good + "\n", publisher.publicKeyPem()).valid);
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

    qputenv("QUORVEL_UPDATE_PUBLIC_KEY_FILE", QFile::encodeName(dir.filePath("key.pem")));
    QString error;
    EXPECT_TRUE(bw::updater::publisherPublicKeyPem(&error).isEmpty());
    EXPECT_TRUE(error.contains("key.pem"));
    writeFile(dir.filePath("key.pem"), publisher.publicKeyPem());
    EXPECT_EQ(bw::updater::publisherPublicKeyPem(&error), publisher.publicKeyPem());
    qunsetenv("QUORVEL_UPDATE_PUBLIC_KEY_FILE");
}

TEST(FolderSwap, ReplacesCompletelyOrNotAtAll)
{
    QTemporaryDir dir;
    const QString installed = testsupport::writeProgramFolder(dir.filePath("opt"), "Quorvel", "1.0", 57, "old");
    const QString fresh = testsupport::writeProgramFolder(dir.filePath("new"), "Quorvel", "2.0", 60, "new");
    ASSERT_TRUE(QFile::link("marker", fresh + "/marker-link"));
    const auto before = testsupport::snapshotTree(installed);

    // Something in the way of the old folder: nothing changes.
    QDir().mkpath(installed + ".old");
    auto result = bw::updater::swap::replaceFolder(fresh.toStdString(), installed.toStdString(),
                                                   (installed + ".old").toStdString());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(testsupport::snapshotTree(installed), before);
    QDir(installed + ".old").removeRecursively();

    // A source that is not a folder: nothing changes, nothing is left behind.
    result = bw::updater::swap::replaceFolder(dir.filePath("missing").toStdString(), installed.toStdString(),
                                              (installed + ".old").toStdString());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(testsupport::snapshotTree(installed), before);
    EXPECT_EQ(QDir(dir.filePath("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Quorvel"});

    result = bw::updater::swap::replaceFolder(fresh.toStdString(), installed.toStdString(),
                                              (installed + ".old").toStdString());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(testsupport::snapshotTree(installed), testsupport::snapshotTree(fresh));
    EXPECT_EQ(readFile(installed + "/marker"), "new");
    EXPECT_TRUE(QFileInfo(installed + "/marker-link").isSymLink());
    EXPECT_EQ(QDir(dir.filePath("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Quorvel"});
}
