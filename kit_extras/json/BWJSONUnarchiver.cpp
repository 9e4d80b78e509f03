/*
 * Rebuilds values by walking down from the key "root", with a stack whose last object is the one
 * being read. decodeObjectForKey finds an entry by its plain key, decodeValue checks its JSON kind
 * and pushes nested objects, and decodeObjectWithClassname builds the dictionary, array or set, or
 * calls a registered factory. A factory reads its fields through the same unarchiver, so decoding
 * recurses through it. The first failure is kept in m_error, stops further object decoding, and
 * replaces the result.
 */
#include "kit_extras/json/BWJSONUnarchiver.h"

#include "platform/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Names the built-in tags are translated to; the decoding methods branch on these and not on the
// short tags.
const QString kString = QStringLiteral("NSString");
const QString kNumber = QStringLiteral("NSNumber");
const QString kDictionary = QStringLiteral("NSDictionary");
const QString kArray = QStringLiteral("NSArray");
const QString kSet = QStringLiteral("NSSet");

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(BWJSONUnarchiver)
};

bool isIndexKey(const QString& key)
{
    // QChar::isDigit also accepts digits of other scripts, hence the ASCII test. An empty key is
    // refused explicitly, because all_of would accept it.
    return !key.isEmpty() && key.size() <= 18 && std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

} // namespace

BWJSONUnarchiver::BWJSONUnarchiver(const BWJSONClassRegistry& registry)
    : m_registry(registry)
{
}

BWJSONUnarchiver::Result BWJSONUnarchiver::unarchiveObjectWithData(const QByteArray& data,
                                                                   const BWJSONClassRegistry& registry,
                                                                   qsizetype maximumBytes)
{
    // Checked before parsing, so oversized input costs no parsing work. Data of exactly
    // maximumBytes is accepted.
    if (data.size() > maximumBytes) {
        const QString message = Texts::tr("The archive is larger than %1 bytes.").arg(maximumBytes);
        platform::logError(QStringLiteral("BWJSONUnarchiver: error deserializing JSON: %1").arg(message));
        return {QVariant(), bw::error::bw_errorWithLocalizedDescription(message)};
    }
    // Qt's reader refuses nesting deeper than its own limit (DeepNesting) without recursing further.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        const QString message = Texts::tr("The archive is not valid JSON: %1 at offset %2.")
                                    .arg(parseError.errorString())
                                    .arg(parseError.offset);
        platform::logError(QStringLiteral("BWJSONUnarchiver: error deserializing JSON: %1").arg(message));
        return {QVariant(), bw::error::bw_errorWithLocalizedDescription(message)};
    }
    // A top-level array is valid JSON but has no "root" key to start from.
    if (!document.isObject())
        return {QVariant(), bw::error::bw_errorWithLocalizedDescription(
                                Texts::tr("The archive does not hold a JSON object."))};
    return unarchiveObjectWithDictionary(document.object(), registry);
}

BWJSONUnarchiver::Result BWJSONUnarchiver::unarchiveObjectWithDictionary(const QJsonObject& top,
                                                                         const BWJSONClassRegistry& registry)
{
    BWJSONUnarchiver unarchiver(registry);
    unarchiver.m_dictionaryStack.append(top);
    // A missing "root" gives an invalid object with no error, which is also what an archived null
    // value reads back as.
    const QVariant root = unarchiver.decodeObjectForKey(QStringLiteral("root"));
    if (unarchiver.m_error)
        return {QVariant(), unarchiver.m_error};
    return {root, std::nullopt};
}

void BWJSONUnarchiver::fail(const QString& message)
{
    // Keeps the first message, since later failures are often consequences of it.
    if (!m_error)
        m_error = bw::error::bw_errorWithLocalizedDescription(message);
}

