#include "platform/Relaunch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kChecks = 3000;
constexpr long kCheckIntervalNanoseconds = 200L * 1000 * 1000;

} // namespace

bool startAfterProcessEnds(pid_t pid, const QString& program, const QStringList& arguments, QString* error)
{
    if (pid <= 0 || !QFileInfo(program).isExecutable()) {
        if (error)
            *error = QStringLiteral("Cannot start %1 again").arg(program);
        return false;
    }
    // Everything the child needs is prepared here: after fork() it may only make plain system calls.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();

    const pid_t child = ::fork();
    if (child < 0) {
        if (error)
            *error = QStringLiteral("Cannot start a process: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (child > 0)
        return true;

    // The child: no file of the old process may stay open in the new one (store files, locks).
    ::close_range(3, ~0U, 0);
    ::setsid();
    for (int i = 0; i < kChecks; ++i) {
        // Gone when it no longer exists, or (when it was our parent) when we were handed to another one:
        // a parent that has exited but not yet been reaped still answers kill().
        const bool gone = (::kill(pid, 0) != 0 && errno == ESRCH) || (pid == parent && ::getppid() != parent);
        if (gone) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        timespec interval{0, kCheckIntervalNanoseconds};
        while (::nanosleep(&interval, &interval) != 0 && errno == EINTR) {
        }
    }
    ::_exit(0);
}

bool relaunchAfterExit(QString* error)
{
    return startAfterProcessEnds(::getpid(), QCoreApplication::applicationFilePath(), {}, error);
}

} // namespace platform
