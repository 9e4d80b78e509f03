#include "store/entities/QVTwoLinesData.h"

#include <gtest/gtest.h>

#include <QtCore/QVariant>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

QVTwoLinesData cell(const char* first, const char* second, QVSortValue value = {})
{
    return QVTwoLinesData::twoLinesDataWithFirst(QString::fromUtf8(first), QString::fromUtf8(second), value);
}

int sign(std::weak_ordering order) { return order < 0 ? -1 : (order > 0 ? 1 : 0); }

} // namespace

TEST(TwoLinesData, KeepsItsLinesAndDescribesItselfByTheFirst)
{
    const QVTwoLinesData data = cell("upper", "lower", QVSortValue::number(3));
    EXPECT_EQ(data.first(), QStringLiteral("upper"));
    EXPECT_EQ(data.second(), QStringLiteral("lower"));
    EXPECT_EQ(data.description(), QStringLiteral("upper"));
    EXPECT_DOUBLE_EQ(data.objectToCompare().numberValue(), 3.0);
    const QVariant boxed = QVariant::fromValue(data);
    EXPECT_EQ(boxed.value<QVTwoLinesData>().second(), QStringLiteral("lower"));
}

TEST(TwoLinesData, ComparesByObjectsWhenBothHaveOneElseByLines)
{
    // Equal first lines sort by the second.
    EXPECT_EQ(sign(cell("a", "x").compare(cell("a", "y"))), -1);
    EXPECT_EQ(sign(cell("b", "a").compare(cell("a", "z"))), 1);
    EXPECT_EQ(sign(cell("a", "b").compare(cell("a", "b"))), 0);
    // Both with objects: the texts play no part.
    EXPECT_EQ(sign(cell("z", "z", QVSortValue::time(10)).compare(cell("a", "a", QVSortValue::time(20)))), -1);
    EXPECT_EQ(sign(cell("z", "z", QVSortValue::number(1)).compare(cell("a", "a", QVSortValue::number(1)))), 0);
    EXPECT_EQ(sign(cell("z", "", QVSortValue::text(QStringLiteral("Apple")))
                       .compare(cell("a", "", QVSortValue::text(QStringLiteral("Banana"))))),
              -1);
    // Literal, case-sensitive text order.
    EXPECT_EQ(sign(cell("B", "").compare(cell("a", ""))), -1);
}

// With only some cells carrying a value the order must still be a strict weak ordering, or sorting
// a table mixes rows up (or worse). Cells with a value come first.
TEST(TwoLinesData, MixedCellsSortConsistently)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<QVTwoLinesData> cells = {
        cell("z", "", QVSortValue::number(1)),  cell("m", ""),
        cell("a", "", QVSortValue::number(2)),  cell("b", "2"),
        cell("q", "", QVSortValue::time(5)),    cell("b", "1"),
        cell("c", "", QVSortValue::number(nan)), cell("d", "", QVSortValue::text(QStringLiteral("t"))),
    };
    // Transitivity and irreflexivity over every triple.
    for (const auto& a : cells) {
        EXPECT_FALSE(a < a);
        for (const auto& b : cells) {
            EXPECT_EQ(sign(a.compare(b)), -sign(b.compare(a))) << a.first().toStdString() << b.first().toStdString();
            for (const auto& c : cells) {
                if (a < b && b < c) {
                    EXPECT_TRUE(a < c);
                }
            }
        }
    }
    std::sort(cells.begin(), cells.end());
    QStringList order;
    for (const auto& c : cells)
        order << c.first() + c.second();
    EXPECT_EQ(order, (QStringList{"d", "z", "a", "c", "q", "b1", "b2", "m"}));
}
