/*
 * Runs the image functions on small pictures painted in memory and checks the size and single
 * pixels of what comes back. Flat colours and four coloured quadrants serve as input, so one pixel
 * read well inside an area tells which part of the picture ended up there. Zero, negative,
 * infinite, NaN and very large sizes are tried beside ordinary ones, mostly to get a null image.
 * Objects that capture log lines or broken preconditions are created before the calls they watch.
 */
#include "kit_extras/image/ImageExtensions.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "tests/support/platform/RecordedAssertions.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <zlib.h>

#include <cmath>
#include <limits>

using namespace bw::image;

using testsupport::RecordedAssertions;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

QImage solid(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Four quadrants: red top left, green top right, blue bottom left, yellow bottom right.
QImage quadrants(int w, int h)
{
    QImage image = solid(w, h, Qt::red);
    QPainter painter(&image);
    // The right and lower parts take what halving leaves over, so odd sizes get no gap: a width of
    // 5 splits into 2 and 3. Red is simply what the other three do not cover.
    painter.fillRect(QRect(w / 2, 0, w - w / 2, h / 2), Qt::green);
    painter.fillRect(QRect(0, h / 2, w / 2, h - h / 2), Qt::blue);
    painter.fillRect(QRect(w / 2, h / 2, w - w / 2, h - h / 2), Qt::yellow);
    return image;
}

// A picture whose point size is 20,000 × 20,000 while it holds only 20 × 20 pixels.
QImage hugeInPoints()
{
    QImage image = solid(20, 20, Qt::red);
    // The point size is pixels divided by this ratio: 20 / 0.001 = 20,000 on each side, a size
    // newBitmap refuses.
    image.setDevicePixelRatio(0.001);
    return image;
}

// The colour comes back without premultiplied alpha, so it can be compared with qRgb values
// directly.
QRgb at(const QImage& image, int x, int y)
{
    return image.pixel(x, y);
}

} // namespace

TEST(ImageExtensions, CenteredRectScalesToFitFloorsAndMovesByHalfAPoint)
{
    struct Case {
        QSizeF image;
        QRectF rect;
        std::optional<QRectF> expected;
    };
    // In the first row the scale is the smaller of 60/100 and 60/50, so 0.6, giving 60 × 30.
    // Centring leaves 15 above, and the half point makes it (0.5, 15.5). In the fourth row the
    // scale is 0.01, so the width 0.03 floors to 0 and there is no rectangle.
    const Case cases[] = {
        {{100, 50}, {0, 0, 60, 60}, QRectF(0.5, 15.5, 60, 30)},
        {{10, 10}, {0, 0, 40, 20}, QRectF(10.5, 0.5, 20, 20)},     // grows as well as shrinks
        {{30, 20}, {5, 7, 30, 20}, QRectF(5.5, 7.5, 30, 20)},
        {{3, 1000}, {0, 0, 100, 10}, std::nullopt},                // width floors to 0
        {{0, 50}, {0, 0, 60, 60}, std::nullopt},
        {{100, 50}, {0, 0, 0, 0}, std::nullopt},
        {{100, 50}, {0, 0, kNaN, 60}, std::nullopt},
        {{100, 50}, {0, 0, kInf, kInf}, std::nullopt},
        {{kNaN, 50}, {0, 0, 60, 60}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto rect = centeredRect(c.image, c.rect);
        EXPECT_EQ(rect.has_value(), c.expected.has_value()) << c.image.width() << "x" << c.image.height();
        if (rect && c.expected) {
            EXPECT_EQ(*rect, *c.expected);
        }
    }
}

TEST(ImageExtensions, DrawCenteredInRectDrawsTheFittedImageAndItsFrame)
{
    const QImage image = solid(100, 50, Qt::red);
    QImage canvas = newBitmap({60, 60});
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&canvas);
        drawCenteredInRect(painter, image, QRectF(0, 0, 60, 60), QPainter::CompositionMode_SourceOver, 1.0f, Qt::blue);
    }
    // The fitted image covers about rows 15 to 45, so the middle is red while rows 5 and 55 stay
    // untouched.
    EXPECT_EQ(at(canvas, 30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(at(canvas, 30, 5)), 0);
    EXPECT_EQ(qAlpha(at(canvas, 30, 55)), 0);
    EXPECT_EQ(qBlue(at(canvas, 30, 15)), 255); // the frame on the top edge
    EXPECT_EQ(pointSize(image), QSizeF(100, 50));

    QImage faint = newBitmap({60, 60});
    {
        QPainter painter(&faint);
        // Half opacity leaves an alpha near 128. The two calls after it, with a null image and a
        // NaN rectangle, must draw nothing, or the alpha would be off.
        drawCenteredInRect(painter, image, QRectF(0, 0, 60, 60), QPainter::CompositionMode_SourceOver, 0.5f);
        drawCenteredInRect(painter, QImage(), QRectF(0, 0, 60, 60));
        drawCenteredInRect(painter, image, QRectF(0, 0, kNaN, 60));
    }
    EXPECT_NEAR(qAlpha(at(faint, 30, 30)), 128, 2);
}

