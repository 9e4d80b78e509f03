/*
 * Plain index arithmetic for reordering: one function judges a drop position, the other turns a
 * drag into a permutation of the old row numbers.
 */
#include "app/accounts/AccountOrder.h"

#include <algorithm>
#include <numeric>

namespace app {

bool acceptsAccountDrop(int proposedRow, int rowCount, bool betweenRows)
{
    return betweenRows && proposedRow >= 0 && proposedRow <= rowCount;
}

std::vector<int> orderAfterMovingRows(int rowCount, std::vector<int> draggedRows, int proposedRow)
{
    std::vector<int> order(static_cast<size_t>(std::max(rowCount, 0)));
    std::iota(order.begin(), order.end(), 0);
    // Sorted, unique rows keep the dragged block in list order and are what the binary_search
    // below requires.
    std::sort(draggedRows.begin(), draggedRows.end());
    draggedRows.erase(std::unique(draggedRows.begin(), draggedRows.end()), draggedRows.end());
    std::erase_if(draggedRows, [rowCount](int row) { return row < 0 || row >= rowCount; });
    if (draggedRows.empty())
        return order;

    // At least one dragged row passed the filter, so rowCount is 1 or more and the clamp bounds
    // are in order.
    const int proposed = std::clamp(proposedRow, 0, rowCount);
    const auto above = std::count_if(draggedRows.begin(), draggedRows.end(), [proposed](int row) { return row < proposed; });
    // With 5 rows, moving 1 and 3 to row 4 gives above = 2 and insertAt = 2: 0, 2, 4 becomes 0, 2,
    // 1, 3, 4.
    const int insertAt = proposed - static_cast<int>(above);

    std::vector<int> remaining;
    remaining.reserve(order.size());
    std::copy_if(order.begin(), order.end(), std::back_inserter(remaining), [&draggedRows](int row) {
        return !std::binary_search(draggedRows.begin(), draggedRows.end(), row);
    });
    remaining.insert(remaining.begin() + insertAt, draggedRows.begin(), draggedRows.end());
    return remaining;
}

} // namespace app
