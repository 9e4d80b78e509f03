#include "store/userdata/KeyedArchive.h"

#include "platform/BinaryPropertyListCheck.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <variant>

namespace qv::userdata {

namespace {

constexpr int kMaxDepth = 32;
// Objects the root would hold with every shared object copied; far beyond any real backup.
constexpr std::uint64_t kMaxExpandedObjects = 10'000'000;
// Seconds between 1970-01-01 and 2001-01-01, the archive's reference date.
constexpr double kReferenceDateOffset = 978307200.0;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};

struct Dictionary;
// A decoded value: a string, a date (microseconds), an attributed text or a dictionary.
using Object = std::variant<QString, std::int64_t, QVAttributedText, std::shared_ptr<Dictionary>>;
struct Dictionary {
    QHash<QString, Object> entries;
};

// By length: libplist's copying getter asserts on a string with U+0000 inside; such a string is kept.
QString stringOf(plist_t node)
{
    uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    return value ? QString::fromUtf8(value, qsizetype(length)) : QString();
}

class Decoder {
public:
    explicit Decoder(plist_t objects) : m_objects(objects), m_count(plist_array_get_size(objects)) {}

    std::optional<Object> decodeReference(plist_t uidNode, int depth)
    {
        if (!uidNode || plist_get_node_type(uidNode) != PLIST_UID)
            return fail(QStringLiteral("a value is not an object reference"));
        uint64_t uid = 0;
        plist_get_uid_val(uidNode, &uid);
        return decodeObject(uid, depth);
    }

    std::optional<QString> decodeString(plist_t uidNode, int depth)
    {
        auto object = decodeReference(uidNode, depth);
        if (!object)
            return std::nullopt;
        if (const QString* s = std::get_if<QString>(&*object))
            return *s;
        fail(QStringLiteral("expected a string"));
        return std::nullopt;
    }

    QString error;

private:
    std::nullopt_t fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
        return std::nullopt;
    }

    std::optional<Object> decodeObject(uint64_t uid, int depth)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("the objects are nested too deeply"));
        if (uid == 0 || uid >= m_count)
            return fail(QStringLiteral("an object reference is out of range"));
        if (m_open.contains(uid))
            return fail(QStringLiteral("the objects refer to themselves"));
        // An object referred to again is shared, not decoded again: references that fan out at
        // every level would otherwise cost time and memory exponential in the depth. What it would
        // expand to is still counted, and a file that expands beyond reason is refused.
        if (const auto decoded = m_decoded.constFind(uid); decoded != m_decoded.cend()) {
            m_lastExpanded = decoded->expanded;
            return decoded->object;
        }
        std::optional<Object> out = decodeNew(uid, depth);
        if (!out)
            return std::nullopt;
        if (m_lastExpanded > kMaxExpandedObjects)
            return fail(QStringLiteral("the shared objects expand to more than %1 objects").arg(kMaxExpandedObjects));
        m_decoded.insert(uid, Decoded{*out, m_lastExpanded});
        return out;
    }

    // Adds what the object decoded last expands to, short of overflowing.
    static void addExpanded(std::uint64_t& total, std::uint64_t more)
    {
        total = std::min(total + more, kMaxExpandedObjects + 1);
    }

    std::optional<Object> decodeNew(uint64_t uid, int depth)
    {
        m_lastExpanded = 1;
        plist_t node = plist_array_get_item(m_objects, uint32_t(uid));
        if (plist_get_node_type(node) == PLIST_STRING)
            return Object(stringOf(node));
        if (plist_get_node_type(node) != PLIST_DICT)
            return fail(QStringLiteral("an object of a kind that is not allowed"));
        const QString className = classNameOf(node);
        m_open.insert(uid);
        std::optional<Object> out = decodeOfClass(node, className, depth);
        m_open.remove(uid);
        return out;
    }

    QString classNameOf(plist_t node)
    {
        plist_t classRef = plist_dict_get_item(node, "$class");
        if (!classRef || plist_get_node_type(classRef) != PLIST_UID)
            return {};
        uint64_t uid = 0;
        plist_get_uid_val(classRef, &uid);
        if (uid == 0 || uid >= m_count)
            return {};
        plist_t classNode = plist_array_get_item(m_objects, uint32_t(uid));
        plist_t name = plist_get_node_type(classNode) == PLIST_DICT ? plist_dict_get_item(classNode, "$classname") : nullptr;
        return name && plist_get_node_type(name) == PLIST_STRING ? stringOf(name) : QString();
    }

    std::optional<Object> decodeOfClass(plist_t node, const QString& className, int depth)
    {
        if (className == u"NSMutableDictionary")
            return decodeDictionary(node, depth);
        if (className == u"NSMutableString" || className == u"NSString") {
            plist_t text = plist_dict_get_item(node, "NS.string");
            if (!text || plist_get_node_type(text) != PLIST_STRING)
                return fail(QStringLiteral("a string without text"));
            return Object(stringOf(text));
        }
        if (className == u"NSDate") {
            plist_t time = plist_dict_get_item(node, "NS.time");
            double seconds = 0;
            if (time && plist_get_node_type(time) == PLIST_REAL)
                plist_get_real_val(time, &seconds);
            else if (time)
                return fail(QStringLiteral("a date without a time"));
            const double micros = std::round((seconds + kReferenceDateOffset) * 1e6);
            if (!std::isfinite(micros) || std::fabs(micros) >= 9.2e18)
                return fail(QStringLiteral("a date out of range"));
            return Object(std::int64_t(micros));
        }
        if (className == u"NSAttributedString" || className == u"NSMutableAttributedString") {
            // The plain text only: the attributes (fonts, colours) are never decoded.
            auto text = decodeString(plist_dict_get_item(node, "NSString"), depth + 1);
            if (!text)
                return std::nullopt;
            addExpanded(m_lastExpanded, 1);
            return Object(QVAttributedText{*text, QString()});
        }
        return fail(className.isEmpty() ? QStringLiteral("an object without a class")
                                        : QStringLiteral("an object of the class %1, which is not allowed").arg(className));
    }

    std::optional<Object> decodeDictionary(plist_t node, int depth)
    {
        plist_t keys = plist_dict_get_item(node, "NS.keys");
        plist_t values = plist_dict_get_item(node, "NS.objects");
        if (!keys || !values || plist_get_node_type(keys) != PLIST_ARRAY || plist_get_node_type(values) != PLIST_ARRAY ||
            plist_array_get_size(keys) != plist_array_get_size(values))
            return fail(QStringLiteral("a malformed dictionary"));
        auto dictionary = std::make_shared<Dictionary>();
        std::uint64_t expanded = 1;
        for (uint32_t i = 0; i < plist_array_get_size(keys); ++i) {
            auto key = decodeString(plist_array_get_item(keys, i), depth + 1);
            if (!key)
                return std::nullopt;
            addExpanded(expanded, m_lastExpanded);
            auto value = decodeReference(plist_array_get_item(values, i), depth + 1);
            if (!value)
                return std::nullopt;
            addExpanded(expanded, m_lastExpanded);
            dictionary->entries.insert(*key, std::move(*value));
        }
        m_lastExpanded = expanded;
        return Object(dictionary);
    }

    plist_t m_objects;
    uint64_t m_count;
    QSet<uint64_t> m_open;
    struct Decoded {
        Object object;
        std::uint64_t expanded;
    };
    QHash<uint64_t, Decoded> m_decoded;
    // What the object decoded last would expand to (itself and all it holds, shared ones copied).
    std::uint64_t m_lastExpanded = 0;
};

