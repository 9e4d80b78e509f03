/*
 * Posts SOAP text to a configured endpoint and returns the raw body. The public sending calls end
 * in send: those given a request object first have the envelope written from credentials, while
 * sendRequestString passes its text straight on. send refuses bad header values and endpoints
 * before any network traffic, then blocks until the session is done. The settings are shared
 * behind a mutex and copied out before use, so no lock is held during a transfer.
 */
#include "soap/BWPayPalConnector.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "soap/BWPayPalEnvelope.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <curl/curl.h>

#include <algorithm>

namespace {

// BWPayPalConnector is no QObject, so tr() comes from here, with the name given to the macro as
// translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(BWPayPalConnector)
};

// A control character in a credential would end or split the header line it travels in.
bool hasControlCharacters(const QString& text)
{
    // A line feed (0x0a) is caught, while a space (0x20) or an accented letter such as 0xe9
    // passes. An empty text has none.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// Plain http is only for a service on this machine (tests); PayPal is always reached over https.
bool isAllowedEndpoint(const QUrl& url)
{
    // host() leaves out the port, so http on localhost with port 8080 is accepted. An empty
    // address has an empty scheme and is refused.
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    const QString host = url.host().toLower();
    return scheme == u"http" && (host == u"127.0.0.1" || host == u"localhost");
}

// For envelopes that arrive as text: the contents of Password and Signature become "...".
QString masked(const QString& envelope)
{
    // The back reference ties the closing tag to the opening one, and the content may not hold a
    // less-than sign, so a match cannot run past its own element.
    static const QRegularExpression secret(QStringLiteral("<(Password|Signature)>[^<]*</\\1>"));
    QString text = envelope;
    text.replace(secret, QStringLiteral("<\\1>...</\\1>"));
    return text;
}

void logTransportError(const QString& description, qsizetype length)
{
    platform::logError(
        QStringLiteral("-[BWPayPalConnector sendRequestString:verb:] sendSynchronousRequest returned error: %1 (data length: %2)")
            .arg(description)
            .arg(quint64(length)));
}

} // namespace

BWPayPalConnector::BWPayPalConnector(const QString& apiURL, qint64 apiVersion)
{
    m_settings.apiURL = apiURL;
    m_settings.apiVersion = apiVersion;
}

void BWPayPalConnector::setHeaderFieldsForRequest(URLRequest& request)
{
    // The charset has to agree with the toUtf8 call that makes the body in send.
    request.httpMethod = "POST";
    request.setValue("text/xml; charset=\"utf-8\"", "Content-Type");
}

std::optional<QByteArray> BWPayPalConnector::sendRequest(const BWGeneratedObject& request,
                                                         BWPayPalCallOutcome* outcome) const
{
    const Settings s = settings();
    // Null and empty count alike as missing. The call then gives up with nullopt and leaves
    // outcome as the caller passed it.
    if (s.username.isEmpty()) {
        platform::handleAssertionFailure(__FILE__, __LINE__, "username", QStringLiteral("cannot add nil username to request"));
        return std::nullopt;
    }
    if (s.password.isEmpty()) {
        platform::handleAssertionFailure(__FILE__, __LINE__, "password", QStringLiteral("cannot add nil password to request"));
        return std::nullopt;
    }
    PayPalUserIdPasswordType credentials;
    credentials.setUsername(s.username);
    credentials.setPassword(s.password);
    if (!s.signature.isEmpty())
        credentials.setSignature(s.signature);
    return sendRequest(request, credentials, outcome);
}

std::optional<QByteArray> BWPayPalConnector::sendRequest(const BWGeneratedObject& request,
                                                         const PayPalUserIdPasswordType& credentials,
                                                         BWPayPalCallOutcome* outcome) const
{
    const Settings s = settings();
    // The envelope is written from the credentials passed in, but the header lines in send come
    // from the connector's settings. The two can differ, so this check does not replace the one
    // there.
    if (hasControlCharacters(credentials.username()) || hasControlCharacters(credentials.password()) ||
        hasControlCharacters(credentials.signature())) {
        logTransportError(Texts::tr("The API credentials contain control characters; nothing was sent."), 0);
        return std::nullopt;
    }
    const QString envelope = bw::paypal::soapRequestWithCredentials(request, credentials);
    const QString maskedEnvelope =
        s.loggingEnabled ? bw::paypal::maskedSoapRequestWithCredentials(request, credentials) : QString();
    return send(s, envelope, maskedEnvelope, outcome);
}

std::optional<QByteArray> BWPayPalConnector::sendRequestString(const QString& requestString) const
{
    if (requestString.isEmpty()) {
        platform::handleAssertionFailure(__FILE__, __LINE__, "requestString", QStringLiteral("cannot send nil request string"));
        return std::nullopt;
    }
    const Settings s = settings();
    return send(s, requestString, s.loggingEnabled ? masked(requestString) : QString());
}

