/*
 * Finds named pictures in a resource folder and recolours them with the current accent colour,
 * keeping the results in one process-wide table. A request by name loads the picture, works out
 * the colour with its effect, builds a key from both and paints only when that key is new. The
 * table belongs to the main thread, so the tinting functions must be called there.
 */
#include "kit_extras/image/ImageTint.h"

#include "kit_extras/image/ColorExtensions.h"
#include "kit_extras/image/ImageExtensions.h"
#include "platform/Assert.h"
#include "platform/Bundle.h"
#include "platform/MainThread.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>

namespace bw::image {

QImage imageNamed(const QString& name, const QString& resourceFolder)
{
    // Without these tests a name such as "../x" would reach files outside the folder.
    if (name.isEmpty() || resourceFolder.isEmpty() || name.contains(QLatin1Char('/'))
        || name.startsWith(QLatin1Char('.')))
        return {};
    const QDir folder(resourceFolder);
    for (const char* pattern : {"%1.png", "%1.svg", "icons/%1.svg", "icons/%1.png"}) {
        const QString path = folder.filePath(QString::fromLatin1(pattern).arg(name));
        // The first file that exists decides: if it cannot be decoded, the result is null and
        // later patterns are not tried.
        if (QFileInfo(path).isFile())
            return QImage(path);
    }
    return {};
}

QImage imageNamed(const QString& name)
{
    return imageNamed(name, platform::Bundle::mainBundle().resourcePath());
}

QHash<QString, QImage>& bw_imageCache()
{
    QV_ASSERT_MAIN_THREAD();
    static QHash<QString, QImage> cache;
    return cache;
}

QImage bw_accentColorTintedImageNamed(const QString& name)
{
    return bw_imageNamed(name, 0);
}

QImage bw_imageNamed(const QString& name, std::int64_t systemEffect)
{
    return bw_imageTintedWithAccentColorAddSystemEffect(imageNamed(name), name, systemEffect);
}

// "star" with #3366ff and no effect in a light palette gives "star-#3366ff-0-light". The effect
// needs its own part because the hexadecimal text omits alpha, the one thing the disabled effect
// changes.
QString tintCacheKey(const QString& name, const QColor& color, std::int64_t systemEffect)
{
    return QStringLiteral("%1-%2-%3-%4")
        .arg(name, bw::color::hexadecimalStringValue(color).value_or(QString()))
        .arg(systemEffect)
        .arg(bw::color::effectiveAppearanceName());
}

QImage bw_imageTintedWithAccentColorAddSystemEffect(const QImage& image, const QString& name,
    std::int64_t systemEffect)
{
    if (!QV_ASSERT_MSG(!name.isEmpty(), QStringLiteral("Need image name")))
        return {};
    QColor color = bw::color::bw_controlAccentColor();
    if (systemEffect != 0)
        color = bw::color::bw_colorWithSystemEffect(color, systemEffect);
    // Built from the colour after the effect, so a new accent colour misses the old entries. The
    // pixels are not part of it: another image under the same name gets the first one's result.
    const QString key = tintCacheKey(name, color, systemEffect);
    auto& cache = bw_imageCache();
    const auto cached = cache.constFind(key);
    if (cached != cache.constEnd())
        return *cached;
    // Drawn as a template: only the image's shape counts, filled with the colour.
    const QSizeF size = pointSize(image);
    QImage tinted = newBitmap(size);
    if (!tinted.isNull()) {
        QPainter painter(&tinted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), size), image);
        // SourceIn keeps the alpha already drawn and replaces the colour, so the image must be
        // painted first. A half-transparent pixel filled with a half-transparent colour ends at
        // alpha 0.25.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color);
    }
    // A null result is stored as well, so later calls with this key return null without painting.
    cache.insert(key, tinted);
    return tinted;
}

} // namespace bw::image
