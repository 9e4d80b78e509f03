/*
 * Builds the JSON tree on a stack of open objects, where new entries go into the last one.
 * encodeObject chooses the form from the value's type; a container or coded object opens a fresh
 * JSON object, fills it by recursion, and is then inserted into its parent. Coded objects call
 * back into the same encode methods for their own fields. A failure only sets a flag, which stays
 * set, and archivedDataWithRootObject tests it at the end so that a partial tree is not returned.
 */
#include "kit_extras/json/BWJSONArchiver.h"

#include "kit_extras/collection/CollectionHelpers.h"
#include "platform/Assert.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QStringList>

#include <cmath>
#include <limits>

namespace {

using bw::array::isNumber;

bool isDictionary(const QVariant& object)
{
    // Compares exact types, so a value that could merely be converted to a map does not count as
    // one.
    return object.metaType() == QMetaType::fromType<QVariantMap>()
        || object.metaType() == QMetaType::fromType<QVariantHash>();
}

bool isArray(const QVariant& object)
{
    return object.metaType() == QMetaType::fromType<QVariantList>()
        || object.metaType() == QMetaType::fromType<QStringList>();
}

QString indexKey(qsizetype index)
{
    // Six digits is a minimum width: 7 becomes "000007", while 1000000 keeps its seven digits. The
    // unarchiver's sort allows for the longer keys.
    return QStringLiteral("%1").arg(index, 6, 10, QLatin1Char('0'));
}

} // namespace

BWJSONArchiver::BWJSONArchiver()
    : m_dictionaryStack{QJsonObject()}
{
}

std::optional<QByteArray> BWJSONArchiver::archivedDataWithRootObject(const QVariant& object)
{
    BWJSONArchiver archiver;
    archiver.encodeObject(object, QStringLiteral("root"));
    if (archiver.failed())
        return std::nullopt;
    return QJsonDocument(archiver.rootDictionary()).toJson(QJsonDocument::Compact);
}

QString BWJSONArchiver::classKeyNameForObject(const QVariant& object)
{
    if (object.metaType() == QMetaType::fromType<QString>())
        return QStringLiteral("str");
    if (isNumber(object))
        return QStringLiteral("num");
    if (isDictionary(object))
        return QStringLiteral("dict");
    if (isArray(object))
        return QStringLiteral("arr");
    if (object.metaType() == QMetaType::fromType<BWCodedSet>())
        return QStringLiteral("set");
    if (object.metaType() == QMetaType::fromType<BWCodingPtr>()) {
        const BWCodingPtr coding = object.value<BWCodingPtr>();
        // A null pointer has no class to ask and falls through to the empty tag, which
        // encodeObject treats as a failure.
        if (coding)
            return coding->codingClassName();
    }
    return QString();
}

QString BWJSONArchiver::classKeyNameForObject(const QVariant& object, const QString& key)
{
    return QStringLiteral("_%1_%2").arg(classKeyNameForObject(object), key);
}

void BWJSONArchiver::encodeContainer(const QString& taggedKey, const std::function<void()>& encodeEntries)
{
    // The stack holds one object before the first container opens, so 512 nested containers are
    // accepted and the 513th fails.
    if (m_dictionaryStack.size() > kMaximumDepth) {
        m_failed = true;
        return;
    }
    m_dictionaryStack.append(QJsonObject());
    encodeEntries();
    // The finished object must come off the stack first, so that last() is the parent again. For a
    // map {a: 1} under "root", the inner object receives "_num_a" and the parent then receives
    // "_dict_root".
    const QJsonObject entries = m_dictionaryStack.takeLast();
    m_dictionaryStack.last().insert(taggedKey, entries);
}

