/*
 * Reads and writes a folder of vCard files. On reading, the text is unfolded into content lines,
 * cut into cards, parsed line by line and decoded into people or groups; on writing, text is
 * escaped before its line is folded. addPerson and addGroup only queue changes in memory, and save
 * puts them on disk, people before groups. Groups are loaded once per object and keep their raw
 * text, so that members can be added without disturbing the other lines. Searches by e-mail use a
 * separate index built from the files alone, so a person still waiting for save is not found.
 */
#include "platform/AddressBook.h"

#include "platform/Bundle.h"
#include "platform/MainThread.h"
#include "platform/PrivateFiles.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QUuid>

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform {

namespace {

const QByteArray kCrlf = QByteArrayLiteral("\r\n");

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// A content line taken apart: "group.NAME;PARAM=a,"b:c";BARE:value".
struct ContentLine {
    QByteArray name;                          // upper case, without a group prefix
    QHash<QByteArray, QByteArrayList> params; // upper-case names; a bare 2.1 value is a TYPE or ENCODING
    QByteArray value;
};

// The colon that ends the name and parameters: the first one outside a quoted parameter value.
qsizetype valueColon(const QByteArray& line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

// Looks only to the left of the value's colon, so a value that merely mentions the encoding does
// not count. A line without a colon, or with nothing before it, is not quoted-printable.
bool isQuotedPrintable(const QByteArray& line)
{
    const qsizetype colon = valueColon(line);
    return colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

// The card's content lines with folded lines and quoted-printable soft line breaks joined.
QList<QByteArray> unfoldedLines(QByteArray text)
{
    // A byte order mark left in place would stick to the first line, which would then no longer
    // equal BEGIN:VCARD, and the first card would be lost.
    if (text.startsWith(kUtf8Bom))
        text.remove(0, kUtf8Bom.size());
    QList<QByteArray> lines;
    bool softBreak = false; // the last line is quoted-printable and ends with "="
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // This test comes before the one for folding: after a soft break the next line belongs to
        // the value whole, leading blanks included. "NOTE;QUOTED-PRINTABLE:ab=" followed by "cd"
        // becomes "...:abcd". The first line can never get here, so lines.last() exists.
        if (softBreak) {
            lines.last().chop(1);
            lines.last().append(line);
        } else if ((line.startsWith(' ') || line.startsWith('\t')) && !lines.isEmpty()) {
            // Only the one blank that marks the fold is dropped; a second one is part of the
            // value, so "NOTE:ab" and "  cd" give "NOTE:ab cd".
            lines.last().append(line.mid(1));
        } else {
            lines.append(line);
        }
        // Tested on the joined line, because a continuation does not name its encoding itself;
        // this lets a value run over several soft breaks. Base64 values may also end with "=",
        // which is padding there and must stay.
        softBreak = lines.last().endsWith('=') && isQuotedPrintable(lines.last());
    }
    return lines;
}

// The text split at separators outside double quotes; the quotes are kept.
QByteArrayList splitOutsideQuotes(const QByteArray& text, char separator)
{
    QByteArrayList parts;
    QByteArray current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted)
            parts << std::exchange(current, QByteArray());
        else
            current += c;
    }
    parts << current;
    return parts;
}

// The values of a parameter, split at commas outside quotes, quotes removed.
QByteArrayList parameterValues(const QByteArray& text)
{
    QByteArrayList values = splitOutsideQuotes(text, ',');
    for (QByteArray& value : values)
        value.replace('"', QByteArray());
    return values;
}

// "item1.email;type=work,home:x" gives the name EMAIL, the parameter TYPE with the values work and
// home, and the value x. The value stays encoded and escaped; decodedValue and unescapeText undo
// that later. A line without a value colon gives an empty name, which the callers skip as a
// property they do not want.
ContentLine parseLine(const QByteArray& line)
{
    const qsizetype colon = valueColon(line);
    if (colon < 0)
        return {};
    ContentLine parsed;
    parsed.value = line.mid(colon + 1);
    QByteArrayList parts = splitOutsideQuotes(line.left(colon), ';'); // name, then parameters
    parsed.name = parts.takeFirst().toUpper();
    if (const qsizetype dot = parsed.name.indexOf('.'); dot >= 0) // group prefix "item1.EMAIL"
        parsed.name = parsed.name.mid(dot + 1);
    for (const QByteArray& part : parts) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0) {
            // vCard 2.1: "EMAIL;INTERNET;QUOTED-PRINTABLE:..."
            const QByteArray bare = part.trimmed().toUpper();
            const bool isEncoding = bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT";
            parsed.params[isEncoding ? QByteArrayLiteral("ENCODING") : QByteArrayLiteral("TYPE")] << bare;
        } else {
            // Appended, not assigned, so that TYPE=work;TYPE=home collects the same list as
            // TYPE=work,home. Names are upper-cased for lookup while values keep their case.
            parsed.params[part.left(equals).trimmed().toUpper()] << parameterValues(part.mid(equals + 1));
        }
    }
    return parsed;
}

