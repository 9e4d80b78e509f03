/*
 * Rewrites strings: replacement, filtering, percent escaping, path and file name building, and
 * currency text. Each function takes its text by constant reference and builds a new string or
 * returns the input unchanged. The URL writers share percentEncode and differ only in the
 * character test they pass; the URL readers share percentDecode, whose empty optional marks
 * malformed input. Code that handles characters beyond 16 bits walks UTF-16 by hand and treats a
 * surrogate pair as one code point. In several places a null QString means failure and a non-null
 * empty one is a real result, so keep that distinction when changing return values.
 */
#include "kit_extras/string/StringHelpers.h"

#include "platform/Assert.h"
#include "platform/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

#include <limits>
#include <optional>

namespace bw::string {

namespace {

// Tests one byte of UTF-8, so every byte of a non-ASCII character fails and gets escaped. "%" is
// not in the set either: text that is already escaped is escaped again, "%41" becoming "%2541".
bool isQueryAllowed(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
    case ':': case '@': case '/': case '?':
        return true;
    default:
        return false;
    }
}

bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// A high surrogate must be followed at once by a low one, and a low one may not stand alone. The
// encoder, the decoder and the regular expression path call this before they convert or match.
bool isValidUtf16(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !text.at(i + 1).isLowSurrogate())
                return false;
            // Steps over the low half of the pair; otherwise the next round would see it as a lone
            // surrogate and reject good text.
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Null for text that has no UTF-8 form (a lone surrogate).
template <class Allowed> QString percentEncode(const QString& text, Allowed allowed)
{
    // Checked first because toUtf8 would put a substitute character in place of a lone surrogate,
    // and the result would then encode a different text.
    if (!isValidUtf16(text))
        return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (allowed(c)) {
            out += QLatin1Char(c);
        } else {
            // Plain char may be signed, and a negative value shifted right would index before the
            // start of kHex. As an example, U+00E9 is the bytes C3 A9 in UTF-8 and comes out as
            // "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[byte >> 4]);
            out += QLatin1Char(kHex[byte & 0xF]);
        }
    }
    return out;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Decodes escapes to bytes first and reads the bytes as UTF-8 afterwards, since one character may
// be spread over several escapes. It makes a single pass, so "%2541" gives "%41" and not "A".
std::optional<QString> percentDecode(const QString& text)
{
    if (!isValidUtf16(text))
        return std::nullopt;
    // With no escape present the text is returned as it is, except that null becomes empty:
    // callers that turn failure into null can then still tell the two apart.
    if (!text.contains(QLatin1Char('%')))
        return text.isNull() ? QString(QLatin1String("")) : text;
    // Literal characters go through UTF-8 too, so the decoder sees one byte stream.
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        // Both digits must lie inside the buffer. For "%4" the size is 2 and i + 2 is 2, so the
        // escape is cut short and the whole decoding fails.
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(QLatin1Char(utf8[i + 1]));
        const int low = hexValue(QLatin1Char(utf8[i + 2]));
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error instead of state kept for a later
    // call. The conversion runs when the result is assigned to the QString, so hasError has to be
    // asked after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    if (out.isNull())
        out = QLatin1String("");
    return out;
}

// Expands "$n" and "\x" of a replacement template against one match.
QString expandTemplate(const QString& replacement, const QRegularExpressionMatch& match)
{
    QString out;
    // The highest group that took part in this match, 0 being the whole match. It limits how many
    // digits a group reference may take up.
    const int groups = match.lastCapturedIndex();
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c == QLatin1Char('\\') && i + 1 < replacement.size()) {
            // The character after a backslash is copied without being looked at, so "\$1" yields
            // the literal text "$1". A backslash at the very end has nothing to quote and is
            // copied itself.
            out += replacement.at(++i);
        } else if (c == QLatin1Char('$') && i + 1 < replacement.size() && replacement.at(i + 1).isDigit() &&
                   replacement.at(i + 1).unicode() < 128) {
            int group = replacement.at(++i).unicode() - '0';
            while (i + 1 < replacement.size() && replacement.at(i + 1).unicode() >= '0' &&
                   replacement.at(i + 1).unicode() <= '9') {
                // Takes further digits only while the number still names a captured group. With
                // groups equal to 1, "$12" is group 1 followed by a literal "2"; with 12 or more
                // it is group 12. The limit also keeps the number from overflowing.
                const int longer = group * 10 + (replacement.at(i + 1).unicode() - '0');
                if (longer > groups)
                    break;
                group = longer;
                ++i;
            }
            // A single digit above the last captured group expands to nothing.
            if (group <= groups)
                out += match.captured(group);
        } else {
            out += c;
        }
    }
    return out;
}