std::optional<QByteArray> BWPayPalConnector::send(const Settings& s, const QString& envelope,
                                                  const QString& maskedEnvelope, BWPayPalCallOutcome* outcome) const
{
    // These values become header lines below. Calls from sendRequestString have had no check
    // before this one.
    if (hasControlCharacters(s.username) || hasControlCharacters(s.password) || hasControlCharacters(s.signature)) {
        logTransportError(Texts::tr("The API credentials contain control characters; nothing was sent."), 0);
        return std::nullopt;
    }
    if (s.loggingEnabled)
        platform::logInfo(maskedEnvelope);

    const QUrl url(s.apiURL);
    // Checked at every send, because setAPIURL accepts any text. Refusals up to this point leave
    // outcome untouched.
    if (!isAllowedEndpoint(url)) {
        logTransportError(Texts::tr("The PayPal endpoint must be an https address."), 0);
        return std::nullopt;
    }
    URLRequest request;
    request.url = url;
    setHeaderFieldsForRequest(request);
    // Content-Length counts bytes, so it is taken from the encoded body: one é in the envelope
    // makes two bytes here.
    const QByteArray body = envelope.toUtf8();
    request.setValue(s.username.toUtf8(), "Username");
    request.setValue(s.password.toUtf8(), "Password");
    if (!s.signature.isEmpty())
        request.setValue(s.signature.toUtf8(), "Signature");
    request.setValue(QByteArray::number(quint64(body.size())), "Content-Length");
    request.httpBody = body;
    request.additionalTrustedCertificates = s.additionalTrustedCertificates;

    // The idle limit alone lets a server that sends a byte now and then hold the call for days.
    BWURLSession session(std::move(request), nullptr, s.timeoutIntervalForRequest,
                         kBWURLSessionDefaultTimeoutIntervalForResource, s.totalTimeoutInterval, false, true);
    // Has to be set before the download starts. The request has been moved into the session and
    // must not be read any more.
    session.setMaximumDataLength(kBWPayPalConnectorMaximumAnswerLength);
    const BWURLSessionResult result = session.synchronouslyDownloadData();

    // Missing data becomes an empty array, so an answer without a body returns an empty array
    // rather than nullopt.
    const QByteArray received = result.receivedData().value_or(QByteArray());
    if (outcome) {
        // Filled before the error check so that failed transfers are reported too. The domain is
        // compared as well as the code, since another domain may use the same number as curl's
        // time-out.
        outcome->error = result.receivedError();
        outcome->statusCode = result.response() ? result.response()->statusCode : 0;
        outcome->timedOut = outcome->error && outcome->error->domain == QLatin1String(kURLTransportErrorDomain) &&
                            outcome->error->code == CURLE_OPERATION_TIMEDOUT;
        outcome->tooLarge = result.exceededMaximumLength();
    }
    if (s.loggingEnabled)
        platform::logInfo(QString::fromUtf8(received));
    // The status code is not looked at, so the body of an answer with status 500 is returned like
    // any other. Data received before an error is dropped, apart from the log.
    if (result.receivedError()) {
        logTransportError(result.receivedError()->localizedDescription, received.size());
        return std::nullopt;
    }
    return received;
}

void BWPayPalConnector::appendLine(const QString& line, int indentLevel, QString& text)
{
    // Level 2 gives 8 spaces; a negative level counts as 0.
    text += QString(4 * std::max(0, indentLevel), u' ');
    text += line;
    text += u'\n';
}

BWPayPalConnector::Settings BWPayPalConnector::settings() const
{
    // The whole struct is copied under one lock, so the values belong to the same moment, and
    // setters need not wait for a transfer that runs on the copy.
    std::lock_guard lock(m_mutex);
    return m_settings;
}

// Each accessor takes the mutex for itself. It is not recursive, so none may be called with
// m_mutex already held.
QString BWPayPalConnector::username() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.username;
}
void BWPayPalConnector::setUsername(const QString& username)
{
    // Changing several settings is not one step: a send from another thread between setUsername
    // and setPassword can use the new name with the old password.
    std::lock_guard lock(m_mutex);
    m_settings.username = username;
}
QString BWPayPalConnector::password() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.password;
}
void BWPayPalConnector::setPassword(const QString& password)
{
    std::lock_guard lock(m_mutex);
    m_settings.password = password;
}
QString BWPayPalConnector::signature() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.signature;
}
void BWPayPalConnector::setSignature(const QString& signature)
{
    std::lock_guard lock(m_mutex);
    m_settings.signature = signature;
}
QString BWPayPalConnector::APIURL() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.apiURL;
}
void BWPayPalConnector::setAPIURL(const QString& apiURL)
{
    std::lock_guard lock(m_mutex);
    m_settings.apiURL = apiURL;
}
qint64 BWPayPalConnector::apiVersion() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.apiVersion;
}
void BWPayPalConnector::setApiVersion(qint64 apiVersion)
{
    std::lock_guard lock(m_mutex);
    m_settings.apiVersion = apiVersion;
}
bool BWPayPalConnector::loggingEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.loggingEnabled;
}
void BWPayPalConnector::setLoggingEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_settings.loggingEnabled = enabled;
}
double BWPayPalConnector::timeoutIntervalForRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.timeoutIntervalForRequest;
}
void BWPayPalConnector::setTimeoutIntervalForRequest(double seconds)
{
    // Affects calls that copy the settings afterwards; a running transfer keeps its limits.
    std::lock_guard lock(m_mutex);
    m_settings.timeoutIntervalForRequest = seconds;
}
double BWPayPalConnector::totalTimeoutInterval() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.totalTimeoutInterval;
}
void BWPayPalConnector::setTotalTimeoutInterval(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_settings.totalTimeoutInterval = seconds;
}
QByteArray BWPayPalConnector::additionalTrustedCertificates() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.additionalTrustedCertificates;
}
void BWPayPalConnector::setAdditionalTrustedCertificates(const QByteArray& pem)
{
    std::lock_guard lock(m_mutex);
    m_settings.additionalTrustedCertificates = pem;
}
