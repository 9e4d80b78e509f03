#pragma once
// Owner-only files and folders: the program's files hold private financial data, so they are made
// 0600 and their folders 0700 whatever the umask, and a file found wider is narrowed when written.

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QFileDevice;

namespace platform {

// Makes folder and its missing parents, each new one 0700; narrows folder itself to 0700 when it
// already exists with wider permissions, unless it is a shared folder (sticky, like /tmp, or owned
// by another user). Parents that already exist are left as they are.
bool makePrivateFolder(const QString& folder, QString* error = nullptr);

// Makes a missing file empty with 0600 (never truncates an existing one) and narrows an existing
// file to 0600. Its folder must exist.
bool createPrivateFile(const QString& path, QString* error = nullptr);

// Narrows an existing file to 0600; a missing file is no error (nothing to narrow).
bool narrowFileToPrivate(const QString& path, QString* error = nullptr);

// Narrows a file that is open in file (a QFile or a QSaveFile's temporary file) to 0600, so
// nothing is ever written to it while others may read it. Call right after open().
bool makeOpenFilePrivate(QFileDevice& file, QString* error = nullptr);

// Replaces path with bytes atomically (temporary file and rename) as a 0600 file. The folder must
// exist (see makePrivateFolder).
bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace platform
