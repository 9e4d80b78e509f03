#pragma once
// Reads a binary property list where it lies, object by object, without building a tree: for files
// too large to expand (libplist copies every shared object at each reference and takes a hundred
// bytes or more per object). Only for bytes that binaryPropertyListDamage() accepted: every object
// reached from the top is known to lie inside the file.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace platform {

class BinaryPropertyList {
public:
    enum class Kind { Other, Integer, Real, String, Uid, Array, Dictionary };

    explicit BinaryPropertyList(const QByteArray& bytes);

    std::uint64_t top() const { return m_top; }
    Kind kind(std::uint64_t object) const;
    // Items of an array, entries of a dictionary.
    std::uint64_t count(std::uint64_t object) const;
    // The i-th item of an array.
    std::uint64_t item(std::uint64_t array, std::uint64_t i) const;
    // The value under a key of a dictionary, or nothing.
    std::optional<std::uint64_t> value(std::uint64_t dictionary, QLatin1StringView key) const;
    // By kind; a string keeps any U+0000 in it.
    QString string(std::uint64_t object) const;
    double real(std::uint64_t object) const;
    std::uint64_t uid(std::uint64_t object) const;

private:
    struct Marker {
        int kind;
        std::uint64_t count;
        std::uint64_t content;
    };
    Marker marker(std::uint64_t object) const;
    std::uint64_t readUInt(std::uint64_t at, std::uint64_t length) const;
    std::uint64_t reference(std::uint64_t at) const { return readUInt(at, m_refSize); }

    const unsigned char* m_data;
    QByteArray m_bytes; // kept alive
    std::uint64_t m_offsetSize = 0;
    std::uint64_t m_refSize = 0;
    std::uint64_t m_top = 0;
    std::uint64_t m_tableStart = 0;
};

} // namespace platform
