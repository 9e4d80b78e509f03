/*
 * Unpacks gzip data from file to file with zlib, and writes a whole buffer to a device. The
 * single-layer function reads a chunk, drains it through zlib into a new destination, and reports
 * success only once the gzip stream has ended and the output was flushed. The layer-peeling
 * function calls it again and again, taking each result as the next source, until the leading
 * bytes no longer look like gzip.
 */
#include "kit_extras/data/GzipFiles.h"

#include "platform/Assert.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

#include "kit/DataZlib.h"

#include <zlib.h>

namespace bw::data {

namespace {

constexpr qint64 kChunk = 16384;

bool startsWithGzipMagic(const QString& path)
{
    // A file that cannot be opened counts as not gzip, which ends the layer loop.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return hasGzipMagic(file.read(3));
}

} // namespace

bool inflateGzipAtPath(const QString& fromPath, const QString& toPath)
{
    if (!QV_ASSERT_MSG(!fromPath.isEmpty(), QStringLiteral("0 < [inFromPath length]")) ||
        !QV_ASSERT_MSG(!toPath.isEmpty(), QStringLiteral("0 < [inToPath length]")))
        return false;
    const QFileInfo source(fromPath);
    if (!QV_ASSERT_MSG(source.exists() && !source.isDir(),
                       QStringLiteral("File must exists and must not be a dir at %1").arg(fromPath)) ||
        !QV_ASSERT_MSG(!QFileInfo::exists(toPath) && !QFileInfo(toPath).isSymLink(),
                       QStringLiteral("File must not exists at %1").arg(toPath)))
        return false;

    QFile in(fromPath);
    QFile out(toPath);
    // NewOnly: never write through a file or link that appeared since the check.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    z_stream stream{};
    // Window bits 15 allow the largest window, and the added 16 makes zlib accept only the gzip
    // wrapper.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return false;

    QByteArray input(kChunk, Qt::Uninitialized);
    QByteArray output(kChunk, Qt::Uninitialized);
    bool ended = false;
    bool failed = false;
    while (!ended && !failed) {
        const qint64 read = in.read(input.data(), kChunk);
        if (read < 0) {
            failed = true;
            break;
        }
        // Input that runs out before the stream end leaves ended false, so a truncated or empty
        // file gives false.
        if (read == 0)
            break;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = uInt(read);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = uInt(kChunk);
            const int status = ::inflate(&stream, Z_SYNC_FLUSH);
            // Z_BUF_ERROR is no failure here: when the output filled up just as the input ran out,
            // the next round makes no progress, produces 0 bytes and leaves the inner loop.
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
                status == Z_STREAM_ERROR) {
                failed = true;
                break;
            }
            const qint64 produced = kChunk - stream.avail_out;
            if (produced > 0 && out.write(output.constData(), produced) != produced) {
                failed = true;
                break;
            }
            if (status == Z_STREAM_END) {
                ended = true;
                break;
            }
        } while (stream.avail_out == 0);
    }
    inflateEnd(&stream);
    in.close();
    const bool flushed = out.flush();
    out.close();
    return ended && !failed && flushed;
}

bool inflateGzipWhilePossibleAtPath(const QString& fromPath, const QString& toPath)
{
    QString current = fromPath;
    qulonglong counter = 0;
    while (startsWithGzipMagic(current)) {
        // inflateGzipAtPath refuses an existing destination, so a result that is gzip again must
        // move away first. For a doubly packed a.gz and destination out, pass one writes out, pass
        // two renames it to 0_out and unpacks that into out.
        if (current == toPath) {
            const QString moved = QDir(QDir::tempPath())
                                      .filePath(QStringLiteral("%1_%2").arg(counter).arg(QFileInfo(toPath).fileName()));
            // A left-over from an earlier run would make the move fail.
            QFile::remove(moved);
            if (!QFile::rename(toPath, moved))
                return false;
            current = moved;
            ++counter;
        }
        if (!inflateGzipAtPath(current, toPath))
            return false;
        current = toPath;
    }
    return true;
}

} // namespace bw::data

namespace bw::outputstream {

bool writeData(QIODevice& stream, const QByteArray& data, QString* error)
{
    qint64 written = 0;
    // A device may take fewer bytes than offered: if it accepts 6 of 10, the next round offers the
    // 4 from offset 6.
    while (written < data.size()) {
        const qint64 n = stream.write(data.constData() + written, data.size() - written);
        if (n < 0) {
            if (error)
                *error = stream.errorString();
            qWarning().noquote() << QStringLiteral("Error while writing data to stream: %1").arg(stream.errorString());
            return false;
        }
        // Zero bytes accepted without an error would repeat the loop forever; this exit leaves
        // error untouched.
        if (!QV_ASSERT_MSG(n > 0, QStringLiteral("Failed to write to file stream")))
            return false;
        written += n;
    }
    return true;
}

} // namespace bw::outputstream
