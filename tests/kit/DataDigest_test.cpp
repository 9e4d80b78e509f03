#include "kit/DataDigest.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>

// The backup files written before keep their checksums: the digest is Qt's, digit for digit.
TEST(Sha256Hex, GivesTheDigitsQtGaveForEveryLength)
{
    struct Case {
        const char* name;
        QByteArray data;
        QByteArray expected; // a published test vector, where there is one
    };
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 131) ^ (i >> 9));
    const Case cases[] = {
        {"empty", QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"a block and a byte", QByteArray(65, 'q'), {}},
        {"with NUL bytes", QByteArray("a\0b\0c", 5), {}},
        {"several megabytes", large, {}},
    };
    for (const Case& c : cases) {
        const QByteArray digits = bw::data::sha256Hex(c.data);
        EXPECT_EQ(digits, QCryptographicHash::hash(c.data, QCryptographicHash::Sha256).toHex()) << c.name;
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(digits, c.expected) << c.name;
        }
    }
}