// Works on bytes, because one character may take several codes: "=C3=A9" gives the two UTF-8 bytes
// of "é". An "=" without two hex digits after it is copied as it stands.
QByteArray fromQuotedPrintable(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() && isxdigit(uchar(value[i + 1])) && isxdigit(uchar(value[i + 2]))) {
            out += char(QByteArray::fromHex(value.mid(i + 1, 2)).front());
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The line's value as text: its transfer encoding and character set undone. Nothing for an
// encoding or character set this reader does not know, rather than a garbled value.
std::optional<QString> decodedValue(const ContentLine& line)
{
    // The transfer encoding is undone first, since the character set describes the bytes beneath
    // it. Only the first ENCODING and the first CHARSET value count.
    QByteArray bytes = line.value;
    const QByteArray encoding = line.params.value("ENCODING").value(0).toUpper();
    if (encoding == "QUOTED-PRINTABLE")
        bytes = fromQuotedPrintable(bytes);
    else if (encoding == "B" || encoding == "BASE64")
        bytes = QByteArray::fromBase64(bytes.trimmed());
    else if (!encoding.isEmpty() && encoding != "8BIT" && encoding != "7BIT")
        return std::nullopt;
    const QByteArray charset = line.params.value("CHARSET").value(0).trimmed();
    // UTF-8 is assumed when the card names no character set.
    if (charset.isEmpty())
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return std::nullopt;
    // The error state is known only after decoding, hence the second check: bytes that do not fit
    // the named character set give nothing.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Reverses AddressBook::escapeText: "\n" and "\N" become a line break, and any other escaped
// character stands for itself. Skipping the character after the backslash keeps an escaped
// backslash from starting another escape. A lone backslash at the end is kept.
QString unescapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += (next == u'n' || next == u'N') ? QChar(u'\n') : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The components of a structured value ("N", "ORG") split at unescaped separators, unescaped.
QStringList components(const QString& value, QChar separator = u';')
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // The escape pair is copied untouched so that its second character is not taken for a
        // separator; unescapeText resolves it once the part is complete. "Doe\;Roe;Ann" gives
        // "Doe;Roe" and "Ann". Unescaping the whole value first would make three parts of it.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            current += value[i];
            current += value[++i];
        } else if (value[i] == separator) {
            parts << unescapeText(current);
            current.clear();
        } else {
            current += value[i];
        }
    }
    parts << unescapeText(current);
    return parts;
}

// The cards of a file's text (a file may hold several), each from BEGIN to END.
QList<QList<QByteArray>> cardsOf(const QByteArray& text)
{
    QList<QList<QByteArray>> cards;
    QList<QByteArray> current;
    bool inside = false;
    for (const QByteArray& line : unfoldedLines(text)) {
        const QByteArray upper = line.trimmed().toUpper();
        if (upper == "BEGIN:VCARD") {
            inside = true;
            current.clear();
        } else if (upper == "END:VCARD") {
            if (inside)
                cards << current;
            inside = false;
        } else if (inside) {
            current << line;
        }
    }
    return cards;
}

