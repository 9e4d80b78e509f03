#include "platform/SingleInstance.h"

#include <QtCore/QDir>
#include <QtCore/QLockFile>
#include <QtCore/QStandardPaths>

#include <unistd.h>

namespace platform {

namespace {

QString defaultLockPath()
{
    // Per user: a shared temp folder must not let one user's instance block another's.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        return QDir(QDir::tempPath()).filePath(QStringLiteral("Quorvel-%1.lock").arg(::getuid()));
    return QDir(folder).filePath(QStringLiteral("Quorvel.lock"));
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString& lockPath)
    : m_lock(std::make_unique<QLockFile>(lockPath.isEmpty() ? defaultLockPath() : lockPath))
{
    // No age limit: a lock is stale only when its process is gone (QLockFile checks the PID and the
    // process name, which is why the application name must stay the executable's file name).
    m_lock->setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::tryLock()
{
    if (m_lock->isLocked())
        return true;
    return m_lock->tryLock(0);
}

} // namespace platform
