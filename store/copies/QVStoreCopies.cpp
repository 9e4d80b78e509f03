/*
 * Takes a dated copy of the store file into the folder beside it and then thins out the older
 * copies there. A backup runs in a fixed order: make the folder, copy the store, copy its journal
 * if one has contents, and only then prune. Pruning reads dates from file names, not from file
 * times, and lets QVStoreCopiesToDelete choose by limit and current time. The removal runs at once
 * or on a single worker thread shared by all instances.
 */
#include "store/copies/QVStoreCopies.h"

#include "store/copies/PrivateFileCopy.h"
#include "store/copies/QVStoreCopyPruning.h"

#include "platform/Log.h"
#include "platform/PrivateFiles.h"
#include "platform/UserDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThreadPool>

#include <sys/stat.h>

namespace {

// The rollback journal SQLite leaves beside a file whose last transaction was cut short. A copy of the
// file alone would be inconsistent, so the journal travels with it under the copy's name.
const QString kJournalSuffix = QStringLiteral("-journal");

// Uses lstat, so a symbolic link is judged as a link and fails the test: a link named like a copy
// is neither counted nor deleted.
bool isRegularFile(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Follows links, and treats an empty file like a missing one: SQLite can leave a journal of zero
// length after a finished transaction, and that holds nothing to roll back.
bool hasContents(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// Created on first use. One thread means that deletions from several prunings run one after
// another.
QThreadPool& deletionPool()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

} // namespace

void QVStoreCopies::waitForBackgroundDeletions()
{
    deletionPool().waitForDone();
}

QVStoreCopies::QVStoreCopies(const QString& storeFilePath, platform::UserDefaults* defaults, Clock clock,
                             QVBackupDateFormatter formatter)
    : m_storeFilePath(storeFilePath)
    , m_defaults(defaults ? defaults : &platform::UserDefaults::standardUserDefaults())
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_formatter(std::move(formatter))
{
}

// Read from the defaults on each call, so a changed setting counts from the next pruning on.
quint64 QVStoreCopies::limit() const
{
    return QVStoreCopyLimit(m_defaults->integerForKey(kQVMaxBackupsKey));
}

QString QVStoreCopies::backupFolderPath() const
{
    const QString folder = QDir(QFileInfo(m_storeFilePath).absolutePath()).filePath(kQVStoreCopiesFolderName);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        platform::logError(QStringLiteral("Cannot create data directory because plain file exists at path %1").arg(folder));
        return folder;
    }
    // A failure is only logged; the path still goes back, and the copy into it then reports its
    // own error.
    QString error;
    if (!platform::makePrivateFolder(folder, &error))
        platform::logError(error);
    return folder;
}

QVStoreCopyResult QVStoreCopies::backupCurrentDatabase() const
{
    QVStoreCopyResult result;
    const QVBackupDateFormatter formatter = m_formatter;
    const QString folder = backupFolderPath();
    const QString target = QDir(folder).filePath(formatter.fileNameForDate(m_clock()));

    qv::copies::CopyKind kind = qv::copies::CopyKind::FullCopy;
    result.error = qv::copies::copyFileExclusively(m_storeFilePath, target, &kind);
    // The journal matters only once the main copy exists. It takes the copy's full name plus the
    // suffix, because SQLite looks for it under exactly that name.
    if (result.error.isEmpty() && hasContents(m_storeFilePath + kJournalSuffix)) {
        result.error = qv::copies::copyFileExclusively(m_storeFilePath + kJournalSuffix, target + kJournalSuffix);
        if (!result.error.isEmpty())
            QFile::remove(target); // ours: written a moment ago, and useless without its journal
    }
    if (!result.error.isEmpty()) {
        // Never prune after a failed copy: the copies present may be the only good ones.
        platform::logError(QStringLiteral("No copy of the store was taken: %1").arg(result.error));
        return result;
    }
    result.copyPath = target;
    result.reflinked = kind == qv::copies::CopyKind::Reflink;
    result.deleted = removeOldBackups(folder, formatter);
    return result;
}

QStringList QVStoreCopies::removeOldBackupsWithDateFormatter(const QVBackupDateFormatter& formatter) const
{
    return removeOldBackups(backupFolderPath(), formatter);
}

QStringList QVStoreCopies::removeOldBackups(const QString& folderPath, const QVBackupDateFormatter& formatter) const
{
    const QDir folder(folderPath);
    std::vector<QVStoreCopyEntry> copies;
    // Only the folder's own entries: files in sub-folders are never counted or deleted.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // A journal's name is longer than a copy's and gives no date, so journals don't use up
        // places under the limit.
        const auto date = formatter.dateOfFileName(name);
        if (!date || !isRegularFile(folder.filePath(name)))
            continue;
        copies.push_back({name, date->toMSecsSinceEpoch()});
    }

    const QStringList doomed = QVStoreCopiesToDelete(std::move(copies), limit(), m_clock().toMSecsSinceEpoch());
    // Each copy is paired with its journal name, whether or not one exists, so that no journal
    // outlives its copy.
    QStringList paths;
    for (const QString& name : doomed)
        paths << folder.filePath(name) << folder.filePath(name + kJournalSuffix);
    // Captures the paths by value, since the worker may run this after the method has returned.
    auto remove = [paths] {
        for (const QString& path : paths)
            QFile::remove(path); // failures (and journals that are not there) are ignored
    };
    if (m_deletesInBackground && !paths.isEmpty())
        deletionPool().start(remove);
    else
        remove();
    // The names chosen for deletion: a background removal may still be pending, and a failed one
    // is listed all the same.
    return doomed;
}
