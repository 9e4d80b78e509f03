/*
 * Turns a UserData into the bytes of a backup and back, refusing on reading what doesn't fit
 * instead of repairing it. encode streams the records through IndentedJsonWriter into a body, then
 * puts the version line and the body's checksum in front. decode hands a binary property list to
 * decodeKeyedArchive; for other input it checks the first line, the version and the checksum
 * before parsing, then walks the tagged values with readTagged and forEachEntry. The reading
 * helpers fill in the error before they report failure, and the first failure ends the walk, so
 * partly read data never gets out. No state is kept between calls.
 */
#include "store/userdata/UserDataFile.h"

#include "store/userdata/KeyedArchive.h"

#include "kit/DataDigest.h"

#include <QtCore/QDate>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonParseError>

#include <algorithm>
#include <charconv>
#include <vector>

namespace qv::userdata {

namespace {

constexpr char kMagic[] = "QuorvelUserData";
// encode writes this number into the first line, and decode takes 1 up to and including it.
// Raising it therefore leaves decode still having to read the bodies of the lower versions.
constexpr int kVersion = 1;
constexpr std::int64_t kMicrosecondsPerDay = 86400LL * 1000000LL;

// The kinds a value can be tagged with. "string" does double duty: it is also the key of the plain
// text inside an attributed text.
const QString kDictionary = QStringLiteral("dictionary");
const QString kString = QStringLiteral("string");
const QString kDate = QStringLiteral("date");
const QString kAttributedText = QStringLiteral("attributedText");

// Keys of the root and of a record. Writer and reader share them, so renaming one makes the reader
// treat the old key in existing files as unknown and ignore its value.
const QString kDateOfNewestInformation = QStringLiteral("dateOfNewestInformation");
const QString kTransactionDicts = QStringLiteral("transactionDicts");
const QString kNote = QStringLiteral("note");
const QString kNoteChangeDate = QStringLiteral("noteChangeDate");
const QString kStage = QStringLiteral("stage");
const QString kStageChangeDate = QStringLiteral("stageChangeDate");

// Division rounding down instead of towards zero, for a positive divisor. With the microseconds of
// a day, -1 gives -1 (the day before 1970) where plain division gives 0.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor)
{
    std::int64_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0)
        --quotient;
    return quotient;
}

// One tagged value read back: its kind (one of the four allowed) and its content.
struct Tagged {
    QString kind;
    QJsonValue content;
};

// Checks the outer shape only: exactly one key, and content of the JSON type its kind needs. The
// text of a date and the members of an attributed text are left to readDate and
// readAttributedText.
std::optional<Tagged> readTagged(const QJsonValue& value, QString* error)
{
    const QJsonObject object = value.toObject();
    if (!value.isObject() || object.size() != 1) {
        *error = QStringLiteral("a value is not tagged with its kind");
        return std::nullopt;
    }
    const QString kind = object.constBegin().key();
    const QJsonValue content = object.constBegin().value();
    if (kind == kDictionary && content.isObject())
        return Tagged{kind, content};
    if (kind == kString && content.isString())
        return Tagged{kind, content};
    if (kind == kDate && content.isString())
        return Tagged{kind, content};
    if (kind == kAttributedText && content.isObject())
        return Tagged{kind, content};
    *error = QStringLiteral("a value of kind \"%1\" is not allowed here").arg(kind);
    return std::nullopt;
}

std::optional<std::int64_t> readDate(const Tagged& value, QString* error)
{
    if (value.kind != kDate) {
        *error = QStringLiteral("expected a date, found %1").arg(value.kind);
        return std::nullopt;
    }
    auto date = dateFromText(value.content.toString());
    if (!date)
        *error = QStringLiteral("unreadable date \"%1\"").arg(value.content.toString());
    return date;
}

std::optional<QVAttributedText> readAttributedText(const Tagged& value, QString* error)
{
    if (value.kind != kAttributedText) {
        *error = QStringLiteral("expected an attributed text, found %1").arg(value.kind);
        return std::nullopt;
    }
    const QJsonObject object = value.content.toObject();
    const QJsonValue string = object.value(kString);
    const QJsonValue html = object.value(QStringLiteral("html"));
    // The string is required, html is optional and no third member may exist. The last condition
    // catches a stray key in html's place: {"string": "a", "x": "b"} has two members but no html.
    if (!string.isString() || !(html.isUndefined() || html.isString()) || object.size() > 2 ||
        (object.size() == 2 && html.isUndefined())) {
        *error = QStringLiteral("malformed attributed text");
        return std::nullopt;
    }
    // A missing html becomes an empty string, which writeRecord in turn leaves out, so such a note
    // reads back equal.
    return QVAttributedText{string.toString(), html.toString()};
}

// Each entry of a dictionary, its value checked to be of an allowed kind, handed to `visit` in one
// pass (read twice, or into a hash first, a large backup took several times its parsing).
template <typename Visit>
bool forEachEntry(const Tagged& value, QString* error, Visit&& visit)
{
    if (value.kind != kDictionary) {
        *error = QStringLiteral("expected a dictionary, found %1").arg(value.kind);
        return false;
    }
    const QJsonObject object = value.content.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const auto entry = readTagged(it.value(), error);
        // readTagged has set the error when the entry is malformed; when visit refuses, visit must
        // have set it itself.
        if (!entry || !visit(it.key(), *entry))
            return false;
    }
    return true;
}