QString replaceByRegularExpression(const QString& text, const QString& pattern, const QString& replacement,
                                   CompareOptions options)
{
    QRegularExpression expression(pattern, options.testFlag(CompareOption::CaseInsensitive)
                                               ? QRegularExpression::CaseInsensitiveOption
                                               : QRegularExpression::NoPatternOption);
    // QRegularExpression needs a valid UTF-16 subject, so a text with a lone surrogate is returned
    // unchanged, like one with an invalid pattern.
    if (!expression.isValid() || !isValidUtf16(text))
        return text;
    // The anchored case tries offset 0 only and replaces at most one match; everything after the
    // match is kept.
    if (options.testFlag(CompareOption::Anchored)) {
        const QRegularExpressionMatch match =
            expression.match(text, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return text;
        return expandTemplate(replacement, match) + text.mid(match.capturedEnd());
    }
    QString out;
    // End of the previous match in the original text. Matching runs on that text and not on the
    // output, so inserted replacements are never searched again. Empty matches work too: "x*"
    // replaced by "-" in "ab" gives "-a-b-".
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = expression.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += expandTemplate(replacement, match);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

// The text itself is the translation key, and translate returns the key when it finds no
// translation. The comparison goes by character values after case folding, not by the sorting
// rules of a locale, so texts that differ only in case give 0.
ComparisonResult compareByLocalizedStringValue(const QString& text, const QString& other)
{
    const QString a = QCoreApplication::translate(kDefaultStringsTable, text.toUtf8().constData());
    const QString b = QCoreApplication::translate(kDefaultStringsTable, other.toUtf8().constData());
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QString stringByReplacingEveryOccurrenceOfString(const QString& text, const QString& target,
                                                 const QString& replacement)
{
    // Literal is none of the flags the overload tests, so this takes its forward, case-sensitive
    // path.
    return stringByReplacingEveryOccurrenceOfString(text, target, replacement, CompareOption::Literal);
}

QString stringByReplacingEveryOccurrenceOfString(const QString& text, const QString& target,
                                                 const QString& replacement, CompareOptions options)
{
    // An empty target has to stop here: the backward loop below would find it at the same place
    // again and never move on.
    if (target.isEmpty() || text.isEmpty())
        return text;
    if (options.testFlag(CompareOption::RegularExpression))
        return replaceByRegularExpression(text, target, replacement, options);
    const Qt::CaseSensitivity cs =
        options.testFlag(CompareOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool backwards = options.testFlag(CompareOption::Backwards);
    // An anchored replacement touches at most one occurrence, at the start or, with Backwards, at
    // the end.
    if (options.testFlag(CompareOption::Anchored)) {
        if (!backwards && text.startsWith(target, cs))
            return replacement + text.mid(target.size());
        if (backwards && text.endsWith(target, cs))
            return text.left(text.size() - target.size()) + replacement;
        return text;
    }
    if (!backwards) {
        QString out = text;
        // Works from the left, so "aaa" with "aa" replaced by "X" becomes "Xa", the mirror image
        // of the backward result.
        return out.replace(target, replacement, cs);
    }
    // From the end: overlapping occurrences pair up from the right ("aaa", "aa" -> "aX").
    QStringList pieces;
    qsizetype end = text.size();
    while (end >= target.size()) {
        // Starting at end - target.size() keeps a match from reaching into the part already taken.
        // The loop condition keeps that start from going negative, which lastIndexOf would count
        // from the end of the text. For "aaa" and "aa", end is 3, the match is at 1, end becomes 1
        // and the loop stops.
        const qsizetype at = text.lastIndexOf(target, end - target.size(), cs);
        if (at < 0)
            break;
        pieces.prepend(text.mid(at + target.size(), end - at - target.size()));
        end = at;
    }
    QString out = text.left(end);
    for (const QString& piece : pieces)
        out += replacement + piece;
    return out;
}

QString stringByRemovingControlCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        qsizetype units = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        // Asked for the whole code point, because format characters also exist beyond 16 bits. Tab
        // is a control character and goes; so does the zero width joiner, which splits joined
        // emoji. A lone surrogate has a category of its own and stays.
        const QChar::Category category = QChar::category(code);
        const bool drop = (category == QChar::Other_Control || category == QChar::Other_Format) && code != U'\n' &&
                          code != U'\r';
        if (!drop)
            out += QStringView(text).mid(i, units);
        // The loop adds one itself, so this skips only the second half of a pair.
        i += units - 1;
    }
    return out;
}

// Calls the predicate once per code point, from left to right; the overload taking a string of
// characters relies on this. The predicate must hold a function, since calling an empty
// std::function throws.
QString stringByRemovingEverythingExceptCharactersInSet(const QString& text,
                                                        const std::function<bool(char32_t)>& inSet)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        qsizetype units = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        if (inSet(code))
            out += QStringView(text).mid(i, units);
        i += units - 1;
    }
    return out;
}

