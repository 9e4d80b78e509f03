/*
 * Loads a named image, resizes it for a display scale, and can wrap the result in a layer that
 * records that scale. Overloads without a folder look in the main bundle's resources, and those
 * taking a bool turn it into a number first. All of them end in the newImageRefNamed that takes a
 * folder and a numeric scale, so its checks cover every route.
 */
#include "kit_extras/image/LayerExtensions.h"

#include "kit_extras/image/ImageExtensions.h"
#include "kit_extras/image/ImageTint.h"
#include "platform/Bundle.h"

#include <cmath>

namespace bw::layer {

namespace {

qreal retinaScale(bool useRetina)
{
    return useRetina ? 2.0 : 1.0;
}

QString mainResources()
{
    return platform::Bundle::mainBundle().resourcePath();
}

} // namespace

QImage newImageRefNamed(const QString& name, const QString& resourceFolder, qreal contentsScale)
{
    if (!std::isfinite(contentsScale) || contentsScale <= 0)
        return {};
    const QImage image = bw::image::imageNamed(name, resourceFolder);
    if (image.isNull())
        return {};
    // The scale divides the point size: an image of 64 by 32 points at scale 2 is resampled to 32
    // by 16. The guard above keeps zero and NaN out of this division.
    const QSizeF size = bw::image::pointSize(image) / contentsScale;
    return bw::image::resampledImageOfSize(image, size);
}

QImage newImageRefNamed(const QString& name, const QString& resourceFolder, bool useRetina)
{
    return newImageRefNamed(name, resourceFolder, retinaScale(useRetina));
}

QImage newImageRefNamed(const QString& name, qreal contentsScale)
{
    return newImageRefNamed(name, mainResources(), contentsScale);
}

QImage newImageRefNamed(const QString& name, bool useRetina)
{
    return newImageRefNamed(name, mainResources(), retinaScale(useRetina));
}

BWLayer layerWithImageNamed(const QString& name, const QString& resourceFolder, qreal contentsScale)
{
    BWLayer layer;
    layer.contents = newImageRefNamed(name, resourceFolder, contentsScale);
    // Stored as passed in, even when the image came back null.
    layer.contentsScale = contentsScale;
    return layer;
}

BWLayer layerWithImageNamed(const QString& name, const QString& resourceFolder, bool useRetina)
{
    return layerWithImageNamed(name, resourceFolder, retinaScale(useRetina));
}

BWLayer layerWithImageNamed(const QString& name, qreal contentsScale)
{
    return layerWithImageNamed(name, mainResources(), contentsScale);
}

BWLayer layerWithImageNamed(const QString& name, bool useRetina)
{
    return layerWithImageNamed(name, mainResources(), retinaScale(useRetina));
}

} // namespace bw::layer
