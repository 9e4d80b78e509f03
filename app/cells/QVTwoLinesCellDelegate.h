#pragma once
// Draws a transaction cell in two lines: the first in the normal size (right-aligned in a
// right-aligned column), the second smaller and in the secondary colour, always left-aligned; both
// truncate at the tail. A status cell draws its image centred.

#include <QtWidgets/QStyledItemDelegate>

namespace app::cells {

class QVTwoLinesCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Row height for the fonts of the widget: two lines and a margin.
    static int rowHeight(const QFont& font);
    static QFont secondLineFont(const QFont& font);
};

} // namespace app::cells
