/*
 * Creates, mounts, unmounts and renames a passphrase-protected disk image by running
 * platform::DiskImageTool, and tracks the state of one image. The constructor derives the status
 * from the file and the current mounts; attaching and detaching then change it. A rename asked for
 * while the image is attached is remembered in m_pathAfterDetaching and carried out by the next
 * successful detach. Apart from createDiskImage(), which uses no object state, the methods must
 * run on the main thread. An empty optional or an empty string means success.
 */
#include "store/legacy/QVDiskImage.h"

#include "platform/MainThread.h"
#include "platform/PrivateFiles.h"

#include "platform/DiskImageTool.h"
#include "platform/FileMoves.h"
#include "platform/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cstring>

#include <unistd.h>

namespace {

BWError diskImageError(int code, const QString& description)
{
    return BWError{kQVDiskImageErrorDomain, code, description, {}};
}

// Paths compare as the file system sees them: absolute, clean, with links resolved where they exist.
QString standardized(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // Empty when the path does not exist. The fallback then only tidies the text, so "/a/b/../c"
    // becomes "/a/c", and links in it stay unresolved.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

void logRun(const platform::DiskImageToolRun& run)
{
    platform::logInfo(QStringLiteral("%1 %2 finished").arg(run.toolName, run.finished ? QStringLiteral("has")
                                                                                       : QStringLiteral("has not yet")));
    // The tool's output goes to the log only after a non-zero exit status.
    if (run.exitStatus != 0) {
        platform::logError(QStringLiteral("%1 termination state: %2").arg(run.toolName).arg(run.exitStatus));
        platform::logError(QStringLiteral("%1 output: \n%2").arg(run.toolName, run.output));
    }
}

bool isWritableFolder(const QString& path)
{
    // Adding, removing or renaming an entry in a folder needs both write and search permission,
    // hence W_OK together with X_OK.
    const QFileInfo info(path);
    return info.isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

} // namespace

// A null tool selects the current platform tool. A tool passed in is not owned and must outlive
// this object. It is set in the initialiser list because the body already looks up mounts through
// it.
QVDiskImage::QVDiskImage(const QString& dmgFilePath, platform::DiskImageTool* tool)
    : m_tool(tool ? tool : &platform::DiskImageTool::current())
    , m_diskImageFilePath(dmgFilePath)
{
    QV_ASSERT_MAIN_THREAD();
    if (!QFileInfo::exists(dmgFilePath)) {
        m_status = kQVDiskImageStatusMissing;
    } else if (isDmgFileMounted(dmgFilePath)) {
        // An image that is mounted already is taken over as attached, so it can be detached
        // through this object. The volume name is the last part of the mount point: "/mnt/Data"
        // gives "Data".
        m_status = kQVDiskImageStatusAttached;
        m_mountPointPath = findMountPointForPath(dmgFilePath);
        m_volumeName = QFileInfo(m_mountPointPath).fileName();
    } else {
        m_status = kQVDiskImageStatusDetached;
    }
}

// Does not unmount. The image stays mounted after the object is gone, so call detachWithForce()
// first; the log line reports that this was not done.
QVDiskImage::~QVDiskImage()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_status == kQVDiskImageStatusAttached)
        platform::logError(QStringLiteral("WARNING! -[QVDiskImage finalize] called with a mounted disk image!"));
}

// All checks come before the first change on disk, so a refused path or an empty passphrase leaves
// nothing behind.
std::optional<BWError> QVDiskImage::createDiskImage(const QString& dmgFilePath, const QString& passphrase,
                                                    platform::DiskImageTool* tool)
{
    const QString parent = QFileInfo(dmgFilePath).absolutePath();
    if (!isWritableFolder(parent))
        return diskImageError(kQVDiskImageErrorFolderMissing,
                              QStringLiteral("The folder %1 is missing or read-only.").arg(parent));
    // The image is a folder. An existing one is accepted only if it is empty, hidden entries
    // included; a plain file or a folder with content is refused, so existing data is not
    // overwritten.
    const QDir image(dmgFilePath);
    if (QFileInfo(dmgFilePath).exists() &&
        (!QFileInfo(dmgFilePath).isDir() || !image.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)))
        return diskImageError(kQVDiskImageErrorImageExists, QStringLiteral("%1 exists already.").arg(dmgFilePath));
    if (passphrase.isEmpty())
        return diskImageError(kQVDiskImageErrorEmptyPassphrase, QStringLiteral("The passphrase is empty."));
    if (!platform::makePrivateFolder(dmgFilePath))
        return diskImageError(kQVDiskImageErrorFolderMissing, QStringLiteral("Cannot create %1.").arg(dmgFilePath));
    QByteArray secret = passphrase.toUtf8();
    const platform::DiskImageToolRun run =
        (tool ? *tool : platform::DiskImageTool::current()).create(dmgFilePath, secret);
    // Overwrites the UTF-8 copy as soon as the tool has returned, before logging or an early
    // return. The caller's QString is not touched.
    secret.fill('\0');
    logRun(run);
    if (!run.succeeded())
        return diskImageError(kQVDiskImageErrorImageExists, QStringLiteral("Cannot create %1: %2")
                                                                .arg(dmgFilePath, run.output.trimmed()));
    return std::nullopt;
}

