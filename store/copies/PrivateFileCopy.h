#pragma once
// Copies of private files: the copy is created readable and writable by its owner only (0600) and
// appears under its final name only when complete, never replacing a file of that name.

#include <QtCore/QString>

namespace qv::copies {

// Copies source to target. Returns why it failed, empty on success; after a failure nothing new is left
// at target (an existing file there stays untouched).
QString copyFileExclusively(const QString& source, const QString& target);

} // namespace qv::copies
