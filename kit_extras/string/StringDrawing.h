#pragma once
// Drawing a text centred in a rectangle with a painter: whole, shortened to the width (with or without
// an ellipsis) or at the largest font size that fits. Sizes are measured with the font alone.

#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>

class QPainter;

namespace bw::string {

// Width and height of the text set in the font (one line per line break).
QSizeF sizeWithFont(const QString& text, const QFont& font);

// Draws at x = rect.x + (rect.width - text width) / 2, y likewise, unrounded, also when the text is
// larger than the rectangle.
void drawCenteredInRect(QPainter& painter, const QString& text, const QRectF& rect, const QFont& font,
                        const QColor& color);
// At x = rect.x, centred vertically.
void drawVerticalCenteredInRect(QPainter& painter, const QString& text, const QRectF& rect, const QFont& font,
                                const QColor& color);
// Drops the last UTF-16 unit until the text fits the width, then draws it centred; nothing when
// no prefix fits.
void drawShortCenteredInRect(QPainter& painter, const QString& text, const QRectF& rect, const QFont& font,
                             const QColor& color);
// The same with "…" after every shortened candidate ("…" alone is the last one tried).
void drawShortWithEllipsisCenteredInRect(QPainter& painter, const QString& text, const QRectF& rect,
                                         const QFont& font, const QColor& color);
// What drawShortWithEllipsisCenteredInRect draws; empty when not even "…" fits.
QString shortenedStringWithEllipsisForDrawingInRect(const QString& text, const QRectF& rect, const QFont& font);

// The largest size, in steps of 0.5 down from maxSize, at which the text set in the font family fits
// the rectangle; stops at 0.0001 or below (so it can end below zero). A maximum that is not a
// finite number gives 0.
float fontSizeForDrawinginRect(const QString& text, const QRectF& rect, const QString& fontName, float maxSize);
// Draws the text centred at that size and returns the size.
float drawCenteredInRect(QPainter& painter, const QString& text, const QRectF& rect, const QString& fontName,
                         float maxSize, const QColor& color);

} // namespace bw::string
