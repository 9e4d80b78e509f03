/*
 * Turns a keyed archive in a binary property list into the backup's user data, or into an error
 * text without data. The bytes first pass a structural check; a decoder then starts at the root
 * reference and follows reference numbers into the object array, building values of a fixed set of
 * classes. It gives up at the first failure and keeps that reason. The decoded root is finally
 * read by key into the newest date and one record per transaction, where a single field of the
 * wrong kind discards the whole result.
 */
#include "store/userdata/KeyedArchive.h"

#include "platform/BinaryPropertyList.h"
#include "platform/BinaryPropertyListCheck.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <memory>
#include <variant>
#include <vector>

namespace qv::userdata {

namespace {

// The root is at depth 0, and 32 itself is still accepted. A backup needs little of this: the
// dictionary of records is at 1, a record at 2, its note at 3 and the note's text at 4. Decoding
// is recursive, so the limit also bounds the use of the stack.
constexpr int kMaxDepth = 32;
// Objects the root would hold with every shared object copied; far beyond any real backup.
constexpr std::uint64_t kMaxExpandedObjects = 10'000'000;
// Seconds between 1970-01-01 and 2001-01-01, the archive's reference date.
constexpr double kReferenceDateOffset = 978307200.0;

using List = platform::BinaryPropertyList;

// Declared ahead because the variant names it while it holds variants itself. The shared pointer
// breaks that circle and lets copies of a decoded value share one body.
struct Dictionary;
// A decoded value: a string, a date (microseconds), an attributed text or a dictionary.
using Object = std::variant<QString, std::int64_t, QVAttributedText, std::shared_ptr<Dictionary>>;
// Entries in the order of the archive; a record has four at most, and a hash per record made a large
// backup take hundreds of megabytes.
struct Dictionary {
    // A key that occurs twice is kept twice; entry() settles which one counts.
    std::vector<std::pair<QString, Object>> entries;
};

// Reads the archive where it lies in the file: libplist would copy every shared key and class at
// each reference, a hundred bytes and more per object, which a large old backup cannot afford.
class Decoder {
public:
    Decoder(const List& list, std::uint64_t objects) : m_list(list), m_objects(objects), m_count(list.count(objects)) {}

    // Takes the property list's own number of a node, which must be a reference, and decodes what
    // that reference points to. A missing node fails like a wrong one, so callers can pass a
    // lookup's result on unchecked.
    std::optional<Object> decodeReference(std::optional<std::uint64_t> uidObject, int depth)
    {
        if (!uidObject || m_list.kind(*uidObject) != List::Kind::Uid)
            return fail(QStringLiteral("a value is not an object reference"));
        return decodeObject(m_list.uid(*uidObject), depth);
    }

    std::optional<QString> decodeString(std::optional<std::uint64_t> uidObject, int depth)
    {
        auto object = decodeReference(uidObject, depth);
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
        // The first reason stays, since it is the innermost one; callers that fail because of it
        // must not replace it with something vaguer.
        if (error.isEmpty())
            error = why;
        return std::nullopt;
    }

    std::optional<std::uint64_t> entryOf(std::uint64_t dictionary, const char* key) const
    {
        return m_list.value(dictionary, QLatin1StringView(key));
    }
    bool isOfKind(std::optional<std::uint64_t> object, List::Kind kind) const
    {
        return object && m_list.kind(*object) == kind;
    }

    std::optional<Object> decodeObject(std::uint64_t uid, int depth)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("the objects are nested too deeply"));
        // Slot 0 of a keyed archive stands for null, so a reference to it is refused just like one
        // past the end of the array.
        if (uid == 0 || uid >= m_count)
            return fail(QStringLiteral("an object reference is out of range"));
        // The set holds the objects whose contents are being decoded right now, from the root down
        // to here. Meeting one of them again means a cycle, while an object that is finished has
        // left the set and may be shared.
        if (m_open.contains(uid))
            return fail(QStringLiteral("the objects refer to themselves"));
        // An object referred to again is shared, not decoded again: references that fan out at
        // every level would otherwise cost time and memory exponential in the depth. What it would
        // expand to is still counted, and a file that expands beyond reason is refused.
        if (const auto decoded = m_decoded.constFind(uid); decoded != m_decoded.cend()) {
            // The count has to be restored along with the object: the caller adds m_lastExpanded
            // right after this returns, and would otherwise add the size of whatever was decoded
            // before.
            m_lastExpanded = decoded->expanded;
            return decoded->object;
        }
        std::optional<Object> out = decodeNew(uid, depth);
        if (!out)
            return std::nullopt;
        if (m_lastExpanded > kMaxExpandedObjects)
            return fail(QStringLiteral("the shared objects expand to more than %1 objects").arg(kMaxExpandedObjects));
        // Stored only after decoding and the size check have succeeded. A failure needs no entry,
        // because it ends the whole decoding.
        m_decoded.insert(uid, Decoded{*out, m_lastExpanded});
        return out;
    }

