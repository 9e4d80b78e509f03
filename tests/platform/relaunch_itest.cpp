// Starting a program after another process has ended, with real processes.
#include "platform/Relaunch.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

namespace {

// Looks every 20 ms and returns as soon as the file is there, or false once msecs have passed.
bool waitForFile(const QString& path, int msecs)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path)) {
        if (timer.elapsed() > msecs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

TEST(Relaunch, StartsTheProgramOnlyOnceTheProcessHasGone)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("started"));
    QProcess old;
    // Lives for about a second, so the check after 500 ms falls within its lifetime.
    old.start(QStringLiteral("/bin/sleep"), {QStringLiteral("1")});
    ASSERT_TRUE(old.waitForStarted());

    QString error;
    // An argument with a blank and shell characters arrives as one argument, untouched.
    const QString odd = dir.filePath(QStringLiteral("a b;$(x)"));
    ASSERT_TRUE(platform::startAfterProcessEnds(static_cast<pid_t>(old.processId()), QStringLiteral("/usr/bin/touch"),
                                                {marker, odd}, &error))
        << error.toStdString();
    QThread::msleep(500);
    EXPECT_FALSE(QFileInfo::exists(marker)) << "started while the old process was alive";
    ASSERT_TRUE(old.waitForFinished(5000)); // reaped here: gone for kill(pid, 0)
    EXPECT_TRUE(waitForFile(marker, 3000));
    // touch makes one file per argument, so a file with exactly this name shows that no shell
    // split or expanded it.
    EXPECT_TRUE(waitForFile(odd, 1000));
}

TEST(Relaunch, RefusesWhatCannotRun)
{
    QString error;
    // Process 1 doesn't end while the system runs, so the refusal has to come from checking the
    // program, not from waiting.
    EXPECT_FALSE(platform::startAfterProcessEnds(1, QStringLiteral("/nonexistent/quorvel"), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    // 0 is no process of its own; kill() takes it as the caller's process group.
    EXPECT_FALSE(platform::startAfterProcessEnds(0, QStringLiteral("/usr/bin/touch"), {}, &error));
}