template <typename T>
const T* entry(const Dictionary& d, const QString& key, QString* error, const char* kind)
{
    auto it = d.entries.find(key);
    if (it == d.entries.end())
        return nullptr;
    const T* value = std::get_if<T>(&*it);
    if (!value && error->isEmpty())
        *error = QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(kind));
    return value;
}

} // namespace

bool isBinaryPropertyList(const QByteArray& bytes)
{
    return bytes.startsWith("bplist00");
}

DecodeResult decodeKeyedArchive(const QByteArray& bytes)
{
    DecodeResult result;
    if (const QString damage = platform::binaryPropertyListDamage(bytes); !damage.isEmpty()) {
        result.error = damage;
        return result;
    }
    plist_t rootNode = nullptr;
    if (bytes.size() > 0 && bytes.size() < std::numeric_limits<uint32_t>::max())
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &rootNode);
    std::unique_ptr<void, PlistFree> root(rootNode);
    if (!rootNode || plist_get_node_type(rootNode) != PLIST_DICT) {
        result.error = QStringLiteral("not a keyed archive");
        return result;
    }
    plist_t objects = plist_dict_get_item(rootNode, "$objects");
    plist_t top = plist_dict_get_item(rootNode, "$top");
    if (!objects || !top || plist_get_node_type(objects) != PLIST_ARRAY || plist_get_node_type(top) != PLIST_DICT) {
        result.error = QStringLiteral("not a keyed archive");
        return result;
    }
    Decoder decoder(objects);
    auto decodedRoot = decoder.decodeReference(plist_dict_get_item(top, "root"), 0);
    const auto* rootDictionary = decodedRoot ? std::get_if<std::shared_ptr<Dictionary>>(&*decodedRoot) : nullptr;
    if (!rootDictionary) {
        result.error = decoder.error.isEmpty() ? QStringLiteral("the root is not a dictionary") : decoder.error;
        return result;
    }

    QString error;
    UserData data;
    if (const auto* date = entry<std::int64_t>(**rootDictionary, QStringLiteral("dateOfNewestInformation"), &error, "a date"))
        data.dateOfNewestInformation = *date;
    if (const auto* records = entry<std::shared_ptr<Dictionary>>(**rootDictionary, QStringLiteral("transactionDicts"),
                                                                  &error, "a dictionary")) {
        for (auto it = (*records)->entries.begin(); it != (*records)->entries.end() && error.isEmpty(); ++it) {
            const auto* recordDictionary = std::get_if<std::shared_ptr<Dictionary>>(&*it);
            if (!recordDictionary) {
                error = QStringLiteral("record %1 is not a dictionary").arg(it.key());
                break;
            }
            const Dictionary& d = **recordDictionary;
            Record record;
            if (const auto* note = entry<QVAttributedText>(d, QStringLiteral("note"), &error, "an attributed text"))
                record.note = *note;
            if (const auto* date = entry<std::int64_t>(d, QStringLiteral("noteChangeDate"), &error, "a date"))
                record.noteChangeDate = *date;
            if (const auto* stage = entry<QString>(d, QStringLiteral("stage"), &error, "a string"))
                record.stage = *stage;
            if (const auto* date = entry<std::int64_t>(d, QStringLiteral("stageChangeDate"), &error, "a date"))
                record.stageChangeDate = *date;
            data.transactionDicts.insert(it.key(), std::move(record));
        }
    }
    if (!error.isEmpty()) {
        result.error = error;
        return result;
    }
    result.data = std::move(data);
    return result;
}

} // namespace qv::userdata