    // Adds what the object decoded last expands to, short of overflowing.
    static void addExpanded(std::uint64_t& total, std::uint64_t more)
    {
        // Both operands are at most one above the limit, so the sum cannot wrap. With 9,999,999 so
        // far and 5 more, the total stops at 10,000,001, which is still enough for decodeObject()
        // to refuse the object.
        total = std::min(total + more, kMaxExpandedObjects + 1);
    }

    std::optional<Object> decodeNew(std::uint64_t uid, int depth)
    {
        m_lastExpanded = 1;
        const std::uint64_t node = m_list.item(m_objects, uid);
        // A string may lie in the object array directly, without a class; the other accepted
        // values are dictionaries that name theirs under "$class".
        if (m_list.kind(node) == List::Kind::String)
            return Object(m_list.string(node));
        if (m_list.kind(node) != List::Kind::Dictionary)
            return fail(QStringLiteral("an object of a kind that is not allowed"));
        const QString className = classNameOf(node);
        // Marked before the contents are visited and unmarked on failure as well as success, so
        // that the set matches the current chain of references.
        m_open.insert(uid);
        std::optional<Object> out = decodeOfClass(node, className, depth);
        m_open.remove(uid);
        return out;
    }

    // Follows "$class" to the class object and reads its "$classname". Any break on that way gives
    // an empty name, which decodeOfClass() reports as an object without a class. Names are
    // remembered by reference number, since many records share one class object.
    QString classNameOf(std::uint64_t node)
    {
        const auto classRef = entryOf(node, "$class");
        if (!isOfKind(classRef, List::Kind::Uid))
            return {};
        const std::uint64_t uid = m_list.uid(*classRef);
        if (uid == 0 || uid >= m_count)
            return {};
        if (const auto known = m_classNames.constFind(uid); known != m_classNames.cend())
            return *known;
        const std::uint64_t classNode = m_list.item(m_objects, uid);
        const auto name = m_list.kind(classNode) == List::Kind::Dictionary ? entryOf(classNode, "$classname") : std::nullopt;
        const QString className = isOfKind(name, List::Kind::String) ? m_list.string(*name) : QString();
        m_classNames.insert(uid, className);
        return className;
    }

    std::optional<Object> decodeOfClass(std::uint64_t node, const QString& className, int depth)
    {
        if (className == u"NSMutableDictionary")
            return decodeDictionary(node, depth);
        if (className == u"NSMutableString" || className == u"NSString") {
            const auto text = entryOf(node, "NS.string");
            if (!isOfKind(text, List::Kind::String))
                return fail(QStringLiteral("a string without text"));
            return Object(m_list.string(*text));
        }
        // A date without "NS.time" counts as zero seconds, which is the reference date itself:
        // 978307200000000 microseconds. A time of 1.5 gives 978307201500000. Only a time that is
        // present but not a real number is an error.
        if (className == u"NSDate") {
            const auto time = entryOf(node, "NS.time");
            double seconds = 0;
            if (isOfKind(time, List::Kind::Real))
                seconds = m_list.real(*time);
            else if (time)
                return fail(QStringLiteral("a date without a time"));
            const double micros = std::round((seconds + kReferenceDateOffset) * 1e6);
            // The conversion to an integer is undefined for values that do not fit, so NaN,
            // infinities and anything from 9.2e18 up are refused first; the largest 64-bit value
            // is about 9.22e18.
            if (!std::isfinite(micros) || std::fabs(micros) >= 9.2e18)
                return fail(QStringLiteral("a date out of range"));
            return Object(std::int64_t(micros));
        }
        if (className == u"NSAttributedString" || className == u"NSMutableAttributedString") {
            // The plain text only: the attributes (fonts, colours) are never decoded.
            auto text = decodeString(entryOf(node, "NSString"), depth + 1);
            if (!text)
                return std::nullopt;
            // decodeString() has left the text's count in m_lastExpanded, and one is added for the
            // attributed string around it: a plain text of 1 makes 2.
            addExpanded(m_lastExpanded, 1);
            return Object(QVAttributedText{*text, QString()});
        }
        return fail(className.isEmpty() ? QStringLiteral("an object without a class")
                                        : QStringLiteral("an object of the class %1, which is not allowed").arg(className));
    }

    std::optional<Object> decodeDictionary(std::uint64_t node, int depth)
    {
        const auto keys = entryOf(node, "NS.keys");
        const auto values = entryOf(node, "NS.objects");
        // Keys and values are paired by position, so the arrays must be equally long. The kinds
        // are tested before the counts, which are only meaningful for arrays.
        if (!isOfKind(keys, List::Kind::Array) || !isOfKind(values, List::Kind::Array) ||
            m_list.count(*keys) != m_list.count(*values))
            return fail(QStringLiteral("a malformed dictionary"));
        auto dictionary = std::make_shared<Dictionary>();
        const std::uint64_t count = m_list.count(*keys);
        dictionary->entries.reserve(std::size_t(count));
        // Kept in a local because decoding each key and value overwrites m_lastExpanded. A
        // dictionary with one string key and one date comes to 1 + 1 + 1 = 3, and each further
        // reference to it adds 3 again.
        std::uint64_t expanded = 1;
        for (std::uint64_t i = 0; i < count; ++i) {
            auto key = decodeString(m_list.item(*keys, i), depth + 1);
            if (!key)
                return std::nullopt;
            addExpanded(expanded, m_lastExpanded);
            auto value = decodeReference(m_list.item(*values, i), depth + 1);
            if (!value)
                return std::nullopt;
            addExpanded(expanded, m_lastExpanded);
            dictionary->entries.emplace_back(std::move(*key), std::move(*value));
        }
        m_lastExpanded = expanded;
        return Object(dictionary);
    }

