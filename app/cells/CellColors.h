#pragma once
// The colour of a transaction cell's text for the palette in use.

#include <QtGui/QColor>
#include <QtGui/QPalette>

namespace app::cells {

// cellColor: an int of qv::transaction::CellColor; selected: the row is selected.
QColor textColorForCell(int cellColor, const QPalette& palette, bool selected);

} // namespace app::cells
