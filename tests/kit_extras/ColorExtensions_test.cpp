/*
 * Checks colours built from hex text, integer components, 16-bit dictionary entries and random
 * numbers, and the way back from a colour to text. Most builders are judged through one helper
 * that demands a valid, opaque colour with exact 8-bit channels. The recurring rule is that
 * out-of-range input is clamped, while missing or unknown input gives an invalid colour. The
 * dictionary test swaps the global assertion handler for each case and puts the old one back.
 */
#include "kit_extras/image/ColorExtensions.h"

#include "platform/Assert.h"

#include <gtest/gtest.h>

#include <limits>

using namespace bw::color;

namespace {

struct Rgb {
    int red, green, blue;
};

// Demands full opacity as well as the channels, so every caller also tests alpha. The ASSERT
// leaves this helper alone and the calling test goes on, which is why each message carries the
// label of its case.
void expectRgb(const QColor& color, Rgb expected, const QString& what)
{
    ASSERT_TRUE(color.isValid()) << what.toStdString();
    EXPECT_EQ(color.alpha(), 255) << what.toStdString();
    EXPECT_EQ(color.red(), expected.red) << what.toStdString();
    EXPECT_EQ(color.green(), expected.green) << what.toStdString();
    EXPECT_EQ(color.blue(), expected.blue) << what.toStdString();
}

} // namespace

TEST(ColorExtensions, HexStringsReadTheirLeadingHexadecimalDigits)
{
    struct Case {
        QString text;
        Rgb rgb;
    };
    // The digits form one number whose low 24 bits are the colour, so short text fills from the
    // right: "#12" sets blue to 0x12 and leaves red and green at 0. Reading stops at the first
    // character that is no hex digit, and text without any digits gives black, not an invalid
    // colour.
    const Case cases[] = {
        {QStringLiteral("#FF8000"), {255, 128, 0}},
        {QStringLiteral("FF8000"), {255, 128, 0}},
        {QStringLiteral("#ff8000"), {255, 128, 0}},
        {QString(), {0, 0, 0}},
        {QStringLiteral("#"), {0, 0, 0}},
        {QStringLiteral("xyz"), {0, 0, 0}},
        {QStringLiteral("##FF8000"), {0, 0, 0}},                // only one "#" is dropped
        {QStringLiteral("#12"), {0, 0, 0x12}},
        {QStringLiteral("0x00ff00"), {0, 255, 0}},
        {QStringLiteral("#ff8000zz"), {255, 128, 0}},
        {QStringLiteral(" 336699"), {0x33, 0x66, 0x99}},
        {QStringLiteral("#1FF8000"), {255, 128, 0}},            // bits above 23 are not read
        {QStringLiteral("FFFFFFFFFFFF"), {255, 255, 255}},      // beyond 32 bits
        {QStringLiteral("\u00e9\u00e9"), {0, 0, 0}},
    };
    for (const Case& c : cases)
        expectRgb(colorWithHexString(c.text), c.rgb, c.text);
    // The expected value is narrowed to float first because a float channel widened to double
    // would differ from 128 / 255.0 by more than this comparison allows.
    EXPECT_DOUBLE_EQ(colorWithHexString(QStringLiteral("#FF8000")).greenF(), float(128 / 255.0));
}

