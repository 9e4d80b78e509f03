#pragma once
// The legacy encrypted database image: an encrypted folder (platform::DiskImageTool) that older
// installations kept the store in. It is attached at a mount point, used for one run and detached.
// Main thread only; every tool run blocks until the tool has ended.

#include "kit/BWError.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace platform {
class DiskImageTool;
}

inline const QString kQVDiskImageErrorDomain = QStringLiteral("QVDiskImageErrorDomain");

enum QVDiskImageStatus : int {
    kQVDiskImageStatusNoMountPoint = 0, // the attach ran but named no mount point
    kQVDiskImageStatusMissing = 1,      // the image file is missing
    kQVDiskImageStatusDetached = 2,     // the image exists and is not attached
    kQVDiskImageStatusAttached = 3,
};

enum QVDiskImageErrorCode : int {
    kQVDiskImageErrorFolderMissing = 1,     // create: the folder is missing or read-only
    kQVDiskImageErrorImageExists = 2,       // create: there is an image already
    kQVDiskImageErrorEmptyPassphrase = 3,   // create
    kQVDiskImageErrorImageMissing = 4,      // attach
    kQVDiskImageErrorNoMountPoint = 5,      // attach: not mounted after the tool ran
    kQVDiskImageErrorMountPointUnusable = 6, // attach: not an existing, writable folder
    kQVDiskImageErrorMountPointTaken = 7,   // attach: something else is attached there
    kQVDiskImageErrorAlreadyAttached = 8,   // attach
    kQVDiskImageErrorNotAttached = 9,       // detach
    kQVDiskImageErrorDetachFailed = 10,     // detach
};

class QVDiskImage;

class QVDiskImageDelegate {
public:
    virtual ~QVDiskImageDelegate() = default;
    // Only for an asynchronous attach, which nothing uses.
    virtual void didFinishAttachingDiskImage(QVDiskImage*, const std::optional<BWError>&) {}
};

class QVDiskImage {
public:
    // Status 3 when the image exists and is attached (its mount point is looked up), else 2 when it
    // exists, else 1. tool: the process-wide one unless given.
    explicit QVDiskImage(const QString& dmgFilePath, platform::DiskImageTool* tool = nullptr);
    // Logs a warning when the image is still attached.
    ~QVDiskImage();
    QVDiskImage(const QVDiskImage&) = delete;
    QVDiskImage& operator=(const QVDiskImage&) = delete;

    // Makes a new encrypted image at the path (a missing or empty folder) with the passphrase.
    static std::optional<BWError> createDiskImage(const QString& dmgFilePath, const QString& passphrase,
                                                  platform::DiskImageTool* tool = nullptr);

    // Nothing on success, else the error (QVDiskImageErrorDomain, the codes above).
    std::optional<BWError> attachWithPassphrase(const QString& passphrase, const QString& mountPointPath,
                                                bool doAttachPrivate);
    std::optional<BWError> detachWithForce(bool force);

    // Queries of the list of attached images; paths compare in their clean absolute form.
    bool findDmgPath(const QString& path, bool isMountPoint) const;
    bool isDmgFileMounted(const QString& dmgFilePath) const { return findDmgPath(dmgFilePath, false); }
    bool isMountPointAlreadyTaken(const QString& folderPath) const;
    QString findMountPointForPath(const QString& dmgFilePath) const;

    // Moves the image to newPath once it is detached (at once when it is not attached). An encrypted
    // folder cannot be renamed while mounted: its files are served from the folder's path.
    // Returns why it cannot be done, empty when it is done or will be.
    QString renameAfterDetaching(const QString& newPath);

    const QString& diskImageFilePath() const { return m_diskImageFilePath; }
    const QString& mountPointPath() const { return m_mountPointPath; }
    const QString& volumeName() const { return m_volumeName; }
    const QString& deviceEntry() const { return m_deviceEntry; }
    int status() const { return m_status; }
    QVDiskImageDelegate* delegate() const { return m_delegate; }
    void setDelegate(QVDiskImageDelegate* delegate) { m_delegate = delegate; }

private:
    QString moveImage();

    platform::DiskImageTool* m_tool;
    QString m_diskImageFilePath;
    QString m_mountPointPath;
    QString m_volumeName;
    QString m_deviceEntry;
    QString m_pathAfterDetaching;
    int m_status = kQVDiskImageStatusMissing;
    QVDiskImageDelegate* m_delegate = nullptr;
};
