/*
 * Checks shortening text to a width, drawing it centred, fitting a font size to a rectangle, and
 * appending formatted text to a document. Glyph sizes depend on the installed fonts, so
 * expectations are mostly derived from font metrics at run time instead of being fixed numbers.
 * Drawing is judged by painting on a white image and taking the bounds of the changed pixels.
 * Fitted sizes are verified by measuring again: the result must fit and the next half step up must
 * not.
 */
#include "kit_extras/string/AttributedStringExtensions.h"
#include "kit_extras/string/StringDrawing.h"

#include <gtest/gtest.h>

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <cmath>
#include <limits>

using namespace bw::string;

namespace {

// A single UTF-16 unit, which is why chopped(1) further down removes exactly the ellipsis.
const QString kEllipsis = QString(QChar(0x2026));

// Qt substitutes another family if this one is not installed, so tests measure with the font they
// get and assume no particular widths.
QFont testFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12);
    return font;
}

// The bounding box of the pixels a drawing changed on a white image.
QRect paintedBounds(const std::function<void(QPainter&)>& draw, QSize size = QSize(300, 100))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read, so all drawing has reached
        // the image.
        QPainter painter(&image);
        draw(painter);
    }
    // A default QRect is null, and uniting it with a pixel yields just that pixel. If nothing was
    // drawn it stays empty, which callers test with isEmpty().
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

