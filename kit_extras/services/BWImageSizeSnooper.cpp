/*
 * Finds an image's size by checking its leading bytes and reading numbers at known offsets.
 * cgSizeOfImageData tells the formats apart: JPEG goes to cgSizeOfJPEGData, which walks the
 * segments up to the frame header, while PNG and GIF hold the size at a fixed place. The byte
 * helpers check no bounds, so their callers test the length first.
 */
#include "kit_extras/services/BWImageSizeSnooper.h"

#include <algorithm>

namespace {

const unsigned char kPNGSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
const unsigned char kPNGHeaderChunkSignature[8] = {0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52};

// char may be signed; without the cast 0xFF would become a huge unsigned value.
unsigned byteAt(const QByteArray& data, qsizetype i)
{
    return static_cast<unsigned char>(data[i]);
}

quint32 bigEndian32(const QByteArray& data, qsizetype i)
{
    return (quint32(byteAt(data, i)) << 24) | (quint32(byteAt(data, i + 1)) << 16) | (quint32(byteAt(data, i + 2)) << 8)
        | quint32(byteAt(data, i + 3));
}

quint16 bigEndian16(const QByteArray& data, qsizetype i)
{
    return quint16((byteAt(data, i) << 8) | byteAt(data, i + 1));
}

quint16 littleEndian16(const QByteArray& data, qsizetype i)
{
    return quint16(byteAt(data, i) | (byteAt(data, i + 1) << 8));
}

} // namespace

QSizeF BWImageSizeSnooper::cgSizeOfImageData(const QByteArray& data)
{
    if (data.isEmpty())
        return QSizeF(0, 0);
    if (data.size() >= 2 && byteAt(data, 0) == 0xFF && byteAt(data, 1) == 0xD8)
        return cgSizeOfJPEGData(data);
    if (data.size() > 32 && std::equal(kPNGSignature, kPNGSignature + 8, data.constData(), [](unsigned char a, char b) {
            return a == static_cast<unsigned char>(b);
        }) && std::equal(kPNGHeaderChunkSignature, kPNGHeaderChunkSignature + 8, data.constData() + 8,
                         [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }))
        return QSizeF(bigEndian32(data, 16), bigEndian32(data, 20));
    // GIF sizes are little-endian: the bytes 40 01 give 0x0140, 320 pixels.
    if (data.size() >= 10 && (data.startsWith("GIF87a") || data.startsWith("GIF89a")))
        return QSizeF(littleEndian16(data, 6), littleEndian16(data, 8));
    return QSizeF(0, 0);
}

QSizeF BWImageSizeSnooper::cgSizeOfJPEGData(const QByteArray& data)
{
    const qsizetype size = data.size();
    qsizetype position = 2; // after the start-of-image marker
    while (position < size) {
        while (position < size && byteAt(data, position) != 0xFF)
            ++position;
        while (position < size && byteAt(data, position) == 0xFF) // fill bytes
            ++position;
        if (position >= size)
            break;
        const unsigned marker = byteAt(data, position);
        if ((marker & 0xFC) == 0xC0) { // C0 to C3: a frame header
            // Length (2 bytes) and sample precision (1) come first.
            if (position + 7 >= size)
                break;
            // Height precedes width in the header, hence the swapped offsets.
            return QSizeF(bigEndian16(data, position + 6), bigEndian16(data, position + 4));
        }
        // Jumping a whole segment keeps the search out of its contents, such as an embedded
        // thumbnail with its own frame header. A marker at 3 with length 16 leads to 3 + 1 + 16 =
        // 20, where the next segment starts.
        if (position + 2 >= size)
            break;
        // The length counts itself and is added to its own position.
        position = position + 1 + bigEndian16(data, position + 1);
    }
    return QSizeF(0, 0);
}
