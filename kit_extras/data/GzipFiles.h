#pragma once
// Gzip decompression from file to file, streaming through fixed 16 KB buffers, and writing a whole
// buffer to a device.

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QString>

namespace bw::data {

// Decompresses the gzip file at `fromPath` into a new file at `toPath`. False on any failure; a
// destination written in part stays. Broken preconditions (empty paths, a missing source or a
// folder, an existing destination) touch no file.
bool inflateGzipAtPath(const QString& fromPath, const QString& toPath);

// Removes gzip layer after layer until the destination holds data that is no longer gzip. A source
// that is not gzip gives true and no destination. Intermediate layers are moved to the temporary
// folder as "<n>_<destination name>" and stay there.
bool inflateGzipWhilePossibleAtPath(const QString& fromPath, const QString& toPath);

} // namespace bw::data

namespace bw::outputstream {

// Writes every byte of the data to the device; true also for empty data. On a write error the
// device's error text goes to `error` (when given), is logged, and the answer is false.
bool writeData(QIODevice& stream, const QByteArray& data, QString* error = nullptr);

} // namespace bw::outputstream