// Checks everything that can be known beforehand, runs the tool, then looks for the mount to
// decide on success. Most failures also update m_status, so callers should read it afresh
// afterwards.
std::optional<BWError> QVDiskImage::attachWithPassphrase(const QString& passphrase, const QString& mountPointPath,
                                                         bool doAttachPrivate)
{
    QV_ASSERT_MAIN_THREAD();
    if (!QFileInfo::exists(m_diskImageFilePath)) {
        m_status = kQVDiskImageStatusMissing;
        return diskImageError(kQVDiskImageErrorImageMissing,
                              QStringLiteral("The database image %1 is missing.").arg(m_diskImageFilePath));
    }
    // Returns without touching the status or the mount point, so the existing mount can still be
    // detached.
    if (m_status == kQVDiskImageStatusAttached)
        return diskImageError(kQVDiskImageErrorAlreadyAttached, QStringLiteral("The database image is attached already."));
    if (!isWritableFolder(mountPointPath)) {
        m_status = kQVDiskImageStatusDetached;
        return diskImageError(kQVDiskImageErrorMountPointUnusable,
                              QStringLiteral("%1 is not a writable folder.").arg(mountPointPath));
    }
    // m_status holds only what this object last saw, and the image may have been mounted by other
    // means since. Such a mount is not taken over: the status becomes detached.
    if (isDmgFileMounted(m_diskImageFilePath)) {
        m_status = kQVDiskImageStatusDetached;
        return diskImageError(kQVDiskImageErrorAlreadyAttached, QStringLiteral("The database image is attached already."));
    }
    if (isMountPointAlreadyTaken(mountPointPath)) {
        m_status = kQVDiskImageStatusDetached;
        return diskImageError(kQVDiskImageErrorMountPointTaken,
                              QStringLiteral("Something else is attached at %1.").arg(mountPointPath));
    }

    QByteArray secret = passphrase.toUtf8();
    const platform::DiskImageToolRun run = m_tool->attach(m_diskImageFilePath, mountPointPath, secret, doAttachPrivate);
    secret.fill('\0');
    logRun(run);

    // The mount list decides, not the exit status. A run that reports an error but leaves the
    // image mounted counts as attached, and a run that reports success without a mount is an
    // error.
    const QString mountPoint = findMountPointForPath(m_diskImageFilePath);
    if (mountPoint.isEmpty()) {
        m_status = kQVDiskImageStatusNoMountPoint;
        BWError error = diskImageError(kQVDiskImageErrorNoMountPoint,
                                       run.started ? QStringLiteral("The database image could not be attached: %1")
                                                         .arg(run.output.trimmed())
                                                   : QStringLiteral("The encryption tool could not be started: %1")
                                                         .arg(run.output.trimmed()));
        // Several failures share the code for a missing mount point. This entry, present only when
        // the passphrase was refused, lets the caller tell that case apart and ask again.
        if (run.passphraseRefused)
            error.userInfo.insert(QStringLiteral("passphraseRefused"), true);
        return error;
    }
    m_status = kQVDiskImageStatusAttached;
    // Keeps the path as the tool lists it, which may be spelled differently from the argument, for
    // example when links are involved. Detaching uses this path.
    m_mountPointPath = mountPoint;
    m_volumeName = QFileInfo(mountPoint).fileName();
    for (const platform::AttachedImage& image : m_tool->attachedImages())
        if (standardized(image.imagePath) == standardized(m_diskImageFilePath))
            m_deviceEntry = image.device;
    return std::nullopt;
}

