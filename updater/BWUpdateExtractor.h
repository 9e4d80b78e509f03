#pragma once
// Unpackers of a verified archive: a zip file with unzip, a squashfs image attached with squashfuse.
// Both run their programs with argument lists (never a shell) on a thread of their own and report on
// the main thread. Before anything is unpacked the zip listing is checked (no absolute names, no
// "..", bounded size); afterwards no symbolic link may point outside what was unpacked.

#include "updater/BWSignedInstall.h"
#include "updater/BackgroundTask.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>

class BWUpdateExtractor;

class BWUpdateExtractorDelegate {
public:
    virtual ~BWUpdateExtractorDelegate() = default;
    virtual void extractorDidFinish(BWUpdateExtractor& extractor) = 0;
    virtual void extractorDidFail(BWUpdateExtractor& extractor) = 0;
};

struct BWUpdateExtractorLimits {
    qint64 maximumUnpackedBytes = 2LL * 1024 * 1024 * 1024;
    qint64 maximumEntries = 100000;
    int programTimeoutMs = 10 * 60 * 1000;

    bw::updater::install::Limits installLimits(qint64 maximumArchiveBytes) const;
};

class BWUpdateExtractor {
public:
    explicit BWUpdateExtractor(BWUpdateExtractorDelegate* delegate) : m_delegate(delegate) {}
    virtual ~BWUpdateExtractor() = default;

    BWUpdateExtractorDelegate* delegate() const { return m_delegate; }
    void setLimits(const BWUpdateExtractorLimits& limits) { m_limits = limits; }
    // Why the last unpacking failed (for the log).
    QString failureReason() const { return m_failureReason; }
    // Where the unpacked contents are (a folder, or the image's mount point).
    QString contentsPath() const { return m_contentsPath; }

    // Runs a program and answers its exit status, -1 when it could not run or was stopped (after the
    // timeout, or as soon as cancelled becomes true).
    static int terminationStatusOfTaskWithLaunchPath(const QString& program, const QStringList& arguments,
                                                     bool sandboxed, int timeoutMs = 10 * 60 * 1000,
                                                     QByteArray* output = nullptr,
                                                     const std::atomic<bool>* cancelled = nullptr);

    // Every symbolic link below root must stay inside it; devices and pipes are refused.
    static QString checkTreeStaysInside(const QString& root);

protected:
    // work answers an error text, empty on success; it stops its programs once cancelled is set (when
    // the unpacker goes away, e.g. on Cancel).
    void run(std::function<QString(const std::atomic<bool>& cancelled)> work);

    BWUpdateExtractorDelegate* m_delegate;
    BWUpdateExtractorLimits m_limits;
    QString m_failureReason;
    QString m_contentsPath;
    bw::updater::BackgroundTask m_task;
};

class BWUpdateZIPExtractor : public BWUpdateExtractor {
public:
    using BWUpdateExtractor::BWUpdateExtractor;
    // Unpacks into the folder "unpacked" beside the archive.
    void unzipPath(const QString& archivePath, bool sandboxed);

    // A refusal text for an archive whose listing is unsafe, empty when it may be unpacked.
    static QString checkListing(const QByteArray& namesOneALine, const QByteArray& totals,
                                const BWUpdateExtractorLimits& limits);
};

class BWUpdateImageMounter : public BWUpdateExtractor {
public:
    using BWUpdateExtractor::BWUpdateExtractor;
    // Attaches the image read-only at the folder "volume" beside it.
    void mountPath(const QString& imagePath, bool sandboxed);
    // Detaches an image attached here; true when nothing is attached any more.
    static bool detach(const QString& mountPoint);
};
