/*
 * Checks printf-like formatting extended with %@, which takes a value of many kinds. The arguments
 * come either as a list of variants or as variadic parameters, and inserted text is never read as
 * a format again.
 */
#include "kit/BWStringFormat.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>

using bw::stringWithFormat;

TEST(BWStringFormat, FillsEachConversionOnce)
{
    struct Case {
        QString format;
        QVariantList arguments;
        QString expected;
    };
    // %d keeps the low 32 bits, so 4294967297, which is 2^32 + 1, prints as 1. A missing or
    // invalid argument prints as (null), a surplus one is ignored, and an unknown conversion or a
    // lone % at the end stays as written.
    const Case cases[] = {
        {"%@", {"100% sure %@ %d"}, "100% sure %@ %d"},
        {"File %@ could not be opened: %@", {"/tmp/a%20b", "Permission denied"},
         "File /tmp/a%20b could not be opened: Permission denied"},
        {"%d of %ld, %lu left", {3, qlonglong(1) << 40, qulonglong(18446744073709551615ULL)},
         "3 of 1099511627776, 18446744073709551615 left"},
        {"%d", {qlonglong(4294967297LL)}, "1"}, // a 32-bit value
        {"%d", {-5}, "-5"},
        {"%06lu", {qulonglong(42)}, "000042"},
        {"%06lu", {qulonglong(1234567)}, "1234567"},
        {"[%5d|%-5d|%05d]", {12, 12, -12}, "[   12|12   |-0012]"},
        {"%@ and %@", {1.5, true}, "1.5 and 1"},
        {"%@", {qlonglong(7)}, "7"},
        {"%.2f%%", {12.345}, "12.35%"},
        {"%x/%X", {255, 255}, "ff/FF"},
        {"%@ %@", {"only one"}, "only one (null)"},
        {"%@", {QVariant()}, "(null)"},
        {"100%", {}, "100%"},
        {"%y stays", {}, "%y stays"},
        {"", {"ignored"}, ""},
        {"%@", {QStringList{"a", "b c"}}, "(\n    a,\n    \"b c\"\n)"},
        {"%@", {QVariantMap{{"key", 1}, {"other key", QVariantList{}}}}, "{\n    key = 1;\n    \"other key\" = (\n    );\n}"},
        {"%@", {QByteArray("\x01\xff", 2)}, "<01ff>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        EXPECT_EQ(stringWithFormat(c.format, c.arguments), c.expected);
    }
}

TEST(BWStringFormat, VariadicArgumentsKeepTheirKinds)
{
    // The short keeps its sign, and the %@ inside the fourth argument is left alone.
    EXPECT_EQ(stringWithFormat(QStringLiteral("%@: %d, %lu, %@, %@"), "name", short(-3), size_t(9), QStringLiteral("q%@"), 0.1),
              "name: -3, 9, q%@, 0.1");
    // 2^40 doesn't fit in 32 bits, so a narrowed argument would show here.
    const long long big = 1LL << 40;
    EXPECT_EQ(stringWithFormat(QStringLiteral("%ld"), big), "1099511627776");
}
