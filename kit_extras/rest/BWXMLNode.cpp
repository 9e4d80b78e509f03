/*
 * Wraps libxml2 trees in small value objects that share ownership of one document. Parsing builds
 * the tree and hands out its document node; lookups by XPath or child name return further nodes
 * that carry the same shared pointer, so a node stays usable after the one it came from is gone.
 * Failures come back as an empty optional, with a translated message where the method takes an
 * error pointer.
 */
#include "kit_extras/rest/BWXMLNode.h"

#include <QtCore/QCoreApplication>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <limits>

namespace {

struct ParseState {
    bool doctype = false;
};

void refuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    // libxml2 passes the parser context itself as the SAX user data, and its _private field leads
    // back to the ParseState of the running call.
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    // Set before stopping, so that documentWithData can tell a refused DOCTYPE from any other
    // failed parse and give its own message.
    static_cast<ParseState*>(parser->_private)->doctype = true;
    xmlStopParser(parser);
}

void ignoreStructuredError(void*, xmlErrorPtr) {}

// Text, comments and the document have no name of their own.
bool hasName(xmlNodePtr node)
{
    // libxml2 stores fixed names such as "text" in text nodes; going by type keeps those from
    // being returned or matched as real names.
    return node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE || node->type == XML_PI_NODE;
}

QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

} // namespace

std::optional<BWXMLNode> BWXMLNode::documentWithData(const QByteArray& data, QString* error)
{
    auto fail = [&](const QString& message) -> std::optional<BWXMLNode> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // The parser takes its length as an int, so a larger size would be cut by the cast below.
    if (data.size() > std::numeric_limits<int>::max())
        return fail(QCoreApplication::translate("BWXMLNode", "The XML document is too large."));
    xmlInitParser();
    ParseState state;
    const std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser(
        xmlCreateMemoryParserCtxt(data.constData(), int(data.size())), xmlFreeParserCtxt);
    if (!parser)
        return fail(QCoreApplication::translate("BWXMLNode", "The XML document is empty."));
    parser->_private = &state;
    // This handler runs when the DOCTYPE is met, before the declarations inside it are read, so
    // parsing ends before an entity can be defined.
    parser->sax->internalSubset = refuseDoctype;
    // NOCDATA turns CDATA sections into ordinary text nodes; NONET forbids network loading.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
    parser->sax->serror = ignoreStructuredError;
    xmlParseDocument(parser.get());
    // Freeing a parser context does not free its tree. The shared pointer takes it over at once,
    // so a partial tree is also released on the error returns below; clearing myDoc leaves a
    // single owner.
    std::shared_ptr<_xmlDoc> document(parser->myDoc, xmlFreeDoc);
    parser->myDoc = nullptr;
    if (state.doctype)
        return fail(QCoreApplication::translate("BWXMLNode", "XML documents with a DOCTYPE are not accepted."));
    // A failed parse can still leave a partial tree, so having a document is not enough.
    if (!parser->wellFormed || !document || !xmlDocGetRootElement(document.get())) {
        const xmlError* last = xmlCtxtGetLastError(parser.get());
        return fail(QCoreApplication::translate("BWXMLNode", "The XML document is not well-formed: %1")
                        .arg(last && last->message ? QString::fromUtf8(last->message).trimmed() : QString()));
    }
    // A libxml2 document starts with the same fields as a node, which is what makes this cast
    // usable for type and children.
    return BWXMLNode(document, reinterpret_cast<xmlNodePtr>(document.get()));
}

QString BWXMLNode::name() const
{
    if (!m_node || !hasName(m_node))
        return {};
    return fromXml(m_node->name);
}

QString BWXMLNode::stringValue() const
{
    // The returned text is a new allocation that must be released with xmlFree. For
    // <a>x<b>y</b></a> the value of a is "xy".
    xmlChar* content = xmlNodeGetContent(m_node);
    const QString text = fromXml(content);
    xmlFree(content);
    return text;
}

bool BWXMLNode::isElement() const
{
    return m_node && m_node->type == XML_ELEMENT_NODE;
}

std::optional<BWXMLNode> BWXMLNode::firstNodeForXPath(const QString& xpath, QString* error) const
{
    auto fail = [&](const QString& message) -> std::optional<BWXMLNode> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> context(xmlXPathNewContext(m_document.get()),
                                                                                 xmlXPathFreeContext);
    if (!context)
        return fail(QCoreApplication::translate("BWXMLNode", "Out of memory."));
    // Relative queries start here: "b" looks among this node's children, while "/b" still starts
    // at the document.
    context->node = m_node;
    context->error = ignoreStructuredError;
    const QByteArray expression = xpath.toUtf8();
    const std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.constData()), context.get()),
        xmlXPathFreeObject);
    if (!result)
        return fail(QCoreApplication::translate("BWXMLNode", "The XPath query %1 is not valid.").arg(xpath));
    // A valid expression can still give a number, text or boolean, as count(b) does; that counts
    // as an error here.
    if (result->type != XPATH_NODESET)
        return fail(QCoreApplication::translate("BWXMLNode", "The XPath query %1 gives no nodes.").arg(xpath));
    // Cleared before the empty returns below, so a caller can tell "nothing matched" (empty
    // message) from a failed query.
    if (error)
        error->clear();
    const xmlNodeSetPtr nodes = result->nodesetval;
    if (!nodes || nodes->nodeNr == 0)
        return std::nullopt;
    xmlNodePtr node = nodes->nodeTab[0];
    // Namespace nodes in a result are copies that die with it.
    if (!node || node->type == XML_NAMESPACE_DECL)
        return std::nullopt;
    // The node belongs to the document tree, not to the result object, so it outlives the result
    // freed on return.
    return BWXMLNode(m_document, node);
}

std::optional<BWXMLNode> BWXMLNode::childNodeWithName(const QString& name) const
{
    if (!m_node || m_node->type == XML_ATTRIBUTE_NODE)
        return std::nullopt;
    const QByteArray wanted = name.toUtf8();
    // The comparison is by exact bytes and on the local name: with a declared prefix, <x:item> is
    // found as "item". From the document node this loop sees the root element and any top-level
    // processing instructions.
    for (xmlNodePtr child = m_node->children; child; child = child->next)
        if (hasName(child) && child->name && wanted == reinterpret_cast<const char*>(child->name))
            return BWXMLNode(m_document, child);
    return std::nullopt;
}
