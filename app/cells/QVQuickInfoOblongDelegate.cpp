/*
 * Draws a value as bold, smaller text in a rounded bubble at the cell's right side. The size hint
 * and the painting take the larger of the text's own bubble width and the common width, so the
 * space asked for matches what is drawn. The common width is 0 until set, which leaves each bubble
 * at its own width.
 */
#include "app/cells/QVQuickInfoOblongDelegate.h"

#include "app/style/QVPalette.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace app::cells {

QFont QVQuickInfoOblongDelegate::valueFont(const QFont& font)
{
    QFont f = font;
    f.setBold(true);
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 11.0 / 13.0);
    return f;
}

qreal QVQuickInfoOblongDelegate::bubbleWidthForString(const QString& text, const QFont& font)
{
    if (text.isEmpty())
        return 0;
    // The 9 px are 4.5 on each side of the text: 50 px of text needs 59 and gets 77, while 80.2 px
    // gives 90.
    return std::max(77.0, std::ceil(QFontMetricsF(valueFont(font)).horizontalAdvance(text) + 9));
}

QSize QVQuickInfoOblongDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data().toString();
    const qreal w = std::max(bubbleWidthForString(text, option.font), m_bubbleWidth);
    // The 12 px are the margins used in painting, 4 on the left and 8 on the right.
    return {int(std::ceil(w)) + 12, QFontMetrics(option.font).height() + 6};
}

void QVQuickInfoOblongDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data().toString();
    if (text.isEmpty())
        return;
    const QFont font = valueFont(option.font);
    const QFontMetricsF fm(font);
    const QSizeF s(fm.horizontalAdvance(text), fm.height());
    const qreal w = std::max(bubbleWidthForString(text, option.font), m_bubbleWidth);
    const QRectF frame = option.rect;
    const qreal height = s.height() + 1;
    // In a cell too narrow for the bubble, the left edge stays 4 px inside and the right margin
    // gives way.
    const qreal left = std::max(frame.left() + 4, frame.right() - 8 - w);
    const qreal top = std::floor(frame.top() + frame.height() / 2 - height / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, w, height), height / 2, height / 2);
    painter->fillPath(path, style::namedColor(style::NamedColor::QuickInfoValueBackground, option.palette));
    painter->setFont(font);
    painter->setPen(style::namedColor(style::NamedColor::QuickInfoValueText, option.palette));
    // Drawing at a point places the baseline there, hence the added ascent.
    painter->drawText(QPointF(left + w - 4.5 - s.width(), top + (height - s.height()) / 2 + fm.ascent()), text);
    painter->restore();
}

} // namespace app::cells
