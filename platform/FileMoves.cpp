/*
 * Hands the rename to renameat2(), where AT_FDCWD makes relative paths start from the working
 * directory, and returns errno on failure.
 */
#include "platform/FileMoves.h"

#include <QtCore/QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>

namespace platform {

int renameNoReplace(const QString& from, const QString& to)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

} // namespace platform
