#pragma once
// Where dragged accounts may be dropped in the account list and the order that results. No widgets.

#include <vector>

namespace app {

// A drop is accepted only between rows (above row proposedRow, 0 <= proposedRow <= rowCount),
// never onto a row.
bool acceptsAccountDrop(int proposedRow, int rowCount, bool betweenRows);

// The new order as the rows of the current order: the dragged rows (in their current order) are
// removed and inserted at proposedRow less the number of dragged rows above it. Rows outside the
// list and repeated rows are ignored; a proposed row outside the list is clamped to it.
std::vector<int> orderAfterMovingRows(int rowCount, std::vector<int> draggedRows, int proposedRow);

} // namespace app
