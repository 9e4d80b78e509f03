#pragma once
// Moving a file or folder to a new name within one file system without ever replacing what is
// there: a taken name fails (EEXIST) instead of being overwritten, checked and renamed in one step.

#include <QtCore/QString>

namespace platform {

// 0 when moved, else the errno value of the failure (EEXIST when the new name is taken).
int renameNoReplace(const QString& from, const QString& to);

} // namespace platform
