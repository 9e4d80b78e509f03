#pragma once
// Image helpers over QImage: loading, drawing scaled to fit, shrinking and resampling, thumbnails,
// canvases, JPEG and PNG files, scaling, rotating, mirroring, cropping, nine-part slicing and
// overlaying.
//
// An image's size in points is its device-independent size (pixels / device pixel ratio); a new
// bitmap has the point size truncated towards zero as pixels. Rectangles and offsets are in Qt's
// coordinates (y grows downwards), so "top" means the top of the picture as it is shown.
// A bitmap that would be empty, not finite or larger than kMaxBitmapPixels is not made: the result
// is then a null image (Qt's own reader refuses such images the same way).

#include <QtCore/QMarginsF>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <optional>

namespace bw::image {

// 64 Mi pixels: 256 MB at four bytes a pixel, Qt's default allocation limit for reading images.
inline constexpr qint64 kMaxBitmapPixels = qint64(64) * 1024 * 1024;

// Interpolation qualities of the platform: 0 default, 1 none, 2 low, 3 high, 4 medium.
enum ImageInterpolation { InterpolationDefault = 0, InterpolationNone = 1, InterpolationLow = 2,
    InterpolationHigh = 3, InterpolationMedium = 4 };

// A blank (transparent) ARGB32-premultiplied bitmap of the size in points truncated to pixels; null
// when that is empty, not finite or too large.
QImage newBitmap(const QSizeF& size);
// The point size of an image (a zero size for a null image).
QSizeF pointSize(const QImage& image);
// "{w, h}" as the platform writes sizes in log lines.
QString stringFromSize(const QSizeF& size);

// Null when the data is no readable image.
QImage imageWithData(const QByteArray& data);
// The icon of the application whose desktop entry has that identifier ("org.example.App") or that
// name; null when none is found.
QImage imageForApplicationBundleID(const QString& identifier);
QImage imageForApplicationName(const QString& name);

// Where drawCenteredInRect draws: the image scaled to fit (it may grow), each dimension floored,
// centred, the origin floored and moved by 0.5. Nothing when that is empty.
std::optional<QRectF> centeredRect(const QSizeF& imageSize, const QRectF& rect);
void drawCenteredInRect(QPainter& painter, const QImage& image, const QRectF& rect);
void drawCenteredInRect(QPainter& painter, const QImage& image, const QRectF& rect,
    QPainter::CompositionMode operation, float fraction);
// A valid frame colour strokes the drawn rectangle with a one-point line.
void drawCenteredInRect(QPainter& painter, const QImage& image, const QRectF& rect,
    QPainter::CompositionMode operation, float fraction, const QColor& frameColor);

// The size reducedImageOfSize gives (the image's own size when it fits).
QSizeF reducedSize(const QSizeF& size, const QSizeF& largest);
// The image itself when it fits, else a copy with the same pixels shown at the reduced size.
QImage reducedImageOfSize(const QImage& image, const QSizeF& largest);
// A new bitmap resampled from the largest bitmap to fit.
QImage reducedAndResampledImageOfMaximumSize(const QImage& image, const QSizeF& largest);
// A new bitmap of that many pixels into which the image was drawn (smooth, antialiased).
QImage resampledImageOfSize(const QImage& image, const QSizeF& size);
// The image drawn centred (drawCenteredInRect) onto a transparent canvas of that size.
QImage thumbnailOfSize(const QImage& image, const QSizeF& size);
// The image drawn centred onto a canvas of that size filled with the colour.
QImage imageWithCanvasSize(const QImage& image, const QSizeF& size, const QColor& backgroundColor);

// Written atomically (a temporary file renamed over the path); false when nothing was written.
bool writeAsJPEGToPath(const QImage& image, const QString& path); // quality 80
bool writeAsPNGToPath(const QImage& image, const QString& path);

// The image stretched over the whole size (the aspect ratio is not kept).
QImage scaledImageWithSize(const QImage& image, const QSizeF& size);
QImage scaledImageWithSize(const QImage& image, const QSizeF& size, int interpolation);
// Turned about its centre, counter-clockwise for a positive angle in degrees; exactly ±90 swaps the
// width and the height, other angles keep the size (corners are cut off). 0 gives a plain copy; an
// angle that is not finite gives a null image.
QImage rotateByAngle(const QImage& image, float degrees);
// Mirrored top to bottom; an image of width or height 0 comes back as it is.
QImage imageFlippedVertical(const QImage& image);

// The largest bitmap: of an image, the image itself (null: none); of an icon, its largest pixmap.
QImage largestBitmapImageRep(const QImage& image);
QImage largestBitmapImageRep(const QIcon& icon);
// Its pixel size; a zero size when there is none.
QSize largestBitmapImageRepSize(const QImage& image);
QSize largestBitmapImageRepSize(const QIcon& icon);

// A new image of the rectangle's size; when both of its dimensions are non-zero, the part of the image
// inside the rectangle is drawn into it.
QImage imageByCroppingToRect(const QImage& image, const QRectF& rect);
// Nine pieces: top left, top, top right, left, centre, right, bottom left, bottom, bottom right.
QList<QImage> imagesBySlicingWithEdgeInsets(const QImage& image, const QMarginsF& insets);
// A new image of the overlay's size: the image centred under it, moved by the offset, the overlay
// on top. A null overlay is a broken precondition and gives a null image.
QImage overlayImage(const QImage& image, const QImage& overlay, const QPointF& offset);

} // namespace bw::image
