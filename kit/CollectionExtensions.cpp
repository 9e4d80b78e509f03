/*
 * Searches variant lists by the value under a key and copies nested collections level by level.
 * For the copies, deepCopy and the two bxMakeMutable functions call each other until they reach a
 * value that is not a list or map.
 */
#include "kit/CollectionExtensions.h"

#include <QtCore/QObject>

namespace {

QVariant deepCopy(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList:
        return bw::array::bxMakeMutableArrayDeep(value.toList());
    case QMetaType::QStringList:
        return QVariant(QStringList(value.toStringList()));
    case QMetaType::QVariantMap:
        return bw::dictionary::bxMakeMutableDictionaryDeep(value.toMap());
    default:
        return value;
    }
}

} // namespace

namespace bw::array {

QVariant valueForKey(const QVariant& element, const QString& key)
{
    if (element.typeId() == QMetaType::QVariantMap)
        return element.toMap().value(key);
    if (element.typeId() == QMetaType::QVariantHash)
        return element.toHash().value(key);
    if (element.canConvert<QObject*>()) {
        // A variant can hold a null QObject pointer; it then gives an invalid value, like an
        // element of an unsupported type.
        if (const QObject* object = element.value<QObject*>())
            return object->property(key.toUtf8().constData());
    }
    return {};
}

std::optional<QVariant> firstObjectWithValueForKey(const QVariantList& array, const QString& key, const QVariant& value,
                                                   const KeyValueGetter& getter)
{
    for (const QVariant& element : array) {
        const QVariant own = getter(element, key);
        // An absent or null value never matches, so searching for a null value finds nothing even
        // where elements hold one.
        if (own.isValid() && !own.isNull() && own == value)
            return element;
    }
    return std::nullopt;
}

QVariantList bxMakeMutableArrayDeep(const QVariantList& array)
{
    QVariantList copy;
    copy.reserve(array.size());
    for (const QVariant& element : array)
        copy.append(deepCopy(element));
    return copy;
}

} // namespace bw::array

namespace bw::dictionary {

QVariantMap bxMakeMutableDictionaryDeep(const QVariantMap& dictionary)
{
    QVariantMap copy;
    // Keys are kept as they are; only values need the recursive copy.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        copy.insert(it.key(), deepCopy(it.value()));
    return copy;
}

} // namespace bw::dictionary
