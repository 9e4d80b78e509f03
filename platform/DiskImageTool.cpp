#include "platform/DiskImageTool.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryFile>

namespace platform {

namespace {

const QString kGocryptfs = QStringLiteral("/usr/bin/gocryptfs");
const QString kFusermount = QStringLiteral("/usr/bin/fusermount3");
const QString kGocryptfsType = QStringLiteral("fuse.gocryptfs");
// Deriving the key from the passphrase (scrypt) takes a moment; a hung FUSE set-up must not hang us.
constexpr int kToolTimeoutMsecs = 120 * 1000;
// gocryptfs's exit status for a passphrase that does not open the folder.
constexpr int kGocryptfsPasswordIncorrect = 12;

QMutex g_toolMutex;
std::shared_ptr<DiskImageTool> g_tool;

// "\040" and the other octal escapes of mountinfo.
QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray octal = field.mid(i + 1, 3);
            bool ok = false;
            const int value = octal.toInt(&ok, 8);
            if (ok && octal.size() == 3) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

QString cleanPath(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// Runs a tool with its standard output and error going to a private temporary file, not a pipe: the
// mount's background process inherits them and keeps them open for as long as the mount lives.
DiskImageToolRun runTool(const QString& toolName, const QString& program, const QStringList& arguments,
                         const QByteArray* input)
{
    DiskImageToolRun run;
    run.toolName = toolName;
    QTemporaryFile log(QDir(QDir::tempPath()).filePath(QStringLiteral("quorvel-tool-XXXXXX")));
    if (!log.open()) {
        run.output = QStringLiteral("Cannot create a temporary file: %1").arg(log.errorString());
        return run;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(log.fileName());
    if (!input)
        process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted()) {
        run.output = process.errorString();
        return run;
    }
    run.started = true;
    if (input) {
        // One line: the tool reads the passphrase up to the newline.
        process.write(*input);
        process.write("\n", 1);
        process.closeWriteChannel();
    }
    run.finished = process.waitForFinished(kToolTimeoutMsecs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    if (run.finished && process.exitStatus() == QProcess::NormalExit)
        run.exitStatus = process.exitCode();
    QFile written(log.fileName());
    if (written.open(QIODevice::ReadOnly))
        run.output = QString::fromLocal8Bit(written.readAll());
    return run;
}

} // namespace

DiskImageTool& DiskImageTool::current()
{
    QMutexLocker lock(&g_toolMutex);
    if (!g_tool)
        g_tool = std::make_shared<GocryptfsDiskImageTool>();
    return *g_tool;
}

std::shared_ptr<DiskImageTool> DiskImageTool::install(std::shared_ptr<DiskImageTool> tool)
{
    QMutexLocker lock(&g_toolMutex);
    std::shared_ptr<DiskImageTool> previous = std::move(g_tool);
    g_tool = std::move(tool);
    return previous;
}

std::vector<GocryptfsDiskImageTool::MountEntry> GocryptfsDiskImageTool::parseMountInfo(const QByteArray& table)
{
    std::vector<MountEntry> entries;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype separator = fields.indexOf(QByteArray("-"));
        if (fields.size() < 6 || separator < 6 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.device = QString::fromLatin1(fields[2]);
        entry.mountPoint = unescapeMountField(fields[4]);
        entry.fileSystemType = unescapeMountField(fields[separator + 1]);
        entry.source = unescapeMountField(fields[separator + 2]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

std::vector<GocryptfsDiskImageTool::MountEntry> currentMounts()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A procfs file reports no size: read until the end.
    return GocryptfsDiskImageTool::parseMountInfo(file.readAll());
}

} // namespace

std::vector<AttachedImage> GocryptfsDiskImageTool::attachedImages()
{
    std::vector<AttachedImage> images;
    for (const MountEntry& entry : currentMounts())
        if (entry.fileSystemType == kGocryptfsType)
            images.push_back({entry.source, entry.mountPoint, entry.device});
    return images;
}

bool GocryptfsDiskImageTool::isMountPoint(const QString& path)
{
    const QString wanted = cleanPath(path);
    for (const MountEntry& entry : currentMounts())
        if (entry.mountPoint == wanted)
            return true;
    return false;
}

DiskImageToolRun GocryptfsDiskImageTool::attach(const QString& imagePath, const QString& mountPoint,
                                                const QByteArray& passphrase, bool privateMount)
{
    // Without -allow_other only this user sees the files, which is what a private attach asks for; there
    // is nothing to hide from file browsers on this platform.
    Q_UNUSED(privateMount);
    DiskImageToolRun run =
        runTool(QStringLiteral("gocryptfs"), kGocryptfs,
                {QStringLiteral("-q"), QStringLiteral("--"), cleanPath(imagePath), cleanPath(mountPoint)}, &passphrase);
    run.passphraseRefused = run.exitStatus == kGocryptfsPasswordIncorrect;
    return run;
}

DiskImageToolRun GocryptfsDiskImageTool::detach(const QString& mountPoint, bool force)
{
    QStringList arguments{QStringLiteral("-u")};
    if (force)
        arguments << QStringLiteral("-z");
    arguments << cleanPath(mountPoint); // absolute, so never read as an option
    return runTool(QStringLiteral("fusermount3"), kFusermount, arguments, nullptr);
}

DiskImageToolRun GocryptfsDiskImageTool::create(const QString& imagePath, const QByteArray& passphrase)
{
    return runTool(QStringLiteral("gocryptfs"), kGocryptfs,
                   {QStringLiteral("-init"), QStringLiteral("-q"), QStringLiteral("--"), cleanPath(imagePath)},
                   &passphrase);
}

} // namespace platform
