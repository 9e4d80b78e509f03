#pragma once
// At launch: a program started from a read-only image (a squashfs image attached with squashfuse,
// or another read-only image mount) offers to copy itself to the user's applications folder
// (~/.local/opt) and to start the copy.

#include "updater/BWUpdater.h"

#include <QtCore/QString>

#include <functional>

class BWDiskImageStartupCheck {
public:
    // The whole check, for this process; the application calls it once during launch with false.
    static void handleStartFromDiskImageIsSandboxed(bool sandboxed);

    struct Environment {
        BWUpdaterEnvironment program;           // installation, name, relaunch, quit
        QString applicationsFolder;             // where the copy goes
        std::function<bool(const QString&)> isReadOnlyDiskImage;
    };
    static Environment environmentForRunningProgram();
    // The check for a given environment; true when the copy was started and the program quits.
    static bool handleStartFromDiskImage(const Environment& environment, bool sandboxed);

    // $XDG_DATA_HOME/../opt, usually ~/.local/opt.
    static QString applicationsFolder();
    static bool copyPathWithAuthentication(const QString& source, const QString& destination, bool sandboxed,
                                           const BWUpdaterEnvironment& program);
    static bool performRestartAtPath(const QString& path, bool sandboxed, const BWUpdaterEnvironment& program);
};
