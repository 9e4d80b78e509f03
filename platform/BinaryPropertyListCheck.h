#pragma once
// A structural check of a binary property list, made before libplist reads it. libplist copies an
// object every time it is referred to, so a few hundred bytes that share one array at every level
// expand to gigabytes; and it asserts on a dictionary key holding U+0000. The check works out what
// libplist would build, walking each collection once (linear in the file), and refuses such files
// up front.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>

namespace platform {

struct BinaryPropertyListLimits {
    // Objects libplist builds, each shared one copied at every reference: at most this many per
    // object the file spells out (its top object and one per reference, which is what a list
    // without shared collections builds), plus a fixed allowance for a little sharing in small files.
    std::uint64_t expansionFactor = 2;
    std::uint64_t expansionAllowance = 100'000;
    // And never more than the program can afford in memory and time, whatever the size.
    std::uint64_t maxObjects = 1'000'000;
    // Bytes of the strings and data libplist copies, likewise.
    std::uint64_t maxContentBytes = 16ull << 20;
    int maxDepth = 512;
};

// Why the bytes (starting with "bplist00") must not be handed to libplist; empty when they may.
QString binaryPropertyListDamage(const QByteArray& bytes, const BinaryPropertyListLimits& limits = {});

} // namespace platform
