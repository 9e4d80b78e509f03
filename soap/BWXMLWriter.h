#pragma once
// Writes generated objects as XML: the SOAP form (namespaces, type attributes, Version children) that
// goes to PayPal, and the plain form that goes to logs. Works only from the descriptor tables.

#include "soap/BWGeneratedObject.h"

namespace bw::xml {

// The Version child every SOAP element but "Amount" carries.
inline constexpr char kVersionElement[] =
    "<Version xmlns=\"urn:ebay:apis:eBLBaseComponents\" xsi:type=\"xsd:string\">56.0</Version>";

// The SOAP form of an object as one element named elementName (else its own element name, else "?").
QString soapXmlStringWithElementName(const BWGeneratedObject& object, const QString& elementName, bool doAddVersion);
// The SOAP form of one child value under the document name xmlKey (nothing for unset or zero numbers).
QString soapXmlStringForElement(const BWFieldValue& value, const QString& xmlKey, bool doAddVersion);

// The plain form: no type attributes, no Version, xmlns only when includeNamespace.
QString xmlStringWithElementName(const BWGeneratedObject& object, const QString& elementName, bool includeNamespace);
QString xmlStringForElement(const BWFieldValue& value, const QString& xmlKey);
// The plain form as a small document, for logging a request that brought no answer.
QString xmlRequest(const BWGeneratedObject& request);

// Element or attribute text: "&", "<", ">" (and '"' in attributes) escaped, characters XML 1.0 forbids
// dropped. Element text made only of CDATA sections and "]]" pieces is kept as it stands.
void appendEscaped(QString& out, QStringView text, bool attribute);
bool isCDATAOnly(QStringView text);
// The shortest decimal text of a number field's value ("2", "7.5", "1" for true).
QString numberText(const BWFieldValue& value);

} // namespace bw::xml