std::optional<QString> BWJSONUnarchiver::classNameForDictKey(const QString& storedKey, QString* plainKey)
{
    // "_tag_key": the key is everything after the second underscore, underscores included.
    if (!storedKey.startsWith(QLatin1Char('_')))
        return std::nullopt;
    // Searching from 1 skips the leading underscore. In "_num_max_size" the next one is at 4, so
    // the tag is "num" and the key is "max_size".
    const qsizetype second = storedKey.indexOf(QLatin1Char('_'), 1);
    if (second < 0)
        return std::nullopt;
    const QString tag = storedKey.mid(1, second - 1);
    if (plainKey)
        *plainKey = storedKey.mid(second + 1);
    if (tag == QLatin1String("str"))
        return kString;
    if (tag == QLatin1String("num"))
        return kNumber;
    if (tag == QLatin1String("dict"))
        return kDictionary;
    if (tag == QLatin1String("arr"))
        return kArray;
    if (tag == QLatin1String("set"))
        return kSet;
    // Any other tag passes through unchanged and is checked only when the registry is asked for
    // its factory.
    return tag;
}

QVariant BWJSONUnarchiver::decodeObjectForKey(const QString& key)
{
    if (m_error || m_dictionaryStack.isEmpty())
        return QVariant();
    // A copy and not a reference, because decodeValue below pushes onto this list and may move its
    // elements.
    const QJsonObject top = m_dictionaryStack.last();
    // The caller knows the key but not the tag, so every entry may have to be split and compared.
    // If two tags share a plain key, the first in sorted order wins: "_num_a" before "_str_a".
    for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
        QString plainKey;
        const std::optional<QString> className = classNameForDictKey(it.key(), &plainKey);
        if (className && plainKey == key)
            return decodeValue(*className, it.value());
    }
    return QVariant();
}

QVariant BWJSONUnarchiver::decodeValue(const QString& className, const QJsonValue& value)
{
    if (m_error)
        return QVariant();
    if (className == kString) {
        if (!value.isString()) {
            fail(Texts::tr("A string entry holds another kind of value."));
            return QVariant();
        }
        return value.toString();
    }
    if (className == kNumber) {
        if (!value.isDouble() && !value.isBool()) {
            fail(Texts::tr("A number entry holds another kind of value."));
            return QVariant();
        }
        // toVariant keeps a boolean a boolean, so it does not come back as 0 or 1.
        return value.toVariant();
    }
    // Every remaining kind, registered classes included, is stored as a JSON object.
    if (!value.isObject()) {
        fail(Texts::tr("A container or object entry is not a JSON object."));
        return QVariant();
    }
    // The top object already occupies one place, so this admits 512 nested levels, the same as the
    // archiver.
    if (m_dictionaryStack.size() > kMaximumDepth) {
        fail(Texts::tr("The archive is nested too deeply."));
        return QVariant();
    }
    // The nested object must be last on the stack while it is decoded, because the decode methods
    // read from there. No return lies between the push and the pop, so the stack stays balanced on
    // failure too.
    m_dictionaryStack.append(value.toObject());
    const QVariant object = decodeObjectWithClassname(className);
    m_dictionaryStack.removeLast();
    // Drops a value whose decoding failed partway.
    return m_error ? QVariant() : object;
}

std::optional<QVariantMap> BWJSONUnarchiver::decodeDictionary()
{
    const QJsonObject top = m_dictionaryStack.last();
    QVariantMap map;
    for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
        QString plainKey;
        const std::optional<QString> className = classNameForDictKey(it.key(), &plainKey);
        // Keys without a tag are skipped, not treated as errors.
        if (!className)
            continue;
        const QVariant value = decodeValue(*className, it.value());
        // None is returned only when an error is already recorded, so callers need not report one
        // themselves.
        if (m_error)
            return std::nullopt;
        map.insert(plainKey, value);
    }
    return map;
}

