#pragma once
// The part of a cell the style draws: background, selection and focus, without text or icon; the
// delegates draw their own content over it.

#include <QtWidgets/QStyleOptionViewItem>

class QPainter;

namespace app::cells {

// option: initialised for the item (QStyledItemDelegate::initStyleOption).
void drawItemBackground(QPainter* painter, const QStyleOptionViewItem& option);

} // namespace app::cells
