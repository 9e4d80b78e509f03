/*
 * Inflates gzip data held in memory, either one layer or layer after layer while the result still
 * looks like gzip. The layered call checks the magic bytes, hands the data to the single inflation
 * and feeds its output back in, so the output limit applies to each layer anew. A failure in any
 * layer gives up the whole result, and partial output is not returned.
 */
#include "kit/DataZlib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace bw::data {

namespace {

// zlib counts in 32-bit units; larger buffers are fed in slices.
constexpr qsizetype kMaxZlibChunk = qsizetype(UINT_MAX / 2);

} // namespace

bool hasGzipMagic(const QByteArray& data)
{
    return data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0x1f &&
           static_cast<unsigned char>(data[1]) == 0x8b && static_cast<unsigned char>(data[2]) == 0x08;
}

std::optional<QByteArray> inflateGzip(const QByteArray& data, const GzipLimits& limits)
{
    if (data.isEmpty())
        return data;
    if (limits.maxOutputBytes <= 0)
        return std::nullopt;

    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) // gzip wrapper only, 32 KB window
        return std::nullopt;

    const qsizetype length = data.size();
    const qsizetype halfLength = std::max<qsizetype>(length / 2, 1);
    QByteArray out;
    // The first guess is one and a half times the input: 1000 bytes get a buffer of 1500, and the
    // next growth adds max(500, 750) to make 2250. Both steps stop at the limit.
    out.resize(std::min(length + halfLength, limits.maxOutputBytes));

    const auto* input = reinterpret_cast<const Bytef*>(data.constData());
    qsizetype consumed = 0;
    qsizetype produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (produced == out.size()) {
            if (out.size() >= limits.maxOutputBytes) {
                status = Z_MEM_ERROR; // the content is larger than allowed
                break;
            }
            // Grow by half the input length, or geometrically once the content is much larger,
            // so that highly compressed data takes few reallocations.
            const qsizetype step = std::max(halfLength, out.size() / 2);
            out.resize(std::min(out.size() + step, limits.maxOutputBytes));
        }
        // A new slice is handed over only once zlib has used up the last one. On truncated input
        // none is left, so inflate makes no progress and its Z_BUF_ERROR ends the loop.
        if (stream.avail_in == 0 && consumed < length) {
            const qsizetype slice = std::min(length - consumed, kMaxZlibChunk);
            stream.next_in = const_cast<Bytef*>(input + consumed);
            stream.avail_in = static_cast<uInt>(slice);
            consumed += slice;
        }
        const qsizetype room = std::min(out.size() - produced, kMaxZlibChunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_SYNC_FLUSH);
        produced += room - static_cast<qsizetype>(stream.avail_out);
    }

    // zlib's internal state has to be freed on this path too, or each failed inflation would leak
    // it.
    if (status != Z_STREAM_END) {
        inflateEnd(&stream);
        return std::nullopt;
    }
    if (inflateEnd(&stream) != Z_OK)
        return std::nullopt;
    out.truncate(produced);
    out.squeeze();
    return out;
}

std::optional<QByteArray> inflateGzipWhilePossible(const QByteArray& data, const GzipLimits& limits)
{
    QByteArray current = data;
    int layers = 0;
    while (current.size() > 3 && hasGzipMagic(current)) {
        // Counted before inflating, so with a limit of 8 a ninth layer is refused without being
        // unpacked.
        if (++layers > limits.maxLayers)
            return std::nullopt;
        std::optional<QByteArray> inner = inflateGzip(current, limits);
        if (!inner)
            return std::nullopt;
        current = std::move(*inner);
        if (current.size() <= 3)
            break;
    }
    return current;
}

} // namespace bw::data
