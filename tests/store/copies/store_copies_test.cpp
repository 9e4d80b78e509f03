#include "store/copies/PrivateFileCopy.h"
#include "store/copies/QVStoreCopies.h"
#include "store/copies/QVStoreCopyPruning.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <array>
#include <csignal>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMinute = 60LL * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
const QDateTime kNow = QDateTime(QDate(2024, 6, 15), QTime(12, 0, 0), QTimeZone::utc());

// Copies at now minus each offset, named "c<index>" in the order given.
std::vector<QVStoreCopyEntry> copiesAt(const std::vector<qint64>& ages)
{
    std::vector<QVStoreCopyEntry> copies;
    for (std::size_t i = 0; i < ages.size(); ++i)
        copies.push_back({QStringLiteral("c%1").arg(i), kNow.toMSecsSinceEpoch() - ages[i]});
    return copies;
}

std::vector<qint64> evenlySpaced(int count, qint64 first, qint64 step)
{
    std::vector<qint64> ages;
    for (int i = 0; i < count; ++i)
        ages.push_back(first + i * step);
    return ages;
}

QStringList names(std::initializer_list<int> indexes)
{
    QStringList out;
    for (int i : indexes)
        out << QStringLiteral("c%1").arg(i);
    return out;
}

QStringList range(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("c%1").arg(i);
    return out;
}

struct PruneCase {
    const char* name;
    qint64 maxBackups; // the stored default; 0 also stands for no value
    std::vector<qint64> ages;
    QStringList deleted;
};

mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(StoreCopyPruning, FollowsTheThinningRule)
{
    const std::vector<PruneCase> cases = {
        {"unset, 14 copies: nothing deleted", 0, evenlySpaced(14, kHour, kDay), {}},
        // 7 newest, then one per day for the next 7 days; the 15th day goes.
        {"unset, 15 daily copies: the oldest goes", 0, evenlySpaced(15, kHour, kDay), names({14})},
        // 5 newest, the first window adds the sixth, no older window finds anything.
        {"10 with 30 copies in the last hour: 6 remain", 10, evenlySpaced(30, kMinute, kMinute), range(6, 29)},
        {"2 counts as 14", 2, evenlySpaced(15, kMinute, kMinute), range(8, 14)},
        {"3 keeps one newest and one from the windows", 3, evenlySpaced(5, kMinute, kMinute), range(2, 4)},
        {"negative never deletes", -1, evenlySpaced(40, kMinute, kMinute), {}},
        {"exactly the limit: nothing deleted", 4, evenlySpaced(4, kMinute, kMinute), {}},
        // Three copies a day for six days; limit 4: c0, c1 newest, then the newest of the next days.
        {"several a day: the newest of each day", 4,
         {1 * kHour, 2 * kHour, 3 * kHour, kDay + kHour, kDay + 2 * kHour, kDay + 3 * kHour, 2 * kDay + kHour,
          2 * kDay + 2 * kHour},
         names({4, 5, 6, 7})},
        // Days without a copy are skipped over, the walk goes on while older copies exist.
        {"gaps between days", 4, {kHour, 2 * kHour, 10 * kDay, 30 * kDay, 31 * kDay}, names({4})},
        // Copies from a clock that ran ahead: the newest half are kept, none falls in a window.
        {"all copies in the future", 4, {-kHour, -2 * kHour, -3 * kHour, -4 * kHour, -5 * kHour}, range(0, 2)},
        // A copy exactly at a window's start belongs to that window; one exactly at now to none.
        {"window bounds", 5, {-kHour, -2 * kHour, 0, kDay, kDay + 1000, 3 * kDay}, names({2, 5})},
        // Order of the listing does not matter: the same copies given oldest first.
        {"listing order", 0, evenlySpaced(15, kHour, kDay), names({14})},
    };
    for (const PruneCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QVStoreCopyEntry> copies = copiesAt(c.ages);
        if (QString::fromLatin1(c.name) == QLatin1String("listing order"))
            std::reverse(copies.begin(), copies.end());
        QStringList deleted =
            QVStoreCopiesToDelete(copies, QVStoreCopyLimit(c.maxBackups), kNow.toMSecsSinceEpoch());
        deleted.sort();
        QStringList expected = c.deleted;
        expected.sort();
        EXPECT_EQ(deleted, expected);
    }
}

TEST(StoreCopyPruning, LimitReadsTheDefaultAsUnsigned)
{
    EXPECT_EQ(QVStoreCopyLimit(0), 14u);
    EXPECT_EQ(QVStoreCopyLimit(2), 14u);
    EXPECT_EQ(QVStoreCopyLimit(3), 3u);
    EXPECT_EQ(QVStoreCopyLimit(100), 100u);
    EXPECT_EQ(QVStoreCopyLimit(-1), ~quint64(0));
}

