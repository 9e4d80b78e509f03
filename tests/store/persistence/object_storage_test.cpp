// The compact storage of store objects: attribute values that take a slot only once set (in
// attribute order, reading null otherwise, keeping their slot when set back to null) and to-many
// ID sets that search in place while small and keep an index once large, with the same order.
#include "store/persistence/AttributeValues.h"
#include "store/persistence/IdSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace store;

namespace {

TEST(AttributeValuesTest, ValuesReadBackInAnyOrderOfSettingAndNullTakesNoSlot)
{
    struct Case {
        const char* what;
        std::vector<int> order; // attribute numbers, set in this order
    };
    const std::vector<Case> cases{
        {"ascending", {0, 1, 2, 5, 63}},
        {"descending", {63, 40, 7, 3, 0}},
        {"interleaved", {10, 2, 30, 0, 20, 63, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AttributeValues values;
        values.set(4, Value());
        EXPECT_EQ(values.slotCount(), 0) << "a null value took a slot";
        for (int index : c.order)
            values.set(index, Value(qint64(index) * 10));
        EXPECT_EQ(values.slotCount(), int(c.order.size()));
        for (int index = 0; index < AttributeValues::kMaxAttributes; ++index) {
            const bool set = std::find(c.order.begin(), c.order.end(), index) != c.order.end();
            EXPECT_EQ(values.at(index), set ? Value(qint64(index) * 10) : Value()) << "attribute " << index;
            EXPECT_EQ(values.hasSlot(index), set) << "attribute " << index;
        }
    }
}

TEST(AttributeValuesTest, ValueSetBackToNullKeepsItsSlotAndAddressUntilAnotherAttributeTakesOne)
{
    AttributeValues values;
    values.set(3, Value(QStringLiteral("three")));
    values.set(9, Value(QStringLiteral("nine")));
    const Value* nine = &values.at(9);

    values.set(3, Value());
    EXPECT_TRUE(values.at(3).isNull());
    EXPECT_TRUE(values.hasSlot(3));
    values.set(3, Value(QStringLiteral("again")));
    values.set(9, Value(QStringLiteral("changed")));
    EXPECT_EQ(&values.at(9), nine) << "a value in a slot moved without a new slot";
    EXPECT_EQ(*nine, Value(QStringLiteral("changed")));
    EXPECT_EQ(values.slotCount(), 2);

    values.set(1, Value(true));
    EXPECT_EQ(values.at(1), Value(true));
    EXPECT_EQ(values.at(3), Value(QStringLiteral("again")));
    EXPECT_EQ(values.at(9), Value(QStringLiteral("changed")));
}

// The order and membership of an IdSet against a plain list with the same rules: appended when
// new, a removal moves the last ID into the gap.
TEST(IdSetTest, SmallAndIndexedSetsKeepTheSameOrderAndMembership)
{
    struct Step {
        bool insert;
        qint64 id;
    };
    std::vector<Step> steps;
    for (qint64 id = 1; id <= 40; ++id)
        steps.push_back({true, id});
    for (qint64 id : {1, 40, 7, 7, 100, 20})
        steps.push_back({false, id});
    for (qint64 id : {7, 3, 41})
        steps.push_back({true, id});
    for (size_t prefix : {size_t(3), IdSet::kIndexedFrom - 1, IdSet::kIndexedFrom, steps.size()}) {
        SCOPED_TRACE(prefix);
        // The shorter runs stay below the index; the same removals then apply to the small set.
        std::vector<Step> run(steps.begin(), steps.begin() + qsizetype(std::min(prefix, steps.size())));
        for (qint64 id : {2, 1, 2})
            run.push_back({false, id});
        run.push_back({true, 2});
        IdSet set;
        std::vector<qint64> expected;
        for (const Step& s : run) {
            const auto at = std::find(expected.begin(), expected.end(), s.id);
            if (s.insert) {
                if (at == expected.end())
                    expected.push_back(s.id);
                set.insert(s.id);
            } else {
                if (at != expected.end()) {
                    *at = expected.back();
                    expected.pop_back();
                }
                set.remove(s.id);
            }
            ASSERT_EQ(set.ids(), expected);
        }
        for (qint64 id = 0; id <= 101; ++id)
            EXPECT_EQ(set.contains(id), std::find(expected.begin(), expected.end(), id) != expected.end()) << id;
    }
}

} // namespace
