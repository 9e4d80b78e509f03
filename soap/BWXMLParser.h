#pragma once
// Fills a fresh generated object from a SOAP response (or a plain XML document) with expat: no
// namespace processing, no DOCTYPE (so no entity expansion), nesting capped. Works only from the
// descriptor tables; undeclared elements are skipped with their whole subtree.

#include "soap/BWGeneratedObject.h"

#include <QtCore/QByteArray>

struct BWParseResult {
    BWObjectPtr object;               // null when the document could not be read (see error)
    bool foundResponseElement = false; // the first element inside the body is the type's element
    bool isFault = false;             // the body held a SOAP Fault (the object then has nothing set)
    QString faultCode;                // the Fault's faultcode text
    QString faultString;              // the Fault's faultstring text
    QString error;                    // why the document could not be read; empty when it was

    // An answer of the expected operation was read (its Ack and errors still need judging).
    bool ok() const { return object && foundResponseElement && !isFault; }
    template <class T> std::shared_ptr<T> objectAs() const
    {
        return object && object->typeInfo().isSubtypeOf(T::staticType()) ? std::static_pointer_cast<T>(object)
                                                                         : nullptr;
    }
};

namespace bw::xml {

inline constexpr int kMaxElementDepth = 256;

// A SOAP response: the first element inside the SOAP body fills a new object of the given type.
BWParseResult parseSOAPResponse(const BWTypeInfo& type, const QByteArray& data);
// A plain XML document whose root element is the object's element.
BWParseResult parseXMLDocument(const BWTypeInfo& type, const QByteArray& data);

template <class T> BWParseResult parseSOAPResponse(const QByteArray& data)
{
    return parseSOAPResponse(T::staticType(), data);
}
// The object filled from a SOAP response, or null when the document could not be read.
template <class T> std::shared_ptr<T> requestWithSOAPData(const QByteArray& data)
{
    return parseSOAPResponse(T::staticType(), data).template objectAs<T>();
}

// The bytes with every NUL byte left out (the same buffer when there is none).
QByteArray dataByRemovingNilCharacters(const QByteArray& data);
// Converts element or attribute text to the value a descriptor's field stores (unset when unreadable).
BWFieldValue valueForString(const BWPropertyDescriptor& descriptor, QByteArrayView utf8Text);

} // namespace bw::xml
