/*
 * Paints a cell's style-drawn layer by giving the style a copy of the option stripped of its text
 * and icon.
 */
#include "app/cells/CellBackground.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

namespace app::cells {

void drawItemBackground(QPainter* painter, const QStyleOptionViewItem& option)
{
    QStyleOptionViewItem background = option;
    background.text.clear();
    background.icon = QIcon();
    const QWidget* widget = option.widget;
    // Without a widget, the application's style stands in.
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
}

} // namespace app::cells
