/*
 * Plays the PayPal side of a connection: each request is written out as XML, stored, and then
 * handed to the test's function for its answer. The free functions build such answers in layers,
 * with payPalAnswer() and soapFault() both wrapping their content through soapAnswer().
 */
#include "tests/support/sync/ScriptedPayPalConnection.h"

#include "soap/BWXMLWriter.h"

namespace quorvel::test {

ScriptedPayPalConnection::ScriptedPayPalConnection(Answer answer, QString username, QString password)
    : m_answer(std::move(answer)), m_username(std::move(username)), m_password(std::move(password))
{
}

QByteArray ScriptedPayPalConnection::sendRequest(const BWGeneratedObject& request)
{
    {
        // The lock covers only the list and is released before the answer function runs. That
        // function may therefore call requests() or callCount(), which take the same non-recursive
        // mutex, and find the current request already counted.
        QMutexLocker lock(&m_mutex);
        m_requests.append(bw::xml::xmlRequest(request));
    }
    // Without an answer function the reply is an empty byte array.
    return m_answer ? m_answer(request) : QByteArray();
}

QStringList ScriptedPayPalConnection::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int ScriptedPayPalConnection::callCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

QByteArray soapAnswer(const QString& bodyContent)
{
    // The content goes in as it is, without escaping, so it must already be well-formed XML.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<SOAP-ENV:Header/><SOAP-ENV:Body>%1</SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(bodyContent)
        .toUtf8();
}

QByteArray payPalAnswer(const QString& elementName, const QString& ack, const QString& extra,
                        const QList<std::pair<QString, QString>>& errors, const QString& timestamp)
{
    QString errorXml;
    for (const auto& [code, message] : errors) {
        // The code fills two places: \"10002\" gives the short message \"short 10002\" and the
        // error code 10002.
        errorXml += QStringLiteral("<Errors xmlns=\"urn:ebay:apis:eBLBaseComponents\"><ShortMessage>short %1</ShortMessage>"
                                   "<LongMessage>%2</LongMessage><ErrorCode>%1</ErrorCode>"
                                   "<SeverityCode>Error</SeverityCode></Errors>")
                        .arg(code, message);
    }
    return soapAnswer(QStringLiteral("<%1 xmlns=\"urn:ebay:api:PayPalAPI\"><Timestamp xmlns=\"urn:ebay:apis:eBLBaseComponents\">%2"
                                     "</Timestamp><Ack xmlns=\"urn:ebay:apis:eBLBaseComponents\">%3</Ack>%4%5</%1>")
                          .arg(elementName, timestamp, ack, errorXml, extra));
}

QByteArray soapFault(const QString& faultString)
{
    return soapAnswer(QStringLiteral("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>%1</faultstring>"
                                     "</SOAP-ENV:Fault>")
                          .arg(faultString));
}

} // namespace quorvel::test
