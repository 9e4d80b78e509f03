#pragma once
// Copies of private files: the copy is created readable and writable by its owner only (0600) and
// appears under its final name only when complete, never replacing a file of that name.

#include <QtCore/QString>

namespace qv::copies {

// Copies source to target. Returns why it failed, empty on success; after a failure nothing new is left
// at target (an existing file there stays untouched).
QString copyFileExclusively(const QString& source, const QString& target);

// Creates folder (and its parents) with mode 0700 when missing; an existing folder owned by this user
// is restricted to 0700. Returns why it failed, empty on success.
QString makePrivateFolder(const QString& folder);

} // namespace qv::copies
