/*
 * Runs the outside programs that unpack or attach a downloaded archive and judges the result. Each
 * public start method fixes the contents path, copies what the job needs and hands it to run(),
 * which executes it on a worker thread and brings the outcome back to the delegate. Jobs report by
 * text: an empty string means success, anything else is the reason for refusal. A zip passes its
 * listing check before extraction, and both kinds end with a walk over the resulting tree.
 */
#include "updater/BWUpdateExtractor.h"

#include "platform/Log.h"
#include "updater/BWFolderSwap.h"
#include "updater/BWUpdaterXPCService.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

int BWUpdateExtractor::terminationStatusOfTaskWithLaunchPath(const QString& program, const QStringList& arguments,
                                                             bool sandboxed, int timeoutMs, QByteArray* output,
                                                             const std::atomic<bool>* cancelled)
{
    // Only the program and its arguments go to the service here, so timeout, output and cancelled
    // have no effect on a sandboxed run.
    if (sandboxed)
        return BWUpdaterXPCService::terminationStatusOfTaskWithLaunchPath(program, arguments);
    const QString executable = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        return -1;
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    // Captured output is kept apart from error messages, so a listing holds nothing but names or
    // totals.
    process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(30000))
        return -1;
    // Short waits, so that a cancel stops the program at once instead of when it ends.
    constexpr int kStep = 100;
    bool finished = false;
    // The count goes up by whole steps: with timeoutMs 250 the rounds start at 0, 100 and 200, so
    // the program gets up to about 300 ms. A negative timeout sets no limit. The state is asked
    // too, because waitForFinished answers false for a process that has already ended.
    for (qint64 waited = 0; !finished && (timeoutMs < 0 || waited < timeoutMs) && !(cancelled && *cancelled); waited += kStep)
        finished = process.waitForFinished(kStep) || process.state() == QProcess::NotRunning;
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QString BWUpdateExtractor::checkTreeStaysInside(const QString& root)
{
    const QString base = QDir(root).absolutePath();
    // Links are followed on disk, where the tree's own folder is known without links.
    const QString canonicalBase = QFileInfo(base).canonicalFilePath();
    if (canonicalBase.isEmpty())
        return QStringLiteral("cannot examine %1").arg(base);
    // Hidden and System bring in dot files, dangling links and special files, which would
    // otherwise escape the check. Linked folders are not entered.
    QDirIterator it(base, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        // lstat describes the link itself; stat would describe its target, and the link test below
        // would never match.
        if (lstat(QFile::encodeName(path).constData(), &info) != 0)
            return QStringLiteral("cannot examine %1").arg(path);
        if (S_ISLNK(info.st_mode)) {
            // By its own text, and followed to the end of its chain as the installer follows it.
            if (!bw::updater::swap::linkLeadsInside(QFile::encodeName(path).toStdString(),
                                                    QFile::encodeName(QDir(base).relativeFilePath(path)).toStdString(),
                                                    QFile::encodeName(canonicalBase).toStdString()))
                return QStringLiteral("the link %1 points outside the update").arg(path);
        } else if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) {
            return QStringLiteral("%1 is neither a file nor a folder").arg(path);
        }
    }
    return {};
}

// The worker and the cancel hook share the flag, so it lives as long as either needs it.
// m_failureReason is written in the returned closure, not on the worker, and before the delegate
// is told, since the delegate reads it.
void BWUpdateExtractor::run(std::function<QString(const std::atomic<bool>& cancelled)> work)
{
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_task.start([this, cancelled, work = std::move(work)]() -> std::function<void()> {
        QString error = work(*cancelled);
        return [this, error] {
            m_failureReason = error;
            if (!m_delegate)
                return;
            // Nothing may follow these calls: the delegate may destroy this extractor inside them,
            // as BWUpdater does after a failure.
            if (error.isEmpty())
                m_delegate->extractorDidFinish(*this);
            else
                m_delegate->extractorDidFail(*this);
        };
    });
    m_task.setCancelHook([cancelled] { *cancelled = true; });
}

bw::updater::install::Limits BWUpdateExtractorLimits::installLimits(qint64 maximumArchiveBytes) const
{
    bw::updater::install::Limits limits;
    // Negative limits become 0 before the cast; -1 would otherwise turn into 18446744073709551615,
    // which is no limit at all.
    limits.maximumArchiveBytes = std::uint64_t(std::max<qint64>(maximumArchiveBytes, 0));
    limits.maximumUnpackedBytes = std::uint64_t(std::max<qint64>(maximumUnpackedBytes, 0));
    limits.maximumEntries = std::uint64_t(std::max<qint64>(maximumEntries, 0));
    return limits;
}

