/*
 * Turns generated objects into XML text by walking their descriptor tables and appending to one
 * growing string. An object writes its start tag with the attributes, then either its bare text or
 * its child elements, and a child that is an object starts the same walk again. Two forms share
 * that walk: the SOAP form repeats the namespace on each object and can add a version element,
 * while the plain form declares the namespace on the outermost object at most. String values go
 * through one escaping function, which also drops characters XML forbids. The public functions
 * that build XML each start a fresh Writer, so no state passes between calls.
 */
#include "soap/BWXMLWriter.h"

#include <charconv>
#include <cmath>

namespace bw::xml {

namespace {

constexpr QLatin1StringView kCDATAStart("<![CDATA[");
constexpr QLatin1StringView kCDATAEnd("]]>");

// Lists the types numberText can render; bool counts as a number because it is written as 1 or 0.
bool isNumber(const BWFieldValue& v)
{
    return std::holds_alternative<double>(v) || std::holds_alternative<bool>(v) || std::holds_alternative<qint64>(v);
}

// Characters XML 1.0 allows: tab, newline, carriage return, U+0020-U+D7FF, U+E000-U+FFFD and
// properly paired surrogates. Appends text with the forbidden ones left out.
void appendAllowed(QString& out, QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0xD800) {
            out += QChar(c);
        } else if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0xE000 && c <= 0xFFFD)) {
            // Surrogates fall outside both ranges and are handled below, where a half without its
            // partner is dropped.
            out += QChar(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += QChar(c);
            // Takes the low half along and moves past it, so it is not judged again on its own.
            out += text[++i];
        }
    }
}

struct Writer {
    QString out;

    void text(QStringView t, bool attribute = false) { appendEscaped(out, t, attribute); }

    // Each attribute is followed by a blank, so the caller must have written one after the tag
    // name and can append xmlns directly. Unlike in child elements, a number 0 is written here;
    // unset values and other types are left out.
    void attributes(const BWGeneratedObject& object)
    {
        for (const BWPropertyDescriptor& d : object.parsedProperties()) {
            if (!d.attribute)
                continue;
            const BWFieldValue v = object.fieldValue(d.slot);
            if (const QString* s = std::get_if<QString>(&v)) {
                out += d.name + QLatin1String("=\"");
                text(*s, true);
                out += QLatin1String("\" ");
            } else if (isNumber(v)) {
                out += d.name + QLatin1String("=\"") + numberText(v) + QLatin1String("\" ");
            }
        }
    }

    // The content is never left empty for want of a value: an unset field, one that is neither
    // text nor number, or a table without a contents entry gives 0. An empty string does stay
    // empty.
    void simpleContent(const BWGeneratedObject& object)
    {
        for (const BWPropertyDescriptor& d : object.parsedProperties()) {
            if (d.name != QLatin1String("contents"))
                continue;
            const BWFieldValue v = object.fieldValue(d.slot);
            if (const QString* s = std::get_if<QString>(&v))
                text(*s);
            else if (isNumber(v))
                out += numberText(v);
            else
                out += QLatin1Char('0');
            return;
        }
        out += QLatin1Char('0');
    }

    // Single children first, then the items of the lists; each in table order.
    template <class ChildWriter> void children(const BWGeneratedObject& object, ChildWriter&& child)
    {
        const BWDescriptorTable& table = object.parsedProperties();
        for (const BWPropertyDescriptor& d : table)
            if (!d.multi && !d.attribute)
                child(object.fieldValue(d.slot), d.xmlName);
        for (const BWPropertyDescriptor& d : table) {
            if (!d.multi || d.attribute)
                continue;
            const BWFieldValue v = object.fieldValue(d.slot);
            if (const BWObjectList* list = std::get_if<BWObjectList>(&v)) {
                // Null entries are passed over; each other item becomes its own element, all under
                // the list's one name.
                for (const BWObjectPtr& item : *list)
                    if (item)
                        child(BWFieldValue(item), d.xmlName);
            } else if (const QStringList* texts = std::get_if<QStringList>(&v)) {
                for (const QString& item : *texts)
                    child(BWFieldValue(item), d.xmlName);
            } else if (const QString* single = std::get_if<QString>(&v)) {
                child(v, d.xmlName); // a single text counts as a list of one
                Q_UNUSED(single);
            }
        }
    }

