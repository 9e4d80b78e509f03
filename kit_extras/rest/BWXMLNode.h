#pragma once
// A read-only XML tree (libxml2) with the two lookups the kit needs: the first node an XPath query
// gives and the first child of a name. Parsing never loads anything from the network and refuses
// documents with a DOCTYPE, so no entity is ever expanded.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>

struct _xmlDoc;
struct _xmlNode;

class BWXMLNode {
public:
    // The document node of the parsed data; none and a message when the data is not well-formed
    // XML or has a DOCTYPE.
    static std::optional<BWXMLNode> documentWithData(const QByteArray& data, QString* error = nullptr);

    // The name of an element, attribute or processing instruction; empty for anything else.
    QString name() const;
    // The text content of the node and everything below it.
    QString stringValue() const;
    bool isElement() const;

    // The first node the query gives from this node; none when it gives none or fails (error set).
    std::optional<BWXMLNode> firstNodeForXPath(const QString& xpath, QString* error = nullptr) const;
    // The first direct child whose name equals the given one exactly.
    std::optional<BWXMLNode> childNodeWithName(const QString& name) const;

private:
    BWXMLNode(std::shared_ptr<_xmlDoc> document, _xmlNode* node) : m_document(std::move(document)), m_node(node) {}

    std::shared_ptr<_xmlDoc> m_document;
    _xmlNode* m_node = nullptr;
};