// Nested values must be of allowed kinds too, even where they are ignored.
bool checkIgnored(const Tagged& entry, QString* error)
{
    // The other kinds hold no tagged values, and their own tag was checked when forEachEntry read
    // them; only dictionaries need the descent.
    if (entry.kind != kDictionary)
        return true;
    QString nestedError;
    if (!forEachEntry(entry, &nestedError, [&](const QString&, const Tagged& nested) { return checkIgnored(nested, &nestedError); })) {
        *error = nestedError;
        return false;
    }
    return true;
}

std::optional<Record> readRecord(const Tagged& value, QString* error)
{
    Record record;
    // The assignments below yield the optional just stored, so bool(...) is true exactly when the
    // value could be read. Keys that don't occur leave their field unset, and an empty dictionary
    // is a valid record.
    const bool read = forEachEntry(value, error, [&](const QString& key, const Tagged& entry) {
        if (key == kNote)
            return bool(record.note = readAttributedText(entry, error));
        if (key == kNoteChangeDate)
            return bool(record.noteChangeDate = readDate(entry, error));
        if (key == kStage) {
            if (entry.kind != kString) {
                *error = QStringLiteral("expected a string, found %1").arg(entry.kind);
                return false;
            }
            record.stage = entry.content.toString();
            return true;
        }
        if (key == kStageChangeDate)
            return bool(record.stageChangeDate = readDate(entry, error));
        // An unknown key is tolerated if its value is of an allowed kind, but Record has no place
        // for it, so it is gone when the data are written again.
        return checkIgnored(entry, error);
    });
    if (!read)
        return std::nullopt;
    return record;
}

} // namespace

QString dateToText(std::int64_t microseconds)
{
    // The calendar form has four year digits; any other date keeps its exact count.
    constexpr std::int64_t kLastMicrosecondOf9999 = 253402300799999999LL;
    if (microseconds < kDistantPast || microseconds > kLastMicrosecondOf9999)
        return QLatin1Char('@') + QString::number(microseconds);
    const std::int64_t days = floorDiv(microseconds, kMicrosecondsPerDay);
    // The remainder directly: days * kMicrosecondsPerDay overflows for the earliest counts.
    std::int64_t inDay = microseconds % kMicrosecondsPerDay;
    // The remainder of a negative count is negative; adding a day matches it to the rounded-down
    // day. For -1 this gives day -1 and 86399999999 microseconds, written as
    // 1969-12-31T23:59:59.999999Z.
    if (inDay < 0)
        inDay += kMicrosecondsPerDay;
    const QDate date = QDate(1970, 1, 1).addDays(days);
    const std::int64_t seconds = inDay / 1000000;
    const std::int64_t fraction = inDay % 1000000;
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7Z")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(fraction, 6, 10, QLatin1Char('0'));
}