QVariant BWJSONUnarchiver::decodeObjectWithClassname(const QString& className)
{
    if (className == kDictionary) {
        const std::optional<QVariantMap> map = decodeDictionary();
        return map ? QVariant(*map) : QVariant();
    }
    if (className == kArray || className == kSet) {
        const std::optional<QVariantMap> map = decodeDictionary();
        if (!map)
            return QVariant();
        QStringList keys = map->keys();
        // An empty array or set passes, since there is no key to object to.
        if (!std::all_of(keys.cbegin(), keys.cend(), isIndexKey)) {
            fail(Texts::tr("An array or set entry has a key that is not an index."));
            return QVariant();
        }
        // By number, so element 1,000,000 and later keep their places.
        std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
            // A shorter key is a smaller number and equal lengths compare as text, so "999999"
            // precedes "1000000"; a plain text comparison would reverse them. This relies on the
            // zero padding the archiver writes.
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        QVariantList elements;
        elements.reserve(keys.size());
        // Elements are appended in order, so gaps in the indexes close up.
        for (const QString& key : keys)
            elements.append(map->value(key));
        if (className == kSet)
            return QVariant::fromValue(BWCodedSet{elements});
        return elements;
    }
    const BWJSONClassRegistry::Factory* factory = m_registry.factoryFor(className);
    if (!factory) {
        // The tag comes from the input and may be very long, so the message takes at most 100
        // characters of it.
        fail(Texts::tr("The archive holds an object of the unknown kind \"%1\".").arg(className.left(100)));
        return QVariant();
    }
    // The factory finds its own entries on top of the stack, where decodeValue has just put them.
    const BWCodingPtr object = (*factory)(*this);
    // Tested before the pointer: a factory may return an object even though one of its fields
    // failed to decode, and that object must be dropped.
    if (m_error)
        return QVariant();
    if (!object) {
        fail(Texts::tr("An object of the kind \"%1\" could not be read.").arg(className));
        return QVariant();
    }
    // Stored as the base pointer type whatever the concrete class, so a reader must ask the
    // variant for BWCodingPtr.
    return QVariant::fromValue(object);
}

std::optional<double> BWJSONUnarchiver::numberForKey(const QString& key)
{
    if (m_error || m_dictionaryStack.isEmpty())
        return std::nullopt;
    // Scalars are stored under their plain key, so a direct lookup is enough here.
    const QJsonValue value = m_dictionaryStack.last().value(key);
    // Only an absent entry reads as none without an error; a JSON null is present, and fails the
    // number test below.
    if (value.isUndefined())
        return std::nullopt;
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (!value.isDouble()) {
        fail(Texts::tr("The entry \"%1\" is not a number.").arg(key));
        return std::nullopt;
    }
    return value.toDouble();
}

bool BWJSONUnarchiver::decodeBoolForKey(const QString& key)
{
    const std::optional<double> number = numberForKey(key);
    return number && *number != 0.0;
}

int BWJSONUnarchiver::decodeIntForKey(const QString& key)
{
    return decodeInt32ForKey(key);
}

qint32 BWJSONUnarchiver::decodeInt32ForKey(const QString& key)
{
    const std::optional<double> number = numberForKey(key);
    if (!number)
        return 0;
    // Written as a negated range test so that NaN would fail as well. 3.0 is accepted, while 2.5
    // and 2147483648 are refused.
    if (!(*number >= std::numeric_limits<qint32>::min() && *number <= std::numeric_limits<qint32>::max())
        || std::trunc(*number) != *number) {
        fail(Texts::tr("The entry \"%1\" is not a 32-bit integer.").arg(key));
        return 0;
    }
    return qint32(*number);
}

qint64 BWJSONUnarchiver::decodeInt64ForKey(const QString& key)
{
    // Used only to check presence and kind. Its double cannot hold every 64-bit integer:
    // 9007199254740993 would become 9007199254740992, so the entry is read again below.
    if (!numberForKey(key))
        return 0;
    const QJsonValue value = m_dictionaryStack.last().value(key);
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    // Integers the reader kept exact; a double only when it is whole and within range.
    const QVariant variant = value.toVariant();
    if (variant.metaType().id() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    // The upper bound is exclusive because 2^63 is exact as a double but one more than the largest
    // qint64.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d) {
        fail(Texts::tr("The entry \"%1\" is not a 64-bit integer.").arg(key));
        return 0;
    }
    return qint64(d);
}

float BWJSONUnarchiver::decodeFloatForKey(const QString& key)
{
    const std::optional<double> number = numberForKey(key);
    if (!number)
        return 0.0f;
    // Converting a double beyond the float range is undefined in C++, so it is refused first. Lost
    // precision is accepted: 0.1 becomes the nearest float.
    if (std::fabs(*number) > double(std::numeric_limits<float>::max())) {
        fail(Texts::tr("The entry \"%1\" is out of range for a float.").arg(key));
        return 0.0f;
    }
    return float(*number);
}

double BWJSONUnarchiver::decodeDoubleForKey(const QString& key)
{
    // A missing entry and a stored zero look the same to the caller.
    return numberForKey(key).value_or(0.0);
}
