/*
 * Runs the collection, dictionary, object, invocation, lock, process-argument and managed-object
 * helpers against small fixtures and compares results with expected values. Many tests loop over a
 * local table of cases, so a new edge case usually means one more row. The QObject fixtures at the
 * top let the same helpers be tried on properties as well as on map keys, and they count writes
 * and calls so that side effects can be checked. Where a helper rejects its arguments, a
 * RecordedAssertions object collects the assertion messages while the test also checks the empty
 * result. The managed-object test builds its own store and saves it before fetching.
 */
#include "kit_extras/collection/CollectionHelpers.h"
#include "kit_extras/collection/ManagedObjectHelpers.h"

#include "platform/Assert.h"
#include "store/persistence/ManagedObjectContext.h"
#include "tests/support/platform/RecordedAssertions.h"
#include "tests/support/store/TestModel.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QTimeZone>

#include <cmath>
#include <limits>
#include <mutex>

using namespace bw;

using testsupport::RecordedAssertions;

namespace {

// Exists so that Item has a property declared one level up. Its value is never null, so its
// absence from the snapshot in ValuesSnapshotsAndSettingByKey shows that toDictionary leaves
// inherited properties out.
class Base : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString inherited MEMBER m_inherited)
public:
    QString m_inherited = "base";
};

// Stands in for a keyed object. The properties are reached by name through the meta-object, and
// the public counters show whether a helper really called a setter or an invokable method.
class Item : public Base {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QVariant amount READ amount WRITE setAmount)
    Q_PROPERTY(QString note MEMBER m_note)
public:
    QString name() const { return m_name; }
    // Counts every call, even one that passes the current value, so an unchanged counter proves
    // that the setter was not called at all.
    void setName(const QString& name)
    {
        m_name = name;
        ++writes;
    }
    QVariant amount() const { return m_amount; }
    void setAmount(const QVariant& amount)
    {
        m_amount = amount;
        ++writes;
    }
    // Q_INVOKABLE registers the method with the meta-object, which is what allows a lookup by the
    // name "add". Its two parameters of different types give the invocation test an argument list
    // to fill.
    Q_INVOKABLE void add(int value, const QString& label)
    {
        sum += value;
        labels.append(label);
    }
    Q_INVOKABLE void ping() { ++pings; }

    QString m_name;
    QVariant m_amount;
    QString m_note; // null: absent
    int writes = 0;
    int sum = 0;
    int pings = 0;
    QStringList labels;
};

QVariantMap row(const QString& name, const QVariant& value)
{
    return {{"name", name}, {"value", value}};
}

// Reduces maps to their names so results can be compared as short string lists. A map without a
// name contributes an empty string rather than being skipped, so the length still matches.
QStringList names(const QVariantList& list)
{
    QStringList out;
    for (const QVariant& v : list)
        out.append(v.toMap().value("name").toString());
    return out;
}

// Yields 0 to count - 1, so each value equals its original index and a split shows where every
// element went.
QVariantList numbers(int count)
{
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out.append(i);
    return out;
}

} // namespace

