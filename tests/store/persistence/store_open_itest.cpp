// Opening store files when things are not as they should be: another program holds the store,
// pages are damaged, the disk is full; and store files are owner-only whatever the umask.
#include "store/persistence/PersistentStore.h"
#include "store/persistence/Sqlite.h"
#include "tests/support/store/TestModel.h"

#include "platform/Log.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace store;
using store::testing::testModel;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// A store with enough rows to fill many pages.
void makeStore(const QString& path)
{
    auto s = PersistentStore::open(path, testModel(1));
    ASSERT_TRUE(s) << s.error().message.toStdString();
    ASSERT_TRUE(s.value()->database().exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO \"Account\" (name) SELECT printf('account %d %.*c', i, 80, 'x') FROM n")));
}

// The sqlite3 command-line program with the store open: a real other process holding its lock.
class OtherProgram {
public:
    explicit OtherProgram(const QString& path, const QByteArray& script)
    {
        m_process.setProgram(QStringLiteral("sqlite3"));
        m_process.setArguments({path});
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted()) << "sqlite3 is needed (scripts/install-deps.sh)";
        m_process.write(script);
    }
    // Waits until the program printed line (as its script says once it holds the lock).
    bool waitFor(const QByteArray& line)
    {
        while (!m_output.contains(line)) {
            if (!m_process.waitForReadyRead(10000))
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }
    void finish()
    {
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(10000));
    }
    ~OtherProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Under the usual desktop umask, which would leave new files readable by everyone.
class StoreOpen : public ::testing::Test {
protected:
    void SetUp() override { m_oldMask = ::umask(022); }
    void TearDown() override { ::umask(m_oldMask); }
    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("Quorvel.data"));
    mode_t m_oldMask = 0;
};

} // namespace

TEST_F(StoreOpen, StoreFilesAreOwnerOnly)
{
    {
        auto s = PersistentStore::open(m_path, testModel(1));
        ASSERT_TRUE(s) << s.error().message.toStdString();
        EXPECT_EQ(modeOf(m_path), 0600u);
        // The journal SQLite makes while writing takes the store's mode.
        sqlite::Database& db = s.value()->database();
        ASSERT_TRUE(db.exec(QStringLiteral("BEGIN; INSERT INTO \"Account\" (name) VALUES ('a')")));
        EXPECT_EQ(modeOf(m_path + QStringLiteral("-journal")), 0600u);
        ASSERT_TRUE(db.exec(QStringLiteral("COMMIT")));
    }
    // A store made wider (by a copy, a restore, an older version) is narrowed when next opened.
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0644), 0);
    ASSERT_TRUE(PersistentStore::open(m_path, testModel(1)));
    EXPECT_EQ(modeOf(m_path), 0600u);

    // Any database file this program creates, not only the store.
    const QString other = m_dir.filePath(QStringLiteral("copy.data"));
    ASSERT_TRUE(sqlite::Database::open(other, sqlite::Database::OpenMode::ReadWriteCreate));
    EXPECT_EQ(modeOf(other), 0600u);
}

TEST_F(StoreOpen, AStoreAnotherProgramHoldsIsReportedAsInUse)
{
    makeStore(m_path);
    OtherProgram other(m_path, "BEGIN EXCLUSIVE;\nUPDATE \"Account\" SET name = name;\nSELECT 'locked';\n");
    ASSERT_TRUE(other.waitFor("locked"));

    auto opened = PersistentStore::open(m_path, testModel(1)); // waits for the busy timeout first
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().message.contains(QLatin1String("in use by another program")))
        << opened.error().message.toStdString();
    EXPECT_TRUE(opened.error().message.contains(m_path));
    EXPECT_FALSE(opened.error().message.contains(QLatin1String("is not a store")));

    // Once the other program lets go, the store opens.
    other.finish();
    auto again = PersistentStore::open(m_path, testModel(1));
    EXPECT_TRUE(again) << again.error().message.toStdString();
}

TEST_F(StoreOpen, AShortLockIsWaitedFor)
{
    makeStore(m_path);
    // Holds the lock for as long as a long query runs (well under the busy timeout), then lets go.
    OtherProgram other(m_path, "BEGIN EXCLUSIVE;\nUPDATE \"Account\" SET name = name;\nSELECT 'locked';\n"
                               "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) "
                               "SELECT count(*) FROM c;\nCOMMIT;\n");
    ASSERT_TRUE(other.waitFor("locked"));
    auto opened = PersistentStore::open(m_path, testModel(1));
    EXPECT_TRUE(opened) << opened.error().message.toStdString();
    other.finish();
}

TEST_F(StoreOpen, DamagedPagesAreFoundAtOpenAndTheFileLeftAlone)
{
    makeStore(m_path);
    // The first page (header, schema) stays; everything behind it becomes garbage.
    QByteArray bytes = contents(m_path);
    ASSERT_GT(bytes.size(), 8 * 4096);
    for (qsizetype i = 4096; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) ^ 0x5a);
    {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    platform::LogCapture log;
    auto opened = PersistentStore::open(m_path, testModel(1));
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().message.contains(QLatin1String("is damaged"))) << opened.error().message.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("The store %1 is damaged: ").arg(m_path)));
    EXPECT_TRUE(opened.error().message.contains(m_path));
    EXPECT_EQ(contents(m_path), bytes);
    EXPECT_FALSE(QFile::exists(m_path + QStringLiteral("-journal")));
}

TEST_F(StoreOpen, AStoreThatCannotBeWrittenInFullLeavesNoFileBehind)
{
    // A file size limit stands in for a full disk: writes beyond it fail, as on a full disk.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 2048;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto opened = PersistentStore::open(m_path, testModel(1));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().message.contains(m_path)) << opened.error().message.toStdString();
    EXPECT_TRUE(opened.error().message.contains(QLatin1String("could not be created")));
    EXPECT_FALSE(QFile::exists(m_path));
    EXPECT_FALSE(QFile::exists(m_path + QStringLiteral("-journal")));

    // A folder that does not exist: the error names the path, nothing is made.
    const QString nowhere = m_dir.filePath(QStringLiteral("missing/Quorvel.data"));
    auto missing = PersistentStore::open(nowhere, testModel(1));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message.contains(nowhere)) << missing.error().message.toStdString();
}

TEST_F(StoreOpen, AStoreInMemoryLeavesNoFileInTheWorkingFolder)
{
    // The stack runs on with a store in memory when its file cannot be opened.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    {
        auto s = PersistentStore::open(QStringLiteral(":memory:"), testModel(1));
        ASSERT_TRUE(s) << s.error().message.toStdString();
        EXPECT_TRUE(s.value()->database().exec(QStringLiteral("INSERT INTO \"Account\" (name) VALUES ('a')")));
    }
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral(":memory:"))));
    EXPECT_TRUE(QDir::setCurrent(previous));
}
