/*
 * Picks a text colour from the row's selection first and the cell's colour kind second.
 */
#include "app/cells/CellColors.h"

#include "app/style/QVPalette.h"
#include "store/entities/TransactionValues.h"

namespace app::cells {

QColor textColorForCell(int cellColor, const QPalette& palette, bool selected)
{
    using qv::transaction::CellColor;
    // Selection overrides the kind, so the text stays in the colour paired with the highlight.
    if (selected)
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    switch (CellColor(cellColor)) {
    case CellColor::Incoming: return style::namedColor(style::NamedColor::Incoming, palette);
    case CellColor::Outgoing: return style::namedColor(style::NamedColor::Outgoing, palette);
    case CellColor::SecondaryLabel: return palette.color(QPalette::PlaceholderText);
    // Label, like a value no case names, ends in the plain text colour.
    case CellColor::Label: break;
    }
    return palette.color(QPalette::Text);
}

} // namespace app::cells
