/*
 * Tests the single-instance lock within one process and between two. For the second process the
 * test binary starts itself again, limited by a filter to the probe test, with the lock path and
 * mode handed over in environment variables. The probe prints one verdict line, which the parent
 * reads from its output. Reading the verdict also synchronizes the two: after it, the probe has
 * made its attempt.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cstdio>

using platform::SingleInstanceLock;

namespace {

constexpr int kPatienceMs = 30000; // guards against a hang only

// Starts this test binary as a second process that runs only the probe below.
class Probe {
public:
    // Without the filter the child would run the other tests as well, and those start probes of
    // their own.
    Probe(const QString& lockPath, const QString& mode)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_LOCK_PROBE", lockPath);
        env.insert("QUORVEL_LOCK_PROBE_MODE", mode);
        process.setProcessEnvironment(env);
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments({"--gtest_filter=SingleInstanceProbe.*"});
        process.start();
    }
    // A probe in "hold" mode never ends by itself, so it is killed here and then waited for.
    ~Probe()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kPatienceMs);
        }
    }
    // Reads the probe's verdict line: "locked" or "refused".
    QString verdict()
    {
        // Output arrives in pieces and mixed with the test framework's own lines, so it is
        // collected until a complete line begins with "probe: ", whose 7 characters are cut off.
        // Requiring a final newline keeps a half-received "probe: lock" from being taken as the
        // verdict. A timeout or an early exit returns the collected output for the failure
        // message.
        for (;;) {
            for (const QByteArray& line : output.split('\n'))
                if (line.startsWith("probe: ") && output.endsWith('\n'))
                    return QString::fromUtf8(line.mid(7)).trimmed();
            if (!process.waitForReadyRead(kPatienceMs))
                break;
            output += process.readAllStandardOutput();
        }
        return QStringLiteral("no verdict: ") + QString::fromUtf8(output + process.readAllStandardError());
    }
    QProcess process;

private:
    QByteArray output;
};

} // namespace

// Runs only inside a probe process (see Probe); skipped in a normal test run.
TEST(SingleInstanceProbe, Run)
{
    const QString path = qEnvironmentVariable("QUORVEL_LOCK_PROBE");
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the second process of the single-instance tests";
    SingleInstanceLock lock(path);
    const bool locked = lock.tryLock();
    std::printf("probe: %s\n", locked ? "locked" : "refused");
    // A pipe is buffered in blocks: without the flush, a holding probe's verdict would stay in the
    // buffer and the parent would wait in vain.
    std::fflush(stdout);
    if (locked && qEnvironmentVariable("QUORVEL_LOCK_PROBE_MODE") == "hold") {
        for (;;)
            QThread::sleep(1); // held until the test kills this process
    }
}

TEST(SingleInstance, SecondLockInTheSameProcessFailsUntilTheFirstIsGone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Quorvel.lock");
    auto first = std::make_unique<SingleInstanceLock>(path);
    ASSERT_TRUE(first->tryLock());
    EXPECT_TRUE(first->tryLock()); // the holder asking again still holds it
    SingleInstanceLock second(path);
    EXPECT_FALSE(second.tryLock());
    // Destroying the holder removes the lock file, and second, refused before, can succeed with a
    // new attempt.
    first.reset();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(second.tryLock());
}

TEST(SingleInstance, AnotherProcessIsRefusedWhileTheLockIsHeld)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Quorvel.lock");
    {
        // The scope ends this lock before the second probe starts, so that one must get it.
        SingleInstanceLock mine(path);
        ASSERT_TRUE(mine.tryLock());
        Probe probe(path, "try");
        EXPECT_EQ(probe.verdict(), "refused");
    }
    Probe probe(path, "try");
    EXPECT_EQ(probe.verdict(), "locked");
}

TEST(SingleInstance, LockOfAKilledProcessIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Quorvel.lock");
    Probe holder(path, "hold");
    // Waiting for the verdict ensures that the probe holds the lock before this process tries for
    // it.
    ASSERT_EQ(holder.verdict(), "locked");
    SingleInstanceLock mine(path);
    EXPECT_FALSE(mine.tryLock());

    holder.process.kill(); // SIGKILL: no chance to remove the lock file
    ASSERT_TRUE(holder.process.waitForFinished(kPatienceMs));
    // The file outlives its owner, yet the next attempt succeeds: a lock file alone doesn't mean
    // that the lock is held.
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(mine.tryLock());
}
