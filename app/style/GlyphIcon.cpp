/*
 * Builds icons whose engine renders the SVG anew for each request and then recolours it, so a
 * palette change shows at the next paint without a new icon. paint and pixmap both go through
 * scaledPixmap, differing only in the scale they pass.
 */
#include "app/style/GlyphIcon.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QIconEngine>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QPixmap>
#include <QtSvg/QSvgRenderer>

#include <cmath>

namespace app::style {

namespace {

class GlyphIconEngine : public QIconEngine {
public:
    explicit GlyphIconEngine(const QString& path) : m_path(path) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // Rounded up so no fraction of a pixel is cut off: 17 at a scale of 1.25 is 21.25 and
        // gives 22.
        const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
        if (pixels.isEmpty())
            return {};
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the recolouring below relies on alpha being 0
        // outside the shape.
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is moved away.
            QPainter p(&image);
            QSvgRenderer renderer(m_path);
            renderer.render(&p);
            // SourceIn keeps the alpha already drawn and replaces the colour, so soft edges stay
            // soft.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), colour(mode));
        }
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(m_path); }
    bool isNull() override { return m_path.isEmpty(); }

private:
    static QColor colour(QIcon::Mode mode)
    {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::ButtonText);
        case QIcon::Selected:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        // Normal and Active share this colour.
        default:
            return palette.color(QPalette::Active, QPalette::ButtonText);
        }
    }

    QString m_path;
};

} // namespace

QIcon glyphIcon(const QString& svgPath)
{
    // QIcon takes ownership of the engine.
    return svgPath.isEmpty() ? QIcon() : QIcon(new GlyphIconEngine(svgPath));
}

} // namespace app::style
