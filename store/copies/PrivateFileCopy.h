#pragma once
// Copies of private files: the copy is created readable and writable by its owner only (0600) and
// appears under its final name only when complete, never replacing a file of that name.

#include <QtCore/QString>

namespace qv::copies {

enum class CopyKind {
    Reflink,  // the file system shares the blocks until either file is written: no data is copied
    FullCopy, // every byte written again
};

// Copies source to target: a reflink where the file system has them (btrfs, XFS, both files on it), the
// full copy where it has not. Returns why it failed, empty on success; after a failure nothing new is
// left at target (an existing file there stays untouched). kind, when given, tells how it was copied.
QString copyFileExclusively(const QString& source, const QString& target, CopyKind* kind = nullptr);

} // namespace qv::copies
