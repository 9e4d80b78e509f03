/*
 * Checks the byte array helpers: base64, digests, AES, ASCII85, cutting and appending, and zlib.
 * The tests mostly run a table of fixed vectors and then, where a format can be read back, round
 * trips over generated data; Qt's base64 encoder and zlib's own compress serve as independent
 * references. Throughout, an empty array is a valid result and an empty optional means refused
 * input, so the two must not be mixed up when a case is added.
 */
#include "kit_extras/data/DataExtensions.h"

#include "platform/Assert.h"
#include "tests/support/platform/RecordedAssertions.h"

#include <gtest/gtest.h>

#include <QtCore/QRandomGenerator>

#include <zlib.h>

using namespace bw::data;

using testsupport::RecordedAssertions;

namespace {

// Takes numbers because a string literal turned into a QByteArray would stop at its first zero
// byte; 0xff becomes the single byte with all bits set.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The same seed gives the same bytes on each run, so a failure can be repeated. The array may
// start uninitialized because the loop writes each byte.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (auto& c : out)
        c = char(generator.bounded(256));
    return out;
}

// Records broken preconditions instead of aborting, for the time of a test.
} // namespace

TEST(DataBase64, EncodesKnownVectorsAndCutsLinesAt64)
{
    struct Case {
        QByteArray input;
        bool newlines;
        QString expected;
    };
    // 48 bytes encode to exactly 64 characters, one full line that must get no trailing break. 49
    // bytes give 68 characters, the shortest output that needs a break.
    const QByteArray b48(48, 'a');
    const QByteArray b49(49, 'a');
    const QString line(64, QLatin1Char('Y'));
    const Case cases[] = {
        {{}, true, {}},
        {"f", true, "Zg=="},
        {"fo", true, "Zm8="},
        {"foo", false, "Zm9v"},
        {"foobar", true, "Zm9vYmFy"},
        {b48, true, QString::fromLatin1(b48.toBase64())},
        {b49, true, QString::fromLatin1(b49.toBase64().left(64) + '\n' + b49.toBase64().mid(64))},
        {b49, false, QString::fromLatin1(b49.toBase64())},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64EncodedStringWithNewlines(c.input, c.newlines), c.expected) << c.input.size();
        // The variants without a flag break lines, so they are comparable only with the cases that
        // ask for newlines.
        if (c.newlines) {
            EXPECT_EQ(base64EncodedString(c.input), c.expected);
            EXPECT_EQ(dataByEncodingBase64(c.input), c.expected);
        }
        EXPECT_EQ(dataByEncodingBase64WithNewlines(c.input, c.newlines), c.expected);
    }
    EXPECT_EQ(base64EncodedString(b48).size(), 64);
    EXPECT_FALSE(base64EncodedString(b48).contains(QLatin1Char('\n')));
    // One full line, the break, and the four characters that the 49th byte takes with its padding.
    EXPECT_EQ(base64EncodedString(b49).size(), 64 + 1 + 4);
}