    // The name given by the caller wins, so a child is tagged after its field and not after its
    // type. The version flag is handed down, so nested objects get the version element too, except
    // those tagged Amount.
    void soapObject(const BWGeneratedObject& object, const QString& name, bool version)
    {
        const QString tag = !name.isEmpty()                  ? name
                            : !object.elementName().isEmpty() ? object.elementName()
                                                              : QStringLiteral("?");
        out += QLatin1Char('<') + tag + QLatin1Char(' ');
        attributes(object);
        out += QLatin1String("xmlns=\"") + object.xmlNamespace() + QLatin1String("\">");
        if (version && tag != QLatin1String("Amount"))
            out += QLatin1String(kVersionElement);
        if (object.hasSimpleContent()) {
            simpleContent(object);
        } else {
            out += QLatin1Char('\n');
            children(object, [&](const BWFieldValue& v, const QString& key) { soapChild(v, key, version); });
        }
        out += QLatin1String("</") + tag + QLatin1String(">\n");
    }

    void soapChild(const BWFieldValue& v, const QString& key, bool version)
    {
        // The attribute text begins with a blank because child puts it directly behind the element
        // name.
        child(v, key, QLatin1String(" type=\"xs:string\""),
              [&](const BWGeneratedObject& o) { soapObject(o, key, version); });
    }

    // One child element; the SOAP and the plain form differ only in the text attribute and the nesting.
    template <class NestedWriter>
    void child(const BWFieldValue& v, const QString& key, QLatin1String textAttribute, NestedWriter nested)
    {
        // An empty string still writes an empty element, whereas an unset field matches no branch
        // and writes nothing.
        if (const QString* s = std::get_if<QString>(&v)) {
            out += QLatin1Char('<') + key + textAttribute + QLatin1Char('>');
            text(*s);
            out += QLatin1String("</") + key + QLatin1String(">\n");
        } else if (isNumber(v)) {
            const QString number = numberText(v);
            // The test is on the rendered text, so false, integer 0, 0.0 and a double that is not
            // finite all leave the element out.
            if (number != QLatin1String("0"))
                out += QLatin1Char('<') + key + QLatin1Char('>') + number + QLatin1String("</") + key +
                       QLatin1String(">\n");
        } else if (const BWObjectPtr* o = std::get_if<BWObjectPtr>(&v)) {
            if (*o)
                nested(**o);
        } else if (const BWDate* date = std::get_if<BWDate>(&v)) {
            out += QLatin1Char('<') + key + QLatin1Char('>') + bw::date::wireText(*date) + QLatin1String("</") +
                   key + QLatin1String(">\n");
        }
    }

    void plainObject(const BWGeneratedObject& object, const QString& name, bool includeNamespace)
    {
        const QString tag = !name.isEmpty()                  ? name
                            : !object.elementName().isEmpty() ? object.elementName()
                                                              : QStringLiteral("?");
        out += QLatin1Char('<') + tag;
        bool hasAttribute = false;
        for (const BWPropertyDescriptor& d : object.parsedProperties())
            hasAttribute = hasAttribute || d.attribute;
        // The blank separates the tag from what follows. It depends on the type having attributes,
        // not on their being set, so a tag can end in a blank before its bracket.
        if (includeNamespace || hasAttribute)
            out += QLatin1Char(' ');
        attributes(object);
        if (includeNamespace)
            out += QLatin1String("xmlns=\"") + object.xmlNamespace() + QLatin1Char('"');
        out += QLatin1Char('>');
        if (object.hasSimpleContent()) {
            simpleContent(object);
        } else {
            out += QLatin1Char('\n');
            children(object, [&](const BWFieldValue& v, const QString& key) { plainChild(v, key); });
        }
        out += QLatin1String("</") + tag + QLatin1String(">\n");
    }

    void plainChild(const BWFieldValue& v, const QString& key)
    {
        // Nested objects omit the namespace, since a default namespace declared on the outer
        // element applies to those inside it.
        child(v, key, QLatin1String(""), [&](const BWGeneratedObject& o) { plainObject(o, key, false); });
    }
};

} // namespace

