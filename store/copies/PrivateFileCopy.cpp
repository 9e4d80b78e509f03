#include "store/copies/PrivateFileCopy.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qv::copies {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the close's own error (a full disk can show only here on some systems).
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 ? 0 : ::close(fd);
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies the whole of in to out; errno tells why when it fails.
bool copyContents(int in, int out)
{
    // In the kernel where the file system allows it, else through a buffer.
    bool kernelCopy = true;
    for (;;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (copied > 0)
            continue;
        if (copied == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            kernelCopy = false;
            break;
        }
        return false;
    }
    if (!kernelCopy) {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (got == 0)
                return true;
            if (!writeAll(out, buffer.data(), static_cast<std::size_t>(got)))
                return false;
        }
    }
    return true;
}

// A copy-on-write clone of in as out. Where the file system has none (ext4, tmpfs: EOPNOTSUPP), the
// files are on different file systems (EXDEV) or anything else stops it, the full copy follows and
// reports a real failure (a full disk) itself; it writes the whole file from the start, over whatever
// a failed clone left, and a clone never reaches past the source's end.
bool cloneContents(int in, int out)
{
    return ::ioctl(out, FICLONE, in) == 0;
}

// Moves temporary to target unless target exists.
int moveIntoPlace(const QByteArray& temporary, const QByteArray& target)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // File systems without the no-replace rename: a hard link fails just the same on an existing name.
    if (::link(temporary.constData(), target.constData()) != 0)
        return errno;
    ::unlink(temporary.constData());
    return 0;
}

} // namespace

QString copyFileExclusively(const QString& source, const QString& target, CopyKind* kind)
{
    const QByteArray sourcePath = QFile::encodeName(source);
    const QByteArray targetPath = QFile::encodeName(target);
    FileDescriptor in(::open(sourcePath.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return QStringLiteral("Cannot read %1: %2").arg(source, errnoText(errno));

    // Written under a name that never counts as a copy, then moved into place complete.
    QByteArray temporary = QFile::encodeName(QFileInfo(target).absolutePath()) + "/.Quorvel_copy_XXXXXX";
    FileDescriptor out(::mkostemp(temporary.data(), O_CLOEXEC)); // mode 0600
    if (out.get() < 0)
        return QStringLiteral("Cannot create a file in %1: %2").arg(QFileInfo(target).absolutePath(), errnoText(errno));

    int failure = 0;
    const bool cloned = cloneContents(in.get(), out.get());
    if (!cloned && !copyContents(in.get(), out.get()))
        failure = errno;
    if (out.close() != 0 && failure == 0)
        failure = errno;
    if (failure == 0)
        failure = moveIntoPlace(temporary, targetPath);
    if (failure != 0) {
        ::unlink(temporary.constData());
        return QStringLiteral("Cannot copy %1 to %2: %3").arg(source, target, errnoText(failure));
    }
    if (kind)
        *kind = cloned ? CopyKind::Reflink : CopyKind::FullCopy;
    return {};
}

} // namespace qv::copies
