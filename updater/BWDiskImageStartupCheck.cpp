/*
 * Decides at launch whether the program runs from a read-only image and, if the user agrees, moves
 * it to a per-user folder. The check works on an Environment, which carries the paths and the
 * functions for testing the image, relaunching and quitting. The order is fixed: ask, copy,
 * arrange the restart, then terminate. When the path is on no such image, the user declines or the
 * copy fails, the result is false and the program goes on where it is.
 */
#include "updater/BWDiskImageStartupCheck.h"

#include "kit/BWCustomizableAlert.h"
#include "kit/BWStringFormat.h"
#include "platform/Log.h"
#include "updater/BWFolderSwap.h"
#include "updater/BWReadOnlyImage.h"
#include "updater/BWUpdaterTexts.h"
#include "updater/BWUpdaterXPCService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <unistd.h>

QString BWDiskImageStartupCheck::applicationsFolder()
{
    // ~/.local/share is the data home; its sibling opt holds programs installed per user.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // cleanPath works on the text alone, so the folder need not exist:
    // "/home/u/.local/share/../opt" becomes "/home/u/.local/opt".
    return QDir::cleanPath(dataHome + QStringLiteral("/../opt"));
}

BWDiskImageStartupCheck::Environment BWDiskImageStartupCheck::environmentForRunningProgram()
{
    Environment env;
    env.program = BWUpdaterEnvironment::forRunningProgram();
    env.applicationsFolder = applicationsFolder();
    env.isReadOnlyDiskImage = [](const QString& path) { return bw::updater::isReadOnlyDiskImageAtPath(path); };
    return env;
}

// The result is dropped here, since quitting is done by the environment's terminate function and
// not by the caller.
void BWDiskImageStartupCheck::handleStartFromDiskImageIsSandboxed(bool sandboxed)
{
    handleStartFromDiskImage(environmentForRunningProgram(), sandboxed);
}

// Sandboxed, the service does the copy. Otherwise this process copies with the rights it has and
// asks for no others, despite the name; a parent folder it cannot write gives false.
bool BWDiskImageStartupCheck::copyPathWithAuthentication(const QString& source, const QString& destination,
                                                         bool sandboxed, const BWUpdaterEnvironment&)
{
    if (sandboxed)
        return BWUpdaterXPCService::copyPathWithAuthentication(source, destination, nullptr);
    // The parent must exist before access() tests it and before replaceFolder resolves it. A
    // failed mkpath needs no test of its own, as access() then fails on the missing folder.
    const QString parent = QFileInfo(destination).absolutePath();
    QDir().mkpath(parent);
    // Only a folder this user may write: copying a tree the user's processes can change while it is
    // read, with administrator rights, would install bytes that no signature covers.
    if (access(QFile::encodeName(parent).constData(), W_OK | X_OK) != 0) {
        platform::logError(QStringLiteral("%1 is not writable").arg(parent));
        return false;
    }
    const auto result = bw::updater::swap::replaceFolder(QFile::encodeName(source).toStdString(),
                                                         QFile::encodeName(destination).toStdString());
    if (!result.ok)
        platform::logError(QString::fromStdString(result.error));
    return result.ok;
}

// True means that the restart was handed over, not that the copy runs: whatever starts it first
// has to see this process end, which is why the process ID goes along.
bool BWDiskImageStartupCheck::performRestartAtPath(const QString& path, bool sandboxed,
                                                   const BWUpdaterEnvironment& program)
{
    // A fresh private folder (not a name others can guess and make first); the helper removes it once
    // it has waited.
    QTemporaryDir made(QDir::tempPath() + QStringLiteral("/diskimagestartupcheck-XXXXXX"));
    if (!made.isValid())
        return false;
    // Otherwise the destructor would delete the folder when this method returns, while the helper
    // still needs it.
    made.setAutoRemove(false);
    const QString temporary = made.path();
    if (sandboxed) {
        BWUpdaterXPCService::waitForApplicationWithProcessIDToQuit(qint32(QCoreApplication::applicationPid()), path,
                                                                   temporary);
        return true;
    }
    // An environment without a relaunch function gives false instead of calling an empty
    // std::function, which would throw.
    return program.relaunch && program.relaunch(QCoreApplication::applicationPid(), path, temporary);
}

bool BWDiskImageStartupCheck::handleStartFromDiskImage(const Environment& environment, bool sandboxed)
{
    const QString bundlePath = environment.program.installationPath;
    // An environment without a test function counts as not being on an image, so no question is
    // asked.
    if (!environment.isReadOnlyDiskImage || !environment.isReadOnlyDiskImage(bundlePath))
        return false;
    platform::logInfo(QStringLiteral("is running from disk image"));
    const long answer = BWRunInformationalAlertPanel(
        BWUpdaterTexts::tr("Running from Disk Image"),
        BWUpdaterTexts::tr("You are about to start %@ from a disk image. If you intend to use it regularly, "
                           "we recommend that you "
                           "copy the application to your hard drives 'Applications' directory."),
        BWUpdaterTexts::tr("Copy and Restart"), BWUpdaterTexts::tr("Continue"), QString(),
        environment.program.displayName);
    // Only the first button leads to a copy; any other answer lets the program run on from the
    // image.
    if (answer != kBWAlertFirstButtonReturn)
        return false;
    // The folder keeps its name: "/mnt/image/Prog" goes to "/home/u/.local/opt/Prog". A folder
    // already there is replaced by the unsandboxed copy.
    const QString destination = QDir(environment.applicationsFolder).filePath(QFileInfo(bundlePath).fileName());
    platform::logInfo(bw::stringWithFormat(QStringLiteral("will copy myself to %@"), destination));
    if (copyPathWithAuthentication(bundlePath, destination, sandboxed, environment.program)) {
        platform::logInfo(bw::stringWithFormat(QStringLiteral("will restart at %@"), destination));
        // Arranged before terminate, because it needs this process alive to pass on its ID and the
        // new path.
        performRestartAtPath(destination, sandboxed, environment.program);
        if (environment.program.terminate)
            environment.program.terminate();
        return true;
    }
    // The user is told before launch goes on from the image; the details are in the log.
    BWRunAlertPanel(BWUpdaterTexts::tr("Update Error"),
                    BWUpdaterTexts::tr("You do not have permission to write to the /Applications directory."),
                    BWUpdaterTexts::tr("Continue"), QString(), QString());
    platform::logError(bw::stringWithFormat(QStringLiteral("could not copy myself to %@"), destination));
    return false;
}
