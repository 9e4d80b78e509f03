/*
 * Finds the endpoint key file and loads its bytes, reporting problems as text instead of throwing.
 * The checks run from existence and file type to permissions and size before the file is opened,
 * and the first that fails ends the read with empty bytes. Callers test the error to learn whether
 * there is a key; the content itself is not parsed here.
 */
#include "store/preferences/QVEndpointKey.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace {
constexpr qint64 kMaximumKeySize = 64 * 1024;
}

QString QVEndpointKey::filePath()
{
    const QString fromEnvironment = qEnvironmentVariable(kQVEndpointKeyFileVariable);
    // A variable set to an empty string counts as unset.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quorvel/endpoint-key.der");
}

QVEndpointKey QVEndpointKey::read(const QString& path)
{
    QVEndpointKey key;
    const QFileInfo info(path);
    if (!info.exists()) {
        key.error = QStringLiteral("The endpoint key file %1 does not exist (set %2 to the key's path).")
                        .arg(path, QLatin1String(kQVEndpointKeyFileVariable));
        return key;
    }
    if (!info.isFile()) {
        key.error = QStringLiteral("The endpoint key %1 is no regular file.").arg(path);
        return key;
    }
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // A single group or other bit is enough to refuse the file: mode 640 fails, 600 passes.
    if (info.permissions() & others) {
        key.error = QStringLiteral("The endpoint key file %1 may be read by others; allow only its owner (chmod 600).")
                        .arg(path);
        return key;
    }
    if (info.size() > kMaximumKeySize) {
        key.error = QStringLiteral("The endpoint key file %1 is too large to be a key.").arg(path);
        return key;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        key.error = QStringLiteral("The endpoint key file %1 cannot be read: %2").arg(path, file.errorString());
        return key;
    }
    // The limit matches the size check, so a file of exactly 65536 bytes is read whole, and one
    // that has grown since cannot exceed it.
    key.bytes = file.read(kMaximumKeySize);
    if (key.bytes.isEmpty())
        key.error = QStringLiteral("The endpoint key file %1 is empty.").arg(path);
    return key;
}