QString stringByRemovingEverythingExceptCharactersInSet(const QString& text, const QString& characters)
{
    // By code point; a lone surrogate stands for itself (toUcs4 would make it U+FFFD).
    QList<char32_t> codes;
    // Used only to walk the code points: the predicate records each one and returns false, and the
    // empty result is dropped.
    stringByRemovingEverythingExceptCharactersInSet(characters, [&codes](char32_t c) {
        codes.append(c);
        return false;
    });
    return stringByRemovingEverythingExceptCharactersInSet(text, [&codes](char32_t c) { return codes.contains(c); });
}

QString stringByRemovingEverythingExceptlowercaseASCIILetters(const QString& text)
{
    return stringByRemovingEverythingExceptCharactersInSet(text, [](char32_t c) { return c >= U'a' && c <= U'z'; });
}

QString stringByAddingMailtoSavePercentEscapes(const QString& text)
{
    // The order of the replacements has no effect on the result, as no inserted escape contains a
    // character that a later line looks for.
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("%26"));
    out.replace(QLatin1Char(':'), QLatin1String("%3A"));
    out.replace(QLatin1Char('?'), QLatin1String("%3F"));
    out.replace(QLatin1Char('='), QLatin1String("%3D"));
    return out;
}

QString stringByAddingURLPercentEscapes(const QString& text)
{
    return percentEncode(text, isQueryAllowed);
}

QString stringByAddingURLPercentEscapesIncludingReservedCharacters(const QString& text)
{
    return percentEncode(text, [](char c) { return isQueryAllowed(c) || c == '#' || c == '[' || c == ']'; });
}

QString stringByAddingURLQueryComponentEscapes(const QString& text)
{
    // Separators inside a name or value lose their meaning: "a&b=c" becomes "a%26b%3Dc".
    return percentEncode(text, isUnreserved);
}

QString stringByReplacingURLPercentEscapes(const QString& text)
{
    // Failure gives null, while an empty text decodes to a non-null empty one, so callers should
    // test isNull and not isEmpty.
    return percentDecode(text).value_or(QString());
}

QString stringByAppendingURLComponent(const QString& text, const QString& component)
{
    // The component is appended as given, without escaping. An empty text has no slash at its end,
    // so the result then starts with "/".
    if (text.endsWith(QLatin1Char('/')))
        return text + component;
    return text + QLatin1Char('/') + component;
}