// Gives nothing for a group card, wherever its KIND line stands, even if other fields were filled
// before it. For the name, organisation, formatted name and UID the first usable line wins, while
// e-mail addresses accumulate in card order.
std::optional<VCardPerson> personFromLines(const QList<QByteArray>& lines)
{
    VCardPerson person;
    QString formattedName;
    bool hasName = false;
    for (const QByteArray& text : lines) {
        const ContentLine line = parseLine(text);
        const QByteArray& property = line.name;
        // Other properties are passed over before decoding, which spares the work on large values
        // such as embedded pictures.
        if (property != "KIND" && property != "N" && property != "ORG" && property != "EMAIL" && property != "FN"
            && property != "UID")
            continue;
        const std::optional<QString> value = decodedValue(line);
        if (!value)
            continue; // an encoding or character set we cannot read: better no value than a wrong one
        if (property == "KIND" && value->trimmed().compare(u"group", Qt::CaseInsensitive) == 0) {
            return std::nullopt;
        } else if (property == "N" && !hasName) {
            // The order is that of the N property: family name, given name, additional names,
            // prefixes, suffixes. value(i) gives an empty string for a missing component, so a
            // short "Doe;Ann" is fine.
            const QStringList n = components(*value);
            person.lastName = n.value(0).trimmed();
            person.firstName = n.value(1).trimmed();
            person.middleName = n.value(2).trimmed();
            person.title = n.value(3).trimmed();
            person.suffix = n.value(4).trimmed();
            hasName = true;
        } else if (property == "ORG" && person.organization.isEmpty()) {
            // Only the first component is the organisation's name; the ones after it are its
            // units.
            person.organization = components(*value).value(0).trimmed();
        } else if (property == "EMAIL") {
            QString email = unescapeText(*value).trimmed();
            // The prefix has seven characters, which mid(7) removes.
            if (email.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                email = email.mid(7);
            if (!email.isEmpty())
                person.workEmails << email;
        } else if (property == "FN" && formattedName.isEmpty()) {
            formattedName = unescapeText(*value).trimmed();
        } else if (property == "UID" && person.uid.isEmpty()) {
            person.uid = value->trimmed();
        }
    }
    // A card without structured names (allowed since vCard 4.0) is known by its formatted name,
    // unless that only repeats the organisation or an address, as ours do when nothing else is known.
    if (person.firstName.isEmpty() && person.lastName.isEmpty() && !formattedName.isEmpty()
        && formattedName != person.organization && !formattedName.contains(u'@'))
        person.firstName = formattedName;
    return person;
}

// The value must already be escaped: here it is only encoded as UTF-8 and folded. The name and
// parameters go in as they are.
QByteArray contentLine(const QByteArray& nameAndParameters, const QString& value)
{
    return AddressBook::foldLine(nameAndParameters + ':' + value.toUtf8());
}

// Each part is escaped before joining, so that only the semicolons put in here separate
// components; "a;b" and "c" give "a\;b;c", which components() takes apart again.
QString joinComponents(std::initializer_list<QString> parts)
{
    QStringList escaped;
    for (const QString& p : parts)
        escaped << AddressBook::escapeText(p);
    return escaped.join(u';');
}

} // namespace

AddressBook::AddressBook(QString folder) : m_folder(std::move(folder))
{
    QV_ASSERT_MAIN_THREAD();
}

QString AddressBook::defaultFolder()
{
    return QDir(Bundle::applicationSupportFolder()).filePath(QStringLiteral("AddressBook"));
}

QString AddressBook::escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' || c == u',' || c == u';') {
            out += u'\\';
            out += c;
        } else if (c == u'\r') {
            // A CR LF pair counts as one line break, so the LF is skipped; otherwise one break
            // would be written as two.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\\n");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            continue; // tabs and other controls have no place in a card's value
        } else {
            out += c;
        }
    }
    return out;
}

