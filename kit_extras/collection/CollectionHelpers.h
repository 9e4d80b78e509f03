#pragma once
// Array, dictionary and object helpers beyond the kit's own (kit/CollectionExtensions.h): searching,
// splitting, sorting and comparing by key, query text, conditional setting, change tracking and
// property snapshots, the command line as a dictionary.
//
// Elements are reached by key as in the kit: a map's entry, else a QObject's property; a key path
// follows dotted keys. A value is absent when it is invalid, null or a null text; an absent value
// equals nothing (itself included) unless a function says otherwise.

#include "kit/CollectionExtensions.h"

#include <QtCore/QList>
#include <QtCore/QMetaMethod>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <cstdint>
#include <limits>
#include <optional>

namespace bw::array {

inline constexpr qsizetype kNotFound = std::numeric_limits<qint64>::max();

bool isAbsent(const QVariant& value);
// Holds a built-in number type (bool and char types included), as a number object would.
bool isNumber(const QVariant& value);
bool isFloating(const QVariant& value);
// Dotted keys followed one after another; invalid as soon as one link is absent.
QVariant valueForKeyPath(const QVariant& element, const QString& keyPath);
// Sets a map's entry or a QObject's property; false when the element is neither.
bool setValueForKey(QVariant& element, const QString& key, const QVariant& value);

// Ascending by compareByLocalizedStringValue; equal elements keep their order.
QStringList sortedArrayByLocalizedStringValue(const QStringList& array);
// Each element's translation from the strings table (the default table when the name is empty),
// joined with the separator.
QString localizedComponentsFromTable(const QStringList& array, const QString& table, const QString& separator);
QString localizedComponentsJoinedByString(const QStringList& array, const QString& separator);

// The integer value of an element: a number truncated (NaN 0, infinities and out-of-range values
// clamped), a text's leading integer ("12ab" is 12, "x" is 0).
qint64 integerValue(const QVariant& value);
// Ascending by integerValue; equal values keep their order.
QVariantList sortedArrayByIntValue(const QVariantList& array);

QVariantList objectsWithValueForKey(const QVariantList& array, const QString& key, const QVariant& value);
std::optional<QVariant> firstObjectWithValueForKeyPath(const QVariantList& array, const QString& keyPath,
                                                       const QVariant& value);
// kNotFound when no element's value equals the value.
qsizetype indexOfFirstObjectWithValueForKey(const QVariantList& array, const QString& key, const QVariant& value);
std::optional<QVariant> lastObjectWithValueForKey(const QVariantList& array, const QString& key,
                                                  const QVariant& value);
// Every element's value for the key, absent ones left out; a list value stays one element.
QVariantList arrayByMergingObjectValuesForKey(const QVariantList& array, const QString& key);
// True when every element of other is in the array; true for an empty other.
bool containsAllObjectsFromArray(const QVariantList& array, const QVariantList& other);
// Sets every key of the dictionary on every element (maps are changed in the array).
void setObjectValuesForKeysWithDictionary(QVariantList& array, const QVariantMap& dictionary);
// True when, for every key path, all elements have the first element's value; here two absent values
// are equal. True for an empty array or no key paths.
bool allObjectsHaveEqualValuesForKeys(const QVariantList& array, const QStringList& keyPaths);

// Elements dealt out in turn into min(groups, count) groups. groups < 1 is a broken precondition.
QList<QVariantList> splitIntoSubarrays(const QVariantList& array, qint64 groups);
// Consecutive elements into min(groups, count) groups, the last one taking the rest.
QList<QVariantList> splitIntoContinousSubarrays(const QVariantList& array, qint64 groups);
// Consecutive pieces of maxLength elements; the array itself as the only piece when it is not longer.
// A maximum of 0 is a broken precondition (empty result).
QList<QVariantList> splitIntoSubarraysOfMaxLength(const QVariantList& array, quint64 maxLength);

} // namespace bw::array

namespace bw::dictionary {

// A copy in which the key maps to the object.
QVariantMap dictionaryBySettingObject(const QVariantMap& dictionary, const QVariant& object, const QString& key);
// "key=value" pairs in ascending key order (case-sensitive), joined by "&"; keys and values escaped
// so that none can add a parameter. Empty for an empty dictionary.
QString sortedURLParameterString(const QVariantMap& dictionary);

} // namespace bw::dictionary

namespace bw::mutabledictionary {

// Sets the object only when the key has no entry yet.
void setObjectForKeyIfNotExistant(QVariantMap& dictionary, const QVariant& object, const QString& key);

} // namespace bw::mutabledictionary

namespace bw::object {

// Writes the new value when it differs from the current one and then sets *wasChanged; otherwise
// leaves both alone (so one flag collects several changes). Texts compare as text, dates as dates,
// numbers numerically (NaN equals NaN).
void changeValue(QObject& object, const QVariant& newValue, const QString& key, bool* wasChanged);
void changeValue(QVariantMap& object, const QVariant& newValue, const QString& key, bool* wasChanged);
bool valueDiffers(const QVariant& newValue, const QVariant& currentValue);

// The values for the keys (key paths) in order, each absent one replaced by the marker, which must be
// present (an absent marker is a broken precondition: empty result).
QVariantList valuesForKeysInArray(const QVariant& object, const QStringList& keys, const QVariant& undefinedMarker);
QVariantList valuesForKeyPathsInArray(const QVariant& object, const QStringList& keyPaths,
                                      const QVariant& undefinedMarker);

// Name to value of every property the object's own class declares (not inherited ones), absent
// values left out.
QVariantMap toDictionary(const QObject& object);

} // namespace bw::object

namespace bw::invocation {

// A method call made ready: the target, the method and room for its arguments (none filled in).
struct BWInvocation {
    QPointer<QObject> target;
    QMetaMethod method;
    QVariantList arguments; // as many entries as the method takes, all invalid at first

    // Calls the method directly with the arguments (converted to the parameter types); false when
    // the target is gone, an argument does not convert or the method takes more than ten.
    bool invoke() const;
};

// The invocation of the target's invokable method (slot, signal or Q_INVOKABLE) of that name;
// nothing when there is none.
std::optional<BWInvocation> invocationWithTarget(QObject* target, const QByteArray& selector);

} // namespace bw::invocation

namespace bw::lock {

// Whether someone holds the lock right now (the calling thread included, for a non-recursive lock):
// takes it without waiting and gives it back at once. A snapshot: it may be stale when used.
template <class Lockable> bool isLocked(Lockable& lock)
{
    if (lock.try_lock()) {
        lock.unlock();
        return false;
    }
    return true;
}

} // namespace bw::lock

namespace bw::processinfo {

// "-name value" pairs from the arguments (the program path first, skipped like any value): a name begins
// with "-" (a negative number too); its value is the next argument unless that begins with "-" or is
// missing, in which case it is the null marker (QVariant::fromValue(nullptr)). A later name wins.
QVariantMap parsedArguments(const QStringList& arguments);
// The same for this process.
QVariantMap parsedArguments();

} // namespace bw::processinfo
