/*
 * Replaces an item with the user's own rights or through a privileged helper, and strips the
 * quarantine mark from downloaded trees. The first way stages the new item in a hidden work folder
 * beside the destination, moves the old one aside, renames the new one into place and then trashes
 * the old one, undoing the finished steps in reverse when one fails. The second checks the paths
 * and hands them to the launcher, which callers can swap. The rights found at the start choose the
 * way: a failure with the user's own rights is not retried with the helper.
 */
#include "kit_extras/fileattributes/FileManagerSecurityExtensions.h"

#include "kit_extras/fileattributes/BWItemReplacement.h"
#include "kit_extras/fileattributes/BWXattrEditor.h"
#include "platform/Bundle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace
{

// Gives the free functions here a tr() with the same translation context that
// movePathWithAuthentication names by hand.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(FileManagerSecurityExtensions)
};

} // namespace

namespace bw::filemanager {

namespace {

BWError fileError(const QString& message)
{
    return BWError{kBWKitErrorDomain, 0, message, {}};
}

bool writable(const QString& path)
{
    return access(QFile::encodeName(path).constData(), W_OK) == 0;
}

bool itemExists(const QString& path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Qt answers success without a usable Trash too, having moved the item into "files" below the
// working folder; that counts as a failure here, and the item comes back.
bool movedToTrash(const QString& path)
{
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    if (QFileInfo(inTrash).isAbsolute())
        return true;
    std::error_code ignored;
    std::filesystem::rename(QFile::encodeName(inTrash).toStdString(), QFile::encodeName(path).toStdString(), ignored);
    // The record written for the item would be left without one, so it goes as well; rmdir then
    // removes the two folders only if they are empty.
    const QString info = QStringLiteral("info/%1.trashinfo").arg(QFileInfo(inTrash).fileName());
    QFile::remove(info);
    QDir().rmdir(QStringLiteral("info"));
    QDir().rmdir(QStringLiteral("files"));
    return false;
}

bool renamed(const QString& from, const QString& to, std::error_code& ec)
{
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    return !ec;
}

// Puts the source in the destination's place and the replaced item in the Trash. The destination
// is only moved aside (in its own folder) while the new item is put in place, and comes back when
// anything fails; a source on another file system is copied next to the destination first. Answers
// why it failed, empty on success.
QString replaceThroughTheTrash(const QString& source, const QString& destination)
{
    const QFileInfo target(destination);
    // Sharing the destination's folder keeps the later renames on one file system. "/opt/Tool.app"
    // gets "/opt/.Tool.app.replacing"; a leftover of that name is refused, not reused.
    const QString work = QDir(target.absolutePath()).filePath(QStringLiteral(".%1.replacing").arg(target.fileName()));
    if (itemExists(work) || !QDir().mkdir(work))
        return Texts::tr("%1 could not be replaced: %2 is in the way.").arg(destination, work);
    const QString staged = work + QStringLiteral("/new");
    const QString aside = work + QLatin1Char('/') + target.fileName(); // the name it has in the Trash
    const auto cleanUp = [&] { QDir().rmdir(work); }; // only ever removes the folder when it is empty

    std::error_code ec;
    // Tells unstage how to undo the staging: a copy is deleted because the source is still there,
    // a moved item goes back to the source.
    bool copied = false;
    // The transfer that may be slow or fail comes first, while the destination is still untouched.
    if (!renamed(source, staged, ec)) {
        if (ec != std::errc::cross_device_link) {
            cleanUp();
            return Texts::tr("%1 could not be moved to %2: %3")
                .arg(source, destination, QString::fromLocal8Bit(ec.message()));
        }
        std::filesystem::copy(QFile::encodeName(source).toStdString(), QFile::encodeName(staged).toStdString(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
        if (ec) {
            std::error_code ignored;
            std::filesystem::remove_all(QFile::encodeName(staged).toStdString(), ignored);
            cleanUp();
            return Texts::tr("%1 could not be copied to %2: %3")
                .arg(source, destination, QString::fromLocal8Bit(ec.message()));
        }
        copied = true;
    }
    // Expects the new item at the staged path, so later failures must bring it back there first.
    const auto unstage = [&] {
        std::error_code ignored;
        if (copied)
            std::filesystem::remove_all(QFile::encodeName(staged).toStdString(), ignored);
        else
            renamed(staged, source, ignored);
        cleanUp();
    };

    if (!renamed(destination, aside, ec)) {
        unstage();
        return Texts::tr("%1 could not be moved aside: %2")
            .arg(destination, QString::fromLocal8Bit(ec.message()));
    }
    if (!renamed(staged, destination, ec)) {
        const QString reason = QString::fromLocal8Bit(ec.message());
        std::error_code ignored;
        // The old item returns before unstage runs, because cleanUp can remove the work folder
        // only once both items have left it.
        renamed(aside, destination, ignored);
        unstage();
        return Texts::tr("%1 could not be moved to %2: %3").arg(source, destination, reason);
    }
    // The Trash comes last: until it has taken the old item, both renames can still be undone.
    if (!movedToTrash(aside)) {
        std::error_code ignored;
        // The new item has to leave the destination before the old one can take its name back.
        renamed(destination, staged, ignored);
        renamed(aside, destination, ignored);
        unstage();
        return Texts::tr("%1 could not be moved to the Trash.").arg(destination);
    }
    cleanUp();
    // The source is deleted only after the last step that can fail the replacement; an error in
    // deleting it does not change the answer.
    if (copied) {
        // The new item is in place; what is left of the source on the other file system is a copy.
        std::filesystem::remove_all(QFile::encodeName(source).toStdString(), ec);
    }
    return {};
}

} // namespace

PrivilegedLauncher PrivilegedLauncher::standard()
{
    PrivilegedLauncher launcher;
    launcher.helperPath = platform::Bundle::mainBundle().bundlePath() + QStringLiteral("/quorvel-move-helper");
    launcher.run = [](const QString& program, const QStringList& arguments) {
        const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
        if (pkexec.isEmpty())
            return false;
        QProcess process;
        process.setProgram(pkexec);
        process.setArguments(QStringList{program} + arguments);
        process.setProcessEnvironment(QProcessEnvironment()); // nothing of ours reaches the privileged side
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QIODevice::NotOpen);
        // -1 lifts the default limit of 30 seconds, as the user may take any time over the
        // password. The calling thread is blocked meanwhile, and a crash counts as a failure like
        // a nonzero status.
        return process.waitForStarted() && process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    return launcher;
}

bool movePathWithAuthentication(const QString& source, const QString& destination, BWError* error,
                                const PrivilegedLauncher& launcher)
{
    // Renaming changes the folder's entries, so the folder must be writable as well as the item.
    const QString folder = QFileInfo(destination).absolutePath();
    if (itemExists(destination) && writable(destination) && writable(folder)) {
        // Qt falls back to a folder relative to the working directory when the data folder that
        // holds the Trash is missing.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        const QString failure = replaceThroughTheTrash(source, destination);
        if (failure.isEmpty())
            return true;
        if (error)
            *error = fileError(failure);
        return false;
    }
    // A missing destination also arrives here and is refused by the existence check, so this does
    // not install an item where none was.
    if (_movePathWithForcedAuthentication(source, destination, launcher))
        return true;
    if (error)
        *error = fileError(QCoreApplication::translate("FileManagerSecurityExtensions", "%1 could not be replaced.")
                               .arg(destination));
    return false;
}

bool movePathWithAuthentication(const QString& source, const QString& destination)
{
    return movePathWithAuthentication(source, destination, nullptr);
}

bool _movePathWithForcedAuthentication(const QString& source, const QString& destination,
                                       const PrivilegedLauncher& launcher)
{
    const std::string sourcePath = QFile::encodeName(source).toStdString();
    const std::string destinationPath = QFile::encodeName(destination).toStdString();
    // replaceItem makes the same checks; making them here as well keeps a request that would be
    // refused from starting the launcher.
    if (!replacement::refusalForPath(sourcePath).empty() || !replacement::refusalForPath(destinationPath).empty())
        return false;
    if (!itemExists(source) || !itemExists(destination)
        || itemExists(QFile::decodeName(replacement::temporaryPath(destinationPath).c_str())))
        return false;
    if (!launcher.run || launcher.helperPath.isEmpty())
        return false;
    return launcher.run(launcher.helperPath, {QStringLiteral("replace"), QStringLiteral("--"), source, destination});
}

int removeXAttr(const char* name, const QString& path, int options)
{
    const QByteArray attribute = BWXattrEditor::systemName(QString::fromUtf8(name ? name : ""));
    if (attribute.isEmpty()) {
        // Lets the caller read errno as after a failed system call. A null name ends here too,
        // being read as an empty one.
        errno = EINVAL;
        return -1;
    }
    const QByteArray file = QFile::encodeName(path);
    return (options & kBWXattrNoFollow) ? lremovexattr(file.constData(), attribute.constData())
                                        : removexattr(file.constData(), attribute.constData());
}

void releaseItemFromQuarantine(const QString& path)
{
    const QByteArray name = kBWQuarantineAttributeName.toUtf8();
    removeXAttr(name.constData(), path, kBWXattrNoFollow);
    const std::filesystem::path root(QFile::encodeName(path).toStdString());
    std::error_code ec;
    // symlink_status does not follow the root, so a link to a folder is treated as a single item
    // and its target is left alone.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(root, ec)))
        return;
    // Links to folders are not followed; unreadable folders are skipped.
    for (std::filesystem::recursive_directory_iterator it(
             root, std::filesystem::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        removeXAttr(name.constData(), QFile::decodeName(it->path().c_str()), kBWXattrNoFollow);
}

} // namespace bw::filemanager
