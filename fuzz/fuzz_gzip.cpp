// Gzip inflation of untrusted bytes (release feeds): never a crash, never more output than allowed.
#include "kit/DataZlib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const bw::data::GzipLimits limits{.maxOutputBytes = 1 << 20, .maxLayers = 4};

    const std::optional<QByteArray> one = bw::data::inflateGzip(input, limits);
    if (one && one->size() > limits.maxOutputBytes)
        std::abort();
    const std::optional<QByteArray> all = bw::data::inflateGzipWhilePossible(input, limits);
    if (all && all->size() > limits.maxOutputBytes && all->size() != input.size())
        std::abort();
    // Data without the magic passes through unchanged.
    if (!bw::data::hasGzipMagic(input) && (!all || *all != input))
        std::abort();
    return 0;
}
