#pragma once
// Builds binary property lists byte by byte for tests and benchmarks: references four bytes wide,
// offsets eight, so that a list may hold millions of objects or refer to one object millions of times.

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <cstdint>
#include <vector>

namespace testsupport::bplist {

inline QByteArray bigEndian(std::uint64_t value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// An object's marker byte, its count following as an integer object when it is 15 or more.
inline QByteArray marker(int kind, std::uint64_t count)
{
    return count < 15 ? QByteArray(1, char(kind << 4 | int(count))) : char(kind << 4 | 0xF) + ("\x13" + bigEndian(count, 8));
}

inline QByteArray arrayOf(const std::vector<std::uint32_t>& items)
{
    QByteArray out = marker(0xA, items.size());
    out.reserve(out.size() + 4 * qsizetype(items.size()));
    for (std::uint32_t item : items)
        out += bigEndian(item, 4);
    return out;
}

inline QByteArray integer(std::uint64_t value)
{
    return "\x13" + bigEndian(value, 8);
}

// The list of these objects, the first on top.
inline QByteArray wideBinaryList(const QList<QByteArray>& objects)
{
    QByteArray out("bplist00");
    QByteArray table;
    for (const QByteArray& object : objects) {
        table += bigEndian(std::uint64_t(out.size()), 8);
        out += object;
    }
    const std::uint64_t tableOffset = std::uint64_t(out.size());
    out += table;
    return out + QByteArray(6, '\0') + char(8) + char(4) + bigEndian(std::uint64_t(objects.size()), 8) +
           bigEndian(0, 8) + bigEndian(tableOffset, 8);
}

} // namespace testsupport::bplist
