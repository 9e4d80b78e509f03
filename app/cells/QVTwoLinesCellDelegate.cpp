/*
 * Draws a cell either as a centred image, when the decoration role holds one, or as two lines of
 * text from the two-lines role. The style paints the background first and the content goes over
 * it, between a save and a restore of the painter. The font and height rules are static, which
 * lets the account delegate use the same ones without an instance.
 */
#include "app/cells/QVTwoLinesCellDelegate.h"

#include "app/cells/CellBackground.h"
#include "app/cells/CellColors.h"
#include "app/transactions/TransactionListModel.h"
#include "store/entities/QVTwoLinesData.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>

namespace app::cells {

// A font sized in pixels reports no positive point size and is scaled in pixels instead, never
// below 8: 13 px gives 11, and 9 px gives 8.
QFont QVTwoLinesCellDelegate::secondLineFont(const QFont& font)
{
    QFont f = font;
    // 11 pt beside 13 pt: the same ratio to the desktop's font.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 11.0 / 13.0);
    else
        f.setPixelSize(std::max(8, f.pixelSize() * 11 / 13));
    return f;
}

int QVTwoLinesCellDelegate::rowHeight(const QFont& font)
{
    // Lines of 17 and 14 px make a row of 39 px.
    return QFontMetrics(font).height() + QFontMetrics(secondLineFont(font)).height() + 8;
}

QSize QVTwoLinesCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Keeps the width Qt works out but replaces the height, so that a row is equally high with or
    // without an image.
    s.setHeight(rowHeight(option.font));
    return s;
}

void QVTwoLinesCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    drawItemBackground(painter, opt);

    painter->save();
    const QRect frame = option.rect.adjusted(4, 0, -4, 0);
    const QVariant decoration = index.data(Qt::DecorationRole);
    // A null image counts as none and lets the text be drawn.
    if (decoration.canConvert<QImage>() && !decoration.value<QImage>().isNull()) {
        const QImage image = decoration.value<QImage>();
        QSize size = image.size();
        // Only an image higher than the cell is scaled, keeping its proportions: 64 by 64 in a
        // frame of 100 by 39 becomes 39 by 39. Lower images keep their size.
        if (size.height() > frame.height())
            size.scale(frame.size(), Qt::KeepAspectRatio);
        const QRect target(QPoint(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2), size);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, image);
        painter->restore();
        return;
    }

    const QVTwoLinesData value = index.data(transactions::TwoLinesRole).value<QVTwoLinesData>();
    const QColor firstColor = textColorForCell(index.data(transactions::CellColorRole).toInt(), option.palette, selected);
    const QColor secondColor = selected ? option.palette.color(QPalette::Active, QPalette::HighlightedText)
                                        : option.palette.color(QPalette::PlaceholderText);
    const QFont firstFont = option.font;
    const QFont secondFont = secondLineFont(option.font);
    const QFontMetrics fm1(firstFont), fm2(secondFont);
    const int h = frame.height() / 2;
    const bool right = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight;

    // In a 39 px row with lines of 17 and 14 px, h is 19: the first line starts 3 px down, and the
    // second, by the formula further below, 19 px down.
    const int top1 = frame.top() + int(std::ceil((h - fm1.height()) / 2.0)) + 2;
    const QString first = fm1.elidedText(value.first(), Qt::ElideRight, frame.width());
    painter->setFont(firstFont);
    painter->setPen(firstColor);
    painter->drawText(QRect(frame.left(), top1, frame.width(), fm1.height()),
                      (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, first);

    const int top2 = frame.top() + int(std::ceil((fm1.height() + h) / 2.0)) + 1;
    const QString second = fm2.elidedText(value.second(), Qt::ElideRight, frame.width());
    painter->setFont(secondFont);
    painter->setPen(secondColor);
    painter->drawText(QRect(frame.left(), top2, frame.width(), fm2.height()), Qt::AlignLeft | Qt::AlignVCenter, second);
    painter->restore();
}

} // namespace app::cells
