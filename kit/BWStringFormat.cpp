/*
 * Formats text from a printf-like format and a list of variants in one pass from left to right.
 * stringWithFormat copies ordinary characters, parses the flags, width, precision and length of
 * each conversion, takes the next argument and pads its text. For "%@" and "%s" it calls describe,
 * which walks nested lists and maps together with describeElement, the depth setting the
 * indentation. A literal percent or an unknown conversion takes no argument, so later conversions
 * still meet their own values.
 */
#include "kit/BWStringFormat.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <charconv>
#include <optional>
#include <cmath>

namespace bw {

namespace {

QString shortestDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double,
    // whatever the locale: 0.1 stays "0.1". The buffer is ample for that form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Strings inside a collection are quoted unless they are a plain word, as the description form does.
QString quotedIfNeeded(const QString& text)
{
    // An empty text does not count as plain, so it shows as a pair of quotes instead of vanishing.
    bool plain = !text.isEmpty();
    for (QChar c : text)
        plain = plain && (c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'/' || c == u'$');
    if (plain)
        return text;
    QString escaped = text;
    // Backslashes must be doubled first; otherwise those added for quotes and newlines would be
    // doubled too.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'\n', QStringLiteral("\\n"));
    return u'"' + escaped + u'"';
}

// Declared ahead because describe and describeElement call each other.
QString describe(const QVariant& value, int depth);

QString indent(int depth)
{
    return QString(4 * depth, u' ');
}

// Catches nested strings before describe, whose own string case returns the text unquoted for the
// top level.
QString describeElement(const QVariant& value, int depth)
{
    const int type = value.typeId();
    if (type == QMetaType::QString)
        return quotedIfNeeded(value.toString());
    return describe(value, depth);
}

QString describe(const QVariant& value, int depth)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QStringLiteral("(null)");
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return shortestDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    // The bytes 0x0A and 0xFF show as "<0aff>".
    case QMetaType::QByteArray:
        return u'<' + QString::fromLatin1(value.toByteArray().toHex()) + u'>';
    case QMetaType::QDateTime:
        // The time is converted to UTC first, which is what makes the fixed "+0000" suffix true.
        return value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    case QMetaType::QUrl:
        return value.toUrl().toString();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        if (list.isEmpty())
            return QStringLiteral("(\n%1)").arg(indent(depth));
        QString text = QStringLiteral("(\n");
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Elements sit one level deeper than the brackets; passing depth + 1 on lets a nested
            // collection line up its closing bracket with its own element.
            text += indent(depth + 1) + describeElement(list[i], depth + 1);
            text += i + 1 < list.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        return text + indent(depth) + u')';
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A hash is converted to a map as well, so its entries come out in key order and the text
        // is repeatable.
        const QVariantMap map = value.toMap();
        QString text = QStringLiteral("{\n");
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            text += indent(depth + 1) + quotedIfNeeded(it.key()) + QStringLiteral(" = ") +
                    describeElement(it.value(), depth + 1) + QStringLiteral(";\n");
        return text + indent(depth) + u'}';
    }
    default:
        // Types without a case of their own use Qt's string conversion if there is one, else their
        // type name in angle brackets.
        if (value.canConvert<QString>())
            return value.toString();
        return QStringLiteral("<%1>").arg(QString::fromLatin1(value.typeName()));
    }
}

// Widens but never cuts: text already as long as the width is returned unchanged. Left alignment
// is tested before zero filling and so wins over it.
QString pad(QString text, int width, bool zero, bool left)
{
    if (width <= text.size())
        return text;
    const qsizetype missing = width - text.size();
    if (left)
        return text + QString(missing, u' ');
    if (zero) {
        // Zeros go between the sign and the digits, so "-5" at width 4 becomes "-005" and not
        // "00-5".
        const qsizetype signLength = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
        return text.left(signLength) + QString(missing, u'0') + text.mid(signLength);
    }
    return QString(missing, u' ') + text;
}

} // namespace

QString descriptionOfValue(const QVariant& value)
{
    return describe(value, 0);
}

