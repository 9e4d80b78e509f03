#pragma once
// SHA-256 of byte buffers through OpenSSL, which uses the processor's hashing instructions: the
// user-data backup's checksum covers hundreds of megabytes, where Qt's own digest was the largest
// part of reading and writing it.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

namespace bw::data {

// The digest as 64 lower-case hexadecimal digits, the form QCryptographicHash's toHex() gives.
QByteArray sha256Hex(QByteArrayView data);

} // namespace bw::data
