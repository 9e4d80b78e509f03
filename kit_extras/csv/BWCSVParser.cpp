/*
 * Turns delimited text into rows by recursive descent: a file is records, a record is fields, and
 * a field is quoted or plain. The parse functions share one cursor, m_position; each takes what it
 * recognises and moves the cursor past it, or returns nothing. Both public entry points go through
 * runParse, which resets the cursor and the error, runs the grammar and reports any text left
 * unread. Field names are shared state too: a header replaces them and long records extend them.
 */
#include "kit_extras/csv/BWCSVParser.h"

#include "platform/Assert.h"

#include <QtCore/QCoreApplication>

namespace {

constexpr QChar kQuote = u'"';

} // namespace

BWCSVParser::BWCSVParser(const QString& csvString, const QString& separator, bool hasHeader,
                         const std::optional<QStringList>& fieldNames)
    : m_hasHeader(hasHeader)
    , m_separatorIsSingleChar(separator.size() == 1)
    , m_csvString(csvString)
    , m_separator(separator)
    , m_fieldNames(fieldNames.value_or(QStringList()))
{
    bool separatorOk = !separator.isEmpty() && !separator.contains(kQuote);
    for (const QChar c : separator)
        separatorOk = separatorOk && !isLineSeparatorCharacter(c);
    // The verdict is kept because a constructor returns nothing; runParse checks it before any
    // rule runs.
    m_usable = QV_ASSERT_MSG(separatorOk,
                             QStringLiteral("CSV separator string must not be empty and must not contain the double "
                                            "quote character or newline characters."));
}

// Covers line feed, vertical tab, form feed, carriage return, next line, and the Unicode line and
// paragraph separators.
bool BWCSVParser::isLineSeparatorCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Looks at the separator's first character only, so a hit on a longer separator is just a
// candidate that parseTextData has to confirm. The separator must not be empty here.
bool BWCSVParser::isEndTextCharacter(QChar c) const
{
    return c == kQuote || c == m_separator.front() || isLineSeparatorCharacter(c);
}

void BWCSVParser::noteError(const QString& message)
{
    // The first message wins. An unclosed quote is noted deep in the grammar, and the general
    // message runParse may add later must not replace it.
    if (m_lastError.isEmpty())
        m_lastError = message;
}

std::optional<QList<BWCSVRow>> BWCSVParser::arrayOfParsedRows()
{
    return runParse(nullptr);
}

void BWCSVParser::parseRowsForReceiver(const BWCSVRowReceiver& receiver)
{
    runParse(&receiver);
}

std::optional<QList<BWCSVRow>> BWCSVParser::runParse(const BWCSVRowReceiver* receiver)
{
    m_lastError.clear();
    if (!m_usable)
        return std::nullopt;
    // Starting from zero lets the same reader parse again, also after its text was changed. The
    // field names are not reset, so names added for surplus fields carry over to the next run.
    m_position = 0;
    m_receiver = receiver;
    std::optional<QList<BWCSVRow>> rows = parseFile();
    if (!atEnd())
        noteError(QCoreApplication::translate("BWCSVParser", "Unexpected character at position %1; the rest of the text was not read.")
                      .arg(m_position + 1));
    m_receiver = nullptr;
    m_position = 0;
    return rows;
}

std::optional<QList<BWCSVRow>> BWCSVParser::parseFile()
{
    if (m_hasHeader) {
        std::optional<QStringList> header = parseHeader();
        if (!header)
            return std::nullopt;
        m_fieldNames = *header;
        // A header with no line break after it gives no rows, but its names have been stored by
        // then.
        if (!parseLineSeparator())
            return std::nullopt;
    }
    QList<BWCSVRow> rows;
    std::optional<BWCSVRow> record = parseRecord();
    if (!record)
        return std::nullopt;
    for (;;) {
        if (m_receiver)
            (*m_receiver)(*record);
        else
            rows.append(std::move(*record));
        // A whole run of line breaks is taken at once, so blank lines between records produce no
        // rows.
        if (!parseLineSeparator())
            break;
        record = parseRecord();
        if (!record)
            break;
    }
    if (m_receiver)
        return std::nullopt;
    return rows;
}

std::optional<QStringList> BWCSVParser::parseHeader()
{
    std::optional<QString> name = parseName();
    if (!name)
        return std::nullopt;
    QStringList names{*name};
    while (parseSeparator()) {
        name = parseName();
        if (!name)
            break;
        names.append(*name);
    }
    return names;
}

std::optional<QString> BWCSVParser::parseName()
{
    return parseField();
}