TEST(ImageExtensions, ReducedImageIsTheSameImageWhenItFitsElseShownSmaller)
{
    const QImage image = solid(100, 50, Qt::red);
    // Equal cache keys mean that the very same image data is returned and no copy was made.
    EXPECT_EQ(reducedImageOfSize(image, {200, 200}).cacheKey(), image.cacheKey());
    const QImage reduced = reducedImageOfSize(image, {50, 50});
    EXPECT_EQ(pointSize(reduced), QSizeF(50, 25));
    // Only the device pixel ratio changes: 100 pixels shown over 50 points, so a ratio of 2.
    EXPECT_EQ(reduced.size(), QSize(100, 50)); // no pixels resampled
    // Here the height decides: 20/50 = 0.4, so 40 × 20 points. The comparison allows for rounding
    // because the size is worked out from the ratio.
    const QSizeF lower = reducedImageOfSize(image, {100, 20}).deviceIndependentSize();
    EXPECT_NEAR(lower.width(), 40, 1e-4);
    EXPECT_NEAR(lower.height(), 20, 1e-4);
    EXPECT_TRUE(reducedImageOfSize(image, {0, 0}).isNull());
    // A NaN limit restricts nothing, unlike a limit of zero, which gives a null image.
    EXPECT_EQ(reducedImageOfSize(image, {kNaN, kNaN}).cacheKey(), image.cacheKey());
    EXPECT_TRUE(reducedImageOfSize(QImage(), {10, 10}).isNull());

    EXPECT_EQ(reducedSize({100, 50}, {50, 50}), QSizeF(50, 25));
    EXPECT_EQ(reducedSize({50, 100}, {50, 50}), QSizeF(25, 50));
}

TEST(ImageExtensions, ResamplingMakesBitmapsOfTruncatedSizesAndRefusesAbsurdOnes)
{
    const QImage image = quadrants(100, 50);
    struct Case {
        QSizeF size;
        QSize pixels; // empty: a null image
    };
    // Fractions are cut off, not rounded: 10.7 becomes 10, and 0.5 becomes 0, which is no bitmap.
    // The last row holds only 40,000 pixels, so it is refused for the length of its side and not
    // for its area.
    const Case cases[] = {
        {{3, 4}, {3, 4}},
        {{10.7, 5.9}, {10, 5}},
        {{0, 0}, {}},
        {{0.5, 10}, {}},
        {{-5, 10}, {}},
        {{kNaN, 10}, {}},
        {{kInf, 10}, {}},
        {{20000, 20000}, {}},
        {{40000, 1}, {}},
    };
    for (const Case& c : cases) {
        const QImage resampled = resampledImageOfSize(image, c.size);
        // A null image reports 0 × 0 while a default QSize is -1 × -1, so both sides are turned
        // into the same empty value first.
        EXPECT_EQ(resampled.isNull() ? QSize() : resampled.size(), c.pixels.isEmpty() ? QSize() : c.pixels) << c.size.width();
        EXPECT_TRUE(scaledImageWithSize(image, c.size).size() == resampled.size());
    }
    EXPECT_EQ(resampledImageOfSize(QImage(), {4, 4}).size(), QSize(4, 4)); // blank
    // Unlike reducedImageOfSize, this makes new pixels: 50 × 25 of them. The next line shows that
    // a larger maximum does not enlarge the image.
    EXPECT_EQ(reducedAndResampledImageOfMaximumSize(image, {50, 50}).size(), QSize(50, 25));
    EXPECT_EQ(reducedAndResampledImageOfMaximumSize(image, {500, 500}).size(), QSize(100, 50));
    EXPECT_TRUE(reducedAndResampledImageOfMaximumSize(QImage(), {50, 50}).isNull());
}

