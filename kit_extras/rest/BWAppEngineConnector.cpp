/*
 * Sends blocking HTTP requests to paths below one base URL and turns the outcome into a body, a
 * status code and a BWError. The methods for the single verbs all end in the longest
 * sendRequestForPath(), which checks the address and the digest, runs a BWURLSession and sorts the
 * result. An empty optional means that the request was not sent or that the session reported an
 * error. Any other outcome returns the body whatever its status, so callers must look at the error
 * or the status code too.
 */
#include "kit_extras/rest/BWAppEngineConnector.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QtCore/QCoreApplication>

namespace {

constexpr double kRequestTimeout = 30.0;

BWError errorFromURLError(const URLError& error)
{
    // The session's own domain and code are kept, so callers can tell these failures from the
    // connector's, which use BWAppEngineConnectorErrorDomain.
    return BWError{error.domain, error.code, error.localizedDescription, {}};
}

} // namespace

QUrl BWAppEngineConnector::baseURL() const
{
    // Callers get their own copy, so a later setBaseURL() does not change a URL already handed
    // out.
    QMutexLocker lock(&m_mutex);
    return m_baseURL;
}

void BWAppEngineConnector::setBaseURL(const QUrl& url)
{
    QMutexLocker lock(&m_mutex);
    m_baseURL = url;
}

QUrl BWAppEngineConnector::urlForPath(const QString& path) const
{
    // Read once, so that the joined address and the checks below use the same base even if another
    // thread sets a new one meanwhile.
    const QUrl base = baseURL();
    // Joined as text rather than resolved, which keeps the base's own path: /v1 and /items give
    // /v1/items. No slash is added between them.
    const QUrl url(base.toString(QUrl::FullyEncoded) + path);
    // A path must not lead elsewhere ("@host", ":port" after a base without a slash, a new scheme).
    const QString scheme = url.scheme().toLower();
    // The parsed result is compared with the base, not the path text. A path without a leading
    // slash after a base that ends in its host would lengthen the host name and is refused here. A
    // base that has user info or lacks a host is refused for each path.
    if (!url.isValid() || (scheme != u"https" && scheme != u"http") || scheme != base.scheme().toLower()
        || url.host() != base.host() || url.port() != base.port() || !url.userInfo().isEmpty()
        || base.host().isEmpty())
        return {};
    return url;
}

void BWAppEngineConnector::addHeaderFields(const BWHeaderFieldDictionary& headerFields, URLRequest& request) const
{
    // Fields are appended and do not replace earlier ones of the same name.
    for (auto it = headerFields.begin(); it != headerFields.end(); ++it)
        request.headerFields.append({it.key().toUtf8(), it.value().toUtf8()});
    // A version of -1 means that no version header is sent. As this runs only for requests with
    // header fields, those without any carry no version either.
    if (apiVersion() != -1)
        request.headerFields.append({QByteArrayLiteral("X-API-Version"), QByteArray::number(quint64(apiVersion()))});
}

