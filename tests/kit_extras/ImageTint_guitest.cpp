/*
 * Exercises image tinting and its cache, layers built from named image files at a scale, and size
 * lookup in icons. One drawn disc serves as artwork throughout: directly as the shape to tint,
 * saved as a PNG in a temporary resource directory, and as pixmaps of several sizes in an icon.
 * The tint test asks for the accent colour and appearance at run time, so its expected cache key
 * follows the desktop it runs on. Its calls build on each other through the shared cache, so their
 * order matters.
 */
#include "kit_extras/image/ColorExtensions.h"
#include "kit_extras/image/ImageExtensions.h"
#include "kit_extras/image/ImageTint.h"
#include "kit_extras/image/LayerExtensions.h"
#include "platform/Assert.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QIcon>
#include <QtGui/QPainter>

namespace {

// Draws an opaque disc that touches the four edges of the square, leaving the corners transparent.
// The tint test relies on both: it samples the centre for colour and a corner for alpha.
QImage circle(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A QImage built from a size starts with uninitialised pixels, so without this fill the
    // corners would hold arbitrary data.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(0, 0, side, side));
    return image;
}

} // namespace

TEST(ImageTint, TintedImagesAreCachedPerNameColourEffectAndAppearance)
{
    const QImage shape = circle(20);
    const QImage first = bw::image::bw_imageTintedWithAccentColorAddSystemEffect(shape, QStringLiteral("dot"), 0);
    ASSERT_EQ(first.size(), QSize(20, 20));
    const QImage second = bw::image::bw_imageTintedWithAccentColorAddSystemEffect(shape, QStringLiteral("dot"), 0);
    // Equal cache keys mean that both QImages share the same pixel data, which two separately
    // tinted but identical images would not.
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    const QColor accent = bw::color::bw_controlAccentColor();
    // In a 20-pixel disc, (10, 10) is solid, so its premultiplied value equals the plain colour;
    // (0, 0) lies about 13 pixels from the centre, beyond the radius of 10.
    EXPECT_EQ(QColor(first.pixel(10, 10)).rgb(), accent.rgb());
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);

    const QImage pressed = bw::image::bw_imageTintedWithAccentColorAddSystemEffect(shape, QStringLiteral("dot"), 1);
    EXPECT_NE(pressed.cacheKey(), first.cacheKey());
    // Name, colour, effect and appearance are joined by dashes, so effect 0 and effect 1 of the
    // same shape occupy different entries.
    const QString key = bw::image::tintCacheKey(QStringLiteral("dot"), accent, 0);
    EXPECT_EQ(key, QStringLiteral("dot-") + *bw::color::hexadecimalStringValue(accent) + QStringLiteral("-0-")
            + bw::color::effectiveAppearanceName());
    EXPECT_TRUE(bw::image::bw_imageCache().contains(key));

    QStringList messages;
    // The lambda captures a local list by reference, so the previous handler has to be put back
    // before this test returns.
    const auto previous = platform::setAssertionHandler(
        [&](const platform::AssertionFailure& failure) { messages.append(failure.message); });
    EXPECT_TRUE(bw::image::bw_imageTintedWithAccentColorAddSystemEffect(shape, QString(), 0).isNull());
    platform::setAssertionHandler(previous);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Need image name")});
    EXPECT_TRUE(bw::image::bw_accentColorTintedImageNamed(QStringLiteral("noSuchImage")).isNull());
}

TEST(ImageTint, LayersFromNamedImagesAtAScale)
{
    QTemporaryDir resources;
    // QImage::save does not create directories, so the folder must exist first.
    ASSERT_TRUE(QDir(resources.path()).mkpath(QStringLiteral("icons")));
    ASSERT_TRUE(circle(40).save(resources.filePath(QStringLiteral("icons/Dot.png"))));

    const bw::layer::BWLayer retina = bw::layer::layerWithImageNamed(QStringLiteral("Dot"), resources.path(), true);
    EXPECT_EQ(retina.contentsScale, 2.0);
    EXPECT_EQ(retina.contents.size(), QSize(20, 20)); // half the point size
    const bw::layer::BWLayer plain = bw::layer::layerWithImageNamed(QStringLiteral("Dot"), resources.path(), false);
    EXPECT_EQ(plain.contentsScale, 1.0);
    EXPECT_EQ(plain.contents.size(), QSize(40, 40));
    // The 40-pixel source is divided by the scale: 40 / 4 = 10, as 40 / 2 = 20 for the retina
    // layer above.
    EXPECT_EQ(bw::layer::newImageRefNamed(QStringLiteral("Dot"), resources.path(), qreal(4.0)).size(), QSize(10, 10));

    const bw::layer::BWLayer missing = bw::layer::layerWithImageNamed(QStringLiteral("Missing"), resources.path(), true);
    EXPECT_TRUE(missing.contents.isNull());
    // A failed lookup still yields a layer with its scale set; only the contents tell the caller
    // that nothing was found.
    EXPECT_EQ(missing.contentsScale, 2.0);
    for (const qreal scale : {0.0, -1.0, std::numeric_limits<qreal>::quiet_NaN(), std::numeric_limits<qreal>::infinity()})
        EXPECT_TRUE(bw::layer::newImageRefNamed(QStringLiteral("Dot"), resources.path(), scale).isNull());
    EXPECT_TRUE(bw::image::imageNamed(QStringLiteral("../Dot"), resources.path()).isNull());
    EXPECT_TRUE(bw::image::imageNamed(QStringLiteral("Dot"), QString()).isNull());
    // The program's own icons are found in its resources.
    EXPECT_FALSE(bw::image::imageNamed(QStringLiteral("Refund"), QStringLiteral(QUORVEL_SOURCE_DIR "/resources")).isNull());
}

TEST(ImageTint, LargestBitmapOfAnIcon)
{
    // The sizes go in as 16, 48, 32, so an answer that simply took the first or last entry would
    // fail.
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(circle(16)));
    icon.addPixmap(QPixmap::fromImage(circle(48)));
    icon.addPixmap(QPixmap::fromImage(circle(32)));
    EXPECT_EQ(bw::image::largestBitmapImageRepSize(icon), QSize(48, 48));
    EXPECT_EQ(bw::image::largestBitmapImageRepSize(QIcon()), QSize(0, 0));
    EXPECT_TRUE(bw::image::imageForApplicationBundleID(QStringLiteral("org.example.NoSuchApplication")).isNull());
    EXPECT_TRUE(bw::image::imageForApplicationName(QString()).isNull());
}
