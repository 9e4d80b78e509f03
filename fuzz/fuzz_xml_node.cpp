// XML documents from untrusted bytes: parsed or refused with a message, and the lookups on what was
// parsed never crash.
#include "kit_extras/rest/BWXMLNode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString error;
    const std::optional<BWXMLNode> document =
        BWXMLNode::documentWithData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    if (!document) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    std::optional<BWXMLNode> node = document->firstNodeForXPath(QStringLiteral("/*"));
    if (!node)
        std::abort();
    // Down the first children as far as they go.
    for (int depth = 0; node && depth < 64; ++depth) {
        (void)node->stringValue();
        const std::optional<BWXMLNode> first = node->firstNodeForXPath(QStringLiteral("*[1]"));
        if (first && !node->childNodeWithName(first->name()))
            std::abort();
        node = first;
    }
    (void)document->firstNodeForXPath(QStringLiteral("//@*"));
    return 0;
}