QString BWUpdateZIPExtractor::checkListing(const QByteArray& namesOneALine, const QByteArray& totals,
                                           const BWUpdateExtractorLimits& limits)
{
    return QString::fromStdString(bw::updater::install::checkZipListing(
        namesOneALine.toStdString(), totals.toStdString(), limits.installLimits(0)));
}

void BWUpdateZIPExtractor::unzipPath(const QString& archivePath, bool sandboxed)
{
    const QString target = QFileInfo(archivePath).absolutePath() + QStringLiteral("/unpacked");
    m_contentsPath = target;
    // The job works on copies, so later changes to the extractor's limits do not reach a running
    // job.
    const BWUpdateExtractorLimits limits = m_limits;
    run([archivePath, target, sandboxed, limits](const std::atomic<bool>& cancelled) -> QString {
        QByteArray names;
        QByteArray totals;
        // Both listings run unsandboxed because their output is needed, and the sandboxed route
        // returns only a status. -Z1 prints one name per line, -Zt the totals.
        if (terminationStatusOfTaskWithLaunchPath(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archivePath},
                                                  false, limits.programTimeoutMs, &names, &cancelled)
                != 0
            || terminationStatusOfTaskWithLaunchPath(QStringLiteral("unzip"), {QStringLiteral("-Zt"), archivePath},
                                                     false, limits.programTimeoutMs, &totals, &cancelled)
                != 0)
            return QStringLiteral("unzip cannot list the archive");
        if (QString refusal = checkListing(names, totals, limits); !refusal.isEmpty())
            return refusal;
        // Leftovers of an earlier run would mix with the new files and be taken for part of this
        // update.
        QDir(target).removeRecursively();
        if (!QDir().mkpath(target))
            return QStringLiteral("cannot make %1").arg(target);
        // -o overwrites without asking; a question from unzip could not be answered here.
        const int status = terminationStatusOfTaskWithLaunchPath(
            QStringLiteral("unzip"),
            {QStringLiteral("-o"), QStringLiteral("-qq"), QStringLiteral("-d"), target, archivePath}, sandboxed,
            limits.programTimeoutMs, nullptr, &cancelled);
        if (status != 0)
            return QStringLiteral("unzip ended with status %1").arg(status);
        return checkTreeStaysInside(target);
    });
}

void BWUpdateImageMounter::mountPath(const QString& imagePath, bool sandboxed)
{
    const QString mountPoint = QFileInfo(imagePath).absolutePath() + QStringLiteral("/volume");
    m_contentsPath = mountPoint;
    const BWUpdateExtractorLimits limits = m_limits;
    run([imagePath, mountPoint, sandboxed, limits](const std::atomic<bool>& cancelled) -> QString {
        if (!QDir().mkpath(mountPoint))
            return QStringLiteral("cannot make %1").arg(mountPoint);
        const int status = terminationStatusOfTaskWithLaunchPath(
            QStringLiteral("squashfuse"), {QStringLiteral("-o"), QStringLiteral("ro"), imagePath, mountPoint},
            sandboxed, limits.programTimeoutMs, nullptr, &cancelled);
        if (status != 0)
            return QStringLiteral("squashfuse ended with status %1").arg(status);
        // A refused image is detached right here, because BWUpdater notes a mount point only after
        // success and would not detach this one.
        if (QString refusal = checkTreeStaysInside(mountPoint); !refusal.isEmpty()) {
            detach(mountPoint);
            return refusal;
        }
        return {};
    });
}

bool BWUpdateImageMounter::detach(const QString& mountPoint)
{
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    // The kernel lists resolved paths, so links in the given path are resolved first. A folder
    // that does not exist counts as detached.
    const QString canonical = QFileInfo(mountPoint).canonicalFilePath();
    if (canonical.isEmpty() || !mountInfo.open(QIODevice::ReadOnly))
        return true;
    // Mount points in mountinfo escape blanks; compare the escaped form.
    QByteArray escaped = QFile::encodeName(canonical);
    // Backslashes go first, since the other replacements add some. "/a b" becomes "/a\040b"; with
    // the order reversed it would end as "/a\134040b" and match nothing.
    escaped.replace("\\", "\\134").replace(" ", "\\040").replace("\t", "\\011").replace("\n", "\\012");
    // The blanks on both sides demand a whole field, so "/x/volume" is not found in "/x/volume2".
    if (!mountInfo.readAll().contains(" " + escaped + " "))
        return true;
    return terminationStatusOfTaskWithLaunchPath(QStringLiteral("fusermount3"), {QStringLiteral("-u"), canonical},
                                                 false, 60000)
        == 0;
}
