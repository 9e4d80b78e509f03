/*
 * Reads, compares, searches, sorts and splits lists and maps of QVariant values, and reads,
 * changes and calls QObjects through Qt's meta-object system. Searches fetch a value by key or key
 * path and pass it to one equality test, in which an absent value matches nothing. Change
 * detection uses its own test, in which two absent values count as the same. Both rest on the same
 * checks for absent and numeric values, so numbers of different types compare by value. No state
 * is kept between calls.
 */
#include "kit_extras/collection/CollectionHelpers.h"

#include "kit_extras/string/StringHelpers.h"
#include "platform/Assert.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QMetaProperty>

#include <algorithm>
#include <cmath>

namespace {

using bw::array::isFloating;
using bw::array::isNumber;

const QString kSplitMessage = QStringLiteral("number of subarrays has to be greater than zero");

// Compares as double when either side is floating, so 1 equals 1.0. Two NaNs count as equal,
// unlike with ==; otherwise a property holding NaN would look changed on every comparison.
bool numericallyEqual(const QVariant& a, const QVariant& b)
{
    if (isFloating(a) || isFloating(b)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    if (a.typeId() == QMetaType::ULongLong || b.typeId() == QMetaType::ULongLong ||
        a.typeId() == QMetaType::ULong || b.typeId() == QMetaType::ULong) {
        // Compare as unsigned only when both are non-negative.
        const bool aNegative = a.typeId() != QMetaType::ULongLong && a.typeId() != QMetaType::ULong &&
                               a.toLongLong() < 0;
        const bool bNegative = b.typeId() != QMetaType::ULongLong && b.typeId() != QMetaType::ULong &&
                               b.toLongLong() < 0;
        // Without this test -1 would convert to 18446744073709551615 and equal that unsigned
        // value.
        if (aNegative || bNegative)
            return false;
        return a.toULongLong() == b.toULongLong();
    }
    return a.toLongLong() == b.toLongLong();
}

bool isDate(const QVariant& value)
{
    return value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate;
}

// The platform's object equality: absent equals nothing; numbers compare numerically.
bool objectsEqual(const QVariant& a, const QVariant& b)
{
    if (bw::array::isAbsent(a) || bw::array::isAbsent(b))
        return false;
    // Bool is among the number types, so true equals 1 and also 1.0.
    if (isNumber(a) && isNumber(b))
        return numericallyEqual(a, b);
    // One number against one non-number is unequal, so the text "5" never matches the number 5.
    if (isNumber(a) != isNumber(b))
        return false;
    return a == b;
}

// The table name serves as Qt's translation context, with the default table for an empty name. Qt
// hands back the text itself when it finds no translation.
QString translate(const QString& table, const QString& text)
{
    const QByteArray context = table.isEmpty() ? QByteArray(bw::string::kDefaultStringsTable) : table.toUtf8();
    return QCoreApplication::translate(context.constData(), text.toUtf8().constData());
}

// Writes only when the new value differs from what get returns, so setters and their change
// signals are not triggered for nothing. The flag is set to true but never reset to false: a
// caller can pass one flag through several calls to learn whether any of them changed something,
// and must initialise it first.
template <class Get, class Set>
void changeValueWith(const Get& get, const Set& set, const QVariant& newValue, bool* wasChanged)
{
    if (!bw::object::valueDiffers(newValue, get()))
        return;
    set(newValue);
    if (wasChanged)
        *wasChanged = true;
}

} // namespace

namespace bw::array {

bool isAbsent(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // In Qt 6 a variant holding a null QString does not itself report isNull, so the string is
    // asked as well. An empty but non-null string is present.
    return value.typeId() == QMetaType::QString && value.toString().isNull();
}

// Walks the path one key at a time: "address.city" reads "address" from the element and then
// "city" from that result. An absent step ends the walk with an invalid variant, which callers
// treat as absent.
QVariant valueForKeyPath(const QVariant& element, const QString& keyPath)
{
    QVariant current = element;
    for (const QString& key : keyPath.split(QLatin1Char('.'))) {
        if (isAbsent(current))
            return {};
        current = valueForKey(current, key);
    }
    return current;
}

// Writes into a map, a hash or a QObject, and returns false for any other element. For an object
// the result of setProperty is not passed on, so true means that an object was there, not that it
// declares a property of that name.
bool setValueForKey(QVariant& element, const QString& key, const QVariant& value)
{
    if (element.typeId() == QMetaType::QVariantMap) {
        // toMap returns a copy, so the changed map has to be assigned back to the element. A
        // QObject, by contrast, is changed in place for everyone who holds it.
        QVariantMap map = element.toMap();
        map.insert(key, value);
        element = map;
        return true;
    }
    if (element.typeId() == QMetaType::QVariantHash) {
        QVariantHash hash = element.toHash();
        hash.insert(key, value);
        element = hash;
        return true;
    }
    if (element.canConvert<QObject*>()) {
        if (QObject* object = element.value<QObject*>()) {
            object->setProperty(key.toUtf8().constData(), value);
            return true;
        }
    }
    return false;
}

// The sort is stable: strings that the localized comparison ranks equal keep their order from the
// input.
QStringList sortedArrayByLocalizedStringValue(const QStringList& array)
{
    QStringList sorted = array;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return bw::string::compareByLocalizedStringValue(a, b) < 0;
    });
    return sorted;
}