void BWJSONArchiver::encodeObject(const QVariant& object, const QString& key)
{
    // An invalid or null value is left out without failing. In a list this leaves a gap in the
    // index keys: [x, null, y] is stored under 000000 and 000002, and reads back as two elements.
    if (!object.isValid() || object.isNull() || m_failed)
        return;
    const QString tag = classKeyNameForObject(object);
    const QString taggedKey = QStringLiteral("_%1_%2").arg(tag, key);
    if (object.metaType() == QMetaType::fromType<QString>()) {
        m_dictionaryStack.last().insert(taggedKey, object.toString());
    } else if (isNumber(object)) {
        const QJsonValue number = QJsonValue::fromVariant(object);
        if (!number.isDouble() && !number.isBool()) {
            m_failed = true; // infinities and NaN: JSON has no such numbers
            return;
        }
        if (number.isDouble() && !std::isfinite(number.toDouble())) {
            m_failed = true;
            return;
        }
        m_dictionaryStack.last().insert(taggedKey, number);
    } else if (isDictionary(object)) {
        encodeContainer(taggedKey, [&] {
            if (object.metaType() == QMetaType::fromType<QVariantHash>()) {
                // The hash's own order does not matter, because QJsonObject keeps its keys sorted.
                const QVariantHash hash = object.toHash();
                for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                    encodeObject(it.value(), it.key());
            } else {
                const QVariantMap map = object.toMap();
                for (auto it = map.cbegin(); it != map.cend(); ++it)
                    encodeObject(it.value(), it.key());
            }
        });
    } else if (isArray(object) || object.metaType() == QMetaType::fromType<BWCodedSet>()) {
        // Sets are written just like arrays; only the tag tells the reader which one to rebuild.
        const QVariantList elements =
            isArray(object) ? object.toList() : object.value<BWCodedSet>().elements;
        encodeContainer(taggedKey, [&] {
            for (qsizetype i = 0; i < elements.size(); ++i)
                encodeObject(elements.at(i), indexKey(i));
        });
    } else if (!tag.isEmpty()) {
        // The reader ends the tag at the second underscore, so a class named "My_Note" under
        // "root" would be read back as tag "My" with key "Note_root". A built-in tag would be
        // taken for that built-in kind.
        if (!QV_ASSERT_MSG(BWJSONClassRegistry::isValidClassName(tag),
                           QStringLiteral("class name %1 cannot be a tag").arg(tag))) {
            m_failed = true;
            return;
        }
        // Not null here: the other kinds were handled above, and a null pointer would have given
        // an empty tag.
        const BWCodingPtr coding = object.value<BWCodingPtr>();
        encodeContainer(taggedKey, [&] { coding->encodeWithCoder(*this); });
    } else {
        QV_ASSERT_MSG(false, QStringLiteral("object to encode of class %1 does not respond to selector encodeWithSelector:")
                                 .arg(QString::fromLatin1(object.metaType().name())));
        m_failed = true;
    }
}

void BWJSONArchiver::storeNumber(const QJsonValue& value, const QString& key)
{
    // Booleans skip this test, since only a double can be infinite or NaN. The key is stored
    // without a tag, which is how numberForKey looks it up.
    if (value.isDouble() && !std::isfinite(value.toDouble())) {
        m_failed = true;
        return;
    }
    m_dictionaryStack.last().insert(key, value);
}

void BWJSONArchiver::encodeBool(bool value, const QString& key) { storeNumber(QJsonValue(value), key); }
void BWJSONArchiver::encodeInt(int value, const QString& key) { storeNumber(QJsonValue(value), key); }
void BWJSONArchiver::encodeInt32(qint32 value, const QString& key) { storeNumber(QJsonValue(value), key); }
void BWJSONArchiver::encodeInt64(qint64 value, const QString& key) { storeNumber(QJsonValue(value), key); }
void BWJSONArchiver::encodeFloat(float value, const QString& key) { storeNumber(QJsonValue(double(value)), key); }
void BWJSONArchiver::encodeDouble(double value, const QString& key) { storeNumber(QJsonValue(value), key); }
