/*
 * Fits, resamples, turns, cuts and stores QImage pictures, for the most part by painting into a
 * fresh transparent canvas. A requested size goes through pixelSize, which decides whether a
 * bitmap can exist, and the painting functions hand back a null image when newBitmap gives them
 * one. Thumbnails and canvases take their placement from centeredRect, while scaling and
 * resampling go through smoothScaled without a painter. Bitmaps from newBitmap and smoothScaled
 * have a device pixel ratio of 1, so in them one point is one pixel. No state is kept between
 * calls.
 */
#include "kit_extras/image/ImageExtensions.h"

#include "kit_extras/workspace/WorkspaceExtras.h"
#include "platform/Assert.h"
#include "platform/Log.h"

#include <QtCore/QBuffer>
#include <QtCore/QSaveFile>
#include <QtGui/QImageWriter>

#include <algorithm>
#include <cmath>

namespace bw::image {

namespace {

// Pixels for a point extent: truncated; 0 for what is not finite, negative or beyond Qt's limit.
int pixelExtent(double points)
{
    // Tested before the cast, because converting NaN or an out-of-range double to int is
    // undefined. 99.9 becomes 99, and 0.9 becomes 0.
    if (!std::isfinite(points) || points < 1.0 || points > 32767.0)
        return 0;
    return int(points);
}

// Both limits apply: each side on its own, then the area. 8192 x 8192 is exactly kMaxBitmapPixels
// and passes; 8193 x 8192 is refused with an empty QSize.
QSize pixelSize(const QSizeF& size)
{
    const int w = pixelExtent(size.width());
    const int h = pixelExtent(size.height());
    if (w == 0 || h == 0 || qint64(w) * h > kMaxBitmapPixels)
        return {};
    return {w, h};
}

// Only logs; the caller goes on and relies on pixelSize to refuse the size. The negated
// comparisons make NaN count as too small, while an infinite size is refused later without this
// message.
void warnTooSmall(const char* operation, const QSizeF& size)
{
    if (!(size.width() >= 1.0) || !(size.height() >= 1.0))
        platform::logInfo(QString::fromLatin1(operation) + stringFromSize(size));
}

// The high-quality resampling of Qt (an area average when shrinking) as premultiplied ARGB; an opaque
// RGB32 result stays as it is, being those very bits with full alpha.
QImage smoothScaled(const QImage& image, const QSize& pixels, Qt::TransformationMode mode)
{
    QImage scaled = image.scaled(pixels, Qt::IgnoreAspectRatio, mode);
    if (scaled.format() != QImage::Format_ARGB32_Premultiplied && scaled.format() != QImage::Format_RGB32)
        scaled.convertTo(QImage::Format_ARGB32_Premultiplied);
    // Drops a ratio carried over from the source, so that the result's point size equals the
    // pixels asked for.
    scaled.setDevicePixelRatio(1.0);
    return scaled;
}

bool finiteRect(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

} // namespace

QImage newBitmap(const QSizeF& size)
{
    const QSize pixels = pixelSize(size);
    if (pixels.isEmpty())
        return {};
    QImage bitmap(pixels, QImage::Format_ARGB32_Premultiplied);
    if (!bitmap.isNull())
        bitmap.fill(Qt::transparent);
    return bitmap;
}

// A null image gives a default QSizeF, which is -1 by -1. That is not above zero, so newBitmap and
// centeredRect both turn it down.
QSizeF pointSize(const QImage& image)
{
    return image.isNull() ? QSizeF() : image.deviceIndependentSize();
}

// 17 significant digits are enough to tell any two doubles apart, so a width just below 1 is not
// logged as 1. Whole numbers stay short: "{20, 0.5}".
QString stringFromSize(const QSizeF& size)
{
    return QStringLiteral("{%1, %2}").arg(size.width(), 0, 'g', 17).arg(size.height(), 0, 'g', 17);
}

QImage imageWithData(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    return QImage::fromData(data);
}

// Works in three steps: identifier to desktop entry path, path to icon, icon to its largest
// bitmap. The lookup by name below differs only in the first step.
QImage imageForApplicationBundleID(const QString& identifier)
{
    return largestBitmapImageRep(bw::workspace::iconForDesktopEntry(bw::workspace::desktopEntryPathForIdentifier(identifier)));
}

QImage imageForApplicationName(const QString& name)
{
    return largestBitmapImageRep(bw::workspace::iconForDesktopEntry(bw::workspace::fullPathForApplication(name)));
}

// An image of 100 x 50 in a rectangle of 50 x 50 at the origin gets the scale min(0.5, 1) = 0.5,
// so the size is 50 x 25. The origin is x = floor(0) + 0.5 = 0.5 and y = floor(12.5) + 0.5 = 12.5.
// The half step can carry the result half a point past the rectangle's edge.
std::optional<QRectF> centeredRect(const QSizeF& imageSize, const QRectF& rect)
{
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0) || !finiteRect(rect))
        return std::nullopt;
    const float scale = std::min(float(rect.width()) / float(imageSize.width()),
        float(rect.height()) / float(imageSize.height()));
    const float width = std::floor(float(imageSize.width()) * scale);
    const float height = std::floor(float(imageSize.height()) * scale);
    // Flooring can bring a thin side to 0: 1000 x 1 fitted into 100 x 100 has a height of
    // floor(0.1) = 0, and nothing is drawn.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    // With an unscaled painter, edges at half coordinates let a line of width 1 cover whole pixels
    // instead of straddling two.
    const double x = std::floor(rect.x() + (rect.width() - width) / 2.0) + 0.5;
    const double y = std::floor(rect.y() + (rect.height() - height) / 2.0) + 0.5;
    return QRectF(x, y, width, height);
}