QString localizedComponentsFromTable(const QStringList& array, const QString& table, const QString& separator)
{
    QStringList translated;
    translated.reserve(array.size());
    for (const QString& element : array)
        translated.append(translate(table, element));
    return translated.join(separator);
}

QString localizedComponentsJoinedByString(const QStringList& array, const QString& separator)
{
    return localizedComponentsFromTable(array, QString(), separator);
}

// Reduces any value to a qint64, clamping instead of wrapping, so that it can serve as a sort key.
// Floating values lose their fraction, and NaN gives 0. Other non-numbers are read as text:
// optional white space, a sign, then digits up to the first other character, so "  -42px" gives
// -42 and text without leading digits gives 0.
qint64 integerValue(const QVariant& value)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    if (isFloating(value)) {
        const double d = value.toDouble();
        if (std::isnan(d))
            return 0;
        // As a double this constant rounds up to 2^63, one more than qint64 can hold. Converting
        // an out-of-range double is undefined, so both ends are caught before the cast below.
        if (d >= 9223372036854775807.0)
            return kMax;
        if (d <= -9223372036854775808.0)
            return kMin;
        return qint64(d);
    }
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
        return qint64(std::min<quint64>(value.toULongLong(), quint64(kMax)));
    if (isNumber(value))
        return value.toLongLong();
    const QString text = value.toString();
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    quint64 magnitude = 0;
    // The negative range reaches one further than the positive one, down to -9223372036854775808.
    const quint64 limit = negative ? quint64(kMax) + 1 : quint64(kMax);
    for (; i < text.size() && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9'; ++i) {
        const unsigned digit = text.at(i).unicode() - '0';
        // The test comes before the multiplication so that nothing overflows. With the positive
        // limit, 922337203685477580 followed by 8 exceeds (limit - 8) / 10 = 922337203685477579
        // and becomes the limit; followed by 7 it still fits exactly. Once at the limit, further
        // digits leave it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // The magnitude 2^63 does not fit into qint64 before negation, so the smallest value is
    // returned directly.
    if (negative)
        return magnitude == quint64(kMax) + 1 ? kMin : -qint64(magnitude);
    return qint64(magnitude);
}

// Elements with the same integer value, such as 1.2 and 1.9, keep their input order.
QVariantList sortedArrayByIntValue(const QVariantList& array)
{
    QVariantList sorted = array;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QVariant& a, const QVariant& b) { return integerValue(a) < integerValue(b); });
    return sorted;
}

// Searching for an absent value finds nothing, even among elements that lack the key, because the
// equality test rejects absent values on either side.
QVariantList objectsWithValueForKey(const QVariantList& array, const QString& key, const QVariant& value)
{
    QVariantList found;
    for (const QVariant& element : array) {
        if (objectsEqual(valueForKey(element, key), value))
            found.append(element);
    }
    return found;
}

