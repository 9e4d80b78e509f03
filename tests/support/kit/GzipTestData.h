#pragma once
// Builds gzip data for tests and benchmarks.

#include <QtCore/QByteArray>

#include <cstdint>

namespace testsupport {

// One gzip member of the given bytes.
QByteArray gzipCompress(const QByteArray& plain, int level = 6);
// One gzip member of `count` zero bytes, compressed in slices (the zeros are never held at once).
QByteArray gzipOfZeros(std::int64_t count);

} // namespace testsupport
