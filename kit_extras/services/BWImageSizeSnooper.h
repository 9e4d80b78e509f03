#pragma once
// The pixel size of a JPEG, PNG or GIF image from its header bytes, without decoding the image.
// Zero width and height for anything else, and for data cut off before the size.

#include <QtCore/QByteArray>
#include <QtCore/QSizeF>

class BWImageSizeSnooper {
public:
    static QSizeF cgSizeOfImageData(const QByteArray& data);
    // From the first JPEG frame header (baseline, extended, progressive or lossless).
    static QSizeF cgSizeOfJPEGData(const QByteArray& data);
    // The same, for code that works in the window system's sizes.
    static QSizeF sizeOfImageData(const QByteArray& data) { return cgSizeOfImageData(data); }
    static QSizeF sizeOfJPEGData(const QByteArray& data) { return cgSizeOfJPEGData(data); }
};