// Unmounts and then performs a postponed rename. The force flag is handed on to the tool.
std::optional<BWError> QVDiskImage::detachWithForce(bool force)
{
    QV_ASSERT_MAIN_THREAD();
    if (m_status == kQVDiskImageStatusDetached)
        return diskImageError(kQVDiskImageErrorNotAttached, QStringLiteral("The database image is not attached."));
    // Catches the other states without a mount, such as a missing image or a first attach that
    // failed.
    if (m_mountPointPath.isEmpty())
        return diskImageError(kQVDiskImageErrorDetachFailed, QStringLiteral("The database image has no mount point."));
    // The unmount needs the folder; the device number would not do.
    const platform::DiskImageToolRun run = m_tool->detach(m_mountPointPath, force);
    logRun(run);
    // A failed run is an error only while the image is still mounted; if it has gone anyway, the
    // goal is reached. On a real failure the status stays as it was, so the call can be repeated.
    if (!run.succeeded() && isDmgFileMounted(m_diskImageFilePath))
        return diskImageError(kQVDiskImageErrorDetachFailed,
                              QStringLiteral("The database image could not be detached: %1").arg(run.output.trimmed()));
    // Must be set before moveImage(), which refreshes the status at the new path only for a
    // detached or missing image.
    m_status = kQVDiskImageStatusDetached;
    m_deviceEntry.clear();
    if (!m_pathAfterDetaching.isEmpty()) {
        // A failed rename is only logged, because the detach itself succeeded. The image then
        // keeps its old path, and the rename is not tried again.
        const QString error = moveImage();
        if (!error.isEmpty())
            platform::logError(error);
    }
    return std::nullopt;
}

// Looks through the tool's list by mount point or by image path, as the flag says. Both sides are
// standardized, so a path through a link matches its target.
bool QVDiskImage::findDmgPath(const QString& path, bool isMountPoint) const
{
    QV_ASSERT_MAIN_THREAD();
    const QString wanted = standardized(path);
    for (const platform::AttachedImage& image : m_tool->attachedImages())
        if (standardized(isMountPoint ? image.mountPoint : image.imagePath) == wanted)
            return true;
    return false;
}

bool QVDiskImage::isMountPointAlreadyTaken(const QString& folderPath) const
{
    QV_ASSERT_MAIN_THREAD();
    // Anything mounted there counts, not only encrypted folders: a second mount would hide it.
    return findDmgPath(folderPath, true) || m_tool->isMountPoint(standardized(folderPath));
}

// An image that is listed without a mount point is skipped, so an empty result means that it is
// not mounted anywhere.
QString QVDiskImage::findMountPointForPath(const QString& dmgFilePath) const
{
    QV_ASSERT_MAIN_THREAD();
    const QString wanted = standardized(dmgFilePath);
    for (const platform::AttachedImage& image : m_tool->attachedImages())
        if (standardized(image.imagePath) == wanted && !image.mountPoint.isEmpty())
            return image.mountPoint;
    return {};
}

// Renames at once unless the image is attached. An empty result can therefore also mean that the
// rename is still to come.
QString QVDiskImage::renameAfterDetaching(const QString& newPath)
{
    QV_ASSERT_MAIN_THREAD();
    // exists() follows links and is false for a dangling one, so the link itself is tested too.
    if (QFileInfo(newPath).exists() || QFileInfo(newPath).isSymLink())
        return QStringLiteral("Cannot rename %1: %2 exists already.").arg(m_diskImageFilePath, newPath);
    // A rename removes an entry from one folder and adds one to the other, so both must be
    // writable.
    if (!isWritableFolder(QFileInfo(newPath).absolutePath()) ||
        !isWritableFolder(QFileInfo(m_diskImageFilePath).absolutePath()))
        return QStringLiteral("Cannot rename %1: the folder is not writable.").arg(m_diskImageFilePath);
    // Only one target is remembered: a second request while attached replaces the first.
    m_pathAfterDetaching = newPath;
    if (m_status == kQVDiskImageStatusAttached)
        return {};
    return moveImage();
}

QString QVDiskImage::moveImage()
{
    QV_ASSERT_MAIN_THREAD();
    const QString target = m_pathAfterDetaching;
    // Cleared before the attempt, so a failed rename is not repeated by a later detach.
    m_pathAfterDetaching.clear();
    if (const int error = platform::renameNoReplace(m_diskImageFilePath, target); error != 0)
        return QStringLiteral("Cannot rename %1 to %2: %3")
            .arg(m_diskImageFilePath, target, QString::fromLocal8Bit(std::strerror(error)));
    // Changed only after the rename worked; after a failure the object still points to the old
    // path.
    m_diskImageFilePath = target;
    if (m_status == kQVDiskImageStatusDetached || m_status == kQVDiskImageStatusMissing)
        m_status = QFileInfo::exists(target) ? kQVDiskImageStatusDetached : kQVDiskImageStatusMissing;
    return {};
}
