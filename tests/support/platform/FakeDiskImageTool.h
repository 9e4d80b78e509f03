#pragma once
// An encrypted-image tool for unit tests: images are plain folders with a passphrase each; attaching
// records a mount (the mount point stays an ordinary folder the test fills), detaching removes it.

#include "platform/DiskImageTool.h"

#include <QtCore/QMap>

#include <memory>

namespace testsupport {

class FakeDiskImageTool : public platform::DiskImageTool {
public:
    std::vector<platform::AttachedImage> attachedImages() override;
    bool isMountPoint(const QString& path) override;
    platform::DiskImageToolRun attach(const QString& imagePath, const QString& mountPoint, const QByteArray& passphrase,
                                      bool privateMount) override;
    platform::DiskImageToolRun detach(const QString& mountPoint, bool force) override;
    platform::DiskImageToolRun create(const QString& imagePath, const QByteArray& passphrase) override;

    void setPassphrase(const QString& imagePath, const QByteArray& passphrase);
    // Something that is not an image mounted at path.
    void addForeignMount(const QString& path);
    // detach exits with an error; the mount stays unless vanish is set.
    void failNextDetach(bool vanish) { m_failDetach = true; m_vanishOnFailedDetach = vanish; }

    QStringList passphrasesTried() const { return m_tried; }
    int attachCount() const { return m_tried.size(); }
    int detachCount() const { return m_detaches; }
    bool lastDetachForced() const { return m_lastForce; }

private:
    QMap<QString, QByteArray> m_passphrases;
    std::vector<platform::AttachedImage> m_mounted;
    QStringList m_foreignMounts;
    QStringList m_tried;
    int m_detaches = 0;
    bool m_failDetach = false;
    bool m_vanishOnFailedDetach = false;
    bool m_lastForce = false;
};

// Installs a fresh fake for the lifetime of a test.
class ScopedFakeDiskImageTool {
public:
    ScopedFakeDiskImageTool();
    ~ScopedFakeDiskImageTool();
    FakeDiskImageTool* operator->() const { return m_fake.get(); }
    FakeDiskImageTool& operator*() const { return *m_fake; }

private:
    std::shared_ptr<FakeDiskImageTool> m_fake;
    std::shared_ptr<platform::DiskImageTool> m_previous;
};

} // namespace testsupport
