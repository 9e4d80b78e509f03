/*
 * Builds cleaned or escaped copies of strings, compares them and makes identifiers. The functions
 * keep no state and leave their arguments unchanged.
 */
#include "kit/StringExtensions.h"

#include <QtCore/QStringList>
#include <QtCore/QUuid>

namespace bw::string {

QString UUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString stringByRemovingCharactersInSet(const QString& text, const QString& characters)
{
    return stringByRemovingCharactersInSet(text, [&characters](QChar c) { return characters.contains(c); });
}

QString stringByRemovingCharactersInSet(const QString& text, const std::function<bool(QChar)>& inSet)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!inSet(c))
            out += c;
    }
    return out;
}

bool isEqualToStringIgnoringCase(const QString& text, const QString& other)
{
    // Only the other string is tested: a null text still equals an empty, non-null other, since
    // QString's == treats null and empty alike.
    if (other.isNull())
        return false;
    return text.toLower() == other.toLower();
}

QString stringByRemovingCSVUnsafeCharacters(const QString& text)
{
    QString out = text;
    out.replace(u',', u'_');
    // Two apostrophes stand in for the quote, so no quote is left to open or close a cell: a,"b";
    // becomes a_''b''_.
    out.replace(QStringLiteral("\""), QStringLiteral("''"));
    out.replace(QStringLiteral("\t"), QStringLiteral("    "));
    out.replace(u';', u'_');
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

QString cdataString(const QString& text)
{
    // For a]]>b the pieces are "a" and ">b", giving <![CDATA[a]]>]]<![CDATA[>b]]>. The ">" lands
    // inside the second section, so the bare "]]" is never followed by it.
    const QStringList pieces = text.split(QStringLiteral("]]"));
    QString out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].isEmpty())
            out += QStringLiteral("<![CDATA[") + pieces[i] + QStringLiteral("]]>");
        if (i + 1 < pieces.size())
            out += QStringLiteral("]]");
    }
    return out;
}

QString stringByRemovingCarriageReturnAndLineFeed(const QString& text)
{
    QString out = text;
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

} // namespace bw::string
