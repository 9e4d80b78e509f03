#pragma once
// Whether a path lies on a read-only disk image. On Linux our images are squashfs files attached
// with squashfuse (no root needed); a path counts as being on an image when the mount that holds it
// is of an image file system (squashfs, its FUSE forms, erofs, iso9660) or is read-only
// (statvfs) and backed by a loop device. A read-only network share is not an image.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace bw::updater {

struct MountEntry {
    QString mountPoint;
    QString fileSystemType;
    QString source;
    bool readOnly = false; // "ro" among the mount's options
};

// The entry of /proc/self/mountinfo text whose mount point holds the path (the longest match).
std::optional<MountEntry> mountHolding(const QByteArray& mountInfo, const QString& canonicalPath);
bool isImageFileSystem(const MountEntry& entry);

bool isReadOnlyDiskImageAtPath(const QString& path);

} // namespace bw::updater
