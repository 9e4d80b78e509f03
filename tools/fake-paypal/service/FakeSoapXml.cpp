/*
 * Turns an XML document into a tree of elements that is searched by local name, and escapes text
 * for XML output. parseFakeXml feeds expat the whole input in one go, and the TreeBuilder
 * callbacks hang each element under the innermost open one. Parents own their children, so the raw
 * pointers the lookups return last only as long as someone holds the root.
 */
#include "tools/fake-paypal/service/FakeSoapXml.h"

#include <expat.h>

#include <vector>

namespace fakepaypal {

// Looks at direct children only and returns the first match in document order, or null.
const FakeXmlElement* FakeXmlElement::child(const QString& localName) const
{
    for (const auto& c : children) {
        if (c->name == localName)
            return c.get();
    }
    return nullptr;
}

QList<const FakeXmlElement*> FakeXmlElement::childrenNamed(const QString& localName) const
{
    QList<const FakeXmlElement*> found;
    for (const auto& c : children) {
        if (c->name == localName)
            found.append(c.get());
    }
    return found;
}

// A missing child and an empty one both give an empty string; child() tells them apart.
QString FakeXmlElement::childText(const QString& localName) const
{
    const FakeXmlElement* c = child(localName);
    return c ? c->text : QString();
}

const FakeXmlElement* FakeXmlElement::firstChildElement() const
{
    return children.isEmpty() ? nullptr : children.first().get();
}

namespace {

// "soap:Body" becomes "Body"; a name without a colon stays as it is.
QString localName(const XML_Char* name)
{
    QString qualified = QString::fromUtf8(name);
    const qsizetype colon = qualified.indexOf(u':');
    return colon >= 0 ? qualified.mid(colon + 1) : qualified;
}

struct TreeBuilder {
    XML_Parser parser = nullptr;
    std::shared_ptr<FakeXmlElement> root;
    // The open elements, outermost first. Plain pointers are enough because the root or a parent's
    // child list owns each one.
    std::vector<FakeXmlElement*> stack;

    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* b = static_cast<TreeBuilder*>(data);
        auto element = std::make_shared<FakeXmlElement>();
        element->name = localName(name);
        // Expat passes names and values alternately, ended by a null. Attribute names keep their
        // prefix, unlike element names.
        for (int i = 0; attributes[i]; i += 2)
            element->attributes.insert(QString::fromUtf8(attributes[i]), QString::fromUtf8(attributes[i + 1]));
        if (b->stack.empty())
            b->root = element;
        else
            b->stack.back()->children.append(element);
        b->stack.push_back(element.get());
    }
    static void onEnd(void* data, const XML_Char*)
    {
        static_cast<TreeBuilder*>(data)->stack.pop_back();
    }
    // Expat may deliver one run of text in several pieces, so each piece is appended.
    static void onText(void* data, const XML_Char* text, int length)
    {
        auto* b = static_cast<TreeBuilder*>(data);
        if (!b->stack.empty())
            b->stack.back()->text += QString::fromUtf8(text, length);
    }
    static void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        // XML_FALSE makes the stop final: XML_Parse then reports an error, and parseFakeXml
        // returns null.
        XML_StopParser(static_cast<TreeBuilder*>(data)->parser, XML_FALSE);
    }
};

} // namespace

std::shared_ptr<FakeXmlElement> parseFakeXml(const QByteArray& document)
{
    TreeBuilder builder;
    builder.parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(builder.parser, &builder);
    XML_SetElementHandler(builder.parser, &TreeBuilder::onStart, &TreeBuilder::onEnd);
    XML_SetCharacterDataHandler(builder.parser, &TreeBuilder::onText);
    XML_SetStartDoctypeDeclHandler(builder.parser, &TreeBuilder::onDoctype);
    // XML_TRUE marks this as the last input, so a truncated or empty document fails.
    const bool ok = XML_Parse(builder.parser, document.constData(), int(document.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(builder.parser);
    // After an error the root may hold a half-built tree, which is dropped here.
    return ok ? builder.root : nullptr;
}

// Works character by character, so an ampersand it has written is not escaped again: "a<b" gives
// "a&lt;b". Apostrophes pass unchanged, so attribute values need double quotes around them.
QString fakeXmlEscaped(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace fakepaypal
