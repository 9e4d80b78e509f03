#pragma once
// The single-instance test: a lock file in the runtime folder that the running instance holds.

#include <QtCore/QString>

#include <memory>

class QLockFile;

namespace platform {

class SingleInstanceLock {
public:
    // lockPath empty: $XDG_RUNTIME_DIR (else the temp folder)/Quorvel.lock.
    explicit SingleInstanceLock(const QString& lockPath = {});
    ~SingleInstanceLock();
    // True when this process now holds the lock; false when another running instance holds it.
    bool tryLock();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace platform