TEST(CollectionSearch, FindsElementsByKeyAndKeyPath)
{
    // "a" and "c" share a value to tell first, last and all matches apart; "d" has no value at
    // all, and "e" holds a nested map for the key path searches.
    const QVariantList array{row("a", 1), row("b", 2), row("c", 1), QVariantMap{{"name", "d"}},
                             QVariantMap{{"name", "e"}, {"nested", QVariantMap{{"x", "deep"}}}}};
    EXPECT_EQ(names(array::objectsWithValueForKey(array, "value", 1)), (QStringList{"a", "c"}));
    // Numbers match across types, so 1.0 finds the integer 1, but the string "1" on the next line
    // does not.
    EXPECT_EQ(names(array::objectsWithValueForKey(array, "value", 1.0)), (QStringList{"a", "c"}));
    EXPECT_TRUE(array::objectsWithValueForKey(array, "value", "1").isEmpty());
    // Searching for null finds nothing, even though "d" and "e" lack the key. An absent value is
    // therefore not something these searches can look for.
    EXPECT_TRUE(array::objectsWithValueForKey(array, "value", QVariant()).isEmpty());
    EXPECT_EQ(array::indexOfFirstObjectWithValueForKey(array, "value", 2), 1);
    EXPECT_EQ(array::indexOfFirstObjectWithValueForKey(array, "value", 7), array::kNotFound);
    // The not-found result is the largest qint64, not -1. Callers have to compare with kNotFound,
    // since a test for a negative index would never fire.
    EXPECT_EQ(array::indexOfFirstObjectWithValueForKey({}, "value", 1), std::numeric_limits<qint64>::max());
    EXPECT_EQ(array::lastObjectWithValueForKey(array, "value", 1)->toMap().value("name"), "c");
    EXPECT_FALSE(array::lastObjectWithValueForKey(array, "value", QVariant()).has_value());
    EXPECT_EQ(array::firstObjectWithValueForKeyPath(array, "nested.x", "deep")->toMap().value("name"), "e");
    // The path runs past the string "deep", which has no key "y". That counts as no match instead
    // of an error.
    EXPECT_FALSE(array::firstObjectWithValueForKeyPath(array, "nested.x.y", "deep").has_value());
    EXPECT_FALSE(array::firstObjectWithValueForKeyPath({}, "a", 1).has_value());

    // The empty map has no "value" and is skipped, which leaves two results from three elements.
    // The list {1, 2} stays a single nested element; flattening it would give three.
    const QVariantList merged = array::arrayByMergingObjectValuesForKey(
        QVariantList{row("a", 1), QVariantMap{}, row("b", QVariantList{1, 2})}, "value");
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged.at(1).toList().size(), 2);

    EXPECT_TRUE(array::containsAllObjectsFromArray({1, 2, 3}, {3, 1}));
    // An empty second list is contained in everything, including another empty list.
    EXPECT_TRUE(array::containsAllObjectsFromArray({1, 2, 3}, {}));
    EXPECT_TRUE(array::containsAllObjectsFromArray({}, {}));
    EXPECT_FALSE(array::containsAllObjectsFromArray({1, 2}, {4}));
    // Null does not match null here, so a list holding a null does not even contain itself.
    EXPECT_FALSE(array::containsAllObjectsFromArray({QVariant()}, {QVariant()}));

    // QObject elements are reached through their properties.
    Item first, second;
    first.setName("x");
    second.setName("y");
    // The variants hold plain pointers, so both items must outlive the list. The pointers are
    // stored as QObject*, the base type, and the properties are still found.
    const QVariantList objects{QVariant::fromValue<QObject*>(&first), QVariant::fromValue<QObject*>(&second)};
    EXPECT_EQ(array::indexOfFirstObjectWithValueForKey(objects, "name", "y"), 1);
}

