#include "kit_extras/string/StringDrawing.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <cmath>

namespace bw::string {

namespace {

// Font engines do not render beyond this; larger maxima start here (on their 0.5 grid).
constexpr float kLargestFontSize = 4096.0f;
// Below this many units every candidate is measured; above it, prefixes far wider than the
// rectangle are skipped by bisection first, so a huge text costs O(n log n) instead of O(n^2).
constexpr qsizetype kLinearLimit = 512;

const QString& ellipsis()
{
    static const QString text(QChar(0x2026));
    return text;
}

bool fitsWidth(const QString& candidate, const QFontMetricsF& metrics, qreal width)
{
    return metrics.size(0, candidate).width() <= width;
}

// The text to draw after shortening; a null text when nothing fits.
QString shortened(const QString& text, qreal width, const QFont& font, bool withEllipsis)
{
    const QFontMetricsF metrics(font);
    if (fitsWidth(text, metrics, width))
        return text;
    qsizetype length = text.size();
    if (length > kLinearLimit) {
        // The shortest prefix at least twice as wide as the rectangle (plus an ellipsis) cannot be
        // the answer, nor can anything longer.
        const qreal limit = 2 * width + metrics.horizontalAdvance(ellipsis());
        qsizetype low = 0;
        qsizetype high = length;
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (metrics.size(0, text.left(middle)).width() > limit)
                high = middle;
            else
                low = middle + 1;
        }
        length = std::min(length, high + 1);
    }
    while (length > 0) {
        --length;
        const QString candidate = withEllipsis ? text.left(length) + ellipsis() : text.left(length);
        if (fitsWidth(candidate, metrics, width))
            return candidate;
    }
    return {};
}

void drawAt(QPainter& painter, const QString& text, const QPointF& topLeft, const QSizeF& size, const QFont& font,
            const QColor& color)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(topLeft, size), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    painter.restore();
}

void drawCentered(QPainter& painter, const QString& text, const QRectF& rect, const QFont& font, const QColor& color)
{
    const QSizeF size = sizeWithFont(text, font);
    drawAt(painter, text,
           QPointF(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2),
           size, font, color);
}

// How much of the measured extent the rectangle's extent allows (infinite when nothing was measured).
double fitRatio(qreal available, qreal measured)
{
    if (measured > 0)
        return available / measured;
    return available >= 0 ? INFINITY : -1.0;
}

QFont fontOfSize(const QString& fontName, float size)
{
    QFont font(fontName);
    font.setPointSizeF(size);
    return font;
}

} // namespace

QSizeF sizeWithFont(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).size(0, text);
}

void drawCenteredInRect(QPainter& painter, const QString& text, const QRectF& rect, const QFont& font,
                        const QColor& color)
{
    drawCentered(painter, text, rect, font, color);
}

void drawVerticalCenteredInRect(QPainter& painter, const QString& text, const QRectF& rect, const QFont& font,
                                const QColor& color)
{
    const QSizeF size = sizeWithFont(text, font);
    drawAt(painter, text, QPointF(rect.x(), rect.y() + (rect.height() - size.height()) / 2), size, font, color);
}

void drawShortCenteredInRect(QPainter& painter, const QString& text, const QRectF& rect, const QFont& font,
                             const QColor& color)
{
    const QString used = shortened(text, rect.width(), font, false);
    if (!used.isNull())
        drawCentered(painter, used, rect, font, color);
}

void drawShortWithEllipsisCenteredInRect(QPainter& painter, const QString& text, const QRectF& rect,
                                         const QFont& font, const QColor& color)
{
    const QString used = shortened(text, rect.width(), font, true);
    if (!used.isNull())
        drawCentered(painter, used, rect, font, color);
}

QString shortenedStringWithEllipsisForDrawingInRect(const QString& text, const QRectF& rect, const QFont& font)
{
    const QString used = shortened(text, rect.width(), font, true);
    return used.isNull() ? QString(QLatin1String("")) : used;
}

float fontSizeForDrawinginRect(const QString& text, const QRectF& rect, const QString& fontName, float maxSize)
{
    if (std::isnan(maxSize) || maxSize == INFINITY)
        return 0.0f;
    float size = maxSize;
    if (size > kLargestFontSize)
        size = maxSize - 0.5f * std::ceil((maxSize - kLargestFontSize) / 0.5f);
    while (size > 0.0001f) {
        const QSizeF measured = sizeWithFont(text, fontOfSize(fontName, size));
        if (measured.width() <= rect.width() && measured.height() <= rect.height())
            break;
        // Far too large: no size above ratio * size (less a margin for hinting) can fit either.
        float steps = 1.0f;
        if (size > 16.0f) {
            const double ratio = std::min(fitRatio(rect.width(), measured.width()), fitRatio(rect.height(), measured.height()));
            if (ratio >= 0 && ratio < 0.9)
                steps = std::max(1.0f, std::floor(float(size * (1.0 - ratio * 1.05)) / 0.5f));
            else if (!(ratio >= 0)) // negative or NaN rectangle: nothing fits
                steps = std::max(1.0f, std::floor(size / 0.5f));
        }
        size -= 0.5f * steps;
    }
    return size;
}

float drawCenteredInRect(QPainter& painter, const QString& text, const QRectF& rect, const QString& fontName,
                         float maxSize, const QColor& color)
{
    const float size = fontSizeForDrawinginRect(text, rect, fontName, maxSize);
    if (size > 0.0001f)
        drawCentered(painter, text, rect, fontOfSize(fontName, size), color);
    return size;
}

} // namespace bw::string