// The result is optional so that a miss can be told from an element that was found.
std::optional<QVariant> firstObjectWithValueForKeyPath(const QVariantList& array, const QString& keyPath,
                                                       const QVariant& value)
{
    for (const QVariant& element : array) {
        if (objectsEqual(valueForKeyPath(element, keyPath), value))
            return element;
    }
    return std::nullopt;
}

qsizetype indexOfFirstObjectWithValueForKey(const QVariantList& array, const QString& key, const QVariant& value)
{
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (objectsEqual(valueForKey(array.at(i), key), value))
            return i;
    }
    return kNotFound;
}

std::optional<QVariant> lastObjectWithValueForKey(const QVariantList& array, const QString& key,
                                                  const QVariant& value)
{
    for (qsizetype i = array.size() - 1; i >= 0; --i) {
        if (objectsEqual(valueForKey(array.at(i), key), value))
            return array.at(i);
    }
    return std::nullopt;
}

// Elements without a value are left out, so the result can be shorter than the input and its
// indexes need not match.
QVariantList arrayByMergingObjectValuesForKey(const QVariantList& array, const QString& key)
{
    QVariantList values;
    for (const QVariant& element : array) {
        const QVariant value = valueForKey(element, key);
        if (!isAbsent(value))
            values.append(value);
    }
    return values;
}

// Tests membership, not counts: [1] contains all of [1, 1]. An empty other list gives true, while
// an absent value in it gives false, since no element equals it.
bool containsAllObjectsFromArray(const QVariantList& array, const QVariantList& other)
{
    return std::all_of(other.cbegin(), other.cend(), [&array](const QVariant& wanted) {
        return std::any_of(array.cbegin(), array.cend(),
                           [&wanted](const QVariant& element) { return objectsEqual(element, wanted); });
    });
}

// Applies every entry to every element in place. Elements that are neither map, hash nor object
// are passed over silently, as the result of setValueForKey is not used.
void setObjectValuesForKeysWithDictionary(QVariantList& array, const QVariantMap& dictionary)
{
    for (QVariant& element : array) {
        for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
            setValueForKey(element, it.key(), it.value());
    }
}

// Compares every element with the first, one key path after another. An empty array, a single
// element or an empty list of paths gives true.
bool allObjectsHaveEqualValuesForKeys(const QVariantList& array, const QStringList& keyPaths)
{
    if (array.isEmpty())
        return true;
    for (const QString& keyPath : keyPaths) {
        const QVariant first = valueForKeyPath(array.first(), keyPath);
        for (qsizetype i = 1; i < array.size(); ++i) {
            const QVariant value = valueForKeyPath(array.at(i), keyPath);
            // Elements that all lack the value agree with each other; the equality test alone
            // would report them as different.
            const bool bothAbsent = isAbsent(first) && isAbsent(value);
            if (!bothAbsent && !objectsEqual(first, value))
                return false;
        }
    }
    return true;
}

// Deals the elements out in turn: a, b, c, d, e into 2 groups gives [a, c, e] and [b, d]. More
// groups than elements gives one group for each element, so no group is empty.
QList<QVariantList> splitIntoSubarrays(const QVariantList& array, qint64 groups)
{
    if (!QV_ASSERT_MSG(groups >= 1, kSplitMessage))
        return {};
    const qsizetype count = std::min<qint64>(groups, array.size());
    QList<QVariantList> out(count);
    // For an empty array count is 0, but the loop does not run either, so there is no modulo by
    // zero.
    for (qsizetype i = 0; i < array.size(); ++i)
        out[i % count].append(array.at(i));
    return out;
}

// Keeps neighbours together, and the last group takes the remainder: 7 elements in 3 groups give
// sizes 2, 2 and 3.
QList<QVariantList> splitIntoContinousSubarrays(const QVariantList& array, qint64 groups)
{
    if (!QV_ASSERT_MSG(groups >= 1, kSplitMessage))
        return {};
    const qsizetype count = std::min<qint64>(groups, array.size());
    // Needed before the division by count below.
    if (count == 0)
        return {};
    const qsizetype perGroup = std::max<qsizetype>(1, array.size() / count);
    QList<QVariantList> out(count);
    // With 7 elements and 2 per group, index 6 would fall into group 3; the cap puts it into the
    // last one, group 2.
    for (qsizetype i = 0; i < array.size(); ++i)
        out[std::min(i / perGroup, count - 1)].append(array.at(i));
    return out;
}