std::optional<std::int64_t> dateFromText(QStringView text)
{
    if (text.startsWith(QLatin1Char('@'))) {
        const QByteArray digits = text.mid(1).toLatin1();
        std::int64_t value = 0;
        const char* end = digits.constData() + digits.size();
        auto [ptr, ec] = std::from_chars(digits.constData(), end, value);
        // Comparing with the number printed again allows one spelling per value: "@007" and "@-0"
        // parse but are refused, as are trailing characters and counts beyond 64 bits.
        if (digits.isEmpty() || ec != std::errc() || ptr != end || text.mid(1).toLatin1() != QByteArray::number(value))
            return std::nullopt;
        return value;
    }
    // yyyy-MM-ddTHH:mm:ss.ffffffZ
    if (text.size() != 27)
        return std::nullopt;
    // A 'd' stands for an ASCII digit, any other character for itself. Its 27 characters match the
    // size checked above, which keeps the index within the pattern.
    static constexpr char pattern[] = "dddd-dd-ddTdd:dd:dd.ddddddZ";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char expected = pattern[i];
        const QChar c = text[i];
        if (expected == 'd' ? !(c >= u'0' && c <= u'9') : c != QLatin1Char(expected))
            return std::nullopt;
    }
    // Cannot fail: the pattern has already established that these positions hold digits, six at
    // most.
    const auto number = [&](qsizetype from, qsizetype length) { return text.mid(from, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // The pattern lets through impossible values such as month 13 or 30 February, which QDate
    // reports as invalid. A leap second (60) is refused too.
    if (!date.isValid() || date.year() < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const std::int64_t days = QDate(1970, 1, 1).daysTo(date);
    // For 2024-05-01T12:00:00.000010Z: 19844 days and 43200 seconds make 1714564800 seconds, so
    // the result is 1714564800000010.
    return days * kMicrosecondsPerDay + (hour * 3600LL + minute * 60LL + second) * 1000000LL + number(20, 6);
}

namespace {

// Writes the JSON text as QJsonDocument writes an indented document, straight from the records:
// building a JSON object of every record first took several times the writing.
class IndentedJsonWriter {
public:
    explicit IndentedJsonWriter(qsizetype expectedSize) { m_out.reserve(expectedSize); }

    void beginObject()
    {
        m_out += "{\n";
        m_empty.push_back(true);
    }
    // Needs an open object, and must be followed by one value: string(), tagged() or
    // beginObject(). The separating comma is written here, before every key but the first, so
    // values never deal with it.
    void key(const QString& key)
    {
        if (!m_empty.back())
            m_out += ",\n";
        m_empty.back() = false;
        // The number of open objects is the nesting depth, at four spaces each.
        m_out.append(qsizetype(4 * m_empty.size()), ' ');
        string(key);
        m_out += ": ";
    }
    void endObject()
    {
        if (!m_empty.back())
            m_out += '\n';
        // Popped before indenting, so that the brace lines up with the key that opened the object
        // rather than with its members.
        m_empty.pop_back();
        m_out.append(qsizetype(4 * m_empty.size()), ' ');
        m_out += '}';
    }
    void string(const QString& text)
    {
        // Plain ASCII as it is; anything Qt escapes or encodes is left to Qt, so that it stays the same.
        const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'\\';
        });
        if (plain) {
            m_out += '"';
            m_out += text.toLatin1();
            m_out += '"';
        } else {
            // A one-element array is used to have Qt write the string; cutting the first and last
            // byte removes the brackets. The text a"b comes out as ["a\"b"] and is kept as "a\"b".
            const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
            m_out.append(array.constData() + 1, array.size() - 2);
        }
    }
    // {"kind": value} and {"kind": {...}}
    void tagged(const QString& kind, const QString& text)
    {
        beginObject();
        key(kind);
        string(text);
        endObject();
    }
    // Call once, after the last endObject(): the buffer is moved out and the writer is left
    // without its text.
    QByteArray take()
    {
        m_out += '\n';
        return std::move(m_out);
    }

private:
    QByteArray m_out;
    std::vector<bool> m_empty; // of each open object: nothing written in it yet
};

// Keys are written in sorted order by hand ("html" before "string", "note" before
// "noteChangeDate"), since nothing sorts them later; a new key has to go in at its sorted place. A
// field that is set but empty, such as an empty stage, is still written and so stays distinct from
// an unset one.
void writeRecord(IndentedJsonWriter& json, const Record& record)
{
    json.beginObject();
    json.key(kDictionary);
    json.beginObject();
    if (record.note) {
        json.key(kNote);
        json.beginObject();
        json.key(kAttributedText);
        json.beginObject();
        if (!record.note->html.isEmpty()) {
            json.key(QStringLiteral("html"));
            json.string(record.note->html);
        }
        json.key(kString);
        json.string(record.note->string);
        json.endObject();
        json.endObject();
    }
    if (record.noteChangeDate) {
        json.key(kNoteChangeDate);
        json.tagged(kDate, dateToText(*record.noteChangeDate));
    }
    if (record.stage) {
        json.key(kStage);
        json.tagged(kString, *record.stage);
    }
    if (record.stageChangeDate) {
        json.key(kStageChangeDate);
        json.tagged(kDate, dateToText(*record.stageChangeDate));
    }
    json.endObject();
    json.endObject();
}

} // namespace