TEST(ImageExtensions, ScalingStretchesAndWarnsAboutTinySizes)
{
    const QImage image = quadrants(100, 50);
    // The proportions are not kept: twice as wide as high becomes square. The points read lie far
    // from the borders at 20, where smoothing may mix colours.
    const QImage scaled = scaledImageWithSize(image, {40, 40});
    ASSERT_EQ(scaled.size(), QSize(40, 40));
    EXPECT_EQ(at(scaled, 5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(at(scaled, 35, 5), qRgb(0, 255, 0));
    EXPECT_EQ(at(scaled, 5, 35), qRgb(0, 0, 255));
    // Without interpolation the pixel right beside the border at 5 is still pure red.
    const QImage hard = scaledImageWithSize(image, {10, 10}, InterpolationNone);
    EXPECT_EQ(at(hard, 4, 4), qRgb(255, 0, 0));

    platform::LogCapture log;
    EXPECT_TRUE(scaledImageWithSize(image, {0.5, 10}).isNull());
    // The warning shows the size as it was asked for, before fractions are cut off.
    EXPECT_TRUE(log.contains(QStringLiteral(
        "-[NSImage (BWExtensions_Private) scaledImageWithSize:useInterpolation:] warning -- image size too small: {0.5, 10}")));
}

TEST(ImageExtensions, ThumbnailsAndCanvasesCentreTheImage)
{
    const QImage image = solid(100, 50, Qt::red);
    const QImage thumbnail = thumbnailOfSize(image, {60, 60});
    ASSERT_EQ(thumbnail.size(), QSize(60, 60));
    EXPECT_EQ(at(thumbnail, 30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(at(thumbnail, 30, 5)), 0);

    // The same fit as the thumbnail, but the strips above and below take the background colour and
    // do not stay transparent.
    const QImage canvas = imageWithCanvasSize(image, {60, 60}, Qt::white);
    ASSERT_EQ(canvas.size(), QSize(60, 60));
    EXPECT_EQ(at(canvas, 30, 5), qRgb(255, 255, 255));
    EXPECT_EQ(at(canvas, 30, 30), qRgb(255, 0, 0));

    platform::LogCapture log;
    EXPECT_TRUE(thumbnailOfSize(image, {0, 5}).isNull());
    EXPECT_TRUE(imageWithCanvasSize(image, {5, 0.25}, Qt::white).isNull());
    EXPECT_TRUE(thumbnailOfSize(image, {20000, 20000}).isNull());
    EXPECT_TRUE(imageWithCanvasSize(image, {kNaN, kNaN}, Qt::white).isNull());
    // The two warnings are punctuated differently, so each text has to be matched as it stands.
    EXPECT_TRUE(log.contains(QStringLiteral("-[NSImage (BWExtensions_Private) thumbnailOfSize:]warning: image size too small: {0, 5}")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "-[NSImage (BWExtensions_Private) imageWithCanvasSize:backgroundColor:] warning -- image size too small: {5, 0.25}")));
    // No image to draw still gives a blank thumbnail of the requested size, as resampling does
    // above.
    EXPECT_EQ(thumbnailOfSize(QImage(), {8, 8}).size(), QSize(8, 8));
}

TEST(ImageExtensions, RotationTurnsCounterClockwiseAboutTheCentre)
{
    const QImage image = quadrants(30, 20);
    const QImage quarter = rotateByAngle(image, 90);
    // A quarter turn swaps the sides, so nothing is cut off.
    ASSERT_EQ(quarter.size(), QSize(20, 30));
    EXPECT_EQ(at(quarter, 2, 2), qRgb(0, 255, 0));    // top right came to the top left
    EXPECT_EQ(at(quarter, 2, 27), qRgb(255, 0, 0));   // top left went to the bottom left
    const QImage back = rotateByAngle(image, -90);
    ASSERT_EQ(back.size(), QSize(20, 30));
    // Turning the other way brings the bottom left quadrant, blue, to the top left.
    EXPECT_EQ(at(back, 2, 2), qRgb(0, 0, 255));
    // Other angles keep the size of the picture, so corners that turn outside it are lost.
    EXPECT_EQ(rotateByAngle(image, 45).size(), QSize(30, 20));
    EXPECT_EQ(rotateByAngle(image, 180).pixel(2, 2), qRgb(255, 255, 0));
    EXPECT_EQ(rotateByAngle(image, 0), image);
    EXPECT_TRUE(rotateByAngle(image, std::numeric_limits<float>::quiet_NaN()).isNull());
    EXPECT_TRUE(rotateByAngle(image, std::numeric_limits<float>::infinity()).isNull());
    EXPECT_TRUE(rotateByAngle(QImage(), 90).isNull());
    // The limit is applied to the size in points, so few pixels do not help.
    EXPECT_TRUE(rotateByAngle(hugeInPoints(), 90).isNull());
}

TEST(ImageExtensions, VerticalMirrorSwapsTopAndBottom)
{
    const QImage image = quadrants(30, 20);
    const QImage flipped = imageFlippedVertical(image);
    ASSERT_EQ(flipped.size(), QSize(30, 20));
    EXPECT_EQ(at(flipped, 2, 2), qRgb(0, 0, 255));
    // This corner was yellow; it now shows the green from above it, so left and right were not
    // swapped.
    EXPECT_EQ(at(flipped, 27, 17), qRgb(0, 255, 0));
    EXPECT_TRUE(imageFlippedVertical(QImage()).isNull());
    EXPECT_TRUE(imageFlippedVertical(hugeInPoints()).isNull());
}

TEST(ImageExtensions, CroppingAndNinePartSlicing)
{
    // Nine 10 × 10 blocks, each of its own colour.
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    QList<QRgb> colours;
    {
        QPainter painter(&image);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Red depends only on the column and green only on the row (40, 110 or 180), so
                // all nine differ. The list fills row by row, which puts a block at index row × 3
                // + column.
                const QRgb colour = qRgb(40 + 70 * column, 40 + 70 * row, 128);
                colours.append(colour);
                painter.fillRect(QRect(column * 10, row * 10, 10, 10), QColor(colour));
            }
        }
    }
    // The pieces come in the same row by row order as the colours, so one index serves both.
    // Checking two opposite corners catches a cut that is off by a pixel.
    const QList<QImage> pieces = imagesBySlicingWithEdgeInsets(image, QMarginsF(10, 10, 10, 10));
    ASSERT_EQ(pieces.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(pieces[i].size(), QSize(10, 10)) << i;
        EXPECT_EQ(at(pieces[i], 0, 0), colours[i]) << i;
        EXPECT_EQ(at(pieces[i], 9, 9), colours[i]) << i;
    }
    // Insets wider than the image: the middle pieces have no size and stay empty.
    const QList<QImage> crowded = imagesBySlicingWithEdgeInsets(image, QMarginsF(20, 20, 20, 20));
    // 20 + 20 is more than 30, so the middle has no width or height. The list keeps nine entries
    // all the same, and a caller may go on using fixed indexes.
    ASSERT_EQ(crowded.size(), 9);
    EXPECT_TRUE(crowded[4].isNull());
    EXPECT_EQ(imagesBySlicingWithEdgeInsets(QImage(), QMarginsF(1, 1, 1, 1)).size(), 9);

    struct Case {
        QRectF rect;
        QSize size;
    };
    const Case cases[] = {
        {{10, 0, 20, 10}, {20, 10}},
        {{25, 25, 10, 10}, {10, 10}}, // partly outside: the rest stays blank
        {{0, 0, 0, 10}, {}},
        {{0, 0, -10, 10}, {}},
        {{kNaN, 0, 10, 10}, {}},
        {{0, 0, 20000, 20000}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imageByCroppingToRect(image, c.rect).isNull() ? QSize() : imageByCroppingToRect(image, c.rect).size(), c.size.isEmpty() ? QSize() : c.size);
    // Only 5 × 5 pixels of the rectangle lie on the image. Pixel (1, 1) is (26, 26) of the source,
    // in the last block; (8, 8) would be (33, 33), beyond its edge.
    const QImage outside = imageByCroppingToRect(image, {25, 25, 10, 10});
    EXPECT_EQ(at(outside, 1, 1), colours[8]);
    EXPECT_EQ(qAlpha(at(outside, 8, 8)), 0);
}

TEST(ImageExtensions, OverlayCentresTheImageUnderTheOverlay)
{
    const QImage image = solid(10, 10, Qt::red);
    QImage overlay = solid(20, 20, Qt::transparent);
    // One opaque pixel in an otherwise clear overlay, to show that the overlay itself is drawn
    // too.
    overlay.setPixel(0, 0, qRgba(0, 0, 255, 255));
    // The result takes the overlay's size, and the image starts at (20 - 10) / 2 = 5, so it covers
    // 5 to 14.
    const QImage result = overlayImage(image, overlay, {0, 0});
    ASSERT_EQ(result.size(), QSize(20, 20));
    EXPECT_EQ(at(result, 5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(at(result, 14, 14), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(at(result, 4, 4)), 0);
    EXPECT_EQ(at(result, 0, 0), qRgb(0, 0, 255));
    // The offset is added to the centred place: 5 + 8 = 13, so the image would reach 22 and is cut
    // at 19.
    const QImage moved = overlayImage(image, overlay, {8, 0}); // partly cut off
    EXPECT_EQ(at(moved, 19, 5), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(at(moved, 12, 5)), 0);

    RecordedAssertions assertions;
    EXPECT_TRUE(overlayImage(image, QImage(), {0, 0}).isNull());
    EXPECT_EQ(assertions.messages, QStringList{QStringLiteral("Invalid parameter not satisfying: overlay")});
    // A NaN offset does not cost the result; its size is still that of the overlay.
    EXPECT_TRUE(overlayImage(image, overlay, {kNaN, 0}).size() == QSize(20, 20));
}

TEST(ImageExtensions, LargestBitmapOfAnImage)
{
    EXPECT_EQ(largestBitmapImageRepSize(solid(7, 3, Qt::red)), QSize(7, 3));
    EXPECT_EQ(largestBitmapImageRepSize(QImage()), QSize(0, 0));
    EXPECT_TRUE(largestBitmapImageRep(QImage()).isNull());
}

TEST(ImageExtensions, ReadingImagesFromData)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        solid(2, 3, Qt::green).save(&buffer, "PNG");
    }
    EXPECT_EQ(imageWithData(png).size(), QSize(2, 3));
    EXPECT_TRUE(imageWithData(QByteArray()).isNull());
    EXPECT_TRUE(imageWithData(QByteArray("not an image at all")).isNull());
    // 30 bytes end inside the header chunk: 8 for the signature, 4 for the length, 4 for the type
    // and 13 of data make 29, so its checksum is cut short.
    EXPECT_TRUE(imageWithData(png.left(30)).isNull());

    // A PNG whose header claims 20,000 × 20,000 pixels is refused before anything that size is made.
    QByteArray header("\x89PNG\r\n\x1a\n", 8);
    // The checksum of a PNG chunk covers its type and data but not its length, so those two are
    // gathered here and the length goes in front later.
    QByteArray ihdr("IHDR");
    quint32 side = qToBigEndian<quint32>(20000);
    ihdr.append(reinterpret_cast<const char*>(&side), 4).append(reinterpret_cast<const char*>(&side), 4);
    ihdr.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    // The data is 13 bytes: two sides of 4 each and the five single bytes above. PNG stores its
    // numbers with the highest byte first, hence the conversions.
    const quint32 length = qToBigEndian<quint32>(13);
    const quint32 crc = qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size()))));
    header.append(reinterpret_cast<const char*>(&length), 4).append(ihdr).append(reinterpret_cast<const char*>(&crc), 4);
    EXPECT_TRUE(imageWithData(header).isNull());
}