// Blocks the calling thread until the session is done. The three output pointers may be null. On
// an empty result the status code is left untouched, so callers should set it beforehand or read
// it only when a body came back.
std::optional<QByteArray> BWAppEngineConnector::sendRequestForPath(const QString& path, const QString& method,
                                                                   const BWHeaderFieldDictionary* headerFields,
                                                                   const QByteArray& bodyData,
                                                                   const QString& contentType,
                                                                   HTTPURLResponse* httpURLResponse,
                                                                   qint64* statusCode, BWError* error) const
{
    // The user default switches logging on from level 9 upwards, even if the connector's own flag
    // is off.
    const bool logging =
        loggingEnabled() || platform::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("logLevel")) > 8;
    if (logging)
        platform::logInfo(QStringLiteral("%1 %2").arg(method, path));

    URLRequest request;
    request.url = urlForPath(path);
    // An empty URL is how urlForPath() refuses a path; nothing has been sent yet.
    if (request.url.isEmpty()) {
        if (error)
            *error = BWError{BWAppEngineConnectorErrorDomain, 0,
                             QCoreApplication::translate("BWAppEngineConnector", "Invalid address for path %1").arg(path),
                             {}};
        return std::nullopt;
    }
    if (headerFields) {
        // A dictionary without the digest stops the request, and so does an empty one. A null
        // pointer skips the check, which is how the short overloads send requests without header
        // fields.
        if (!QV_ASSERT_MSG(headerFields->contains(QStringLiteral("X-API-Digest")),
                           QStringLiteral("No digest for %1 request at %2").arg(method, path))) {
            if (error)
                *error = BWError{BWAppEngineConnectorErrorDomain, 0,
                                 QStringLiteral("No digest for %1 request at %2").arg(method, path), {}};
            return std::nullopt;
        }
        addHeaderFields(*headerFields, request);
    }
    request.httpMethod = method.toUtf8();
    // Without a body the content type is dropped too, even if the caller gave one.
    if (!bodyData.isEmpty()) {
        if (logging)
            platform::logInfo(QStringLiteral("<< %1").arg(QString::fromUtf8(bodyData)));
        request.httpBody = bodyData;
        if (!contentType.isEmpty())
            request.setValue(contentType.toUtf8(), QByteArrayLiteral("Content-Type"));
    }

    // Redirects are off because urlForPath() checks only the first address; following one could
    // take the request and its header fields to another host.
    BWURLSession session(request, nullptr, kRequestTimeout, kBWURLSessionDefaultTimeoutIntervalForResource, 0,
                         /*allowRedirect=*/false, /*disableCaching=*/true);
    // The limit has to be set before the download below, which does not return until it is over.
    session.setMaximumDataLength(maximumBodyLength());
    const BWURLSessionResult result = session.synchronouslyDownloadData();

    // Copied before the error test, so a caller can still see a response that arrived before the
    // transfer failed.
    if (httpURLResponse && result.response())
        *httpURLResponse = *result.response();
    if (result.receivedError()) {
        if (error)
            *error = errorFromURLError(*result.receivedError());
        return std::nullopt;
    }
    // With neither a response nor an error the status is 0, which ends in the status code error
    // below.
    const qint64 status = result.response() ? result.response()->statusCode : 0;
    if (statusCode)
        *statusCode = status;
    const QByteArray body = result.receivedData().value_or(QByteArray());
    // Only 200 counts as success. A 204, for example, sets an error with code 204, although the
    // body is still returned.
    if (status == 200) {
        // Clears the caller's error, so one reused from an earlier request does not look like a
        // new failure.
        if (error)
            *error = BWError{};
        if (logging)
            platform::logInfo(QStringLiteral(">>%1").arg(QString::fromUtf8(body)));
    } else if (error) {
        *error = BWError{BWAppEngineConnectorErrorDomain, status,
                         QCoreApplication::translate("BWAppEngineConnector", "Got status code %1 for path %2")
                             .arg(status)
                             .arg(path),
                         {}};
    }
    // A missing body has become an empty array, so an empty optional keeps its meaning of no
    // usable answer.
    return body;
}

std::optional<QByteArray> BWAppEngineConnector::sendGetRequestForPath(const QString& path, BWError* error) const
{
    // No status is passed back here; a 404 shows only as the code of the error, next to a returned
    // body.
    return sendGetRequestForPath(path, nullptr, nullptr, error);
}

std::optional<QByteArray> BWAppEngineConnector::sendPutRequestForPath(const QString& path, const QByteArray& bodyData,
                                                                      const QString& contentType, BWError* error) const
{
    return sendPutRequestForPath(path, nullptr, bodyData, contentType, nullptr, error);
}

std::optional<QByteArray> BWAppEngineConnector::sendDeleteRequestForPath(const QString& path, BWError* error) const
{
    return sendDeleteRequestForPath(path, nullptr, nullptr, error);
}

std::optional<QByteArray> BWAppEngineConnector::sendGetRequestForPath(const QString& path,
                                                                      const BWHeaderFieldDictionary* headerFields,
                                                                      qint64* statusCode, BWError* error) const
{
    // The empty body and content type mean that neither is set on the request.
    return sendRequestForPath(path, QStringLiteral("GET"), headerFields, {}, {}, statusCode, error);
}

std::optional<QByteArray> BWAppEngineConnector::sendPutRequestForPath(const QString& path,
                                                                      const BWHeaderFieldDictionary* headerFields,
                                                                      const QByteArray& bodyData,
                                                                      const QString& contentType, qint64* statusCode,
                                                                      BWError* error) const
{
    return sendRequestForPath(path, QStringLiteral("PUT"), headerFields, bodyData, contentType, statusCode, error);
}

std::optional<QByteArray> BWAppEngineConnector::sendPostRequestForPath(const QString& path,
                                                                       const BWHeaderFieldDictionary* headerFields,
                                                                       const QByteArray& bodyData,
                                                                       const QString& contentType, qint64* statusCode,
                                                                       BWError* error) const
{
    return sendRequestForPath(path, QStringLiteral("POST"), headerFields, bodyData, contentType, statusCode, error);
}

std::optional<QByteArray> BWAppEngineConnector::sendDeleteRequestForPath(const QString& path,
                                                                         const BWHeaderFieldDictionary* headerFields,
                                                                         qint64* statusCode, BWError* error) const
{
    return sendRequestForPath(path, QStringLiteral("DELETE"), headerFields, {}, {}, statusCode, error);
}

std::optional<QByteArray> BWAppEngineConnector::sendRequestForPath(const QString& path, const QString& method,
                                                                   const BWHeaderFieldDictionary* headerFields,
                                                                   const QByteArray& bodyData,
                                                                   const QString& contentType, qint64* statusCode,
                                                                   BWError* error) const
{
    // The extra null pointer stands for the HTTP response and selects the longer overload; without
    // it this call would recurse into itself.
    return sendRequestForPath(path, method, headerFields, bodyData, contentType, nullptr, statusCode, error);
}