QString stringByEscapingForbiddenAppleScriptCharacters(const QString& text)
{
    QString out = text;
    // Backslashes must come first. The other way round, the backslash added before a quote would
    // itself be doubled, and the quote would end the script's string.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return out;
}

// The given path itself is not tested; numbering starts at 2 even if it is free. "/tmp/photo.jpg"
// gives "/tmp/photo 2.jpg", and "a.tar.gz" gives "a.tar 2.gz" because only the last dot counts.
QString nextAvailablePathByAppendingNumber(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed.isEmpty() || trimmed == QLatin1String("/"))
        return {};
    // Without a slash lastIndexOf gives -1 and the name starts at 0. Comparing the dot with this
    // position keeps a dot in a directory name from being taken for an extension.
    const qsizetype nameStart = trimmed.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = trimmed.lastIndexOf(QLatin1Char('.'));
    QString base = trimmed;
    QString extension;
    // ".profile" and "name." have no extension.
    if (dot > nameStart && dot + 1 < trimmed.size()) {
        base = trimmed.left(dot);
        extension = trimmed.mid(dot);
    }
    for (int n = 2; n <= 9999; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n) + extension;
        const QFileInfo info(candidate);
        // exists follows links and is false for a link whose target is gone, so isSymLink is
        // needed to see that the name is taken.
        if (!info.exists() && !info.isSymLink())
            return candidate;
    }
    // All numbers taken gives an empty, non-null text; an empty path or the root gave null above.
    return QLatin1String("");
}

QString stringByUnwrappingCData(const QString& text)
{
    QString out(QLatin1String(""));
    const QStringList pieces = text.split(QStringLiteral("<![CDATA["));
    for (const QString& piece : pieces) {
        if (piece.isEmpty())
            continue;
        const QStringList parts = piece.split(QStringLiteral("]]>"));
        // Each piece after the first begins inside a section and may hold one end marker, which
        // makes two parts. "a<![CDATA[b]]>c" splits into "a" and "b]]>c" and gives "abc"; a third
        // part means a second end marker, and the original is returned.
        if (parts.size() > 2) {
            platform::logInfo(QStringLiteral("cannot unwrap cdata string '%1', will return original").arg(text));
            return text;
        }
        for (const QString& part : parts)
            out += part;
    }
    return out;
}

bool hasPrefixCaseInsensitive(const QString& text, const QString& prefix)
{
    if (prefix.isEmpty())
        return true;
    if (prefix.size() > text.size())
        return false;
    return QStringView(text).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

QString stringByAppendingURLParametersFromDictionary(const QString& text, const QVariantMap& parameters)
{
    QString query;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        // Skipped before the "&" is added, so a left-out value leaves no stray separator. If
        // nothing remains, the text is returned without a "?".
        if (!it.value().isValid() || it.value().isNull())
            continue;
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += stringByAddingURLQueryComponentEscapes(it.key()) + QLatin1Char('=') +
                 stringByAddingURLQueryComponentEscapes(it.value().toString());
    }
    if (query.isEmpty())
        return text;
    return text + QLatin1Char('?') + query;
}

QVariantMap URLParameters(const QString& query)
{
    QVariantMap out;
    // Splitting comes before decoding, so an escaped "&" or "=" inside a value does not act as a
    // separator. When a name occurs twice, the later piece replaces the earlier one.
    const QStringList pieces = query.split(QLatin1Char('&'));
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char('='));
        if (parts.size() == 1) {
            out.insert(piece, QString(QLatin1String("")));
            continue;
        }
        const std::optional<QString> name = percentDecode(parts.at(0));
        const std::optional<QString> value = percentDecode(parts.at(1));
        if (name && value)
            out.insert(*name, *value);
    }
    return out;
}

QString substringWithoutTrailingString(const QString& text, const QString& suffix)
{
    // Every text ends with the empty suffix and end would never shrink, so the loop below would
    // not finish.
    if (suffix.isEmpty())
        return text;
    qsizetype end = text.size();
    while (end >= suffix.size() && QStringView(text).left(end).endsWith(suffix))
        end -= suffix.size();
    return text.left(end);
}

