// The user-data backup file (a file on disk anyone could have changed): never a crash, and what is
// accepted writes back to the same data. The input is tried as a whole file and, so that the checker
// behind the checksum is reached, as the body of a file with a correct checksum.
#include "store/userdata/UserDataFile.h"

#include <QtCore/QCryptographicHash>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const QByteArray& file)
{
    const qv::userdata::DecodeResult decoded = qv::userdata::decode(file);
    if (decoded.data.has_value() == !decoded.error.isEmpty())
        std::abort(); // exactly one of data and error
    if (!decoded.data)
        return;
    const qv::userdata::DecodeResult again = qv::userdata::decode(qv::userdata::encode(*decoded.data));
    if (!again.data || !(*again.data == *decoded.data))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    check(input);
    check("QuorvelUserData 1\nsha256 " + QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex() + '\n' +
          input);
    return 0;
}
