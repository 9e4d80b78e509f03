/*
 * Answers questions about single objects of a binary property list by decoding its bytes on each
 * call. Objects are named by index: marker() finds the offset in the offset table and decodes
 * kind, count and content position, and the other accessors build on it. Nothing here checks
 * bounds, so the bytes must have passed the damage check before the constructor runs, as it
 * already reads the trailer.
 */
#include "platform/BinaryPropertyList.h"

#include <bit>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint64_t kTrailerLength = 32;

} // namespace

BinaryPropertyList::BinaryPropertyList(const QByteArray& bytes)
    : m_data(reinterpret_cast<const unsigned char*>(bytes.constData())), m_bytes(bytes)
{
    // With fewer than 32 bytes this subtraction would wrap. m_bytes shares the caller's buffer,
    // which keeps m_data valid once the caller's own copy is gone.
    const std::uint64_t trailer = std::uint64_t(bytes.size()) - kTrailerLength;
    m_offsetSize = m_data[trailer + 6];
    m_refSize = m_data[trailer + 7];
    m_top = readUInt(trailer + 16, 8);
    m_tableStart = readUInt(trailer + 24, 8);
}

std::uint64_t BinaryPropertyList::readUInt(std::uint64_t at, std::uint64_t length) const
{
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < length; ++i)
        value = (value << 8) | m_data[at + i];
    return value;
}

BinaryPropertyList::Marker BinaryPropertyList::marker(std::uint64_t object) const
{
    const std::uint64_t offset = readUInt(m_tableStart + object * m_offsetSize, m_offsetSize);
    const std::uint8_t byte = m_data[offset];
    Marker out{byte >> 4, std::uint64_t(byte & 0x0F), offset + 1};
    const bool counted = out.kind == 0x4 || out.kind == 0x5 || out.kind == 0x6 || out.kind == 0xA || out.kind == 0xD;
    // A low nibble of 15 means the real count follows as an integer object. The bytes 5F 10 14
    // give kind 5, a length of 1 << 0 = 1 byte and a count of 20, with the content 2 bytes further
    // on.
    if (counted && out.count == 0x0F) {
        const std::uint64_t length = std::uint64_t(1) << (m_data[out.content] & 0x0F);
        out.count = readUInt(out.content + 1, length);
        out.content += 1 + length;
    }
    return out;
}

BinaryPropertyList::Kind BinaryPropertyList::kind(std::uint64_t object) const
{
    switch (marker(object).kind) {
    case 0x1:
        return Kind::Integer;
    case 0x2:
        return Kind::Real;
    case 0x5:
    case 0x6:
        return Kind::String;
    case 0x8:
        return Kind::Uid;
    case 0xA:
        return Kind::Array;
    case 0xD:
        return Kind::Dictionary;
    default:
        return Kind::Other;
    }
}

std::uint64_t BinaryPropertyList::count(std::uint64_t object) const
{
    return marker(object).count;
}

std::uint64_t BinaryPropertyList::item(std::uint64_t array, std::uint64_t i) const
{
    return reference(marker(array).content + i * m_refSize);
}

std::optional<std::uint64_t> BinaryPropertyList::value(std::uint64_t dictionary, QLatin1StringView key) const
{
    const Marker d = marker(dictionary);
    for (std::uint64_t i = 0; i < d.count; ++i) {
        const Marker k = marker(reference(d.content + i * m_refSize));
        const bool same = k.kind == 0x5 ? k.count == std::uint64_t(key.size()) &&
                                              std::memcmp(m_data + k.content, key.data(), std::size_t(k.count)) == 0
                                        : k.kind == 0x6 && string(reference(d.content + i * m_refSize)) == key;
        // All key references come before the value references: with 3 entries, the value of key 1
        // is in slot 4. Among duplicate keys the first wins.
        if (same)
            return reference(d.content + (d.count + i) * m_refSize);
    }
    return std::nullopt;
}

QString BinaryPropertyList::string(std::uint64_t object) const
{
    const Marker s = marker(object);
    if (s.kind == 0x5)
        return QString::fromUtf8(reinterpret_cast<const char*>(m_data + s.content), qsizetype(s.count));
    if (s.kind != 0x6)
        return {};
    QString out(qsizetype(s.count), Qt::Uninitialized);
    char16_t* units = reinterpret_cast<char16_t*>(out.data());
    // Units are stored high byte first. The loop must fill each one, since the string starts
    // uninitialised.
    for (std::uint64_t i = 0; i < s.count; ++i)
        units[i] = char16_t(readUInt(s.content + 2 * i, 2));
    return out;
}

double BinaryPropertyList::real(std::uint64_t object) const
{
    const Marker r = marker(object);
    if (r.kind != 0x2)
        return 0;
    // The nibble is the power of two of the length: 2 means a 4-byte float, 3 an 8-byte double.
    if (r.count == 2) {
        const std::uint32_t bits = std::uint32_t(readUInt(r.content, 4));
        return double(std::bit_cast<float>(bits));
    }
    return std::bit_cast<double>(readUInt(r.content, 8));
}

std::uint64_t BinaryPropertyList::uid(std::uint64_t object) const
{
    const Marker u = marker(object);
    // The nibble holds the byte count less one, so 0 means one byte.
    return u.kind == 0x8 ? readUInt(u.content, u.count + 1) : 0;
}

} // namespace platform