QString stringWithFormat(const QString& format, const QVariantList& arguments)
{
    QString out;
    out.reserve(format.size() + 16 * arguments.size());
    qsizetype next = 0;
    // Gives nullopt once the list is used up, so a format with too many conversions cannot read
    // past its end.
    auto takeArgument = [&]() -> std::optional<QVariant> {
        if (next >= arguments.size())
            return std::nullopt;
        return arguments[next++];
    };

    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        // Remembers the percent sign, so that an unknown or cut-off conversion can be copied
        // whole.
        const qsizetype start = i;
        qsizetype j = i + 1;
        bool zero = false, left = false;
        // Flags are read before the width, or the "0" of "%06lu" would be lost as a leading digit.
        // That format gives zero filling, width 6 and one "l".
        while (j < n && (format[j] == u'0' || format[j] == u'-')) {
            zero = zero || format[j] == u'0';
            left = left || format[j] == u'-';
            ++j;
        }
        int width = 0;
        // The limit is tested before each digit, so the width cannot exceed 9999 and neither
        // overflows nor asks for huge padding.
        while (j < n && format[j].isDigit() && width < 1000)
            width = width * 10 + format[j++].digitValue();
        // -1 means that no precision was given; a bare "." means 0.
        int precision = -1;
        if (j < n && format[j] == u'.') {
            precision = 0;
            ++j;
            while (j < n && format[j].isDigit() && precision < 100)
                precision = precision * 10 + format[j++].digitValue();
        }
        // "q" counts as two and "l" or "z" as one; any count above 0 selects 64-bit handling.
        int longs = 0;
        while (j < n && (format[j] == u'l' || format[j] == u'q' || format[j] == u'z') && longs < 2) {
            longs += format[j] == u'q' ? 2 : 1;
            ++j;
        }
        // The format ended inside a conversion, as in "50%", so the rest is copied literally.
        if (j >= n) {
            out += format.mid(start);
            break;
        }
        const QChar conversion = format[j];
        QString piece;
        bool known = true;
        switch (conversion.unicode()) {
        case u'%':
            piece = QStringLiteral("%");
            break;
        case u'@':
        case u's': {
            const auto arg = takeArgument();
            piece = arg ? describe(*arg, 0) : QStringLiteral("(null)");
            break;
        }
        case u'd':
        case u'i': {
            const auto arg = takeArgument();
            if (!arg)
                piece = QStringLiteral("(null)");
            else if (longs == 0)
                piece = QString::number(qint32(arg->toLongLong())); // a 32-bit value, as the format says
            else
                piece = QString::number(arg->toLongLong());
            break;
        }
        case u'u':
        case u'x':
        case u'X': {
            const auto arg = takeArgument();
            if (!arg) {
                piece = QStringLiteral("(null)");
                break;
            }
            // For -1, v becomes 18446744073709551615; without a length modifier it is then cut to
            // 4294967295, which "%x" prints as "ffffffff".
            qulonglong v = arg->toULongLong();
            if (arg->typeId() == QMetaType::LongLong || arg->typeId() == QMetaType::Int)
                v = qulonglong(arg->toLongLong());
            if (longs == 0)
                v = quint32(v);
            const int base = conversion == u'u' ? 10 : 16;
            piece = QString::number(v, base);
            if (conversion == u'X')
                piece = piece.toUpper();
            break;
        }
        case u'f': {
            const auto arg = takeArgument();
            // Six decimals are the default, as in C's printf.
            piece = arg ? QString::number(arg->toDouble(), 'f', precision < 0 ? 6 : precision) : QStringLiteral("(null)");
            break;
        }
        case u'c': {
            const auto arg = takeArgument();
            // A string gives its first UTF-16 unit and a number is taken as a unit itself, so 65
            // gives "A".
            piece = arg ? (arg->typeId() == QMetaType::QString ? arg->toString().left(1)
                                                               : QString(QChar(char16_t(arg->toUInt()))))
                        : QStringLiteral("(null)");
            break;
        }
        default:
            known = false;
        }
        if (!known) {
            out += format.mid(start, j - start + 1);
        } else {
            out += conversion == u'%' ? piece : pad(piece, width, zero && !left, left);
        }
        // Moves to the conversion character; the loop's own increment then steps past it.
        i = j;
    }
    return out;
}

} // namespace bw