// Expects a line without its ending and adds the final CRLF itself. A line of 160 ASCII bytes
// comes out as 75 bytes, then a blank with 74, then a blank with the last 11.
QByteArray AddressBook::foldLine(const QByteArray& line)
{
    QByteArray out;
    // Room for about three extra bytes per fold (CR, LF and the blank) and two for the end; the
    // buffer still grows if that is too little.
    out.reserve(line.size() + line.size() / 70 * 3 + 2);
    qsizetype lineLength = 0;
    for (qsizetype i = 0; i < line.size();) {
        // One UTF-8 character: a lead byte and its continuation bytes.
        qsizetype length = 1;
        while (i + length < line.size() && (uchar(line[i + length]) & 0xC0) == 0x80)
            ++length;
        if (lineLength + length > 75) {
            out += kCrlf;
            out += ' ';
            // The blank that starts a continuation line counts towards its 75 octets.
            lineLength = 1;
        }
        out += line.mid(i, length);
        lineLength += length;
        i += length;
    }
    out += kCrlf;
    return out;
}

QByteArray AddressBook::vCardForPerson(const VCardPerson& person, const QStringList& categories)
{
    QString fullName = QStringList({person.firstName, person.middleName, person.lastName}).filter(QRegularExpression(QStringLiteral("\\S"))).join(u' ');
    if (fullName.isEmpty())
        fullName = person.organization;
    if (fullName.isEmpty() && !person.workEmails.isEmpty())
        fullName = person.workEmails.front();

    QByteArray card = QByteArrayLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\n");
    card += contentLine("UID", person.uid);
    card += contentLine("FN", escapeText(fullName));
    card += contentLine("N", joinComponents({person.lastName, person.firstName, person.middleName, person.title, person.suffix}));
    if (!person.organization.isEmpty())
        card += contentLine("ORG", escapeText(person.organization));
    for (const QString& email : person.workEmails)
        card += contentLine("EMAIL;TYPE=work", escapeText(email));
    if (const auto& a = person.workAddress) {
        QByteArray parameters = "ADR;TYPE=work";
        // The code goes into the parameters, where escapeText does not apply. Admitting at most
        // three ASCII letters keeps separators and line breaks out; any other code is left out and
        // the address is still written.
        if (!a->countryCode.isEmpty() && a->countryCode.size() <= 3
            && std::all_of(a->countryCode.begin(), a->countryCode.end(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; }))
            parameters += ";CC=" + a->countryCode.toLower().toLatin1();
        // The first two components of ADR, post office box and extended address, stay empty so
        // that the street lands in the third.
        card += contentLine(parameters, joinComponents({QString(), QString(), a->street, a->city, a->state, a->postalCode, a->country}));
    }
    for (const QString& phone : person.mainPhones)
        card += contentLine("TEL;TYPE=voice", escapeText(phone));
    if (!person.note.isEmpty())
        card += contentLine("NOTE", escapeText(person.note));
    if (!categories.isEmpty()) {
        QStringList escaped;
        // Escaped one by one and joined with bare commas, so a comma inside a group's name does
        // not split it into two categories.
        for (const QString& c : categories)
            escaped << escapeText(c);
        card += contentLine("CATEGORIES", escaped.join(u','));
    }
    card += contentLine("REV", QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    card += QByteArrayLiteral("END:VCARD\r\n");
    return card;
}

// The sorting matters to the callers: it decides which person or group is first when several
// match, and it lets loadPeople compare two listings element by element.
std::vector<AddressBook::CardFile> AddressBook::cardFiles(const QString& folder)
{
    std::vector<CardFile> files;
    const QFileInfoList infos = QDir(folder).entryInfoList({QStringLiteral("*.vcf")}, QDir::Files | QDir::Readable, QDir::Name);
    files.reserve(size_t(infos.size()));
    for (const QFileInfo& info : infos)
        files.push_back({info.filePath(), info.size(), info.lastModified()});
    return files;
}

void AddressBook::forEachCardFile(const std::vector<CardFile>& files,
                                  const std::function<void(const QString& path, const QByteArray& text)>& visit)
{
    for (const CardFile& card : files) {
        if (card.size > kMaxCardBytes)
            continue;
        QFile file(card.path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The size may have changed since it was listed: never more than the limit is read.
        const QByteArray text = file.read(kMaxCardBytes + 1);
        if (text.size() > kMaxCardBytes)
            continue;
        visit(card.path, text);
    }
}

// Runs once per object, so group files that change on disk afterwards are not noticed.
void AddressBook::loadGroups()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_groupsLoaded)
        return;
    m_groupsLoaded = true;
    forEachCardFile(cardFiles(m_folder), [this](const QString& path, const QByteArray& text) {
        const auto cards = cardsOf(text);
        if (cards.isEmpty())
            return;
        bool isGroup = false;
        Group group;
        for (const QByteArray& raw : cards.front()) { // one card per file
            const ContentLine line = parseLine(raw);
            if (line.name != "KIND" && line.name != "FN" && line.name != "UID")
                continue;
            const std::optional<QString> value = decodedValue(line);
            if (!value)
                continue;
            if (line.name == "KIND")
                isGroup = value->trimmed().compare(u"group", Qt::CaseInsensitive) == 0;
            else if (line.name == "FN" && group.name.isEmpty())
                group.name = unescapeText(*value);
            else if (line.name == "UID" && group.uid.isEmpty())
                group.uid = *value;
        }
        if (isGroup && !group.uid.isEmpty()) {
            group.path = path;
            // The raw bytes are kept, not the parsed lines, because save writes this text back
            // with only the new members added.
            group.text = text;
            m_groups.push_back(std::move(group));
        }
    });
}

