/*
 * Creates, narrows and writes files and folders meant for their owner alone, with mode 0600 for
 * files and 0700 for folders. Existing items are checked by path, while an open file is changed
 * through its descriptor, which writePrivateFile() relies on before it writes. The public
 * functions return false on failure and, when error is not null, leave a message there.
 */
#include "platform/PrivateFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

// Takes the error number by value, since building the text may change errno. The constant false
// lets callers report and return in one statement.
bool fail(QString* error, const QString& what, const QString& path, int err)
{
    if (error)
        *error = QStringLiteral("%1 \"%2\": %3").arg(what, path, QString::fromLocal8Bit(std::strerror(err)));
    return false;
}

// Clears group and other bits; chmod only when something is to be cleared (a file owned by
// someone else but not wider stays untouched).
bool narrow(const QByteArray& native, const QString& path, mode_t wanted, QString* error)
{
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return fail(error, QStringLiteral("Could not read the permissions of"), path, errno);
    // Group and other must have no bits and the owner all of wanted. For 0600, a mode of 0644
    // fails the first test and 0400 the second, while 0700 passes and keeps its extra owner bit.
    if ((st.st_mode & 077) == 0 && (st.st_mode & wanted) == wanted)
        return true;
    if (::chmod(native.constData(), wanted) != 0)
        return fail(error, QStringLiteral("Could not make private"), path, errno);
    return true;
}

} // namespace

bool makePrivateFolder(const QString& folder, QString* error)
{
    if (folder.isEmpty()) {
        if (error)
            *error = QStringLiteral("No folder was given");
        return false;
    }
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Walk down from the root, making each missing component.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    // For /a/b this handles /a and then /a/b. Parents that already exist keep their modes;
    // narrowing applies to the last folder.
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), kPrivateFolder) == 0) {
            // mkdir's mode passes through the umask; set it exactly.
            if (::chmod(native.constData(), kPrivateFolder) != 0)
                return fail(error, QStringLiteral("Could not make private"), current, errno);
            continue;
        }
        // Creating first and accepting EEXIST means a folder that another process makes at the
        // same moment is no error. The stat below follows symbolic links, so a link to a folder is
        // accepted too.
        if (errno != EEXIST)
            return fail(error, QStringLiteral("Could not create the folder"), current, errno);
        struct stat st {};
        if (::stat(native.constData(), &st) != 0)
            return fail(error, QStringLiteral("Could not read"), current, errno);
        if (!S_ISDIR(st.st_mode))
            return fail(error, QStringLiteral("Could not create the folder"), current, ENOTDIR);
    }
    // A shared folder (sticky like /tmp, or someone else's) is never narrowed: it is not ours.
    struct stat st {};
    const QByteArray native = QFile::encodeName(clean);
    if (::stat(native.constData(), &st) != 0)
        return fail(error, QStringLiteral("Could not read"), clean, errno);
    if ((st.st_mode & S_ISVTX) || st.st_uid != ::geteuid())
        return true;
    return narrow(native, clean, kPrivateFolder, error);
}

bool createPrivateFile(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    // Without O_TRUNC or O_EXCL an existing file is opened with its content kept. The mode given
    // here applies just to a new file, so an existing one is corrected through the descriptor
    // below.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, kPrivateFile);
    if (fd < 0)
        return fail(error, QStringLiteral("Could not create the file"), path, errno);
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && ((st.st_mode & 077) != 0 || (st.st_mode & kPrivateFile) != kPrivateFile))
        ok = ::fchmod(fd, kPrivateFile) == 0;
    // Saved before close(), which may change errno.
    const int err = errno;
    ::close(fd);
    return ok ? true : fail(error, QStringLiteral("Could not make private"), path, err);
}

// A missing file counts as success, as there is nothing to narrow. Other stat failures are left to
// narrow(), which calls stat again and reports them.
bool narrowFileToPrivate(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 && errno == ENOENT)
        return true;
    return narrow(native, path, kPrivateFile, error);
}

bool makeOpenFilePrivate(QFileDevice& file, QString* error)
{
    const int fd = file.handle();
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("The file \"%1\" is not open").arg(file.fileName());
        return false;
    }
    if (::fchmod(fd, kPrivateFile) != 0)
        return fail(error, QStringLiteral("Could not make private"), file.fileName(), errno);
    return true;
}

// QSaveFile writes to a temporary file that commit() renames over path, so a failed write leaves
// the old content in place.
bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Could not write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    // Done before the first byte is written, so the content never sits in a file with wider
    // permissions.
    if (!makeOpenFilePrivate(file, error)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Could not write \"%1\": %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace platform
