/*
 * Checks gzip inflation, for a single layer with inflateGzip and for nested layers with
 * inflateGzipWhilePossible. Failure is an empty optional, which is distinct from empty content.
 * The limits on output size and layer count must turn oversized input into a failure, not into a
 * shortened result.
 */
#include "kit/DataZlib.h"
#include "tests/support/kit/GzipTestData.h"

#include <gtest/gtest.h>

#include <QtCore/QRandomGenerator>

using bw::data::GzipLimits;
using bw::data::inflateGzip;
using bw::data::inflateGzipWhilePossible;
using testsupport::gzipCompress;

namespace {

const QByteArray kXml = "<?xml version=\"1.0\"?><rss><channel><title>Releases</title></channel></rss>";

QByteArray randomBytes(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run. Random content hardly shrinks, so the
    // compressed stream stays long enough to be cut in the middle.
    QRandomGenerator gen(42);
    for (char& c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

} // namespace

TEST(InflateGzip, OneLayerAndPassThrough)
{
    struct Case {
        const char* name;
        QByteArray input;
        std::optional<QByteArray> expected;
    };
    const QByteArray magicOnly("\x1f\x8b\x08", 3);
    const Case cases[] = {
        {"plain xml unchanged", kXml, kXml},
        {"empty stays empty", QByteArray(), QByteArray()},
        {"gzip of xml", gzipCompress(kXml), kXml},
        {"gzip of empty content", gzipCompress(QByteArray()), QByteArray()},
        {"two members give the first only", gzipCompress("first") + gzipCompress("second"), QByteArray("first")},
        {"not gzip", QByteArray("this is no gzip data at all"), std::nullopt},
        {"magic only", magicOnly, std::nullopt},
        {"zlib wrapper instead of gzip", QByteArray::fromHex("789c4b4c4a0600024d0127"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These two rows carry no gzip magic, so the repeated form hands them back unchanged. The
        // second goes on to the strict single-layer check, where the same text is a failure.
        if (c.name == std::string("plain xml unchanged") || c.name == std::string("not gzip")) {
            EXPECT_EQ(inflateGzipWhilePossible(c.input), std::optional<QByteArray>(c.input));
            if (c.name == std::string("plain xml unchanged"))
                continue;
        }
        EXPECT_EQ(inflateGzip(c.input), c.expected);
    }
}

TEST(InflateGzip, TruncatedOrCorruptStreamGivesNothing)
{
    const QByteArray full = gzipCompress(randomBytes(10000));
    // A gzip stream ends in an eight-byte trailer. Cutting 9 bytes removes it and the last byte of
    // data, while cutting 1 leaves all the data but an incomplete trailer, which must fail too.
    for (qsizetype cut : {qsizetype(4), qsizetype(10), full.size() / 2, full.size() - 9, full.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(inflateGzip(full.left(cut)).has_value());
        EXPECT_FALSE(inflateGzipWhilePossible(full.left(cut)).has_value());
    }
    QByteArray corrupt = full;
    // The trailer holds four bytes of CRC, then four of length, so the sixth byte from the end
    // lies in the CRC.
    corrupt[corrupt.size() - 6] = char(corrupt[corrupt.size() - 6] ^ 0x55); // CRC no longer matches
    EXPECT_FALSE(inflateGzip(corrupt).has_value());
}

TEST(InflateGzip, HighRatioContentGrowsTheBufferAsOftenAsNeeded)
{
    // 200000 lines of 7 bytes make 1.4 million bytes.
    QByteArray content;
    for (int i = 0; i < 200000; ++i)
        content += "line " + QByteArray::number(i % 7) + '\n';
    const QByteArray compressed = gzipCompress(content, 9);
    // Makes sure the content is over 20 times its compressed size, so that a buffer sized after
    // the input has to grow.
    ASSERT_GT(content.size(), compressed.size() * 20);
    EXPECT_EQ(inflateGzip(compressed), content);
}

TEST(InflateGzipWhilePossible, RemovesEveryLayer)
{
    const QByteArray twice = gzipCompress(gzipCompress(kXml));
    EXPECT_EQ(inflateGzipWhilePossible(twice), kXml);
    // inflateGzip takes off one layer only, so the inner gzip stream comes back as it was.
    EXPECT_EQ(inflateGzip(twice), gzipCompress(kXml));

    QByteArray five = kXml;
    for (int i = 0; i < 5; ++i)
        five = gzipCompress(five);
    EXPECT_EQ(inflateGzipWhilePossible(five), kXml);
    // Five layers against a limit of four: the call fails and doesn't return the half-unwrapped
    // data.
    EXPECT_FALSE(inflateGzipWhilePossible(five, GzipLimits{.maxOutputBytes = 1 << 20, .maxLayers = 4}));

    // A layer whose content is 3 bytes or shorter ends the unwrapping even if it is the magic.
    const QByteArray magicOnly("\x1f\x8b\x08", 3);
    EXPECT_EQ(inflateGzipWhilePossible(gzipCompress(magicOnly)), magicOnly);
    EXPECT_EQ(inflateGzipWhilePossible(magicOnly), magicOnly);

    // A failing inner layer fails the whole.
    const QByteArray brokenInner = gzipCompress(gzipCompress(kXml).left(20));
    // The outer layer is whole, but its content still starts with the gzip magic and so is treated
    // as a layer, which then ends after 20 bytes.
    EXPECT_FALSE(inflateGzipWhilePossible(brokenInner).has_value());
}

TEST(InflateGzip, BombIsRefusedAtTheLimit)
{
    // 1 GB of zeros compresses to a few MB; inflation stops at the output limit.
    const QByteArray bomb = testsupport::gzipOfZeros(std::int64_t(1) << 30);
    // Guards the test itself: the input must be small for its refusal to be due to the output.
    ASSERT_LT(bomb.size(), 8 << 20);
    EXPECT_FALSE(inflateGzip(bomb).has_value());
    EXPECT_FALSE(inflateGzipWhilePossible(bomb).has_value());

    // Nested: small layers whose innermost content is large.
    const QByteArray nested = gzipCompress(testsupport::gzipOfZeros(std::int64_t(200) << 20));
    // The outer layer yields little, so the limit has to be applied to the inner layer as well.
    EXPECT_FALSE(inflateGzipWhilePossible(nested).has_value());

    // Exactly at the limit is still fine; one byte over is not.
    const GzipLimits small{.maxOutputBytes = 4096, .maxLayers = 8};
    EXPECT_EQ(inflateGzip(testsupport::gzipOfZeros(4096), small), QByteArray(4096, '\0'));
    EXPECT_FALSE(inflateGzip(testsupport::gzipOfZeros(4097), small).has_value());
}
