/*
 * Makes folders, finds files in the standard folders, keeps one temporary folder per process and
 * sums folder sizes. The temporary folder's path is fixed once and shared by later calls, while
 * each call makes the levels again if they are gone and checks their owner before handing the path
 * out. Failures come back as false, nothing or 0.
 */
#include "kit_extras/datefile/FileHelpers.h"

#include "platform/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <filesystem>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace bw::filemanager {

namespace {

// Compares whole path parts, so "a/../b" is caught while "a..b" passes as an ordinary name.
bool climbsOut(const QString& name)
{
    return name.split(QLatin1Char('/')).contains(QLatin1String(".."));
}

// Each missing folder from the top down is made 0700.
bool makeOwnerOnlyFolders(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    QString current = clean.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current = current.isEmpty() || current.endsWith(QLatin1Char('/')) ? current + part
                                                                          : current + QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        // An existing entry is accepted here and keeps its mode. If it is a file, the next mkdir
        // below it fails, or the final isDir check does.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(clean).isDir();
}

bool isOwnFolder(const QString& path)
{
    struct stat info {};
    // lstat judges the entry itself, so a link is refused even when it points to a folder of this
    // user.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

} // namespace

bool createDirectoryRecursiveAtPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

std::optional<QString> pathToFile(const QString& fileName, QStandardPaths::StandardLocation searchPath)
{
    if (fileName.isEmpty() || climbsOut(fileName))
        return std::nullopt;
    for (const QString& folder : QStandardPaths::standardLocations(searchPath)) {
        const QString candidate = QDir(folder).filePath(fileName);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> temporaryDirectoryWithName(const QString& name)
{
    static std::once_flag once;
    static QString path; // written once, under the once flag, then only read
    static QString nameFolder;
    std::call_once(once, [&name] {
        const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
        nameFolder = QDir::cleanPath(QDir::tempPath() + QLatin1Char('/') + name);
        path = QDir::cleanPath(nameFolder + QLatin1Char('/') + unique);
    });
    const QString temp = QDir::cleanPath(QDir::tempPath());
    // A name that resolves to the temporary folder itself has no folder of its own to check; that
    // shared folder usually belongs to another user and would fail isOwnFolder.
    const bool ownNameFolder = nameFolder != temp;
    // The added slash keeps a sibling such as "/tmpx" from passing as a folder inside "/tmp".
    const bool insideTemp = (!ownNameFolder || nameFolder.startsWith(temp + QLatin1Char('/'))) && !climbsOut(name);
    // The named folder is checked before anything is made inside it.
    const bool nameFolderOk = !ownNameFolder || (makeOwnerOnlyFolders(nameFolder) && isOwnFolder(nameFolder));
    if (!insideTemp || !nameFolderOk || !makeOwnerOnlyFolders(path) || !isOwnFolder(path)) {
        platform::logError(QStringLiteral("ERROR could not create tmp directory for downloads (should be %1)").arg(path));
        return std::nullopt;
    }
    return path;
}

quint64 sizeOfFolderAtPath(const QString& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root(QFile::encodeName(path).toStdString());
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    if (error || path.isEmpty())
        return 0;
    quint64 total = 0;
    // Folders below the root add their own entry size too. An error on the way ends the walk, and
    // the sum so far is returned.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0)
            total += quint64(info.st_size);
    }
    return total;
}

} // namespace bw::filemanager
