/*
 * Compresses bytes into gzip form in memory through a small owner of a zlib stream. Input is fed
 * in one or more pieces, output piles up in a byte array, and the piece fed with Z_FINISH has to
 * be the last because it writes the trailer.
 */
#include "tests/support/kit/GzipTestData.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

namespace {

class Deflater {
public:
    explicit Deflater(int level)
    {
        // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of
        // its own.
        if (deflateInit2(&m_stream, level, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
    }
    ~Deflater() { deflateEnd(&m_stream); }

    void feed(const char* data, uInt size, int flush)
    {
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_stream.avail_in = size;
        char buffer[65536];
        int status;
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
            m_stream.avail_out = sizeof buffer;
            status = deflate(&m_stream, flush);
            // The part of the buffer that was filled is its size less what zlib left over.
            m_out.append(buffer, qsizetype(sizeof buffer - m_stream.avail_out));
        } while (m_stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    QByteArray result() const { return m_out; }

private:
    // Zeroed because deflateInit2 reads the allocator fields, where null selects zlib's defaults.
    z_stream m_stream{};
    QByteArray m_out;
};

} // namespace

QByteArray gzipCompress(const QByteArray& plain, int level)
{
    Deflater deflater(level);
    deflater.feed(plain.constData(), uInt(plain.size()), Z_FINISH);
    return deflater.result();
}

QByteArray gzipOfZeros(std::int64_t count)
{
    Deflater deflater(1);
    const QByteArray slice(1 << 20, '\0');
    while (count > 0) {
        const std::int64_t n = std::min<std::int64_t>(count, slice.size());
        // Subtracted before feeding so that the last slice is known: 2,621,440 zeros go as
        // 1,048,576, 1,048,576 and 524,288, and just the third finishes the stream.
        count -= n;
        deflater.feed(slice.constData(), uInt(n), count > 0 ? Z_NO_FLUSH : Z_FINISH);
    }
    return deflater.result();
}

} // namespace testsupport