// True when the text consists of closed CDATA sections, with stray pairs of closing brackets
// allowed around them. At least one section is needed, so empty text gives false. For a section
// holding just the letter a, the end marker is found at 10, pos becomes 13, the text's length, and
// the loop ends.
bool isCDATAOnly(QStringView text)
{
    qsizetype pos = 0;
    int sections = 0;
    while (pos < text.size()) {
        const QStringView rest = text.mid(pos);
        if (rest.startsWith(kCDATAStart)) {
            // The search starts behind the opening marker; a section that is never closed makes
            // the whole text ordinary text, to be escaped.
            const qsizetype end = text.indexOf(kCDATAEnd, pos + kCDATAStart.size());
            if (end < 0)
                return false;
            pos = end + kCDATAEnd.size();
            ++sections;
        } else if (rest.startsWith(QLatin1String("]]"))) {
            pos += 2;
        } else {
            return false;
        }
    }
    return sections > 0;
}

void appendEscaped(QString& out, QStringView text, bool attribute)
{
    // Such text goes out with its markers intact, as escaping them would turn the section into
    // literal characters. Attribute values are excluded because XML knows no CDATA sections there.
    if (!attribute && isCDATAOnly(text)) {
        appendAllowed(out, text);
        return;
    }
    // Plain stretches are copied in runs, cut at each character that needs an entity. For a&b the
    // run a is copied, the entity follows, runStart becomes 2 and the last call copies b. Cuts
    // fall on ASCII characters, so a surrogate pair is not split.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char* entity = nullptr;
        if (c == '&')
            entity = "&amp;";
        else if (c == '<')
            entity = "&lt;";
        else if (c == '>')
            entity = "&gt;";
        else if (c == '"' && attribute)
            entity = "&quot;";
        // The quote matters only inside an attribute, where it would end the value.
        if (entity) {
            appendAllowed(out, text.mid(runStart, i - runStart));
            out += QLatin1String(entity);
            runStart = i + 1;
        }
    }
    appendAllowed(out, text.mid(runStart));
}

QString numberText(const BWFieldValue& value)
{
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? QStringLiteral("1") : QStringLiteral("0");
    if (const qint64* i = std::get_if<qint64>(&value))
        return QString::number(*i);
    if (const double* d = std::get_if<double>(&value)) {
        // Keeps inf and nan out of the output, and turns negative zero into 0, which child then
        // recognises and leaves out.
        if (!std::isfinite(*d) || *d == 0)
            return QStringLiteral("0");
        // Fixed notation spells out each place: the largest double has 309 digits and the tiniest
        // need some 325 characters, so 400 is enough. Without a precision to_chars writes the
        // shortest digits that read back as the same value, so 0.1 stays 0.1.
        char buffer[400];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *d, std::chars_format::fixed);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    return QStringLiteral("0");
}

QString soapXmlStringWithElementName(const BWGeneratedObject& object, const QString& elementName, bool doAddVersion)
{
    Writer w;
    w.soapObject(object, elementName, doAddVersion);
    return w.out;
}

QString soapXmlStringForElement(const BWFieldValue& value, const QString& xmlKey, bool doAddVersion)
{
    Writer w;
    w.soapChild(value, xmlKey, doAddVersion);
    return w.out;
}

QString xmlStringWithElementName(const BWGeneratedObject& object, const QString& elementName, bool includeNamespace)
{
    Writer w;
    w.plainObject(object, elementName, includeNamespace);
    return w.out;
}

QString xmlStringForElement(const BWFieldValue& value, const QString& xmlKey)
{
    Writer w;
    w.plainChild(value, xmlKey);
    return w.out;
}

QString xmlRequest(const BWGeneratedObject& request)
{
    Writer w;
    // The declaration names UTF-8 while the result is a QString, so the caller has to encode it as
    // UTF-8 for the two to agree.
    w.out = QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\n");
    // The empty name makes the request's own element name the root tag.
    w.plainObject(request, QString(), true);
    return w.out;
}

} // namespace bw::xml
