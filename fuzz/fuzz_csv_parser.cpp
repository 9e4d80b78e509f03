// The CSV reader over untrusted text: never a crash, and both ways of reading agree.
#include "kit_extras/csv/BWCSVParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the separator and whether there is a header.
    static const char* const separators[] = {",", ";", "\t", "::", "ab"};
    const QString separator = QString::fromLatin1(separators[(data[0] & 0x7f) % 5]);
    const bool hasHeader = data[0] & 0x80;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    BWCSVParser all(text, separator, hasHeader);
    const std::optional<QList<BWCSVRow>> rows = all.arrayOfParsedRows();
    BWCSVParser one(text, separator, hasHeader);
    qsizetype received = 0;
    one.parseRowsForReceiver([&](const BWCSVRow& row) {
        if (!rows || received >= rows->size() || rows->at(received) != row)
            std::abort();
        ++received;
    });
    if (received != (rows ? rows->size() : 0) || (rows && rows->isEmpty()))
        std::abort();
    if (all.fieldNames() != one.fieldNames())
        std::abort();
    return 0;
}
