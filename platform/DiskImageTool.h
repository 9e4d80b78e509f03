#pragma once
// Encrypted disk images on Linux: an encrypted folder of gocryptfs (FUSE). Attaching mounts the
// folder at a mount point, detaching unmounts it with fusermount3, and the list of attached images
// comes from /proc/self/mountinfo. The passphrase goes to the tool on a pipe (its standard input),
// never in an argument or a file. Tools run as programs with argument lists, never through a shell.
// Unit tests install a fake.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace platform {

struct AttachedImage {
    QString imagePath;  // the encrypted folder
    QString mountPoint; // where its plain view is mounted
    QString device;     // "major:minor" of the mount
};

struct DiskImageToolRun {
    QString toolName;       // "gocryptfs", "fusermount3"
    bool started = false;   // the program could be started
    bool finished = false;  // it ended before the time-out
    int exitStatus = -1;    // its exit code; -1 when it crashed or did not finish
    QString output;         // what it wrote on stdout and stderr
    bool passphraseRefused = false; // attach: the passphrase does not open the image
    bool succeeded() const { return started && finished && exitStatus == 0; }
};

class DiskImageTool {
public:
    virtual ~DiskImageTool() = default;

    // Every encrypted folder mounted now.
    virtual std::vector<AttachedImage> attachedImages() = 0;
    // Something (of any kind) is mounted at path.
    virtual bool isMountPoint(const QString& path) = 0;
    // Mounts the encrypted folder at mountPoint; returns once the mount is ready or has failed.
    // privateMount: only this user may see the files (also FUSE's default).
    virtual DiskImageToolRun attach(const QString& imagePath, const QString& mountPoint, const QByteArray& passphrase,
                                    bool privateMount) = 0;
    // Unmounts; force detaches even while files are open (a lazy unmount).
    virtual DiskImageToolRun detach(const QString& mountPoint, bool force) = 0;
    // Makes a new, empty encrypted folder (the folder must exist and be empty).
    virtual DiskImageToolRun create(const QString& imagePath, const QByteArray& passphrase) = 0;

    // The process-wide tool: gocryptfs unless a test installed another one.
    static DiskImageTool& current();
    // Installs a tool (tests); nullptr restores gocryptfs. Returns the previous one.
    static std::shared_ptr<DiskImageTool> install(std::shared_ptr<DiskImageTool> tool);
};

class GocryptfsDiskImageTool : public DiskImageTool {
public:
    std::vector<AttachedImage> attachedImages() override;
    bool isMountPoint(const QString& path) override;
    DiskImageToolRun attach(const QString& imagePath, const QString& mountPoint, const QByteArray& passphrase,
                            bool privateMount) override;
    DiskImageToolRun detach(const QString& mountPoint, bool force) override;
    DiskImageToolRun create(const QString& imagePath, const QByteArray& passphrase) override;

    // Reads a mountinfo table (the format of /proc/self/mountinfo); exposed for tests.
    struct MountEntry {
        QString mountPoint;
        QString fileSystemType;
        QString source;
        QString device;
    };
    static std::vector<MountEntry> parseMountInfo(const QByteArray& table);
};

} // namespace platform