void drawCenteredInRect(QPainter& painter, const QImage& image, const QRectF& rect)
{
    drawCenteredInRect(painter, image, rect, QPainter::CompositionMode_SourceOver, 1.0f);
}

void drawCenteredInRect(QPainter& painter, const QImage& image, const QRectF& rect,
    QPainter::CompositionMode operation, float fraction)
{
    // An invalid colour stands for "no frame" in the full overload.
    drawCenteredInRect(painter, image, rect, operation, fraction, QColor());
}

void drawCenteredInRect(QPainter& painter, const QImage& image, const QRectF& rect,
    QPainter::CompositionMode operation, float fraction, const QColor& frameColor)
{
    const auto target = centeredRect(pointSize(image), rect);
    if (!target)
        return;
    painter.save();
    painter.setCompositionMode(operation);
    // A fraction that is NaN or infinite draws at full opacity; clamping alone would let NaN
    // through.
    painter.setOpacity(std::isfinite(fraction) ? std::clamp(double(fraction), 0.0, 1.0) : 1.0);
    painter.drawImage(*target, image);
    if (frameColor.isValid()) {
        // The frame ignores the caller's operation and fraction: it is stroked over the picture at
        // full opacity, even when the image itself was drawn faintly.
        painter.setOpacity(1.0);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(frameColor, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(*target);
    }
    painter.restore();
}

// Taking the smaller ratio makes both sides fit at once: 400 x 300 into 100 x 100 uses min(0.25,
// 0.333) and gives 100 x 75. Both tests look at the original size, so when both hold the second
// computes the same result again and does not shrink twice. A size that fits is never enlarged.
QSizeF reducedSize(const QSizeF& size, const QSizeF& largest)
{
    const auto fitted = [&](const QSizeF& from) {
        const float scale = std::min(float(largest.width()) / float(from.width()),
            float(largest.height()) / float(from.height()));
        return from * double(scale);
    };
    QSizeF result = size;
    if (size.width() > largest.width())
        result = fitted(size);
    if (size.height() > largest.height())
        result = fitted(size);
    return result;
}

QImage reducedImageOfSize(const QImage& image, const QSizeF& largest)
{
    const QSizeF size = pointSize(image);
    const QSizeF reduced = reducedSize(size, largest);
    if (reduced == size)
        return image;
    // A limit of zero width would otherwise become a division by zero in the ratio below.
    if (!(reduced.width() > 0) || !std::isfinite(reduced.width()))
        return {};
    QImage copy = image;
    // Shrinks by raising the ratio, not by touching pixels: 400 pixels shown 100 points wide need
    // a ratio of 4. Setting it detaches the copy, so the caller's image keeps its own ratio.
    copy.setDevicePixelRatio(image.width() / reduced.width());
    return copy;
}

QImage reducedAndResampledImageOfMaximumSize(const QImage& image, const QSizeF& largest)
{
    // Measures pixels, not points, so an image with ratio 2 is compared at twice its shown size.
    QSizeF size = QSizeF(largestBitmapImageRepSize(image));
    const auto scaleToFit = [&] {
        const float scale = std::min(float(largest.width()) / float(size.width()),
            float(largest.height()) / float(size.height()));
        size *= double(scale);
    };
    if (size.width() > largest.width())
        scaleToFit();
    // Here the test sees the size already scaled, so it fits again only if the height still
    // exceeds the limit, for instance after float rounding.
    if (size.height() > largest.height())
        scaleToFit();
    return resampledImageOfSize(image, size);
}

QImage resampledImageOfSize(const QImage& image, const QSizeF& size)
{
    const QSize pixels = pixelSize(size);
    if (pixels.isEmpty())
        return {};
    // A null source with a usable size gives a blank bitmap, so a null result here points to the
    // size or to a failed allocation.
    if (image.isNull())
        return newBitmap(size);
    return smoothScaled(image, pixels, Qt::SmoothTransformation);
}

QImage thumbnailOfSize(const QImage& image, const QSizeF& size)
{
    warnTooSmall("-[NSImage (BWExtensions_Private) thumbnailOfSize:]warning: image size too small: ", size);
    QImage canvas = newBitmap(size);
    if (canvas.isNull())
        return canvas;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The rectangle keeps the fractional size while the canvas is truncated: for 10.7 points the
    // image is centred in 10.7 on a canvas 10 pixels wide.
    drawCenteredInRect(painter, image, QRectF(QPointF(0, 0), size));
    return canvas;
}

QImage imageWithCanvasSize(const QImage& image, const QSizeF& size, const QColor& backgroundColor)
{
    warnTooSmall("-[NSImage (BWExtensions_Private) imageWithCanvasSize:backgroundColor:] warning -- image size too small: ",
        size);
    QImage canvas = newBitmap(size);
    if (canvas.isNull())
        return canvas;
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    const QRectF whole(QPointF(0, 0), size);
    // Filled before the image is drawn, so the colour shows around it and through its transparent
    // parts. An invalid colour leaves the canvas transparent.
    if (backgroundColor.isValid())
        painter.fillRect(whole, backgroundColor);
    drawCenteredInRect(painter, image, whole);
    return canvas;
}

namespace {

// The data goes to a temporary file that replaces the target only in commit(). Each earlier exit
// therefore leaves an existing file at the path as it was.
bool writeAtomically(const QImage& image, const QString& path, const char* format, int quality)
{
    if (image.isNull() || path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

bool writeAsJPEGToPath(const QImage& image, const QString& path)
{
    return writeAtomically(image, path, "jpeg", 80);
}

bool writeAsPNGToPath(const QImage& image, const QString& path)
{
    // A quality of -1 leaves the choice to the PNG writer's default.
    return writeAtomically(image, path, "png", -1);
}

QImage scaledImageWithSize(const QImage& image, const QSizeF& size)
{
    return scaledImageWithSize(image, size, InterpolationHigh);
}

QImage scaledImageWithSize(const QImage& image, const QSizeF& size, int interpolation)
{
    warnTooSmall("-[NSImage (BWExtensions_Private) scaledImageWithSize:useInterpolation:] warning -- image size too small: ",
        size);
    const QSize pixels = pixelSize(size);
    if (pixels.isEmpty())
        return {};
    if (image.isNull())
        return newBitmap(size);
    // Only InterpolationNone picks nearest-pixel scaling; the other values, unknown numbers
    // included, are smooth.
    return smoothScaled(image, pixels,
        interpolation == InterpolationNone ? Qt::FastTransformation : Qt::SmoothTransformation);
}

QImage rotateByAngle(const QImage& image, float degrees)
{
    if (!std::isfinite(degrees))
        return {};
    if (degrees == 0.0f)
        return image.copy();
    const QSizeF size = pointSize(image);
    // Compared exactly: 90 turns 40 x 20 into 20 x 40, but 90.5, 270 and 180 keep 40 x 20.
    const bool quarter = degrees == 90.0f || degrees == -90.0f;
    const QSizeF resultSize = quarter ? size.transposed() : size;
    warnTooSmall("-[NSImage (BWExtensions_Private) rotateByAngle:] warning -- image size too small: ", resultSize);
    QImage bitmap = newBitmap(resultSize);
    if (bitmap.isNull())
        return bitmap;
    QPainter painter(&bitmap);
    // For an image with ratio 1 a quarter turn maps pixels onto pixels, so smoothing could only
    // blur it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !quarter);
    // The transforms act on the image in reverse order of these calls: its centre moves to the
    // origin, it is turned there, then it moves to the centre of the result. Another order would
    // swing it off the canvas.
    painter.translate(resultSize.width() / 2.0, resultSize.height() / 2.0);
    painter.rotate(-double(degrees)); // y grows downwards: a negative turn is counter-clockwise on screen
    painter.translate(-size.width() / 2.0, -size.height() / 2.0);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    return bitmap;
}

QImage imageFlippedVertical(const QImage& image)
{
    const QSizeF size = pointSize(image);
    if (size.width() == 0 || size.height() == 0)
        return image;
    QImage bitmap = newBitmap(size);
    if (bitmap.isNull())
        return bitmap;
    QPainter painter(&bitmap);
    // Together the two calls map y to height - y: in a height of 10, the row from 0 to 1 lands
    // between 10 and 9. Scaling alone would put the picture above the canvas.
    painter.translate(0, size.height());
    painter.scale(1, -1);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    return bitmap;
}

QImage largestBitmapImageRep(const QImage& image)
{
    return image;
}

// Sizes are compared by area, and the first of equal ones stays. The image is made through a
// QPixmap, which needs a running QGuiApplication.
QImage largestBitmapImageRep(const QIcon& icon)
{
    if (icon.isNull())
        return {};
    QSize best;
    for (const QSize& size : icon.availableSizes()) {
        if (qint64(size.width()) * size.height() > qint64(best.width()) * best.height())
            best = size;
    }
    // A scalable icon lists no sizes: its first form is drawn at the largest usual icon size.
    if (best.isEmpty())
        best = QSize(256, 256);
    return icon.pixmap(best).toImage();
}

QSize largestBitmapImageRepSize(const QImage& image)
{
    return image.isNull() ? QSize(0, 0) : image.size();
}

QSize largestBitmapImageRepSize(const QIcon& icon)
{
    // Renders the icon to measure it, so this costs as much as fetching the bitmap.
    const QImage largest = largestBitmapImageRep(icon);
    return largest.isNull() ? QSize(0, 0) : largest.size();
}

QImage imageByCroppingToRect(const QImage& image, const QRectF& rect)
{
    if (!finiteRect(rect))
        return {};
    QImage piece = newBitmap(rect.size());
    if (piece.isNull() || rect.width() == 0 || rect.height() == 0 || image.isNull())
        return piece;
    // The target is in points but the source rectangle of drawImage is in pixels: with ratio 2, a
    // crop at x = 10 reads from pixel 20.
    const qreal ratio = image.devicePixelRatio();
    QPainter painter(&piece);
    painter.drawImage(QRectF(QPointF(0, 0), rect.size()), image,
        QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio));
    return piece;
}

// The right and bottom pieces are measured from the far edges: 30 x 30 with insets of 10 gives
// nine 10 x 10 pieces. An inset of 0, or insets that leave no middle, make null pieces, yet the
// list keeps nine entries, so an index always means the same position.
QList<QImage> imagesBySlicingWithEdgeInsets(const QImage& image, const QMarginsF& insets)
{
    const QSizeF size = pointSize(image);
    const double w = size.width();
    const double h = size.height();
    const double t = insets.top();
    const double l = insets.left();
    const double b = insets.bottom();
    const double r = insets.right();
    const double middleWidth = w - l - r;
    const double middleHeight = h - t - b;
    const QRectF pieces[9] = {
        {0, 0, l, t}, {l, 0, middleWidth, t}, {w - r, 0, r, t},
        {0, t, l, middleHeight}, {l, t, middleWidth, middleHeight}, {w - r, t, r, middleHeight},
        {0, h - b, l, b}, {l, h - b, middleWidth, b}, {w - r, h - b, r, b},
    };
    QList<QImage> result;
    result.reserve(9);
    for (const QRectF& piece : pieces)
        result.append(imageByCroppingToRect(image, piece));
    return result;
}

QImage overlayImage(const QImage& image, const QImage& overlay, const QPointF& offset)
{
    if (!QV_ASSERT_MSG(!overlay.isNull(), QStringLiteral("Invalid parameter not satisfying: overlay")))
        return {};
    const QSizeF overlaySize = pointSize(overlay);
    QImage result = newBitmap(overlaySize);
    // An offset that is not finite returns the blank canvas, without the overlay.
    if (result.isNull() || !std::isfinite(offset.x()) || !std::isfinite(offset.y()))
        return result;
    const QSizeF size = pointSize(image);
    QPainter painter(&result);
    // Half the size difference centres the image, then the offset shifts it: 60 x 40 under 100 x
    // 100 with offset (5, 0) starts at (25, 30). A larger image gets a negative origin and is
    // clipped by the canvas.
    const QPointF origin(offset.x() + (overlaySize.width() - size.width()) / 2.0,
        offset.y() + (overlaySize.height() - size.height()) / 2.0);
    if (!image.isNull())
        painter.drawImage(QRectF(origin, size), image);
    painter.drawImage(QRectF(QPointF(0, 0), overlaySize), overlay);
    return result;
}

} // namespace bw::image
