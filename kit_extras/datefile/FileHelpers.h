#pragma once
// File-system helpers: folders made with their parents, lookup through the standard folders, the
// process's own temporary folder and the size of a folder tree.

#include <QtCore/QStandardPaths>
#include <QtCore/QString>

#include <optional>

namespace bw::filemanager {

// Makes the folder and missing parents; true also when it already exists as a folder.
bool createDirectoryRecursiveAtPath(const QString& path);

// The first folder of that kind (user's first, then the system's, as QStandardPaths lists them) that
// holds the file; nothing when none does or the name climbs out of the folder ("..").
std::optional<QString> pathToFile(const QString& fileName, QStandardPaths::StandardLocation searchPath);

// <temporary folder>/<name>/<unique id>, fixed by the first call for the life of the process (later
// names are ignored) and created on every call; nothing (and a log line) when it cannot be made.
// The folders made are owner-only, and a <name> folder that is a link or belongs to another user is
// refused, so no one else can swap what is kept there.
std::optional<QString> temporaryDirectoryWithName(const QString& name);

// The sum of the sizes of everything below the folder, at any depth, links counted with their own
// size and not followed; 0 when the folder cannot be listed.
quint64 sizeOfFolderAtPath(const QString& path);

} // namespace bw::filemanager
