#pragma once
// Images tinted with the user's accent colour, cached by name, colour, effect and appearance; and
// named images of the application's resources.

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>

namespace bw::image {

// The image named so in a resource folder: "<name>.png", "<name>.svg", "icons/<name>.svg" or
// "icons/<name>.png", the first that exists; null when there is none or the name could name a path.
QImage imageNamed(const QString& name, const QString& resourceFolder);
// The same in the application's resources.
QImage imageNamed(const QString& name);

// The process-wide cache of tinted images (main thread only; never emptied).
QHash<QString, QImage>& bw_imageCache();
// The named image of the application's resources tinted with the accent colour.
QImage bw_accentColorTintedImageNamed(const QString& name);
QImage bw_imageNamed(const QString& name, std::int64_t systemEffect);
// The image's shape (its alpha) filled with the accent colour, the effect applied when it is not 0.
// The name keys the cache; an empty name is a broken precondition ("Need image name") and gives a
// null image.
QImage bw_imageTintedWithAccentColorAddSystemEffect(const QImage& image, const QString& name,
    std::int64_t systemEffect);
// The cache key: "<name>-<#rrggbb>-<effect>-<appearance>".
QString tintCacheKey(const QString& name, const QColor& color, std::int64_t systemEffect);

} // namespace bw::image