std::optional<BWCSVRow> BWCSVParser::parseRecord()
{
    if (parseLineSeparator())
        return std::nullopt; // a record never begins with a line break
    if (atEnd())
        return std::nullopt; // a final line break adds no empty record
    std::optional<QString> field = parseField();
    if (!field)
        return std::nullopt;
    BWCSVRow row;
    row.reserve(m_fieldNames.size());
    for (qsizetype j = 0;; ++j) {
        // Names grow as needed and stay for later records: with two names known, a third field is
        // stored under FIELD_3. If two columns share a name, the later field replaces the earlier
        // one in the row.
        if (j >= m_fieldNames.size())
            m_fieldNames.append(QStringLiteral("FIELD_%1").arg(j + 1));
        row.insert(m_fieldNames.at(j), *field);
        if (!parseSeparator())
            break;
        field = parseField();
        if (!field)
            break;
    }
    return row;
}

std::optional<QString> BWCSVParser::parseField()
{
    // The quoted form has to be tried first, because plain text stops at a quote without taking
    // it.
    if (std::optional<QString> escaped = parseEscaped())
        return escaped;
    if (std::optional<QString> plain = parseNonEscaped())
        return plain;
    const qsizetype mark = m_position;
    // An empty field is recognised by what follows it, as in the middle of "a,,b". The cursor is
    // put back afterwards, since the separator or line break belongs to the caller, which needs it
    // to go on.
    const bool emptyField = atEnd() || parseSeparator() || parseLineSeparator();
    m_position = mark;
    if (emptyField)
        return QString();
    return std::nullopt;
}

std::optional<QString> BWCSVParser::parseEscaped()
{
    const qsizetype start = m_position;
    if (!parseDoubleQuote())
        return std::nullopt;
    QString text;
    // Inside quotes, separators and line breaks are ordinary content. A doubled quote has to be
    // tried before the loop ends, or its first half would be taken as the closing one: "a""b" in
    // quotes reads a, then one quote, then b.
    for (;;) {
        std::optional<QString> part = parseTextData();
        if (!part)
            part = parseSeparator();
        if (!part)
            part = parseLineSeparator();
        if (!part && parseTwoDoubleQuotes())
            part = QString(kQuote);
        if (!part)
            break;
        text += *part;
    }
    if (!parseDoubleQuote()) {
        // What was read stays consumed: the field reads as empty and the parse ends here.
        if (atEnd())
            noteError(QCoreApplication::translate("BWCSVParser", "A quoted field starting at position %1 is not closed.")
                          .arg(start + 1));
        return std::nullopt;
    }
    return text;
}

std::optional<QString> BWCSVParser::parseNonEscaped()
{
    return parseTextData();
}

std::optional<QString> BWCSVParser::parseTextData()
{
    const qsizetype size = m_csvString.size();
    const QChar* data = m_csvString.constData();
    QString text;
    for (;;) {
        const qsizetype start = m_position;
        while (m_position < size && !isEndTextCharacter(data[m_position]))
            ++m_position;
        text.append(data + start, m_position - start);
        // A one-character separator needs no second look. With "||" as separator, "a|b||c" goes
        // round again at the single bar and yields "a|b".
        if (m_separatorIsSingleChar || atEnd() || data[m_position] != m_separator.front())
            break;
        // A longer separator: its first character alone is ordinary text.
        if (QStringView(m_csvString).sliced(m_position).startsWith(m_separator))
            break;
        text.append(data[m_position]);
        ++m_position;
    }
    // Empty text counts as no match, which lets parseEscaped move on to its other alternatives
    // instead of looping without progress.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> BWCSVParser::parseSeparator()
{
    if (!QStringView(m_csvString).sliced(m_position).startsWith(m_separator))
        return std::nullopt;
    m_position += m_separator.size();
    return m_separator;
}

std::optional<QString> BWCSVParser::parseLineSeparator()
{
    const qsizetype start = m_position;
    // Taking the run whole makes a carriage return and line feed one break. Within a quoted field
    // the run is returned unchanged, so the original breaks survive.
    while (!atEnd() && isLineSeparatorCharacter(m_csvString.at(m_position)))
        ++m_position;
    if (m_position == start)
        return std::nullopt;
    return m_csvString.mid(start, m_position - start);
}

std::optional<QString> BWCSVParser::parseDoubleQuote()
{
    if (atEnd() || m_csvString.at(m_position) != kQuote)
        return std::nullopt;
    ++m_position;
    return QString(kQuote);
}

std::optional<QString> BWCSVParser::parseTwoDoubleQuotes()
{
    if (m_position + 1 >= m_csvString.size() || m_csvString.at(m_position) != kQuote
        || m_csvString.at(m_position + 1) != kQuote)
        return std::nullopt;
    m_position += 2;
    return QStringLiteral("\"\"");
}