TEST(DataBase64, DecodesSkippingForeignCharactersAndRefusesInvalidText)
{
    struct Case {
        QString text;
        std::optional<QByteArray> expected;
    };
    // Characters outside the alphabet are skipped, even half surrogates and the full-width Z, but
    // "=" is always counted. Padding may be left out entirely: "Zm9vYg" gives "foob". If present
    // it must complete the group, so "Zg=" and "Zg===" are refused, as is anything after it. A
    // single left-over character, as in "Zm9vY", carries only 6 bits and cannot make a byte.
    const Case cases[] = {
        {"", QByteArray()},
        {"Zm9vYmFy", QByteArray("foobar")},
        {"Zm9v\nYmFy\r\n", QByteArray("foobar")},
        {"Zg==", QByteArray("f")},
        {" Z m 8 = ", QByteArray("fo")},
        {"Zm9v\u00e9YmFy", QByteArray("foobar")},
        {"Z", std::nullopt},
        {"Zg=", std::nullopt},
        {"Zg===", std::nullopt},
        {"Z=g=", std::nullopt},
        {"=Zg=", std::nullopt},
        {"Zm9v====", std::nullopt},
        {"Zg==Zg==", std::nullopt},
        {"Zm\n9vYmFy", QByteArray("foobar")},
        {"Zm9vYg", QByteArray("foob")},
        {"Zm9vYmE", QByteArray("fooba")},
        {"Zm9vY", std::nullopt},
        {QString("Zm") + QChar(0xD800) + "9v" + QChar(0xDC00), QByteArray("foo")},
        {QString::fromUtf16(u"\uFF3AZm9v"), QByteArray("foo")},
        {"////", QByteArray("\xff\xff\xff")},
        {"+/+/", QByteArray("\xfb\xff\xbf")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dataFromBase64String(c.text), c.expected) << c.text.toStdString();

    const QByteArray big = randomBytes(100000, 1);
    EXPECT_EQ(dataFromBase64String(base64EncodedString(big)), big);
    // Every tail length, with and without line breaks, against Qt's encoder.
    for (int size = 0; size <= 200; ++size) {
        const QByteArray data = randomBytes(size, quint32(size));
        const QString plain = base64EncodedStringWithNewlines(data, false);
        EXPECT_EQ(plain, QString::fromLatin1(data.toBase64())) << size;
        EXPECT_EQ(dataFromBase64String(plain), data) << size;
        // This encoder breaks lines, so the decoder has to skip up to four breaks here: 200 bytes
        // make 268 characters, which is four lines of 64 and 12 more.
        EXPECT_EQ(dataFromBase64String(base64EncodedString(data)), data) << size;
    }
}

TEST(DataDigest, KnownVectors)
{
    struct Case {
        QByteArray input;
        QString md5, sha1, sha256, sha512;
    };
    const Case cases[] = {
        {{},
         "d41d8cd98f00b204e9800998ecf8427e",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abc",
         "900150983cd24fb0d6963f7d28e17f72",
         "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(md5DigestString(c.input), c.md5);
        EXPECT_EQ(sha1DigestString(c.input), c.sha1);
        EXPECT_EQ(sha256DigestString(c.input), c.sha256);
        EXPECT_EQ(sha512DigestString(c.input), c.sha512);
        // Ties the raw digest to the text form: the string is the lower-case hex of the same
        // bytes.
        EXPECT_EQ(md5Digest(c.input).toHex(), c.md5.toLatin1());
        EXPECT_EQ(sha1Digest(c.input).size(), 20);
        EXPECT_EQ(sha256Digest(c.input).size(), 32);
        EXPECT_EQ(sha512Digest(c.input).size(), 64);
    }
    // One million "a" (FIPS 180 test vector).
    EXPECT_EQ(sha256DigestString(QByteArray(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(DataAES, WrittenDataIsSaltedAndReadsBack)
{
    // Lengths around the 16-byte AES block: nothing, less than a block, exactly one, and many. The
    // 100-character key is longer than an AES-256 key of 32 bytes, which this form accepts and the
    // older one does not.
    const QByteArray inputs[] = {{}, "x", QByteArray(16, 'b'), randomBytes(100000, 2)};
    const QString keys[] = {"", "secret", QString(100, QLatin1Char('k')), QString::fromUtf8("schl\u00fcssel")};
    for (const auto& input : inputs) {
        for (const auto& key : keys) {
            const auto first = AES256EncryptWithKey(input, key);
            const auto second = AES256EncryptWithKey(input, key);
            ASSERT_TRUE(first && second);
            EXPECT_NE(*first, *second) << "a random salt and IV for every message";
            EXPECT_TRUE(first->startsWith("QVA1"));
            EXPECT_EQ(AES256DecryptWithKey(*first, key), input);
            // A wrong key need not be noticed: either no result or different bytes will do.
            const auto wrong = AES256DecryptWithKey(*first, key + QLatin1Char('!'));
            EXPECT_TRUE(!wrong || *wrong != input);
        }
    }
}

TEST(DataAES, ReadsTheOlderZeroIvForm)
{
    struct Case {
        QByteArray cipher;
        QString key;
        std::optional<QByteArray> expected;
    };
    // The 20 characters of the first text are padded to two blocks, 32 bytes. An empty message
    // still takes one whole block of padding, so 16 bytes decrypt to an empty array, while an
    // empty cipher text is refused. The last key has 33 characters, one more than the 32 bytes of
    // an AES-256 key.
    const Case cases[] = {
        {QByteArray::fromHex("da91cad9c1818c7a6e6bd7a34bb3c41c8c0ba5d0a23deb5299c259119dc111be"), "secret",
         QByteArray("Hello, legacy world!")},
        {QByteArray::fromHex("7ec93d2a4886063169993c68f5543046"), "secret", QByteArray()},
        // Not a whole number of blocks, empty, a key too long for the older form.
        {QByteArray::fromHex("da4a9bfa20dad3f29e3c7edfef9c686c90"), "secret", std::nullopt},
        {QByteArray(), "secret", std::nullopt},
        {QByteArray::fromHex("7ec93d2a4886063169993c68f5543046"), QString(33, QLatin1Char('s')), std::nullopt},
    };
    for (const auto& c : cases) {
        // Data without the "QVA1" prefix must give the same result through the general function as
        // through the legacy one.
        EXPECT_EQ(AES256DecryptWithKey(c.cipher, c.key), c.expected) << c.cipher.toHex().toStdString();
        EXPECT_EQ(AES256DecryptLegacyWithKey(c.cipher, c.key), c.expected);
    }
    // Malformed data in the new form's frame (lengths no block cipher text can have) gives nothing.
    const QByteArray malformed[] = {"QVA1", QByteArray("QVA1") + QByteArray(32, 'x'),
                                    QByteArray("QVA1") + QByteArray(47, 'x')};
    for (const auto& m : malformed)
        EXPECT_EQ(AES256DecryptWithKey(m, "secret"), std::nullopt) << m.size();
}

TEST(DataASCII85, WritesAndReadsKnownVectors)
{
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // Four bytes become five characters, and a tail of n bytes becomes n + 1. Only a full group of
    // zeros shortens to "z"; a lone zero byte stays "!!". Digits count from "!" as 0 in base 85,
    // so "s8W-!" is 82, 23, 54, 12, 0, which adds up to 4294967295, the largest 32-bit value.
    const Case cases[] = {
        {{}, ""},
        {bytes({0, 0, 0, 0}), "z"},
        {bytes({0}), "!!"},
        {bytes({0, 0, 0, 0, 0}), "z!!"},
        {"Man is distinguished", "9jqo^BlbD-BleB1DJ+*+F(f,q"},
        {"sure.", "F*2M7/c"},
        {bytes({0xff, 0xff, 0xff, 0xff}), "s8W-!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ascii85String(c.bytes), c.text);
        EXPECT_EQ(initWithASCII85String(c.text), c.bytes) << c.text.toStdString();
    }
    // The sizes cover full groups and each tail of one to three bytes; 100001 leaves a tail of
    // one.
    for (qsizetype size : {1, 2, 3, 4, 5, 7, 1000, 100001}) {
        const QByteArray data = randomBytes(size, quint32(size));
        EXPECT_EQ(initWithASCII85String(ascii85String(data)), data) << size;
    }
}

TEST(DataASCII85, ReadingFailsWithNamedReasons)
{
    struct Case {
        QString text;
        QString reason; // empty: not ASCII, no failure reported
    };
    // The number in the reason is the character's code in octal: a space is 040 and "~" is 0176.
    // Unlike the base64 reader, this one refuses white space, and it takes no "~>" end mark. "z"
    // is allowed only between groups.
    const Case cases[] = {
        {"9jqo ^", "ASCII85: bad character in ascii85 string: 040"},
        {"9jqo^~>", "ASCII85: bad character in ascii85 string: 0176"},
        {"9j\nqo", "ASCII85: bad character in ascii85 string: 012"},
        {"9jzqo", "ASCII85: z inside ascii85 5-tuple"},
        {QString::fromUtf8("9jqo\u00e9"), ""},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so a reason from an earlier one cannot hide that nothing was
        // reported.
        ASCII85Failure failure;
        EXPECT_FALSE(initWithASCII85String(c.text, &failure).has_value());
        EXPECT_EQ(failure.reason, c.reason);
        EXPECT_EQ(failure.name, c.reason.isEmpty() ? QString() : QStringLiteral("ASCII85Error"));
    }
    // A single pending character gives nothing; five "u" overflow 32 bits and keep the low ones.
    EXPECT_EQ(initWithASCII85String("9"), QByteArray());
    // Five "u" stand for 85^5 - 1 = 4437053124, above the 32-bit limit of 4294967295. A refusal
    // would count as size 0 and fail the check.
    EXPECT_EQ(initWithASCII85String("uuuuu").value_or(QByteArray()).size(), 4);
}

TEST(DataBytes, CuttingRemovingAndSplitting)
{
    EXPECT_EQ(dataByRemovingNilCharacters(bytes({0, 0, 0x61, 0, 0, 0x62, 0})), "ab");
    EXPECT_EQ(dataByRemovingNilCharacters({}), QByteArray());
    EXPECT_EQ(dataByRemovingNilCharacters(QByteArray(10, '\0')), QByteArray());

    struct Cut {
        QByteArray data;
        char byte;
        QByteArray expected;
    };
    // The byte itself is left out of the result; if it does not occur, the whole data comes back.
    const Cut cuts[] = {
        {"abc\ndef", '\n', "abc"}, {"\nabc", '\n', ""}, {"abc", 'x', "abc"}, {{}, 'x', {}},
        {bytes({1, 0, 2}), '\0', bytes({1})},
    };
    for (const auto& c : cuts)
        EXPECT_EQ(subdataUntilByte(c.data, c.byte), c.expected);

    // The front part is returned and removed from the buffer, so each call works on what the one
    // before it left. A position equal to the size is still valid and empties the buffer.
    QByteArray buffer("hello world");
    EXPECT_EQ(splitAtPosition(buffer, 0), QByteArray());
    EXPECT_EQ(buffer, "hello world");
    EXPECT_EQ(splitAtPosition(buffer, 6), "hello ");
    EXPECT_EQ(buffer, "world");
    EXPECT_EQ(splitAtPosition(buffer, 5), "world");
    EXPECT_TRUE(buffer.isEmpty());

    // Has to exist before the two calls that break the range. Position 3 is past the two bytes and
    // -1 is before them; both must leave the buffer alone. The recorded text has to match letter
    // for letter.
    RecordedAssertions recorded;
    QByteArray small("ab");
    EXPECT_EQ(splitAtPosition(small, 3), QByteArray());
    EXPECT_EQ(splitAtPosition(small, -1), QByteArray());
    EXPECT_EQ(small, "ab");
    EXPECT_EQ(recorded.messages, QStringList({"split postion out of range", "split postion out of range"}));
}

TEST(DataBytes, AppendsUtf8TextAndFormats)
{
    QByteArray buffer("x=");
    appendString(buffer, QString::fromUtf8("\u00e9"));
    // The "%d" inside the argument must come out as it is and not be formatted a second time.
    appendFormat(buffer, QStringLiteral(" %d %@"), 42, QStringLiteral("a%d"));
    EXPECT_EQ(buffer, QByteArray("x=\xc3\xa9 42 a%d"));
    appendString(buffer, {});
    // Still 11 after appending a null string: 2 for "x=", 2 for the accented letter in UTF-8 and 7
    // for " 42 a%d".
    EXPECT_EQ(buffer.size(), 11);
}

TEST(DataZlib, RoundTripsAndRefusesForeignData)
{
    const QByteArray inputs[] = {"a", QByteArray(1000000, 'z'), randomBytes(70000, 3), "hello hello hello"};
    for (const auto& input : inputs) {
        const auto packed = deflate(input);
        ASSERT_TRUE(packed.has_value());
        EXPECT_EQ(inflate(*packed), input);
        // Other zlib writers' output reads the same.
        uLongf size = compressBound(uLong(input.size()));
        // compressBound gives the worst-case size. compress then stores the real length in size,
        // and the array is cut to it; otherwise unset bytes would follow the stream.
        QByteArray reference(qsizetype(size), Qt::Uninitialized);
        ASSERT_EQ(compress(reinterpret_cast<Bytef*>(reference.data()), &size,
                           reinterpret_cast<const Bytef*>(input.constData()), uLong(input.size())),
                  Z_OK);
        reference.resize(qsizetype(size));
        EXPECT_EQ(inflate(reference), input);
    }
    // Empty input maps to empty output both ways, without a zlib header or checksum.
    EXPECT_EQ(inflate({}), QByteArray());
    EXPECT_EQ(deflate({}), QByteArray());

    const QByteArray packed = *deflate(QByteArray(5000, 'q'));
    // Gzip bytes of "hi" (no zlib wrapper).
    const QByteArray gzip = QByteArray::fromHex("1f8b0800000000000003cbc80400ac2a93d802000000");
    // A zlib stream ends in a 4-byte checksum, so cutting 5 bytes also takes one byte of
    // compressed data. Two bytes are the header alone. Neither may pass as a shorter but complete
    // result.
    const QByteArray malformed[] = {gzip, packed.left(packed.size() - 5), packed.left(2), "not zlib at all",
                                    randomBytes(1000, 4)};
    for (const auto& m : malformed)
        EXPECT_FALSE(inflate(m).has_value()) << m.left(8).toHex().toStdString();
}