// Searches only what is in memory and does not load the groups; a UID from groupNamed or addGroup
// implies that they are loaded. The pointer goes into m_groups and becomes invalid when a group is
// added, so it must not be kept.
AddressBook::Group* AddressBook::findGroup(const QString& uid)
{
    QV_ASSERT_MAIN_THREAD();
    for (Group& g : m_groups)
        if (g.uid == uid)
            return &g;
    return nullptr;
}

std::optional<QString> AddressBook::groupNamed(const QString& name)
{
    QV_ASSERT_MAIN_THREAD();
    loadGroups();
    for (const Group& g : m_groups)
        if (g.name == name)
            return g.uid;
    return std::nullopt;
}

QString AddressBook::addGroup(const QString& name)
{
    QV_ASSERT_MAIN_THREAD();
    loadGroups();
    Group group;
    group.uid = QStringLiteral("urn:uuid:") + newUuid();
    group.name = name;
    group.text = QByteArrayLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\n") + contentLine("UID", group.uid)
        + contentLine("FN", escapeText(name)) + QByteArrayLiteral("END:VCARD\r\n");
    group.dirty = true;
    m_groups.push_back(std::move(group));
    return m_groups.back().uid;
}

// The UID is fixed before anything else, since the group's member list, the card and the pending
// entry must all carry the same one. With a group UID that is not found, the person is still
// added, but without category or membership. The card's text is made now, not at save.
QString AddressBook::addPerson(VCardPerson person, const QString& groupUid)
{
    QV_ASSERT_MAIN_THREAD();
    if (person.uid.isEmpty())
        person.uid = QStringLiteral("urn:uuid:") + newUuid();
    QStringList categories;
    if (Group* group = groupUid.isEmpty() ? nullptr : findGroup(groupUid)) {
        categories << group->name;
        group->newMembers << person.uid;
        group->dirty = true;
    }
    m_pending.push_back({person.uid, vCardForPerson(person, categories)});
    return person.uid;
}