TEST(StoreCopyPruning, AnAncientCopyDoesNotStallTheWalk)
{
    // A copy dated year 1 means some 740,000 daily windows: the walk must stay linear.
    std::vector<QVStoreCopyEntry> copies = copiesAt(evenlySpaced(20, kMinute, kMinute));
    copies.push_back({QStringLiteral("ancient"), QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch()});
    const QStringList deleted = QVStoreCopiesToDelete(copies, 4, kNow.toMSecsSinceEpoch());
    // Two newest, one from today's window, and the ancient one from its own day, far back.
    EXPECT_FALSE(deleted.contains(QStringLiteral("ancient")));
    EXPECT_EQ(deleted.size(), 21 - 4);
}

TEST(StoreCopyNames, FormatAndParseInTheGivenTimeZoneWithAsciiDigits)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); // a locale with its own digits
    const QVBackupDateFormatter kolkata(QTimeZone("Asia/Kolkata"));
    const QDateTime moment(QDate(2024, 5, 1), QTime(0, 0, 7, 900), QTimeZone::utc());
    EXPECT_EQ(kolkata.fileNameForDate(moment), QStringLiteral("Quorvel_2024-05-01_053007.data"));
    const auto parsed = kolkata.dateOfFileName(u"Quorvel_2024-05-01_053007.data");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->toSecsSinceEpoch(), moment.toSecsSinceEpoch());
    QLocale::setDefault(previous);

    const QVBackupDateFormatter berlin(QTimeZone("Europe/Berlin"));
    struct Case {
        const char16_t* name;
        bool counts;
    } cases[] = {
        {u"Quorvel_2024-05-01_053007.data", true},
        {u"Quorvel_2024-13-01_053007.data", false},  // no 13th month
        {u"Quorvel_2024-03-31_023000.data", false},  // lost to the change to summer time
        {u"Quorvel_2024-05-01_0530a7.data", false},  // right length, not a date
        {u"Quorvel_2024-05-01_05307.data", false},   // one short
        {u"Quorvel_2024-05-01_0530070.data", false}, // one long
        {u"quorvel_2024-05-01_053007.data", false},  // prefix is case-sensitive
        {u"Quorvel_2024-05-01_053007.dat_", false},
        {u"Quorvel_\u0662\u0660\u0662\u0664-05-01_053007.data", false}, // other digits are not digits here
        {u"Quorvel_0000-05-01_053007.data", false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(berlin.dateOfFileName(name).has_value(), c.counts) << name.toStdString();
    }
}

// Whether the file systems clone a file from one folder into the other, asked of them directly with two
// scratch files.
bool foldersClone(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from + QStringLiteral("/clone-probe-source"));
    const QByteArray target = QFile::encodeName(to + QStringLiteral("/clone-probe-target"));
    QFile probe(QFile::decodeName(source));
    if (!probe.open(QIODevice::WriteOnly) || probe.write(QByteArray(4096, 'p')) != 4096)
        return false;
    probe.close();
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool cloned = in >= 0 && out >= 0 && ::ioctl(out, FICLONE, in) == 0;
    ::close(in);
    ::close(out);
    ::unlink(source.constData());
    ::unlink(target.constData());
    return cloned;
}

// Whether the file shares any of its blocks with another file (a clone does, a full copy does not).
bool sharesBlocks(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr unsigned kExtents = 32;
    alignas(fiemap) std::array<char, sizeof(fiemap) + kExtents * sizeof(fiemap_extent)> buffer {};
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kExtents;
    const bool mapped = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0;
    ::close(fd);
    if (!mapped)
        return false;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
        if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED)
            return true;
    return false;
}