TEST(ColorExtensions, HexadecimalTextOfColours)
{
    struct Case {
        QColor color;
        std::optional<QString> text;
    };
    // The third row pins the conversion: 65469 / 65535 is about 0.999, and times 255 that is
    // 254.7, which simply cut off would give fe instead of ff. Its green lies just under one half
    // and must give 7f, not 80. An invalid colour has no text at all, so callers must check the
    // optional.
    const Case cases[] = {
        {Qt::white, QStringLiteral("#ffffff")},
        {Qt::black, QStringLiteral("#000000")},
        {QColor(QRgba64::fromRgba64(65469, 32767, 0, 65535)), QStringLiteral("#ff7f00")}, // 0.999 is ff; truncated
        {QColor::fromRgbF(1.0f, 128 / 255.0f, 0.0f), QStringLiteral("#ff8000")},
        {QColor::fromRgbF(1.5f, -0.25f, 0.2f), QStringLiteral("#ff0033")},  // out of range: clamped
        {QColor::fromHsv(120, 255, 255), QStringLiteral("#00ff00")},
        {QColor(0, 0, 255, 10), QStringLiteral("#0000ff")},                // alpha is not written
        {QColor(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexadecimalStringValue(c.color), c.text) << c.text.value_or(QStringLiteral("none")).toStdString();
    EXPECT_EQ(hexadecimalStringValue(colorWithHexString(QStringLiteral("#FF8000"))), QStringLiteral("#ff8000"));
}

TEST(ColorExtensions, ComponentColoursAreOpaqueAndClamped)
{
    expectRgb(colorWithRedInt(255, 128, 0, 0), {255, 128, 0}, QStringLiteral("alpha 0 still opaque"));
    // Values above 255 stop at 255. Keeping just the low byte would turn 300 into 44.
    expectRgb(colorWithRedInt(300, 65535, 0), {255, 255, 0}, QStringLiteral("beyond 255"));
    expectRgb(colorWithWhiteInt(51, 7), {51, 51, 51}, QStringLiteral("white"));
    // The 16-bit range maps onto 8 bits: 65535 becomes 255, and 32768, just over half, becomes
    // 128.
    expectRgb(colorWithQuickDrawRed(65535, 0, 32768), {255, 0, 128}, QStringLiteral("16-bit"));
    EXPECT_DOUBLE_EQ(colorWithQuickDrawRed(65535, 0, 0).redF(), 1.0);
}

TEST(ColorExtensions, QuickDrawDictionaries)
{
    const QString key = QStringLiteral("background");
    // The three entries share the key as prefix, and numbers may be stored as integers or as
    // doubles.
    const QVariantMap complete{{key + ".red", 65535}, {key + ".green", 0}, {key + ".blue", 32768.0}};
    expectRgb(colorWithQuickDrawColorInDictionary(complete, key), {255, 0, 128}, QStringLiteral("complete"));
    // 70000 is cut to 65535 and so gives 255, while -3 and NaN both give 0. Bad numbers still make
    // a valid colour; a missing entry does not.
    const QVariantMap outOfRange{{key + ".red", 70000}, {key + ".green", -3},
        {key + ".blue", std::numeric_limits<double>::quiet_NaN()}};
    expectRgb(colorWithQuickDrawColorInDictionary(outOfRange, key), {255, 0, 0}, QStringLiteral("clamped"));

    struct Case {
        QVariantMap dictionary;
        QString message;
    };
    // Components are looked up in the order red, green, blue, and the first gap ends the work.
    // That is why the empty dictionary reports red alone and not three messages.
    const Case cases[] = {
        {{{key + ".green", 1}, {key + ".blue", 1}}, QStringLiteral("No red value in color dictionary")},
        {{{key + ".red", 1}, {key + ".blue", 1}}, QStringLiteral("No green value in color dictionary")},
        {{{key + ".red", 1}, {key + ".green", 1}}, QStringLiteral("No blue value in color dictionary")},
        {{}, QStringLiteral("No red value in color dictionary")},
    };
    for (const Case& c : cases) {
        QStringList messages;
        // The handler captures messages by reference, so it must be removed before the loop body
        // ends. The check in between is an EXPECT for the same reason: an ASSERT would return
        // early and leave the handler installed.
        const auto previous = platform::setAssertionHandler(
            [&](const platform::AssertionFailure& failure) { messages.append(failure.message); });
        EXPECT_FALSE(colorWithQuickDrawColorInDictionary(c.dictionary, key).isValid());
        platform::setAssertionHandler(previous);
        EXPECT_EQ(messages, QStringList{c.message});
    }
}

TEST(ColorExtensions, RandomColoursComeFromThreeNumbers)
{
    // Each number is reduced before use. 0x1FF keeps its low 8 bits for the hue, 255 / 256. 0xFF
    // keeps 7 bits, so saturation is 127 / 256 + 0.5, and 0x100 reduces to 0, which leaves the
    // value at its minimum of 0.5.
    const QColor color = colorFromRandomNumbers(0x1FF, 0xFF, 0x100);
    EXPECT_NEAR(color.hsvHueF(), 255 / 256.0, 1e-4);
    EXPECT_NEAR(color.hsvSaturationF(), 127 / 256.0 + 0.5, 1e-4);
    EXPECT_NEAR(color.valueF(), 0.5, 1e-4);
    for (int i = 0; i < 200; ++i) {
        const QColor random = randomColor();
        ASSERT_TRUE(random.isValid());
        EXPECT_EQ(random.alpha(), 255);
        // The small tolerance covers QColor storing channels as 16-bit integers, which can shift
        // 0.5 slightly. The upper limit needs none, since 127 / 256 + 0.5 stays clearly below 1.
        EXPECT_GE(random.hsvSaturationF(), 0.5f - 1e-4f);
        EXPECT_LT(random.hsvSaturationF(), 1.0f);
        EXPECT_GE(random.valueF(), 0.5f - 1e-4f);
        EXPECT_LT(random.valueF(), 1.0f);
    }
}

TEST(ColorExtensions, SystemEffects)
{
    const QColor accent(53, 132, 228);
    EXPECT_EQ(bw_colorWithSystemEffect(accent, SystemEffectNone), accent);
    // Effect codes outside the known set, negative ones included, return the colour unchanged
    // rather than an invalid one.
    EXPECT_EQ(bw_colorWithSystemEffect(accent, 99), accent);
    EXPECT_EQ(bw_colorWithSystemEffect(accent, -1), accent);
    EXPECT_NEAR(bw_colorWithSystemEffect(accent, SystemEffectDisabled).alphaF(), 0.5, 0.01);
    for (const auto effect : {SystemEffectPressed, SystemEffectDeepPressed, SystemEffectRollover}) {
        const QColor changed = bw_colorWithSystemEffect(accent, effect);
        EXPECT_TRUE(changed.isValid());
        // rgb() leaves out the real alpha, so an effect that changed nothing but transparency
        // would fail here.
        EXPECT_NE(changed.rgb(), accent.rgb()) << effect;
    }
    // An invalid colour stays invalid through an effect, and an empty or unknown name gives an
    // invalid colour too, so isValid is the check for callers.
    EXPECT_FALSE(bw_colorWithSystemEffect(QColor(), SystemEffectRollover).isValid());
    EXPECT_FALSE(bw_colorNamed(QString()).isValid());
    EXPECT_FALSE(bw_colorNamed(QStringLiteral("noSuchColour")).isValid());
}