TEST(CollectionEquality, AllObjectsHaveEqualValuesForKeyPaths)
{
    struct Case {
        QVariantList array;
        QStringList keyPaths;
        bool expected;
    };
    const QVariantMap noValue{{"name", "n"}};
    // With no elements or no key paths there is nothing to differ, so the answer is true. A value
    // missing on both sides counts as equal, but missing against 1 does not, in either order. Two
    // NaN values count as equal too, although NaN == NaN is false in C++.
    const Case cases[] = {
        {{}, {"value"}, true},
        {{row("a", 1), row("b", 1)}, {}, true},
        {{row("a", 1), row("b", 1)}, {"value"}, true},
        {{row("a", 1), row("b", 2)}, {"value"}, false},
        {{row("a", 1), row("a", 1)}, {"value", "name"}, true},
        {{row("a", 1), row("b", 1)}, {"value", "name"}, false},
        {{noValue, noValue}, {"value"}, true},
        {{noValue, row("n", 1)}, {"value"}, false},
        {{row("n", 1), noValue}, {"value"}, false},
        {{row("a", std::nan("")), row("a", std::nan(""))}, {"value"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(array::allObjectsHaveEqualValuesForKeys(c.array, c.keyPaths), c.expected);
}

TEST(CollectionSplit, DealtContinuousAndByLength)
{
    // Keeps just the group lengths, which makes the larger cases readable; the contents are
    // checked separately for a few groups below.
    auto sizes = [](const QList<QVariantList>& groups) {
        QList<qsizetype> out;
        for (const auto& g : groups)
            out.append(g.size());
        return out;
    };
    struct Case {
        int count;
        qint64 groups;
        QList<qsizetype> dealt, continuous;
    };
    // Dealing spreads the remainder over the first groups, while the continuous split leaves it
    // all to the last. For 1000 in 7 groups the base size is 142 with 6 left over: dealt gives six
    // groups of 143 and one of 142, continuous ends with 142 + 6 = 148. Asking for 5 groups of 2
    // elements gives 2 groups, so no empty ones are padded in.
    const Case cases[] = {
        {7, 3, {3, 2, 2}, {2, 2, 3}},
        {10, 3, {4, 3, 3}, {3, 3, 4}},
        {2, 5, {1, 1}, {1, 1}},
        {5, 1, {5}, {5}},
        {0, 3, {}, {}},
        {1000, 7, {143, 143, 143, 143, 143, 143, 142}, {142, 142, 142, 142, 142, 142, 148}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sizes(array::splitIntoSubarrays(numbers(c.count), c.groups)), c.dealt) << c.count;
        EXPECT_EQ(sizes(array::splitIntoContinousSubarrays(numbers(c.count), c.groups)), c.continuous) << c.count;
    }
    const auto dealt = array::splitIntoSubarrays(numbers(7), 3);
    // Element i goes to group i % 3, so group 0 takes 0, 3 and 6 and the order inside a group
    // follows the input.
    EXPECT_EQ(dealt.at(0), (QVariantList{0, 3, 6}));
    EXPECT_EQ(dealt.at(2), (QVariantList{2, 5}));
    // The third group starts at 2 * 3 = 6 and runs to the end, taking the one left-over element.
    EXPECT_EQ(array::splitIntoContinousSubarrays(numbers(10), 3).at(2), (QVariantList{6, 7, 8, 9}));

    struct LengthCase {
        int count;
        quint64 maxLength;
        QList<qsizetype> expected;
    };
    // Unlike the two splits above, no elements give one empty group instead of no groups. The
    // largest quint64 guards the arithmetic: rounding up with count + maxLength - 1 would wrap
    // around, yet the result must be one group of 3.
    const LengthCase lengths[] = {
        {5, 2, {2, 2, 1}}, {5, 5, {5}}, {0, 3, {0}}, {4, 2, {2, 2}}, {3, std::numeric_limits<quint64>::max(), {3}},
    };
    for (const auto& c : lengths)
        EXPECT_EQ(sizes(array::splitIntoSubarraysOfMaxLength(numbers(c.count), c.maxLength)), c.expected);

    // Zero and negative group counts and a zero length each report one assertion and return an
    // empty list. The messages are compared in call order, so these three calls must stay in this
    // sequence.
    RecordedAssertions assertions;
    EXPECT_TRUE(array::splitIntoSubarrays(numbers(3), 0).isEmpty());
    EXPECT_TRUE(array::splitIntoContinousSubarrays(numbers(3), -2).isEmpty());
    EXPECT_TRUE(array::splitIntoSubarraysOfMaxLength(numbers(3), 0).isEmpty());
    EXPECT_EQ(assertions.messages,
              (QStringList{"number of subarrays has to be greater than zero",
                           "number of subarrays has to be greater than zero",
                           "Invalid parameter not satisfying: maxLength >= 1"}));
}

TEST(CollectionSort, ByIntegerAndLocalizedValue)
{
    struct Case {
        QVariant value;
        qint64 expected;
    };
    // Strings are read from the left after leading blanks up to the first character that is not a
    // digit, so "12ab" gives 12 and "x" gives 0. Fractions are cut toward zero, which turns -3.9
    // into -3. Values beyond qint64 stop at its nearest limit instead of wrapping, and NaN and
    // null give 0.
    const Case values[] = {
        {42, 42},
        {"12ab", 12},
        {"  -7", -7},
        {"x", 0},
        {"", 0},
        {QVariant(), 0},
        {3.9, 3},
        {-3.9, -3},
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<qint64>::max()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<qint64>::min()},
        {"99999999999999999999999", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {std::numeric_limits<quint64>::max(), std::numeric_limits<qint64>::max()},
        {true, 1},
    };
    for (const auto& c : values)
        EXPECT_EQ(array::integerValue(c.value), c.expected) << c.value.toString().toStdString();

    // The sort compares integer values but returns the original variants. Here -1.5 counts as -1,
    // "x" as 0 and "10" as 10, so "10" comes after 3, where a text sort would put it first.
    EXPECT_EQ(array::sortedArrayByIntValue({"10", 2, "x", -1.5, 3}), (QVariantList{-1.5, "x", 2, 3, "10"}));
    EXPECT_TRUE(array::sortedArrayByIntValue({}).isEmpty());
    EXPECT_EQ(array::sortedArrayByLocalizedStringValue({"banana", "Apple", "cherry", "apple"}),
              (QStringList{"Apple", "apple", "banana", "cherry"}));
    EXPECT_EQ(array::localizedComponentsJoinedByString({"a", "b"}, ", "), "a, b");
    EXPECT_EQ(array::localizedComponentsFromTable({}, "Other", ", "), "");
}

TEST(CollectionDictionary, QueryTextAndConditionalSetting)
{
    const QVariantMap original{{"a", 1}};
    // The changed map is a separate result; the check on the original shows that replacing an
    // existing key does not write through to it.
    const QVariantMap copy = dictionary::dictionaryBySettingObject(original, 2, "a");
    EXPECT_EQ(copy.value("a"), 2);
    EXPECT_EQ(original.value("a"), 1);
    EXPECT_EQ(dictionary::dictionaryBySettingObject(original, "x", "b").size(), 2);

    struct Case {
        QVariantMap dictionary;
        QString expected;
    };
    // Keys sort by character code, so "B" comes before "a". Values are percent-encoded as UTF-8:
    // an "&" or "=" inside a value becomes %26 or %3D and cannot start another parameter, and one
    // accented letter becomes two escaped bytes.
    const Case cases[] = {
        {{{"b", "2"}, {"a", "x y"}}, "a=x%20y&b=2"},
        {{}, ""},
        {{{"B", "1"}, {"a", "2"}}, "B=1&a=2"},
        {{{"q", "1&admin=true"}}, "q=1%26admin%3Dtrue"},
        {{{"k", QString::fromUtf16(u"\u00E9")}}, "k=%C3%A9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dictionary::sortedURLParameterString(c.dictionary), c.expected);

    QVariantMap mutableMap{{"a", 1}};
    // "a" exists and keeps 1, while "b" is missing and receives 6.
    mutabledictionary::setObjectForKeyIfNotExistant(mutableMap, 5, "a");
    mutabledictionary::setObjectForKeyIfNotExistant(mutableMap, 6, "b");
    EXPECT_EQ(mutableMap, (QVariantMap{{"a", 1}, {"b", 6}}));
}

TEST(CollectionObject, ChangeTrackingWritesOnlyRealChanges)
{
    struct Case {
        QVariant current, next;
        bool changed;
    };
    const QDateTime date(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    // Equal numbers of different types are no change, but a number against its text is one, in
    // both directions. Dates compare as instants: 12:00 UTC shown at an offset of 3600 seconds
    // reads 13:00 and still counts as the same. NaN to NaN and infinity to infinity are unchanged,
    // which a check by subtraction would miss.
    const Case cases[] = {
        {5, 5, false},
        {5, 5.0, false},
        {5, 6, true},
        {QVariant(), 5, true},
        {5, QVariant(), true},
        {QVariant(), QVariant(), false},
        {"a", "a", false},
        {"a", "b", true},
        {5, "5", true},
        {"5", 5, true},
        {date, date, false},
        {date, date.addSecs(1), true},
        {date.toTimeZone(QTimeZone(3600)), date, false},
        {std::nan(""), std::nan(""), false},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), false},
        {1.0, std::numeric_limits<double>::infinity(), true},
        {QVariantList{1}, QVariantList{1}, false},
        {QVariantList{1}, QVariantList{2}, true},
    };
    for (const auto& c : cases) {
        QVariantMap object{{"k", c.current}};
        // A fresh flag per case is needed because changeValue does not clear it, and a true left
        // from an earlier row would hide a missed or false report.
        bool flag = false;
        object::changeValue(object, c.next, "k", &flag);
        EXPECT_EQ(flag, c.changed) << c.current.toString().toStdString() << " -> " << c.next.toString().toStdString();
        if (c.changed) {
            EXPECT_EQ(object.value("k"), c.next);
        }
    }

    // The flag collects changes and is never reset; an unchanged value is not even written.
    Item item;
    item.setAmount(5);
    // Taken after setAmount, which already counted once, so the comparison below sees the effect
    // of changeValue alone.
    const int writes = item.writes;
    bool flag = false;
    object::changeValue(item, 5, "amount", &flag);
    EXPECT_FALSE(flag);
    EXPECT_EQ(item.writes, writes);
    object::changeValue(item, "n", "name", &flag);
    EXPECT_TRUE(flag);
    // The name is already "n", so this call changes nothing. The flag stays true from the call
    // before, which lets a caller pass one flag through a whole series of updates.
    object::changeValue(item, "n", "name", &flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(item.name(), "n");
    // The flag is optional: with a null pointer the value is still written.
    object::changeValue(item, 7, "amount", nullptr);
    EXPECT_EQ(item.amount(), 7);
}

TEST(CollectionObject, ValuesSnapshotsAndSettingByKey)
{
    Item item;
    item.setName("n");
    const QVariant marker = "<undefined>";
    const QVariant asVariant = QVariant::fromValue<QObject*>(&item);
    // The marker fills two different gaps: "amount" is a known property holding null, and
    // "missing" is no property at all. Results keep the order and length of the key list.
    EXPECT_EQ(object::valuesForKeysInArray(asVariant, {"name", "amount", "missing"}, marker),
              (QVariantList{"n", marker, marker}));
    const QVariantMap map{{"a", QVariantMap{{"b", 1}}}};
    EXPECT_EQ(object::valuesForKeyPathsInArray(map, {"a.b", "a.c", "x.y"}, marker), (QVariantList{1, marker, marker}));
    {
        // A null marker could not be told from a null value, and it is refused with one assertion
        // and an empty list, even though key "a" exists. The inner scope ends the recording before
        // the remaining checks.
        RecordedAssertions assertions;
        EXPECT_TRUE(object::valuesForKeysInArray(map, {"a"}, QVariant()).isEmpty());
        EXPECT_EQ(assertions.messages.size(), 1);
    }

    item.setAmount(3);
    const QVariantMap snapshot = object::toDictionary(item);
    // The null note is dropped, so a snapshot lists just the values that are set. The inherited
    // property is missing although it holds "base".
    EXPECT_EQ(snapshot, (QVariantMap{{"name", "n"}, {"amount", 3}}));

    // Covers three kinds of element. The map is changed inside the list itself and gains the key
    // it lacked, the object is changed through its pointer, and the plain number 5 is left alone.
    QVariantList elements{QVariantMap{{"x", 1}}, QVariant::fromValue<QObject*>(&item), 5};
    array::setObjectValuesForKeysWithDictionary(elements, {{"name", "set"}, {"x", 2}});
    EXPECT_EQ(elements.at(0).toMap(), (QVariantMap{{"x", 2}, {"name", "set"}}));
    EXPECT_EQ(item.name(), "set");
    EXPECT_EQ(elements.at(2), 5);
}

TEST(CollectionInvocation, ReadyMadeCalls)
{
    Item item;
    // The lookup returns an optional, so it has to be checked before use. A method without
    // parameters is ready to invoke at once.
    auto ping = invocation::invocationWithTarget(&item, "ping");
    ASSERT_TRUE(ping.has_value());
    EXPECT_TRUE(ping->arguments.isEmpty());
    EXPECT_TRUE(ping->invoke());
    EXPECT_EQ(item.pings, 1);

    auto add = invocation::invocationWithTarget(&item, "add");
    ASSERT_TRUE(add.has_value());
    // The argument list already has one slot for each parameter of add, but the slots are not
    // usable values yet. Invoking too early returns false, and the sum of 4 checked below confirms
    // that add was not run by that attempt.
    ASSERT_EQ(add->arguments.size(), 2);
    EXPECT_FALSE(add->invoke()); // arguments not filled in yet
    add->arguments = {4, "four"};
    EXPECT_TRUE(add->invoke());
    EXPECT_EQ(item.sum, 4);
    EXPECT_EQ(item.labels, QStringList{"four"});

    EXPECT_FALSE(invocation::invocationWithTarget(&item, "noSuchMethod").has_value());
    EXPECT_FALSE(invocation::invocationWithTarget(nullptr, "ping").has_value());
    // Declared outside the inner scope so that it outlives its target. When gone is destroyed the
    // invocation has to notice, and invoke returns false instead of calling into a dead object.
    std::optional<invocation::BWInvocation> dangling;
    {
        Item gone;
        dangling = invocation::invocationWithTarget(&gone, "ping");
    }
    EXPECT_FALSE(dangling->invoke());
}

TEST(CollectionLock, ProbesWithoutKeeping)
{
    QMutex mutex;
    EXPECT_FALSE(lock::isLocked(mutex));
    EXPECT_TRUE(mutex.tryLock()); // the probe gave the lock back
    // A QMutex is not recursive by default, so a second attempt by the owning thread fails and
    // reads as locked. The answer says that someone holds the mutex, not that another thread does.
    EXPECT_TRUE(lock::isLocked(mutex)); // held by this very thread
    mutex.unlock();

    std::mutex standard;
    std::unique_lock held(standard);
    bool seenLocked = false;
    // The probe runs on a second thread because trying to lock a std::mutex the calling thread
    // already owns is undefined behaviour.
    QThread* other = QThread::create([&] { seenLocked = lock::isLocked(standard); });
    other->start();
    // Waiting makes the read of seenLocked valid: the other thread has finished writing it, and
    // the reference captured by the lambda is no longer in use. The thread object belongs to the
    // caller and is deleted afterwards.
    other->wait();
    delete other;
    EXPECT_TRUE(seenLocked);
    // Must come before the last probe, which runs on this thread and so may not own the mutex.
    held.unlock();
    EXPECT_FALSE(lock::isLocked(standard));
}

TEST(CollectionProcessInfo, ArgumentsAsDictionary)
{
    const QVariant null = QVariant::fromValue(nullptr);
    struct Case {
        QStringList arguments;
        QVariantMap expected;
    };
    // An argument starting with "-" is a key, and the next argument is its value unless that
    // starts with "-" too. So "-n" "-5" gives two keys with null values, not -5 as a value. Words
    // with no key before them, such as "y" and "loose", are dropped, a repeated key keeps its last
    // value, and an empty string is a real value, different from null.
    const Case cases[] = {
        {{"prog", "-a", "1", "-b", "-c", "x", "y"}, {{"-a", "1"}, {"-b", null}, {"-c", "x"}}},
        {{"prog"}, {}},
        {{}, {}},
        {{"prog", "-n", "-5"}, {{"-n", null}, {"-5", null}}},
        {{"prog", "-a", "1", "-a", "2"}, {{"-a", "2"}}},
        {{"prog", "-last"}, {{"-last", null}}},
        {{"prog", "loose", "-k", ""}, {{"-k", ""}}},
    };
    for (const auto& c : cases) {
        const QVariantMap parsed = processinfo::parsedArguments(c.arguments);
        // Comparing the key lists first exposes extra keys, which the loop below cannot see
        // because it walks the expected map. QMap returns keys sorted, so the order of arguments
        // does not matter.
        EXPECT_EQ(parsed.keys(), c.expected.keys()) << c.arguments.join(' ').toStdString();
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            // Null is checked by isNull alone, and values are compared just for keys that have
            // one. This way the test does not depend on which kind of null variant the parser
            // stores.
            EXPECT_EQ(parsed.value(it.key()).isNull(), it.value().isNull()) << it.key().toStdString();
            if (!it.value().isNull()) {
                EXPECT_EQ(parsed.value(it.key()), it.value());
            }
        }
    }
    EXPECT_EQ(processinfo::parsedArguments(), processinfo::parsedArguments(QCoreApplication::arguments()));
}

TEST(CollectionManagedObject, SortedRelatedObjects)
{
    store::testing::TestStore testStore;
    auto& context = *testStore.context;
    auto account = context.insertNewObject(u"Account");
    auto otherAccount = context.insertNewObject(u"Account");
    // Inserted out of order, so neither insertion order nor its reverse can pass for a sorted
    // result.
    const char* ids[] = {"T3", "T1", "T2"};
    for (const char* id : ids) {
        auto transaction = context.insertNewObject(u"Transaction");
        transaction->setValue(u"transactionID", QString::fromLatin1(id));
        transaction->setToOne(u"account", account);
    }
    // Belongs to the other account and has the lowest ID. If the fetch did not filter by the
    // inverse relation, T0 would show up at one end of the sorted lists.
    auto stray = context.insertNewObject(u"Transaction");
    stray->setValue(u"transactionID", QStringLiteral("T0"));
    stray->setToOne(u"account", otherAccount);
    ASSERT_TRUE(context.save());

    // Turns objects into their IDs so that order and membership are checked in a single
    // comparison.
    auto idsOf = [](const managedobject::Objects& objects) {
        QStringList out;
        for (const auto& o : objects)
            out.append(o->stringValue(u"transactionID"));
        return out;
    };
    auto ascending = managedobject::objectsSortedByKey(*account, "transactionID", true, "Transaction", "account");
    ASSERT_TRUE(ascending.has_value());
    EXPECT_EQ(idsOf(*ascending), (QStringList{"T1", "T2", "T3"}));
    auto descending = managedobject::objectsSortedByKey(*account, "transactionID", false, "Transaction", "account");
    ASSERT_TRUE(descending.has_value());
    EXPECT_EQ(idsOf(*descending), (QStringList{"T3", "T2", "T1"}));
    // A failed fetch (unknown key) gives nothing.
    EXPECT_FALSE(managedobject::objectsSortedByKey(*account, "noSuchKey", true, "Transaction", "account").has_value());
    // An unknown entity name ends like an unknown key: an empty optional, which a caller can tell
    // from a fetch that found no objects.
    EXPECT_FALSE(managedobject::objectsSortedByKey(*account, "transactionID", true, "NoEntity", "account").has_value());

    // Sorts objects already at hand instead of fetching, ascending when no direction is given. The
    // account's transactions were never assigned directly; they follow from setting "account" on
    // each transaction.
    EXPECT_EQ(idsOf(managedobject::sortObjects(account->toMany(u"transactions"), "transactionID")),
              (QStringList{"T1", "T2", "T3"}));
    EXPECT_TRUE(managedobject::sortObjects({}, "transactionID").empty());

    // Created after the failed fetches above, so its list holds just the three messages from the
    // null strings below, one for each parameter in call order.
    RecordedAssertions assertions;
    EXPECT_FALSE(managedobject::objectsSortedByKey(*account, QString(), true, "Transaction", "account").has_value());
    EXPECT_FALSE(managedobject::objectsSortedByKey(*account, "transactionID", true, QString(), "account").has_value());
    EXPECT_FALSE(managedobject::objectsSortedByKey(*account, "transactionID", true, "Transaction", QString()).has_value());
    EXPECT_EQ(assertions.messages, (QStringList{"Invalid parameter not satisfying: nil != sortKey",
                                                "Invalid parameter not satisfying: nil != entityName",
                                                "Invalid parameter not satisfying: nil != inInverse"}));
}

#include "CollectionHelpers_test.moc"