QList<QVariantList> splitIntoSubarraysOfMaxLength(const QVariantList& array, quint64 maxLength)
{
    if (!QV_PARAMETER_ASSERT(maxLength >= 1))
        return {};
    // Compared as unsigned before the conversion to qsizetype, which could turn a huge length
    // negative. An empty array also returns here, as one empty subarray, whereas the two splits by
    // group count return none.
    if (maxLength >= quint64(array.size()))
        return {array};
    const auto length = qsizetype(maxLength);
    QList<QVariantList> out;
    out.reserve(array.size() / length + 1);
    // Five elements with length 2 give sizes 2, 2 and 1; mid() stops at the end of the array.
    for (qsizetype offset = 0; offset < array.size(); offset += length)
        out.append(array.mid(offset, length));
    return out;
}

} // namespace bw::array

namespace bw::dictionary {

QVariantMap dictionaryBySettingObject(const QVariantMap& dictionary, const QVariant& object, const QString& key)
{
    QVariantMap copy = dictionary;
    copy.insert(key, object);
    return copy;
}

QString sortedURLParameterString(const QVariantMap& dictionary)
{
    // QVariantMap is ordered by QString's operator<, the case-sensitive UTF-16 comparison.
    QString query(QLatin1String(""));
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        // After the first pair the query holds at least its "=", so this test works as "not the
        // first pair" even when key and value are empty.
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += bw::string::stringByAddingURLQueryComponentEscapes(it.key()) + QLatin1Char('=') +
                 bw::string::stringByAddingURLQueryComponentEscapes(it.value().toString());
    }
    return query;
}

} // namespace bw::dictionary

namespace bw::mutabledictionary {

// The key alone decides: an entry whose value is absent still counts as existing and is not
// replaced.
void setObjectForKeyIfNotExistant(QVariantMap& dictionary, const QVariant& object, const QString& key)
{
    if (!dictionary.contains(key))
        dictionary.insert(key, object);
}

} // namespace bw::mutabledictionary

namespace bw::object {

// Decides whether a write is needed. Absence is settled first, then the type of the new value
// picks the comparison, and a current value of another kind counts as different: the text "5"
// replaces the number 5, but 5.0 does not replace 5.
bool valueDiffers(const QVariant& newValue, const QVariant& currentValue)
{
    const bool newAbsent = bw::array::isAbsent(newValue);
    const bool currentAbsent = bw::array::isAbsent(currentValue);
    if (newAbsent && currentAbsent)
        return false;
    if (newAbsent || currentAbsent)
        return true;
    if (newValue.typeId() == QMetaType::QString)
        return currentValue.typeId() != QMetaType::QString || newValue.toString() != currentValue.toString();
    // QDate and QDateTime are compared as date-times, so a date equals the date-time at the start
    // of that day.
    if (isDate(newValue))
        return !isDate(currentValue) || newValue.toDateTime() != currentValue.toDateTime();
    if (isNumber(newValue))
        return !isNumber(currentValue) || !numericallyEqual(newValue, currentValue);
    return !objectsEqual(newValue, currentValue);
}

void changeValue(QObject& object, const QVariant& newValue, const QString& key, bool* wasChanged)
{
    const QByteArray name = key.toUtf8();
    changeValueWith([&] { return object.property(name.constData()); },
                    [&](const QVariant& value) { object.setProperty(name.constData(), value); }, newValue,
                    wasChanged);
}

void changeValue(QVariantMap& object, const QVariant& newValue, const QString& key, bool* wasChanged)
{
    changeValueWith([&] { return object.value(key); }, [&](const QVariant& value) { object.insert(key, value); },
                    newValue, wasChanged);
}

// Returns one entry per key in the order of the keys, so that results can be matched by index. The
// marker fills the place of a missing value and must not be absent itself, or the gap could not be
// recognised.
QVariantList valuesForKeysInArray(const QVariant& object, const QStringList& keys, const QVariant& undefinedMarker)
{
    if (!QV_PARAMETER_ASSERT(!bw::array::isAbsent(undefinedMarker)))
        return {};
    QVariantList values;
    values.reserve(keys.size());
    for (const QString& key : keys) {
        const QVariant value = bw::array::valueForKey(object, key);
        values.append(bw::array::isAbsent(value) ? undefinedMarker : value);
    }
    return values;
}

QVariantList valuesForKeyPathsInArray(const QVariant& object, const QStringList& keyPaths,
                                      const QVariant& undefinedMarker)
{
    if (!QV_PARAMETER_ASSERT(!bw::array::isAbsent(undefinedMarker)))
        return {};
    QVariantList values;
    values.reserve(keyPaths.size());
    for (const QString& keyPath : keyPaths) {
        const QVariant value = bw::array::valueForKeyPath(object, keyPath);
        values.append(bw::array::isAbsent(value) ? undefinedMarker : value);
    }
    return values;
}

// Starting at propertyOffset leaves out what base classes declare, such as QObject's objectName.
// Dynamic properties are not part of the meta-object and do not appear either, and properties with
// absent values are dropped.
QVariantMap toDictionary(const QObject& object)
{
    QVariantMap out;
    const QMetaObject* meta = object.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QVariant value = property.read(&object);
        if (!bw::array::isAbsent(value))
            out.insert(QString::fromLatin1(property.name()), value);
    }
    return out;
}

} // namespace bw::object

