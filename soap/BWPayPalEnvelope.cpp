/*
 * Builds SOAP envelopes as text, by appending a fixed head, an optional credentials header and the
 * body that the XML writer makes from the request object. The masked envelope takes the same path
 * with altered credentials, so it keeps the layout of the one that is sent. The functions keep no
 * state between calls.
 */
#include "soap/BWPayPalEnvelope.h"

#include "platform/Assert.h"
#include "soap/BWXMLWriter.h"

namespace bw::paypal {

namespace {

// Leaves the Envelope element open; whoever starts with this text must append the closing tag. The
// xsi prefix used in the credentials header is declared here.
const QLatin1StringView kEnvelopeHead("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<SOAP-ENV:Envelope xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
                                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                                      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"\n"
                                      "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"\n"
                                      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\n");

const QLatin1StringView kMask("...");

// Only the value is escaped. The tag is written as it stands, so it must already be a valid
// element name.
void appendLine(QString& out, const char* tag, const QString& value)
{
    out += QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>');
    bw::xml::appendEscaped(out, value, false);
    out += QLatin1String("</") + QLatin1String(tag) + QLatin1String(">\n");
}

} // namespace

QString wrapperElementName(const QString& elementName)
{
    // A name without the suffix, such as "GetBalance", is returned unchanged, as is an empty one.
    if (!elementName.isEmpty() && elementName.endsWith(QLatin1String("Request")))
        return elementName.left(elementName.indexOf(QLatin1String("Request"))) + QLatin1String("Req");
    return elementName;
}

QString soapHeaderForCredentials(const PayPalUserIdPasswordType& credentials)
{
    // Tests for null, not for empty: an empty but non-null name or password raises no assertion
    // here.
    if (credentials.username().isNull())
        platform::handleAssertionFailure(__FILE__, __LINE__, "username", QStringLiteral("no name in soapHeaderForUserName:"));
    if (credentials.password().isNull())
        platform::handleAssertionFailure(__FILE__, __LINE__, "password",
                                         QStringLiteral("no password in soapHeaderForUserName:"));
    QString out = QStringLiteral(
        "<SOAP-ENV:Header>\n"
        "<RequesterCredentials xmlns=\"urn:ebay:api:PayPalAPI\" xsi:type=\"ebl:CustomSecurityHeaderType\">\n"
        "<Credentials xmlns=\"urn:ebay:apis:eBLBaseComponents\" xsi:type=\"ebl:UserIdPasswordType\">\n");
    appendLine(out, "Username", credentials.username());
    appendLine(out, "Password", credentials.password());
    // The optional elements are left out altogether when empty, instead of being written without
    // content.
    if (!credentials.signature().isEmpty())
        appendLine(out, "Signature", credentials.signature());
    if (!credentials.subject().isEmpty())
        appendLine(out, "Subject", credentials.subject());
    out += QLatin1String("</Credentials>\n</RequesterCredentials>\n</SOAP-ENV:Header>\n");
    return out;
}

QString soapRequestWithCredentials(const BWGeneratedObject& request, const PayPalUserIdPasswordType& credentials)
{
    const QString wrapper = wrapperElementName(request.elementName());
    QString out = kEnvelopeHead;
    out += soapHeaderForCredentials(credentials);
    // The default namespace set on the wrapper also holds for unprefixed elements inside it,
    // unless they declare their own.
    out += QLatin1String("<SOAP-ENV:Body>\n<") + wrapper + QLatin1String(" xmlns=\"urn:ebay:api:PayPalAPI\">");
    out += bw::xml::soapXmlStringWithElementName(request, QString(), true);
    out += QLatin1String("</") + wrapper + QLatin1String("></SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n");
    return out;
}

std::shared_ptr<PayPalUserIdPasswordType> maskedCredentials(const PayPalUserIdPasswordType& credentials)
{
    // The masks go into a copy, so the credentials to be sent keep their values. The cast is
    // unchecked and relies on shallowCopy returning the same type. An empty signature stays empty,
    // or the log would show an element that the sent envelope lacks.
    auto masked = std::static_pointer_cast<PayPalUserIdPasswordType>(credentials.shallowCopy());
    if (!credentials.password().isNull())
        masked->setPassword(kMask);
    if (!credentials.signature().isEmpty())
        masked->setSignature(kMask);
    return masked;
}

QString maskedSoapRequestWithCredentials(const BWGeneratedObject& request,
                                         const PayPalUserIdPasswordType& credentials)
{
    // The temporary shared pointer lives until the call returns, so the reference to the masked
    // copy stays valid throughout.
    return soapRequestWithCredentials(request, *maskedCredentials(credentials));
}

QString soapRequest(const BWGeneratedObject& request)
{
    QString out = kEnvelopeHead;
    out += QLatin1String("<SOAP-ENV:Body>\n");
    // The request is written directly into Body, with false where soapRequestWithCredentials
    // passes true.
    out += bw::xml::soapXmlStringWithElementName(request, QString(), false);
    out += QLatin1String("</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n");
    return out;
}

} // namespace bw::paypal