QStringList substringsOfLength(const QString& text, qsizetype length)
{
    // A length of 0 would divide by zero in the reserve and leave the loop standing still.
    if (!QV_PARAMETER_ASSERT(length >= 1))
        return {};
    QStringList pieces;
    pieces.reserve(text.size() / length + 1);
    for (qsizetype offset = 0; offset < text.size(); offset += length)
        pieces.append(text.mid(offset, length));
    return pieces;
}

QString stringFormattedForRTF(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 128)
            out += QStringLiteral("\\uc0\\u%1").arg(uint(unit), 4, 10, QLatin1Char('0'));
        else if (unit == u'\n')
            out += QLatin1String("\n\\\n");
        else
            out += c;
    }
    return out;
}

QString sanitizedFileNameString(const QString& text)
{
    static const QString kRemoved = QStringLiteral("/\\?%*|\"<>") + QChar(u'\0');
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (kRemoved.contains(c))
            continue;
        // Looks at the output, not at the input, so dots that become neighbours through a removal
        // are joined as well: "a./.b" gives "a.b".
        if (c == QLatin1Char('.') && out.endsWith(QLatin1Char('.')))
            continue;
        out += c;
    }
    qsizetype start = 0;
    // Runs after the filtering, since removed characters may have hidden a leading dot or hyphen.
    // "/.-name" becomes ".-name" and then "name".
    while (start < out.size() && (out.at(start) == QLatin1Char('.') || out.at(start) == QLatin1Char('-')))
        ++start;
    out.remove(0, start);
    if (out.isNull())
        out = QLatin1String("");
    return out;
}

QString currencyCodeToSymbol(const QString& code)
{
    if (code == QLatin1String("EUR"))
        return QStringLiteral("\u20AC");
    if (code == QLatin1String("USD"))
        return QStringLiteral("$");
    return QStringLiteral("\u00A4");
}

QString currencyValue(const QString& minorUnits)
{
    // A default-constructed QLocale is the application's default locale, so the separator follows
    // QLocale::setDefault.
    return currencyValue(minorUnits, QLocale().decimalPoint());
}

QString currencyValue(const QString& minorUnits, const QString& decimalSeparator)
{
    QString working = minorUnits;
    if (working.size() <= 2) {
        // The integer value: white space, an optional sign, then digits (0 when there are none).
        qsizetype i = 0;
        while (i < working.size() && working.at(i).isSpace())
            ++i;
        bool negative = false;
        if (i < working.size() && (working.at(i) == QLatin1Char('-') || working.at(i) == QLatin1Char('+')))
            negative = working.at(i++) == QLatin1Char('-');
        long value = 0;
        while (i < working.size() && working.at(i).unicode() >= '0' && working.at(i).unicode() <= '9')
            value = value * 10 + (working.at(i++).unicode() - '0');
        // Pads to three digits so that one is left before the separator: "7" becomes "007" and
        // then "0", separator, "07". The sign is added after the padding, which turns "-5" into
        // "-005" and keeps the zeros behind it.
        working = QString::number(value).rightJustified(3, QLatin1Char('0'));
        if (negative && value != 0)
            working.prepend(QLatin1Char('-'));
    }
    return working.left(working.size() - 2) + decimalSeparator + working.right(2);
}

// The markers have no closing bracket, so tags with attributes are found, but so is any longer
// word that begins alike, such as "<bodyguard".
bool containsHTML(const QString& text)
{
    // Whole-text matches of ".*<html.*" and the like (case-insensitive, "." across lines) are plain
    // containment; searching directly also copes with text that is not valid UTF-16.
    static const QString kMarkers[] = {QStringLiteral("<html"), QStringLiteral("<body"), QStringLiteral("<script")};
    for (const QString& marker : kMarkers) {
        if (text.contains(marker, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace bw::string
