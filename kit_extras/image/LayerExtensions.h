#pragma once
// Layers from named images at a given scale. A layer here is the image it shows and the scale at
// which it is shown (device pixels per point), as a QImage with that device pixel ratio would be.

#include <QtCore/QString>
#include <QtGui/QImage>

namespace bw::layer {

struct BWLayer {
    QImage contents;           // null: the layer has no contents
    qreal contentsScale = 1.0;
};

// The named image of the resource folder (bw::image::imageNamed) taken at its point size divided by
// the scale; null when there is no such image or the scale is not a positive finite number.
QImage newImageRefNamed(const QString& name, const QString& resourceFolder, qreal contentsScale);
// useRetina: scale 2.0, else 1.0.
QImage newImageRefNamed(const QString& name, const QString& resourceFolder, bool useRetina);
// In the application's resources.
QImage newImageRefNamed(const QString& name, qreal contentsScale);
QImage newImageRefNamed(const QString& name, bool useRetina);

BWLayer layerWithImageNamed(const QString& name, const QString& resourceFolder, qreal contentsScale);
BWLayer layerWithImageNamed(const QString& name, const QString& resourceFolder, bool useRetina);
BWLayer layerWithImageNamed(const QString& name, qreal contentsScale);
BWLayer layerWithImageNamed(const QString& name, bool useRetina);

} // namespace bw::layer
