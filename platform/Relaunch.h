#pragma once
// Starting a program again once a process has ended: a small background process (forked from this
// one, in its own session) checks every 0.2 seconds, at most 3000 times, whether the process still
// exists (kill(pid, 0)), and when it has gone runs the program with the arguments given. No shell is
// involved: the program and its arguments go to execv as they are.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <sys/types.h>

namespace platform {

// Returns false (with why in *error) when the waiting process could not be started.
bool startAfterProcessEnds(pid_t pid, const QString& program, const QStringList& arguments, QString* error = nullptr);

// This program again, without arguments, once this process has ended.
bool relaunchAfterExit(QString* error = nullptr);

} // namespace platform