TEST(ImageExtensions, WritingJpegAndPngFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage image = quadrants(16, 8);
    const QString png = dir.filePath(QStringLiteral("a.png"));
    const QString jpeg = dir.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(writeAsPNGToPath(image, png));
    // PNG loses nothing, so the pixels must match once the loaded picture is in the same format.
    // JPEG does lose detail, so only its size is compared.
    EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied), image);
    ASSERT_TRUE(writeAsJPEGToPath(image, jpeg));
    EXPECT_EQ(QImage(jpeg).size(), QSize(16, 8));

    struct Case {
        QImage image;
        QString path;
    };
    // Three reasons to fail, tried with both writers: nothing to write, no path, and a folder that
    // does not exist.
    const Case failures[] = {
        {QImage(), dir.filePath(QStringLiteral("null.png"))},
        {image, QString()},
        {image, dir.filePath(QStringLiteral("missing/folder/a.png"))},
    };
    for (const Case& c : failures) {
        EXPECT_FALSE(writeAsPNGToPath(c.image, c.path));
        EXPECT_FALSE(writeAsJPEGToPath(c.image, c.path));
    }
    // The null image is turned down without leaving an empty file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("null.png"))));
}

TEST(ImageExtensions, SizesAreWrittenAsThePlatformDoes)
{
    EXPECT_EQ(stringFromSize({0.5, 10}), QStringLiteral("{0.5, 10}"));
    EXPECT_EQ(stringFromSize({20000, 20000}), QStringLiteral("{20000, 20000}"));
    EXPECT_TRUE(newBitmap({20000, 20000}).isNull());
    // 8192 × 8193 is 67,117,056 pixels, 8,192 more than 8192 × 8192, though neither side is
    // extreme.
    EXPECT_TRUE(newBitmap({8192, 8193}).isNull()); // one row beyond the limit
    EXPECT_EQ(newBitmap({300, 200}).size(), QSize(300, 200));
    // A new bitmap starts fully transparent, which the drawing tests above rely on when they look
    // for untouched pixels.
    EXPECT_EQ(qAlpha(newBitmap({3, 3}).pixel(1, 1)), 0);
}
