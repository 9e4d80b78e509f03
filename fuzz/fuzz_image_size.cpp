// Image sizes from untrusted header bytes: never a read outside the data, and JPEG data gives the
// same answer through both entry points.
#include "kit_extras/services/BWImageSizeSnooper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's length, so that a read past the end is caught.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QSizeF any = BWImageSizeSnooper::cgSizeOfImageData(bytes);
    const QSizeF jpeg = BWImageSizeSnooper::cgSizeOfJPEGData(bytes);
    if (any.width() < 0 || any.height() < 0 || jpeg.width() < 0 || jpeg.height() < 0)
        std::abort();
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8 && any != jpeg)
        std::abort();
    return 0;
}
