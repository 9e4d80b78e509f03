/*
 * Tells whether a path lies on a disk image from two sources: statvfs gives the read-only flag,
 * and this process's mount table gives the type and device of the mount that holds the path.
 * mountHolding works on the table's text and not on the file, and isImageFileSystem judges the
 * entry it answers. When either source cannot be read the answer is false.
 */
#include "updater/BWReadOnlyImage.h"

#include "kit/BWStringFormat.h"
#include "platform/Log.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/statvfs.h>

#include <cerrno>

namespace bw::updater {

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
QString unescape(const QByteArray& field)
{
    // Bytes are collected first and decoded as UTF-8 at the end, so a character of several bytes
    // stays whole. In "My\040Disk" the digits 040 give 32, a blank, and i skips them.
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

bool holds(const QString& mountPoint, const QString& path)
{
    if (mountPoint == u"/")
        return true;
    // The added slash keeps /mnt/a from holding /mnt/ab. The root is handled above because "//"
    // would match no canonical path.
    return path == mountPoint || path.startsWith(mountPoint + u'/');
}

} // namespace

std::optional<MountEntry> mountHolding(const QByteArray& mountInfo, const QString& canonicalPath)
{
    std::optional<MountEntry> best;
    for (const QByteArray& line : mountInfo.split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields varies, so type and source are counted from the "-". Six
        // fixed fields precede it, hence index 6 at the earliest.
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 6 || separator < 6 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.mountPoint = unescape(fields[4]);
        entry.readOnly = fields[5].split(',').contains("ro");
        entry.fileSystemType = unescape(fields[separator + 1]);
        entry.source = unescape(fields[separator + 2]);
        if (!holds(entry.mountPoint, canonicalPath))
            continue;
        // Later lines for the same point are mounts over earlier ones.
        if (!best || entry.mountPoint.size() >= best->mountPoint.size())
            best = entry;
    }
    return best;
}

bool isImageFileSystem(const MountEntry& entry)
{
    static const QStringList imageTypes{QStringLiteral("squashfs"), QStringLiteral("fuse.squashfuse"),
                                        QStringLiteral("fuse.squashfuse_ll"), QStringLiteral("erofs"),
                                        QStringLiteral("iso9660")};
    if (imageTypes.contains(entry.fileSystemType))
        return true;
    return entry.readOnly && entry.source.startsWith(QStringLiteral("/dev/loop"));
}

bool isReadOnlyDiskImageAtPath(const QString& path)
{
    struct statvfs info {};
    if (statvfs(QFile::encodeName(path).constData(), &info) != 0) {
        platform::logError(bw::stringWithFormat(QStringLiteral("ERROR - statfs returned error: %i -- for path: %@"),
                                                qint32(errno), path));
        return false;
    }
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountInfo.open(QIODevice::ReadOnly))
        return false;
    // The mount table lists real paths, so links must be resolved before prefixes are compared.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const std::optional<MountEntry> entry = mountHolding(mountInfo.readAll(), canonical);
    if (!entry)
        return false;
    // squashfuse reports its mount as rw although nothing can be written: its type is what tells.
    if (entry->fileSystemType.startsWith(QStringLiteral("fuse.squashfuse")))
        return true;
    return (info.f_flag & ST_RDONLY) && isImageFileSystem(*entry);
}

} // namespace bw::updater