// A clone where the file systems have one, the full copy where not, told apart by the blocks the copy
// shares. The test's own folder is often ext4 or tmpfs (no clones); a folder on another file system
// gives the cross-device fallback; QUORVEL_TEST_REFLINK_FOLDER may name a folder on btrfs or XFS.
TEST(PrivateFileCopy, ClonesWhereTheFileSystemCanAndCopiesInFullElsewhere)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QString sourceFolder;
        QString targetFolder;
    };
    std::vector<Case> cases{{"one folder", dir.path(), dir.path()}};
    struct stat here {}, shm {};
    if (::stat("/dev/shm", &shm) == 0 && ::stat(QFile::encodeName(dir.path()).constData(), &here) == 0 &&
        shm.st_dev != here.st_dev && ::access("/dev/shm", W_OK) == 0)
        cases.push_back({"across file systems", QStringLiteral("/dev/shm"), dir.path()});
    std::unique_ptr<QTemporaryDir> reflinkDir;
    if (const QString folder = qEnvironmentVariable("QUORVEL_TEST_REFLINK_FOLDER"); !folder.isEmpty()) {
        reflinkDir = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/copies-XXXXXX"));
        ASSERT_TRUE(reflinkDir->isValid()) << folder.toStdString();
        cases.push_back({"folder of QUORVEL_TEST_REFLINK_FOLDER", reflinkDir->path(), reflinkDir->path()});
    }
    // Several extents' worth, not a multiple of any block size.
    QByteArray contents;
    for (int i = 0; contents.size() < 3 * 1024 * 1024 + 77; ++i)
        contents += QByteArray::number(i) + ' ';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = c.sourceFolder + QStringLiteral("/source-%1.data").arg(::getpid());
        const QString target = c.targetFolder + QStringLiteral("/copy.data");
        {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(contents), contents.size());
        }
        const bool clones = foldersClone(c.sourceFolder, c.targetFolder);
        qv::copies::CopyKind kind = clones ? qv::copies::CopyKind::FullCopy : qv::copies::CopyKind::Reflink;
        const QString error = qv::copies::copyFileExclusively(source, target, &kind);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(kind, clones ? qv::copies::CopyKind::Reflink : qv::copies::CopyKind::FullCopy);
        EXPECT_EQ(sharesBlocks(target), clones);
        EXPECT_EQ(modeOf(target), 0600u);
        QFile copy(target);
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        EXPECT_EQ(copy.readAll(), contents);
        // A clone is the copy's own: writing it leaves the store as it was.
        copy.seek(0);
        copy.write("changed");
        copy.close();
        QFile original(source);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), contents);
        QFile::remove(source);
        QFile::remove(target);
    }
}

class StoreCopiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_defaults = std::make_unique<platform::UserDefaults>(m_dir.filePath(QStringLiteral("defaults.ini")));
        QDir().mkpath(appFolder());
        writeFile(storePath(), QByteArray(64 * 1024, 'S'));
    }

    QString appFolder() const { return m_dir.filePath(QStringLiteral("Quorvel")); }
    QString storePath() const { return appFolder() + QStringLiteral("/Quorvel.data"); }
    QString backups() const { return appFolder() + QStringLiteral("/Backups"); }

    QVStoreCopies copies(const QDateTime& now = kNow) const
    {
        return QVStoreCopies(storePath(), m_defaults.get(), [now] { return now; },
                             QVBackupDateFormatter(QTimeZone::utc()));
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // n old copies, one a day before now, as earlier launches left them.
    void seedDailyCopies(int n) const
    {
        const QVBackupDateFormatter utc(QTimeZone::utc());
        for (int i = 1; i <= n; ++i)
            writeFile(QDir(backups()).filePath(utc.fileNameForDate(kNow.addDays(-i))), "old");
    }

    QStringList backupNames() const
    {
        return QDir(backups()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<platform::UserDefaults> m_defaults;
};

TEST_F(StoreCopiesTest, CopyIsCompleteAndPrivate)
{
    const QVStoreCopyResult result = copies().backupCurrentDatabase();
    ASSERT_TRUE(result.copied()) << result.error.toStdString();
    EXPECT_EQ(result.copyPath, backups() + QStringLiteral("/Quorvel_2024-06-15_120000.data"));
    EXPECT_EQ(result.reflinked, foldersClone(appFolder(), backups()));
    QFile copy(result.copyPath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray(64 * 1024, 'S'));
    EXPECT_EQ(modeOf(result.copyPath), 0600u);
    EXPECT_EQ(modeOf(backups()), 0700u);
    EXPECT_EQ(backupNames(), QStringList{QStringLiteral("Quorvel_2024-06-15_120000.data")}); // no temporary left
}

TEST_F(StoreCopiesTest, ExistingFolderIsMadePrivate)
{
    QDir().mkpath(backups());
    ::chmod(QFile::encodeName(backups()).constData(), 0755);
    ASSERT_TRUE(copies().backupCurrentDatabase().copied());
    EXPECT_EQ(modeOf(backups()), 0700u);
}

TEST_F(StoreCopiesTest, CopyAndPruneOnFiles)
{
    seedDailyCopies(15); // with the new one 16 copies, limit 14
    writeFile(backups() + QStringLiteral("/Quorvel_2024-06-1x_120000.data"), "unparsable, right length");
    writeFile(backups() + QStringLiteral("/Quorvel_2020-01-01_000000.data.keep"), "other name");
    writeFile(backups() + QStringLiteral("/nested/Quorvel_2020-01-01_000000.data"), "in a sub-folder");
    QDir().mkpath(backups() + QStringLiteral("/Quorvel_2019-01-01_000000.data")); // a folder, not a copy

    const QVStoreCopyResult result = copies().backupCurrentDatabase();
    ASSERT_TRUE(result.copied());
    // New copy + 6 more newest, then one per day for 7 days: the two oldest days go.
    EXPECT_EQ(result.deleted.size(), 2);
    EXPECT_FALSE(QFile::exists(backups() + QStringLiteral("/Quorvel_2024-06-01_120000.data")));
    EXPECT_FALSE(QFile::exists(backups() + QStringLiteral("/Quorvel_2024-05-31_120000.data")));
    EXPECT_TRUE(QFile::exists(backups() + QStringLiteral("/Quorvel_2024-06-02_120000.data")));
    EXPECT_TRUE(QFile::exists(backups() + QStringLiteral("/Quorvel_2024-06-1x_120000.data")));
    EXPECT_TRUE(QFile::exists(backups() + QStringLiteral("/Quorvel_2020-01-01_000000.data.keep")));
    EXPECT_TRUE(QFile::exists(backups() + QStringLiteral("/nested/Quorvel_2020-01-01_000000.data")));
    EXPECT_TRUE(QFileInfo(backups() + QStringLiteral("/Quorvel_2019-01-01_000000.data")).isDir());
}

TEST_F(StoreCopiesTest, SecondLaunchInTheSameSecondTakesNoCopyAndDeletesNothing)
{
    seedDailyCopies(20);
    ASSERT_TRUE(copies().backupCurrentDatabase().copied());
    const QStringList before = backupNames();
    writeFile(storePath(), "changed since");

    const QVStoreCopyResult second = copies().backupCurrentDatabase();
    EXPECT_FALSE(second.copied());
    EXPECT_FALSE(second.error.isEmpty());
    EXPECT_TRUE(second.deleted.isEmpty());
    EXPECT_EQ(backupNames(), before);
    QFile first(backups() + QStringLiteral("/Quorvel_2024-06-15_120000.data"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray(64 * 1024, 'S')); // the first copy is not replaced
}

TEST_F(StoreCopiesTest, BackupsThatIsAPlainFileIsLoggedAndNothingIsDeleted)
{
    writeFile(backups(), "a plain file");
    platform::LogCapture log;
    const QVStoreCopyResult result = copies().backupCurrentDatabase();
    EXPECT_FALSE(result.copied());
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot create data directory because plain file exists at path ") + backups()));
    QFile file(backups());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a plain file"));
    EXPECT_EQ(QDir(appFolder()).entryList(QDir::Files | QDir::Hidden).size(), 2); // store and "Backups"
}

TEST_F(StoreCopiesTest, FullDiskDuringTheCopyLeavesNoPartialFileAndDeletesNothing)
{
    seedDailyCopies(20);
    const QStringList before = backupNames();
    // A file-size limit makes writes fail part-way, as a full disk does.
    struct sigaction ignore {}, previousAction {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previousLimit {};
    ::getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit small = previousLimit;
    small.rlim_cur = 16 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const QVStoreCopyResult result = copies().backupCurrentDatabase();
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    ::sigaction(SIGXFSZ, &previousAction, nullptr);

    EXPECT_FALSE(result.copied());
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_TRUE(result.deleted.isEmpty());
    EXPECT_EQ(backupNames(), before);
}

TEST_F(StoreCopiesTest, JournalOfAnInterruptedTransactionTravelsWithItsCopy)
{
    writeFile(storePath() + QStringLiteral("-journal"), "hot journal");
    const QVStoreCopyResult result = copies().backupCurrentDatabase();
    ASSERT_TRUE(result.copied());
    QFile journal(result.copyPath + QStringLiteral("-journal"));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_EQ(journal.readAll(), QByteArray("hot journal"));
    EXPECT_EQ(modeOf(journal.fileName()), 0600u);

    // Pruned together: limit 3 keeps one newest and one from the windows.
    m_defaults->setInteger(kQVMaxBackupsKey, 3);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(copies(kNow.addSecs(i)).backupCurrentDatabase().copied());
    EXPECT_FALSE(QFile::exists(result.copyPath));
    EXPECT_FALSE(QFile::exists(result.copyPath + QStringLiteral("-journal")));
}

TEST_F(StoreCopiesTest, MissingStoreFileTakesNoCopy)
{
    QFile::remove(storePath());
    seedDailyCopies(20);
    const QVStoreCopyResult result = copies().backupCurrentDatabase();
    EXPECT_FALSE(result.copied());
    EXPECT_TRUE(result.deleted.isEmpty());
    EXPECT_EQ(backupNames().size(), 20);
}
