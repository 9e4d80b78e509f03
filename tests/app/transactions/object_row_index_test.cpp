/*
 * Checks that an index built from a list of object IDs gives the row of an ID in that list, and -1
 * for an ID that is absent or asked for after a clear.
 */
#include "app/transactions/ObjectRowIndex.h"

#include <gtest/gtest.h>

#include <limits>

using app::transactions::ObjectRowIndex;

TEST(ObjectRowIndex, FindsTheRowOfEveryIDInDenseAndSparseLists)
{
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    const struct {
        const char* what;
        std::vector<qint64> ids;
        std::vector<qint64> absent;
    } cases[] = {
        {"empty", {}, {0, 1, -1}},
        {"a table in date order", {7, 3, 9, 1, 2, 8}, {0, 4, 5, 6, 10, -3}},
        {"unsaved objects beside saved ones", {-2, 5, -7, 1}, {-1, 0, 2, 6, -8}},
        {"a few IDs far apart", {1, 1000000, 5000000000}, {2, 999999, 5000000001}},
        {"the extremes", {big, std::numeric_limits<qint64>::min() + 1, 0}, {1, big - 1}},
        {"a repeated ID keeps its last row", {4, 6, 4}, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectRowIndex index;
        index.build(c.ids);
        for (size_t row = 0; row < c.ids.size(); ++row) {
            const qint64 id = c.ids[row];
            // The search runs from the back, so a repeated ID expects its last row: for 4 in {4,
            // 6, 4}, rend() - last is 3 and the row is 2.
            const auto last = std::find(c.ids.rbegin(), c.ids.rend(), id);
            EXPECT_EQ(index.rowOf(id), int(c.ids.rend() - last - 1)) << id;
        }
        for (qint64 id : c.absent)
            EXPECT_EQ(index.rowOf(id), -1) << id;
        index.clear();
        for (qint64 id : c.ids)
            EXPECT_EQ(index.rowOf(id), -1) << id;
    }
}

TEST(ObjectRowIndex, AListOfAMillionStoreIDsIsFoundRowByRow)
{
    std::vector<qint64> ids;
    for (qint64 id = 1000000; id >= 1; id -= 1)
        if (id % 97 != 0) // some deleted
            ids.push_back(id);
    ObjectRowIndex index;
    index.build(ids);
    // 989691 IDs remain after the multiples of 97 are dropped; a step of 4999 samples 198 rows of
    // them.
    for (size_t row = 0; row < ids.size(); row += 4999)
        EXPECT_EQ(index.rowOf(ids[row]), int(row));
    // 97 lies inside the range but was skipped, while 1000001 lies just beyond its upper end.
    EXPECT_EQ(index.rowOf(97), -1);
    EXPECT_EQ(index.rowOf(1000001), -1);
}
