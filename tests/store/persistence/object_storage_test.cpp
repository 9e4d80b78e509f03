// The compact storage of store objects: attribute values that take a slot only once set (in
// attribute order, reading null otherwise, keeping their slot when set back to null), to-many
// ID sets that search in place while small and keep an index once large, with the same order,
// values whose texts, bytes and lists are shared among copies, and equal short texts shared.
#include "store/persistence/AttributeValues.h"
#include "store/persistence/IdSet.h"
#include "store/persistence/SharedTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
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

// Every kind of value through copies, moves and assignments: each holder reads the same kind and
// content as the original, also once the original and every other holder are gone.
TEST(ValueTest, CopiesMovesAndAssignmentsKeepKindAndContentBeyondTheOriginal)
{
    struct Case {
        const char* what;
        Value (*make)();
        Value::Kind kind;
    };
    const std::vector<Case> cases{
        {"null", [] { return Value(); }, Value::Kind::Null},
        {"text", [] { return Value(QStringLiteral("Completed ") + QString::number(7)); }, Value::Kind::String},
        {"empty text", [] { return Value(QString()); }, Value::Kind::String},
        {"integer", [] { return Value(qint64(-1) << 40); }, Value::Kind::Int},
        {"double", [] { return Value(-0.35); }, Value::Kind::Double},
        {"bool", [] { return Value(true); }, Value::Kind::Bool},
        {"date", [] { return Value(Timestamp{1714564800000010}); }, Value::Kind::Date},
        {"bytes", [] { return Value(QByteArray("\0archived\1", 10)); }, Value::Kind::Binary},
        {"list", [] { return Value(ValueList{Value(QStringLiteral("a")), Value(2), Value(ValueList{Value(3.5)})}); },
         Value::Kind::List},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Value expected = c.make();
        ASSERT_EQ(expected.kind(), c.kind);
        std::vector<Value> holders;
        {
            Value original = c.make();
            Value copied(original);
            Value assigned = Value(99);
            assigned = original;
            Value self = c.make();
            self = *&self;
            Value moved(std::move(copied));
            EXPECT_TRUE(copied.isNull()) << "a moved-from value reads as null";
            Value moveAssigned(QStringLiteral("replaced"));
            moveAssigned = std::move(assigned);
            holders = {original, moved, moveAssigned, self};
            Value swapped;
            swapped.swap(original);
            EXPECT_EQ(swapped, expected);
            EXPECT_TRUE(original.isNull());
        }
        for (const Value& v : holders) {
            EXPECT_EQ(v.kind(), c.kind);
            EXPECT_EQ(v, expected);
            EXPECT_EQ(v.debugString(), expected.debugString());
            EXPECT_EQ(v.toString(), expected.toString());
            EXPECT_EQ(v.toByteArray(), expected.toByteArray());
            EXPECT_EQ(v.toList(), expected.toList());
        }
    }
    EXPECT_NE(Value(1), Value(1.0)) << "integer and double differ";
    EXPECT_NE(Value(QString()), Value()) << "an empty text is no null";
    EXPECT_NE(Value(QStringLiteral("a")), Value(QByteArray("a")));
}

TEST(SharedTextsTest, EqualShortTextsShareOneCopyAndEveryValueKeepsItsContent)
{
    SharedTexts texts;
    auto shared = [&](const QString& text) {
        Value v(QString(text.constData(), text.size())); // a copy of its own
        texts.share(v);
        return v;
    };
    const Value first = shared(QStringLiteral("Completed"));
    const Value second = shared(QStringLiteral("Completed"));
    EXPECT_EQ(first.stringPointer(), second.stringPointer()) << "an equal text was not shared";
    const Value empty = shared(QString());
    EXPECT_EQ(empty.stringPointer(), shared(QString()).stringPointer());

    const QString longText(SharedTexts::kMaxLength + 1, u'x');
    EXPECT_NE(shared(longText).stringPointer(), shared(longText).stringPointer()) << "a long text was shared";

    // More texts than slots: texts that meet in a slot replace each other; none changes a value.
    std::vector<std::pair<QString, Value>> many;
    for (size_t i = 0; i < 3 * SharedTexts::kSlots; ++i) {
        const QString text = QStringLiteral("buyer%1@example.com").arg(i % (2 * SharedTexts::kSlots));
        many.emplace_back(text, shared(text));
    }
    for (const auto& [text, value] : many)
        ASSERT_EQ(value, Value(text));
    EXPECT_EQ(first, Value(QStringLiteral("Completed")));

    Value notText(qint64(5));
    texts.share(notText);
    EXPECT_EQ(notText, Value(qint64(5)));
}

} // namespace
