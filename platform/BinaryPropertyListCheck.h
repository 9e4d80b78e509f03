#pragma once
// A structural check of a binary property list, made before libplist reads it. libplist copies an
// object every time it is referred to, so a few hundred bytes that share one array at every level
// expand to gigabytes; and it asserts on a dictionary key holding U+0000. The check walks the
// references as libplist would, without building anything, and refuses such files up front.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>

namespace platform {

struct BinaryPropertyListLimits {
    // Objects libplist would build, at most this many per byte of the file: a file written without
    // shared collections builds fewer objects than it has bytes.
    std::uint64_t objectsPerByte = 4;
    // And never more than this, whatever the size.
    std::uint64_t maxObjects = 10'000'000;
    int maxDepth = 512;
};

// Why the bytes (starting with "bplist00") must not be handed to libplist; empty when they may.
QString binaryPropertyListDamage(const QByteArray& bytes, const BinaryPropertyListLimits& limits = {});

} // namespace platform
