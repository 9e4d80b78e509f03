/*
 * Imitates an encrypted-image tool with in-memory tables of passphrases and mounts, and returns
 * run results shaped like those of real command-line tools. An image becomes attachable once
 * setPassphrase or create has registered it; attach then adds a mount that the queries report
 * until detach removes it. Paths are normalised before they are stored or compared. The scoped
 * installer puts the fake in place of the current tool and restores that one when destroyed.
 */
#include "tests/support/platform/FakeDiskImageTool.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace testsupport {

namespace {

// Makes a path absolute and drops redundant parts, so "/tmp/a/../img/" and "/tmp/img" are the same
// key. Symbolic links are not resolved.
QString clean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Describes a process that started and ended by itself; a non-zero status still counts as
// finished.
platform::DiskImageToolRun finishedRun(const QString& tool, int status, const QString& output = {})
{
    platform::DiskImageToolRun run;
    run.toolName = tool;
    run.started = true;
    run.finished = true;
    run.exitStatus = status;
    run.output = output;
    return run;
}

} // namespace

void FakeDiskImageTool::setPassphrase(const QString& imagePath, const QByteArray& passphrase)
{
    m_passphrases[clean(imagePath)] = passphrase;
}

void FakeDiskImageTool::addForeignMount(const QString& path)
{
    m_foreignMounts << clean(path);
}

std::vector<platform::AttachedImage> FakeDiskImageTool::attachedImages()
{
    return m_mounted;
}

bool FakeDiskImageTool::isMountPoint(const QString& path)
{
    for (const auto& image : m_mounted)
        if (clean(image.mountPoint) == clean(path))
            return true;
    return m_foreignMounts.contains(clean(path));
}

platform::DiskImageToolRun FakeDiskImageTool::attach(const QString& imagePath, const QString& mountPoint,
                                                     const QByteArray& passphrase, bool)
{
    // Noted before the check, so refused attempts are in passphrasesTried and attachCount too.
    m_tried << QString::fromUtf8(passphrase);
    // An image that was never registered is refused exactly like a wrong passphrase.
    if (!m_passphrases.contains(clean(imagePath)) || m_passphrases.value(clean(imagePath)) != passphrase) {
        auto run = finishedRun(QStringLiteral("gocryptfs"), 12, QStringLiteral("Password incorrect."));
        run.passphraseRefused = true;
        return run;
    }
    m_mounted.push_back({clean(imagePath), clean(mountPoint), QStringLiteral("0:99")});
    return finishedRun(QStringLiteral("gocryptfs"), 0);
}

platform::DiskImageToolRun FakeDiskImageTool::detach(const QString& mountPoint, bool force)
{
    ++m_detaches;
    m_lastForce = force;
    const bool fail = m_failDetach;
    // Cleared at once, so a scripted failure affects a single detach, whichever mount it names.
    m_failDetach = false;
    if (fail && !m_vanishOnFailedDetach)
        return finishedRun(QStringLiteral("fusermount3"), 1, QStringLiteral("Device or resource busy"));
    // Reached on success and also on a failure with vanish set, where the mount goes away although
    // the status is 1. Foreign mounts are left alone, and an unknown mount point removes nothing
    // yet reports 0.
    std::erase_if(m_mounted, [&](const platform::AttachedImage& image) { return image.mountPoint == clean(mountPoint); });
    return finishedRun(QStringLiteral("fusermount3"), fail ? 1 : 0);
}

platform::DiskImageToolRun FakeDiskImageTool::create(const QString& imagePath, const QByteArray& passphrase)
{
    QDir().mkpath(imagePath);
    // Replaces the passphrase of an image already registered at this path.
    setPassphrase(imagePath, passphrase);
    return finishedRun(QStringLiteral("gocryptfs"), 0);
}

ScopedFakeDiskImageTool::ScopedFakeDiskImageTool()
    : m_fake(std::make_shared<FakeDiskImageTool>())
    , m_previous(platform::DiskImageTool::install(m_fake))
{
}

ScopedFakeDiskImageTool::~ScopedFakeDiskImageTool()
{
    platform::DiskImageTool::install(m_previous);
}

} // namespace testsupport