namespace bw::invocation {

bool BWInvocation::invoke() const
{
    QObject* object = target.data();
    // The argument list has to match the parameter count exactly. The limit of 10 is the size of
    // the array below and the number of arguments QMetaMethod's invoke takes here.
    if (!object || !method.isValid() || arguments.size() != method.parameterCount() || arguments.size() > 10)
        return false;
    // The generic arguments only point into these variants, so the converted copies must stay
    // alive until the call returns. Working on a copy also leaves the stored arguments unchanged
    // for another call.
    QVariantList converted = arguments;
    QGenericArgument generic[10];
    for (qsizetype i = 0; i < converted.size(); ++i) {
        const QMetaType type = method.parameterMetaType(int(i));
        if (!converted[i].convert(type))
            return false;
        generic[i] = QGenericArgument(type.name(), converted[i].constData());
    }
    // A direct connection runs the method in the calling thread before invoke returns, while the
    // pointers are still valid. The method's own return value is not collected.
    return method.invoke(object, Qt::DirectConnection, generic[0], generic[1], generic[2], generic[3], generic[4],
                         generic[5], generic[6], generic[7], generic[8], generic[9]);
}

std::optional<BWInvocation> invocationWithTarget(QObject* target, const QByteArray& selector)
{
    if (!target)
        return std::nullopt;
    const QMetaObject* meta = target->metaObject();
    // Base class methods come first in the index, so going backwards finds the most derived method
    // of that name. Only the name is compared, not the parameter types.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        // The argument list starts with one invalid variant per parameter, to be replaced by the
        // caller before invoking.
        if (method.name() == selector)
            return BWInvocation{target, method, QVariantList(method.parameterCount())};
    }
    return std::nullopt;
}

} // namespace bw::invocation

namespace bw::processinfo {

// Pairs each argument that starts with "-" with the next one, unless that starts with "-" too: -a
// 1 -b -c x gives -a = 1, -b = null and -c = x. Keys keep their dash, other arguments are skipped,
// and a repeated option keeps its last value. A negative number such as -5 is therefore read as an
// option, not as a value.
QVariantMap parsedArguments(const QStringList& arguments)
{
    QVariantMap parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        if (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1Char('-'))) {
            parsed.insert(argument, arguments.at(i + 1));
            ++i;
        } else {
            // The null entry keeps the key in the map, so contains() still tells that the option
            // was given.
            parsed.insert(argument, QVariant::fromValue(nullptr));
        }
    }
    return parsed;
}

QVariantMap parsedArguments()
{
    return parsedArguments(QCoreApplication::arguments());
}

} // namespace bw::processinfo

namespace bw::array {

// Goes by the stored type, not by whether a value could be converted: the text "12" is not a
// number here.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

} // namespace bw::array
