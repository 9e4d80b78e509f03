#pragma once
// Collection helpers over Qt's variant lists and maps.

#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

namespace bw::array {

// The value of an element for a key: a map's entry, else the element's Qt property of that name.
using KeyValueGetter = std::function<QVariant(const QVariant& element, const QString& key)>;
QVariant valueForKey(const QVariant& element, const QString& key);

// The first element, in order, whose value for the key equals value; nothing when none does or
// when the element has no value for the key.
std::optional<QVariant> firstObjectWithValueForKey(const QVariantList& array, const QString& key, const QVariant& value,
                                                   const KeyValueGetter& getter = valueForKey);

// Copies in which every nested list and map is itself a fresh copy, so changing any level of the
// result never shows in the original; other values are shared (Qt's implicit sharing).
QVariantList bxMakeMutableArrayDeep(const QVariantList& array);

} // namespace bw::array

namespace bw::dictionary {

QVariantMap bxMakeMutableDictionaryDeep(const QVariantMap& dictionary);

} // namespace bw::dictionary