QString AddressBook::save()
{
    QV_ASSERT_MAIN_THREAD();
    QString error;
    // Keeps the message reported by the helper and falls back to one with the path, so that a
    // failure never returns the empty string that means success.
    auto failed = [&error](const QString& path) {
        return error.isEmpty() ? QStringLiteral("%1 could not be written.").arg(path) : error;
    };
    if (!makePrivateFolder(m_folder, &error))
        return failed(m_folder);
    const QDir dir(m_folder);
    // "urn:uuid:1234" becomes "1234.vcf" in the folder.
    auto fileFor = [&dir](const QString& uid) {
        QString base = uid;
        base.remove(QStringLiteral("urn:uuid:"));
        return dir.filePath(base + QStringLiteral(".vcf"));
    };
    // People first: a group never names a member whose card is missing.
    while (!m_pending.empty()) {
        if (!writePrivateFile(fileFor(m_pending.front().uid), m_pending.front().text, &error))
            return failed(fileFor(m_pending.front().uid));
        // Removed only once written, so after a failure the next save goes on with the card that
        // failed and does not repeat the earlier ones.
        m_pending.erase(m_pending.begin());
    }
    for (Group& g : m_groups) {
        if (!g.dirty)
            continue;
        QByteArray members;
        for (const QString& uid : g.newMembers)
            members += contentLine("MEMBER", uid);
        QByteArray text = g.text;
        qsizetype end = text.lastIndexOf("END:VCARD");
        if (end < 0)
            end = text.size();
        text.insert(end, members);
        // A group read from disk goes back to the file it came from, whatever its name; only a new
        // one is named after its UID.
        const QString path = g.path.isEmpty() ? fileFor(g.uid) : g.path;
        if (!writePrivateFile(path, text, &error))
            return failed(path);
        // The group's state changes only after the write succeeded. On failure it stays dirty with
        // its old text and its new members, so the next save inserts them again exactly once.
        g.path = path;
        g.text = text;
        g.newMembers.clear();
        g.dirty = false;
    }
    return {};
}

// Only the first card counts when the text holds several.
std::optional<VCardPerson> AddressBook::personFromVCard(const QByteArray& card)
{
    const auto cards = cardsOf(card);
    if (cards.isEmpty())
        return std::nullopt;
    return personFromLines(cards.front());
}

// Brings m_peopleByEmail up to date in three steps of rising cost: compare the folder's time, list
// its files, read the cards. The generation rises only in the last step, so callers can tell
// whether their earlier results still hold.
void AddressBook::loadPeople()
{
    QV_ASSERT_MAIN_THREAD();
    const QFileInfo folder(m_folder);
    // Taken before the files are listed, so a change during the reading shows up as a different
    // folder time or falls within the untrusted span. A folder that does not exist has an invalid
    // time; that state is trusted until the folder appears.
    const QDateTime changed = folder.exists() ? folder.lastModified() : QDateTime();
    if (m_people && m_people->folderTime == changed && m_people->trusted)
        return;
    // The folder changed, or changed so recently that a later change may bear the same time: its
    // cards are read again only when its files differ from those read last, so that the many
    // searches of one repaint read them once.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // For a folder changed at 12:00:00, a read at 12:00:01 is untrusted and the next call lists
    // the files again; from just after 12:00:02 it is trusted. If the files are still the same
    // then, only the flag changes and no card is read.
    const bool trusted = !changed.isValid() || changed.toUTC().addSecs(2) < now;
    std::vector<CardFile> files = cardFiles(m_folder);
    if (m_people && m_people->files == files) {
        m_people->folderTime = changed;
        m_people->trusted = trusted;
        return;
    }
    m_peopleByEmail.clear();
    forEachCardFile(files, [this](const QString&, const QByteArray& text) {
        for (const QList<QByteArray>& lines : cardsOf(text)) {
            const auto person = personFromLines(lines);
            if (!person)
                continue;
            for (const QString& email : person->workEmails)
                if (!m_peopleByEmail.contains(email.toCaseFolded()))
                    m_peopleByEmail.insert(email.toCaseFolded(), *person);
        }
    });
    // The listing is moved away here, so this has to follow the reading that uses it.
    m_people = PeopleRead{changed, trusted, std::move(files)};
    ++m_peopleGeneration;
}

quint64 AddressBook::peopleGeneration()
{
    QV_ASSERT_MAIN_THREAD();
    loadPeople();
    return m_peopleGeneration;
}

std::optional<VCardPerson> AddressBook::personWithEmail(const QString& email)
{
    QV_ASSERT_MAIN_THREAD();
    const QString key = email.trimmed().toCaseFolded();
    // A blank address returns early, without touching the folder.
    if (key.isEmpty())
        return std::nullopt;
    loadPeople();
    const auto found = m_peopleByEmail.constFind(key);
    if (found == m_peopleByEmail.cend())
        return std::nullopt;
    return found.value();
}

} // namespace platform
