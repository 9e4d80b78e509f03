#pragma once
// Gzip inflation of byte buffers with zlib.
//
// Release feeds may arrive compressed once, several times or not at all, and they come from the
// network: every inflation is bounded in output size and number of layers, so a gzip bomb yields
// nothing instead of exhausting memory.

#include <QtCore/QByteArray>

#include <optional>

namespace bw::data {

struct GzipLimits {
    qsizetype maxOutputBytes = qsizetype(64) * 1024 * 1024; // per layer
    int maxLayers = 8;                                       // for inflateGzipWhilePossible
};

// The content of the first gzip member (bytes behind it are ignored); the input itself when it is
// empty; nothing on any zlib error, on truncated input or when the content exceeds the limit.
std::optional<QByteArray> inflateGzip(const QByteArray& data, const GzipLimits& limits = {});

// Removes leading gzip layers while the data starts with 1F 8B 08 and is longer than 3 bytes.
// Nothing when a layer fails or there are more layers than the limit allows.
std::optional<QByteArray> inflateGzipWhilePossible(const QByteArray& data, const GzipLimits& limits = {});

bool hasGzipMagic(const QByteArray& data);

} // namespace bw::data
