#pragma once
// The dated copy of the store file taken every time the store is opened, and the thinning of the
// "Backups" folder beside it. Copies and the folder are private to the user (0600, 0700): the store
// holds financial data. A copy that fails never leads to a deletion. The store must not be open.

#include "store/copies/QVStoreCopyNames.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace platform {
class UserDefaults;
}

inline const QString kQVMaxBackupsKey = QStringLiteral("maxBackups");

struct QVStoreCopyResult {
    QString copyPath;     // the copy written; empty when none was
    QString error;        // why no copy was written
    QStringList deleted;  // file names of the copies pruned
    bool reflinked = false; // the copy shares the store's blocks (copy-on-write) instead of repeating them
    bool copied() const { return !copyPath.isEmpty(); }
};

class QVStoreCopies {
public:
    using Clock = std::function<QDateTime()>;

    // storeFilePath: the store file in use; the copies go to "Backups" beside it.
    // clock: the current time (tests inject one); the limit comes from "maxBackups" in defaults.
    explicit QVStoreCopies(const QString& storeFilePath, platform::UserDefaults* defaults = nullptr,
                           Clock clock = {}, QVBackupDateFormatter formatter = {});

    // The "Backups" folder, created (0700, with its parents) when missing. A plain file of that name is
    // logged as "Cannot create data directory because plain file exists at path %@" and the path is
    // returned anyway; copying into it then fails.
    QString backupFolderPath() const;

    // Copies the store file to a new dated name, then prunes with the same formatter. Nothing is
    // pruned when the copy was not written (a copy of the same second present, a full disk, no folder).
    QVStoreCopyResult backupCurrentDatabase() const;

    // Deletes the copies the thinning rule does not keep; returns their names.
    QStringList removeOldBackupsWithDateFormatter(const QVBackupDateFormatter& formatter) const;

    // Deleting a large file takes the file system a while; at launch nothing needs to wait for it, so
    // the program lets a worker thread delete the pruned copies. Off by default (tests see the result).
    void setDeletesInBackground(bool value) { m_deletesInBackground = value; }
    // Waits until the deletions handed to the worker are done (tests, benchmarks).
    static void waitForBackgroundDeletions();

    quint64 limit() const;
    const QString& storeFilePath() const { return m_storeFilePath; }

private:
    QStringList removeOldBackups(const QString& folderPath, const QVBackupDateFormatter& formatter) const;

    QString m_storeFilePath;
    platform::UserDefaults* m_defaults;
    Clock m_clock;
    QVBackupDateFormatter m_formatter;
    bool m_deletesInBackground = false;
};