QByteArray encode(const UserData& data)
{
    // The records in the order a JSON object keeps its keys: Qt's own, read back from an object of
    // the IDs alone (inserted in sorted order, each lands at its end).
    QList<QString> sorted = data.transactionDicts.keys();
    std::sort(sorted.begin(), sorted.end());
    QJsonObject ids;
    for (const QString& id : std::as_const(sorted))
        ids.insert(id, QJsonValue());
    sorted.clear();

    // The size is only an estimate to avoid regrowing the buffer; longer notes still fit.
    IndentedJsonWriter json(qsizetype(data.transactionDicts.size()) * 640 + 256);
    json.beginObject();
    json.key(kDictionary);
    json.beginObject();
    json.key(kDateOfNewestInformation);
    json.tagged(kDate, dateToText(data.dateOfNewestInformation));
    json.key(kTransactionDicts);
    json.beginObject();
    json.key(kDictionary);
    json.beginObject();
    for (auto it = ids.constBegin(); it != ids.constEnd(); ++it) {
        const QString id = it.key();
        json.key(id);
        // The lookup always finds the record, because the IDs were taken from this same hash.
        writeRecord(json, *data.transactionDicts.constFind(id));
    }
    json.endObject();
    json.endObject();
    json.endObject();
    json.endObject();
    const QByteArray body = json.take();
    QByteArray file;
    // The two header lines take 18 and 72 bytes, 90 together, so 128 leaves room.
    file.reserve(body.size() + 128);
    file += QByteArray(kMagic) + ' ' + QByteArray::number(kVersion) + '\n';
    // The sum covers the body with its final newline; decode hashes everything after the second
    // line break, so the body must not change after this.
    file += "sha256 " + bw::data::sha256Hex(body) + '\n';
    file += body;
    return file;
}

DecodeResult decode(const QByteArray& bytes)
{
    if (isBinaryPropertyList(bytes))
        return decodeKeyedArchive(bytes);
    DecodeResult result;
    const qsizetype firstEnd = bytes.indexOf('\n');
    const qsizetype secondEnd = firstEnd < 0 ? -1 : bytes.indexOf('\n', firstEnd + 1);
    if (firstEnd < 0 || secondEnd < 0) {
        result.error = QStringLiteral("not a user-data backup file");
        return result;
    }
    const QByteArray magicLine = bytes.left(firstEnd);
    const QByteArray prefix = QByteArray(kMagic) + ' ';
    if (!magicLine.startsWith(prefix)) {
        result.error = QStringLiteral("not a user-data backup file");
        return result;
    }
    bool versionOK = false;
    const int version = magicLine.mid(prefix.size()).toInt(&versionOK);
    if (!versionOK || version < 1) {
        result.error = QStringLiteral("not a user-data backup file");
        return result;
    }
    // Tested before the checksum, so a file of a newer format is reported as newer and not as
    // damaged.
    if (version > kVersion) {
        result.error = QStringLiteral("the file has format version %1, newer than this program reads (%2)")
                           .arg(version)
                           .arg(kVersion);
        return result;
    }
    const QByteArray checksumLine = bytes.mid(firstEnd + 1, secondEnd - firstEnd - 1);
    // A view, not a copy: the body of a large backup is hundreds of megabytes.
    const QByteArray body = QByteArray::fromRawData(bytes.constData() + secondEnd + 1, bytes.size() - secondEnd - 1);
    const QByteArray sum = bw::data::sha256Hex(body);
    // An empty sum counts as a mismatch; otherwise a checksum line with no digits would match it.
    if (sum.isEmpty() || checksumLine != "sha256 " + sum) {
        result.error = QStringLiteral("the file is damaged (checksum mismatch)");
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        result.error = QStringLiteral("the file is damaged (%1)").arg(parseError.errorString());
        return result;
    }
    QString error;
    UserData data;
    const auto root = readTagged(document.object(), &error);
    // Neither key is required: without them the date stays at kDistantPast and there are no
    // records.
    const bool read = root && forEachEntry(*root, &error, [&](const QString& key, const Tagged& entry) {
        if (key == kDateOfNewestInformation) {
            const auto date = readDate(entry, &error);
            if (date)
                data.dateOfNewestInformation = *date;
            return date.has_value();
        }
        if (key == kTransactionDicts) {
            if (entry.kind == kDictionary)
                data.transactionDicts.reserve(entry.content.toObject().size());
            return forEachEntry(entry, &error, [&](const QString& id, const Tagged& value) {
                QString recordError;
                auto record = readRecord(value, &recordError);
                if (!record) {
                    // Both texts go in with one arg() call, so a "%2" inside an ID is not taken
                    // for a placeholder.
                    error = QStringLiteral("record %1: %2").arg(id, recordError);
                    return false;
                }
                data.transactionDicts.insert(id, std::move(*record));
                return true;
            });
        }
        return checkIgnored(entry, &error);
    });
    if (!read) {
        result.error = error;
        return result;
    }
    // Set only once everything has been read; on each earlier return data stays empty and error
    // says why.
    result.data = std::move(data);
    return result;
}

} // namespace qv::userdata