TEST(StringDrawing, ShortensToTheWidthWithAndWithoutEllipsis)
{
    const QFont font = testFont();
    const QFontMetricsF metrics(font);
    const QString text = QStringLiteral("The quick brown fox jumps");
    const qreal full = metrics.horizontalAdvance(text);
    const qreal ellipsisWidth = metrics.horizontalAdvance(kEllipsis);

    struct Case {
        qreal width;
        QString expected; // for the ellipsis form
    };
    // The exact full width keeps the text whole. Half a unit less than the ellipsis, zero, a
    // negative width and NaN all leave nothing, while an infinite width counts as room enough.
    const Case cases[] = {
        {full + 10, text},
        {full, text},
        {ellipsisWidth - 0.5, ""},
        {0, ""},
        {-5, ""},
        {std::numeric_limits<qreal>::quiet_NaN(), ""},
        {std::numeric_limits<qreal>::infinity(), text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortenedStringWithEllipsisForDrawingInRect(text, QRectF(0, 0, c.width, 20), font), c.expected)
            << c.width;

    // A middling width: the longest prefix plus "…" that fits, and one unit more would not.
    const qreal width = full / 2;
    const QString shortened = shortenedStringWithEllipsisForDrawingInRect(text, QRectF(0, 0, width, 20), font);
    ASSERT_TRUE(shortened.endsWith(kEllipsis));
    const QString prefix = shortened.chopped(1);
    EXPECT_TRUE(text.startsWith(prefix));
    EXPECT_LE(metrics.size(0, shortened).width(), width);
    EXPECT_GT(metrics.size(0, text.left(prefix.size() + 1) + kEllipsis).width(), width);
    EXPECT_EQ(shortenedStringWithEllipsisForDrawingInRect("", QRectF(0, 0, 0, 0), font), "");

    // Exactly the ellipsis fits: it is the last candidate.
    EXPECT_EQ(shortenedStringWithEllipsisForDrawingInRect(text, QRectF(0, 0, ellipsisWidth, 20), font), kEllipsis);

    // A huge text is shortened without measuring every prefix.
    const QString huge = QString(200000, QLatin1Char('m'));
    const QString hugeShort = shortenedStringWithEllipsisForDrawingInRect(huge, QRectF(0, 0, 100, 20), font);
    EXPECT_LE(metrics.size(0, hugeShort).width(), 100);
    // The shortened text is the kept prefix plus one ellipsis unit, so left(hugeShort.size()) is
    // one letter longer than that prefix. With 8 letters kept the size is 9, and 9 letters plus
    // the ellipsis must be too wide.
    EXPECT_GT(metrics.size(0, huge.left(hugeShort.size()) + kEllipsis).width(), 100);
}

TEST(StringDrawing, DrawsCentredOrNothing)
{
    const QFont font = testFont();
    const QRectF rect(50, 20, 200, 60);
    const QRect whole = paintedBounds(
        [&](QPainter& p) { drawCenteredInRect(p, QStringLiteral("Centred"), rect, font, Qt::black); });
    ASSERT_FALSE(whole.isEmpty());
    // Tolerances are needed because the painted pixels are compared, not the text's layout box;
    // side bearings and unused descender space shift the two apart.
    EXPECT_NEAR(whole.center().x(), rect.center().x(), 3);
    EXPECT_NEAR(whole.center().y(), rect.center().y(), 4);

    const QRect left = paintedBounds(
        [&](QPainter& p) { drawVerticalCenteredInRect(p, QStringLiteral("Left"), rect, font, Qt::black); });
    ASSERT_FALSE(left.isEmpty());
    // This form centres only vertically: the text starts at the rectangle's left edge, x = 50,
    // while its middle stays near y = 50.
    EXPECT_NEAR(left.left(), rect.left(), 3);
    EXPECT_NEAR(left.center().y(), rect.center().y(), 4);

    // Narrower than "…": nothing is drawn in either shortening form with the ellipsis; without it, a
    // rectangle narrower than any single letter draws nothing either.
    const QRectF narrow(10, 10, 1, 20);
    EXPECT_TRUE(paintedBounds([&](QPainter& p) {
                    drawShortWithEllipsisCenteredInRect(p, QStringLiteral("Hello"), narrow, font, Qt::black);
                }).isEmpty());
    EXPECT_TRUE(paintedBounds([&](QPainter& p) {
                    drawShortCenteredInRect(p, QStringLiteral("Hello"), narrow, font, Qt::black);
                }).isEmpty());
    const QRect shortened = paintedBounds([&](QPainter& p) {
        drawShortCenteredInRect(p, QStringLiteral("Hello world, a long line"), QRectF(0, 0, 60, 40), font, Qt::red);
    });
    ASSERT_FALSE(shortened.isEmpty());
    // The rectangle covers columns 0 to 59, so the limit of 61 leaves two pixels for glyphs that
    // overhang their advance width.
    EXPECT_LE(shortened.right(), 61);
}

TEST(StringDrawing, FitsTheFontSizeInHalfSteps)
{
    const QString family = testFont().family();
    const QString text = QStringLiteral("Fit me");
    // Fits at the largest size: unchanged.
    EXPECT_EQ(fontSizeForDrawinginRect(text, QRectF(0, 0, 1000, 1000), family, 12.0f), 12.0f);
    // A maximum that fits is returned as given, not rounded to a multiple of 0.5.
    EXPECT_EQ(fontSizeForDrawinginRect(text, QRectF(0, 0, 1000, 1000), family, 12.3f), 12.3f);

    const QRectF rect(0, 0, 60, 30);
    const float size = fontSizeForDrawinginRect(text, rect, family, 40.0f);
    ASSERT_GT(size, 1.0f);
    // Sizes go down from the maximum in steps of 0.5. Both 40 and 0.5 are exact in binary, so the
    // remainder can be compared with zero exactly.
    EXPECT_EQ(std::fmod(40.0f - size, 0.5f), 0.0f);
    auto fits = [&](float s) {
        QFont font(family);
        font.setPointSizeF(s);
        const QSizeF measured = sizeWithFont(text, font);
        return measured.width() <= rect.width() && measured.height() <= rect.height();
    };
    EXPECT_TRUE(fits(size));
    // Together with the line above this shows that the result is the largest fitting step, not
    // just any fitting one.
    EXPECT_FALSE(fits(size + 0.5f));

    struct Case {
        QRectF rect;
        float maxSize;
        float expected;
    };
    // The countdown ends at the first value that is not above zero: 12.0 reaches 0 after 24 steps,
    // while 12.3 passes 0.3 and ends at -0.2. A maximum of -4 is already below zero and comes back
    // unchanged. A NaN or positive infinite maximum, or a NaN width, gives 0.
    const Case cases[] = {
        {QRectF(0, 0, -1, -1), 12.0f, 0.0f},   // nothing fits: down to 0
        {QRectF(0, 0, -1, -1), 12.3f, -0.2f},  // and below zero off the grid
        {QRectF(0, 0, -10, -10), 3.0f, 0.0f},
        {QRectF(0, 0, 100, 100), 0.0f, 0.0f},
        {QRectF(0, 0, 100, 100), -4.0f, -4.0f},
        {QRectF(0, 0, 100, 100), std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {QRectF(0, 0, 100, 100), std::numeric_limits<float>::infinity(), 0.0f},
        {QRectF(0, 0, std::nan(""), 10), 5.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(fontSizeForDrawinginRect(text, c.rect, family, c.maxSize), c.expected, 1e-4)
            << c.rect.width() << " " << c.maxSize;

    // Compared exactly and outside the table, since the difference of two equal infinities is NaN
    // and cannot be held to a tolerance.
    EXPECT_EQ(fontSizeForDrawinginRect(text, rect, family, -std::numeric_limits<float>::infinity()),
              -std::numeric_limits<float>::infinity());
    // An empty text only has to fit in height; a huge maximum does not take forever, and an unknown
    // family still ends.
    const float emptySize = fontSizeForDrawinginRect("", QRectF(0, 0, 10, 10), family, 4000.0f);
    EXPECT_GT(emptySize, 0.0f);
    EXPECT_LT(emptySize, 20.0f);
    // At 1e30 a float is too coarse for subtracting 0.5 to change it, so a plain countdown from
    // there would never end.
    EXPECT_LT(fontSizeForDrawinginRect(text, rect, family, 1e30f), 40.0f);
    EXPECT_GT(fontSizeForDrawinginRect(text, rect, QStringLiteral("No Such Family 123"), 20.0f), 0.0f);

    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // This overload picks the size itself and returns it, so it must agree with the separate
    // fitting call for the same text, rectangle and maximum.
    EXPECT_EQ(drawCenteredInRect(painter, text, rect, family, 40.0f, Qt::black), size);
}

TEST(AttributedString, AppendsTextWithItsAttributes)
{
    QTextDocument document;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(QColor(Qt::red));
    bw::mutableattributedstring::appendString(document, "Hello ", bold);
    bw::mutableattributedstring::appendString(document, "world", red);
    bw::mutableattributedstring::appendString(document, "", red);
    EXPECT_EQ(document.toPlainText(), "Hello world");
    QTextCursor cursor(&document);
    // charFormat() describes the character before the cursor: position 2 reads the "e" of "Hello",
    // position 9 the "r" of "world".
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor.setPosition(9);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::red));
    // The second piece carries only its own format; bold from the first must not spill over.
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
}
