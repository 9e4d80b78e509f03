/*
 * Sizes and paints source-list rows from the model's roles, with the item kind choosing the path.
 * A group is a lone title; other kinds get the style's background, an icon and a title, and an
 * account may add a second line. The size hint and the painting both rely on the two-line
 * delegate's second-line font, so the height reserved for an account fits both lines.
 */
#include "app/cells/QVAccountCellDelegate.h"

#include "app/cells/CellBackground.h"
#include "app/cells/QVTwoLinesCellDelegate.h"
#include "app/sourcelist/SourceListModel.h"
#include "app/style/QVPalette.h"
#include "app/style/QVIcons.h"

#include <QtGui/QPainter>

namespace app::cells {

using sourcelist::ItemKind;

QString QVAccountCellDelegate::subtitle(const QVariant& balance, const QString& date)
{
    // Two lines only with both a balance (an empty one for credential troubles) and a date.
    if (!balance.isValid() || date.isEmpty())
        return {};
    // An empty but valid balance leaves the two separating spaces in front, and trimming removes
    // them: "" and "Invalid credentials!" give just that message. One arg call fills both places,
    // so a percent sign in the balance is not taken for a marker.
    return QStringLiteral("%1  %2").arg(balance.toString(), date).trimmed();
}

QSize QVAccountCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto kind = ItemKind(index.data(sourcelist::KindRole).toInt());
    const QFontMetrics fm(option.font);
    int height = fm.height() + 10;
    if (kind == ItemKind::Account)
        height = QVTwoLinesCellDelegate::rowHeight(option.font) + 2;
    else if (kind == ItemKind::Group)
        height = fm.height() + 14;
    // The text of an item with a 22 px icon starts 30 px in and stops 4 px before the right edge,
    // so 48 leaves 14 px to spare. Only the title counts; a longer second line is elided.
    return {fm.horizontalAdvance(index.data().toString()) + 48, height};
}

void QVAccountCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto kind = ItemKind(index.data(sourcelist::KindRole).toInt());
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    // A group title gets no style background, so selection and focus do not show on it.
    if (kind != ItemKind::Group)
        drawItemBackground(painter, opt);

    // The view goes on painting with the same painter, so each way out below has to restore it.
    painter->save();
    QRect frame = option.rect.adjusted(2, 0, -4, 0);
    const QString title = index.data().toString();
    if (kind == ItemKind::Group) {
        QFont f = option.font;
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() * 0.85 : f.pointSizeF());
        painter->setFont(f);
        painter->setPen(style::namedColor(style::NamedColor::GroupTitle, option.palette));
        painter->drawText(frame.adjusted(0, 4, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
        painter->restore();
        return;
    }

    // Image: a square of the row's height (at most 24 px), inset by 1.
    const int side = std::min(frame.height(), 24) - 2;
    const QRect imageRect(frame.left() + 1, frame.center().y() - side / 2, side, side);
    const QIcon icon = kind == ItemKind::Account ? style::icon(style::IconName::Account) : style::icon(style::IconName::SmartFolder);
    icon.paint(painter, imageRect, Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);
    frame.setLeft(imageRect.right() + 6);

    const QColor main = selected ? option.palette.color(QPalette::Active, QPalette::HighlightedText)
                                 : option.palette.color(QPalette::Text);
    const QFontMetrics fm1(option.font);
    // Empty for a smart folder and for an account without a balance or date; both then take the
    // one-line path.
    const QString line2 = kind == ItemKind::Account
                              ? subtitle(index.data(sourcelist::BalanceRole), index.data(sourcelist::DateRole).toString())
                              : QString();
    painter->setFont(option.font);
    painter->setPen(main);
    if (line2.isEmpty()) {
        painter->drawText(frame, Qt::AlignLeft | Qt::AlignVCenter, fm1.elidedText(title, Qt::ElideRight, frame.width()));
        painter->restore();
        return;
    }
    const QFont small = QVTwoLinesCellDelegate::secondLineFont(option.font);
    const QFontMetrics fm2(small);
    // Centres the two lines as one block: in a 40 px row, lines of 17 and 14 px start 4 px down.
    const int top = frame.top() + (frame.height() - fm1.height() - fm2.height()) / 2;
    painter->drawText(QRect(frame.left(), top, frame.width(), fm1.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fm1.elidedText(title, Qt::ElideRight, frame.width()));
    const bool trouble = index.data(sourcelist::CredentialTroubleRole).toBool();
    painter->setFont(small);
    // Selection comes before the trouble colour, which keeps the line readable on the highlight.
    painter->setPen(selected  ? main
                    : trouble ? style::namedColor(style::NamedColor::Warning, option.palette)
                              : option.palette.color(QPalette::PlaceholderText));
    painter->drawText(QRect(frame.left(), top + fm1.height(), frame.width(), fm2.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fm2.elidedText(line2, Qt::ElideRight, frame.width()));
    painter->restore();
}

} // namespace app::cells
