/*
 * Converts the money-receiver list to the bytes of its file and back, all in memory; writing to
 * disk is handed to the platform layer. Encoding builds the JSON body first, because the header in
 * front of it carries the body's hash. Decoding goes the other way, from header and version
 * through the checksum to the JSON, so the parser sees only a body whose checksum matched. The
 * result is the whole list or a reason, not a partial list.
 */
#include "store/moneyreceivers/MoneyReceiversFile.h"

#include "platform/PrivateFiles.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace qv::moneyreceivers {

namespace {

// Must not contain a space: decode splits the first line at spaces and expects exactly two parts.
const QByteArray kMagic = QByteArrayLiteral("QuorvelMoneyReceivers");
// Both the version written and the highest one accepted.
constexpr int kVersion = 1;

// Copies stretches of ordinary bytes in one go and stops only at a byte that needs an escape. For
// a"b it writes a, then the escaped quote, then b with the final append.
void appendJsonString(QByteArray& out, const QString& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    const char* run = utf8.constBegin(); // start of the bytes not yet written
    for (const char* p = run; p != utf8.constEnd(); ++p) {
        // Unsigned, because the bytes of non-ASCII characters are 0x80 and above; as negative
        // chars they would pass for control characters below 0x20.
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    out.append(run, utf8.constEnd() - run);
    out += '"';
}

} // namespace

QByteArray encode(const QList<Entry>& entries)
{
    // Written by hand: Qt's JSON classes took seconds, and several hundred megabytes, for the
    // million receivers of a large history. The bytes are those QJsonDocument writes.
    qsizetype estimate = 2;
    // The fixed text of an entry with its comma is 23 bytes. Sizes are in UTF-16 units, so
    // non-ASCII text or escapes can exceed the estimate; the array then simply grows.
    for (const Entry& entry : entries)
        estimate += entry.first.size() + entry.second.size() + 24;
    QByteArray body;
    // The two header lines take 96 bytes in version 1: 24 for the first and 72 for the checksum
    // line.
    body.reserve(estimate + 128); // the two lines before it as well
    body += '[';
    for (const Entry& entry : entries) {
        if (body.size() > 1)
            body += ',';
        // E-mail comes before name because QJsonDocument writes keys in sorted order. The entry
        // holds them the other way round.
        body += "{\"email\":";
        appendJsonString(body, entry.second);
        body += ",\"name\":";
        appendJsonString(body, entry.first);
        body += '}';
    }
    body += ']';
    const QByteArray sum = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    return body.prepend(kMagic + ' ' + QByteArray::number(kVersion) + '\n' + "sha256 " + sum + '\n');
}

// Sets either entries or error. An empty list is a valid result and differs from a rejected file,
// which has no entries at all.
DecodeResult decode(const QByteArray& bytes)
{
    const qsizetype firstEnd = bytes.indexOf('\n');
    const qsizetype secondEnd = firstEnd < 0 ? -1 : bytes.indexOf('\n', firstEnd + 1);
    if (secondEnd < 0)
        return {std::nullopt, QStringLiteral("not a money-receiver file")};
    const QList<QByteArray> head = bytes.left(firstEnd).split(' ');
    if (head.size() != 2 || head[0] != kMagic)
        return {std::nullopt, QStringLiteral("not a money-receiver file")};
    bool numeric = false;
    const int version = head[1].toInt(&numeric);
    if (!numeric || version < 1)
        return {std::nullopt, QStringLiteral("not a money-receiver file")};
    // Checked before the checksum, since a newer format may have a different second line and
    // should be reported as newer, not as damaged.
    if (version > kVersion)
        return {std::nullopt, QStringLiteral("format version %1 is newer than this program knows").arg(version)};
    const QByteArray sumLine = bytes.mid(firstEnd + 1, secondEnd - firstEnd - 1);
    const QByteArray body = bytes.mid(secondEnd + 1);
    // The comparison is exact, so the digits must be lower case, as toHex writes them.
    if (!sumLine.startsWith("sha256 ")
        || sumLine.mid(7) != QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())
        return {std::nullopt, QStringLiteral("the checksum does not match")};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return {std::nullopt, QStringLiteral("the list is not readable")};
    QList<Entry> entries;
    for (const QJsonValue& value : document.array()) {
        // toObject gives an empty object for any other kind of value, so the isObject test can
        // follow below. The size test rejects entries with additional keys.
        const QJsonObject object = value.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue email = object.value(QStringLiteral("email"));
        if (!value.isObject() || object.size() != 2 || !name.isString() || !email.isString())
            return {std::nullopt, QStringLiteral("an entry is not a name and an e-mail address")};
        entries.append({name.toString(), email.toString()});
    }
    return {std::move(entries), QString()};
}

bool writeOwnerOnlyFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    return platform::writePrivateFile(path, bytes, error);
}

} // namespace qv::moneyreceivers