    const List& m_list;
    std::uint64_t m_objects; // the array of objects by UID
    std::uint64_t m_count;
    QSet<std::uint64_t> m_open;
    struct Decoded {
        Object object;
        std::uint64_t expanded;
    };
    QHash<std::uint64_t, Decoded> m_decoded;
    QHash<std::uint64_t, QString> m_classNames;
    // What the object decoded last would expand to (itself and all it holds, shared ones copied).
    std::uint64_t m_lastExpanded = 0;
};

// A null result means either that the key is absent, which leaves the error alone and is allowed,
// or that the value has another type, which sets the error. An error already there is kept, so the
// first mismatch is the one reported.
template <typename T>
const T* entry(const Dictionary& d, const QString& key, QString* error, const char* kind)
{
    // The last entry under the key, as a dictionary made from the archive would keep.
    const auto it = std::find_if(d.entries.rbegin(), d.entries.rend(), [&](const auto& e) { return e.first == key; });
    if (it == d.entries.rend())
        return nullptr;
    const T* value = std::get_if<T>(&it->second);
    if (!value && error->isEmpty())
        *error = QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(kind));
    return value;
}

} // namespace

// Looks at the eight leading bytes only; whether the rest holds together is found out by
// decodeKeyedArchive().
bool isBinaryPropertyList(const QByteArray& bytes)
{
    return bytes.startsWith("bplist00");
}

DecodeResult decodeKeyedArchive(const QByteArray& bytes)
{
    DecodeResult result;
    // Read where it lies, nothing is copied: only the structure is checked, not what copying would cost.
    platform::BinaryPropertyListLimits limits;
    limits.maxObjects = std::numeric_limits<std::uint64_t>::max();
    limits.maxContentBytes = std::numeric_limits<std::uint64_t>::max();
    limits.expansionAllowance = std::numeric_limits<std::uint64_t>::max();
    if (const QString damage = platform::binaryPropertyListDamage(bytes, limits); !damage.isEmpty()) {
        result.error = damage;
        return result;
    }
    // Created only after the check above has passed, and declared before the decoder, which keeps
    // a reference to it.
    const List list(bytes);
    const std::uint64_t rootNode = list.top();
    if (list.kind(rootNode) != List::Kind::Dictionary) {
        result.error = QStringLiteral("not a keyed archive");
        return result;
    }
    const auto objects = list.value(rootNode, QLatin1StringView("$objects"));
    const auto top = list.value(rootNode, QLatin1StringView("$top"));
    if (!objects || !top || list.kind(*objects) != List::Kind::Array || list.kind(*top) != List::Kind::Dictionary) {
        result.error = QStringLiteral("not a keyed archive");
        return result;
    }
    Decoder decoder(list, *objects);
    auto decodedRoot = decoder.decodeReference(list.value(*top, QLatin1StringView("root")), 0);
    const auto* rootDictionary = decodedRoot ? std::get_if<std::shared_ptr<Dictionary>>(&*decodedRoot) : nullptr;
    // Covers both a root that failed to decode, where the decoder has a reason, and one that
    // decoded to something other than a dictionary, where it has none.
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
        data.transactionDicts.reserve(qsizetype((*records)->entries.size()));
        // The loop ends at the first error. The record in which it occurred may still be inserted
        // below, but the partly filled data is never handed out.
        for (auto it = (*records)->entries.cbegin(); it != (*records)->entries.cend() && error.isEmpty(); ++it) {
            const auto* recordDictionary = std::get_if<std::shared_ptr<Dictionary>>(&it->second);
            if (!recordDictionary) {
                error = QStringLiteral("record %1 is not a dictionary").arg(it->first);
                break;
            }
            const Dictionary& d = **recordDictionary;
            Record record;
            // Absent fields leave the record's defaults in place, so a record with only a stage is
            // accepted. Keys not asked for here are ignored, although their values had to decode.
            if (const auto* note = entry<QVAttributedText>(d, QStringLiteral("note"), &error, "an attributed text"))
                record.note = *note;
            if (const auto* date = entry<std::int64_t>(d, QStringLiteral("noteChangeDate"), &error, "a date"))
                record.noteChangeDate = *date;
            if (const auto* stage = entry<QString>(d, QStringLiteral("stage"), &error, "a string"))
                record.stage = *stage;
            if (const auto* date = entry<std::int64_t>(d, QStringLiteral("stageChangeDate"), &error, "a date"))
                record.stageChangeDate = *date;
            // When a transaction occurs twice the later record replaces the earlier one, in
            // keeping with entry().
            data.transactionDicts.insert(it->first, std::move(record));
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
