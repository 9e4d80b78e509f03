#pragma once
// The values that travel through the blocking HTTP client: what is sent, what came back, and why a
// request failed.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrl>

using HTTPHeaderFields = QList<QPair<QByteArray, QByteArray>>;

// Looks a header field up by name, ignoring case; empty when absent.
QByteArray valueForHTTPHeaderField(const HTTPHeaderFields& fields, const QByteArray& name);

struct URLRequest {
    QUrl url;
    QByteArray httpMethod = "GET";
    HTTPHeaderFields headerFields; // sent in this order
    QByteArray httpBody;
    // When above 0, replaces the session's request time-out (longest wait for further data).
    double timeoutInterval = 0;
    // PEM certificates trusted for this request besides the system's certificate store.
    QByteArray additionalTrustedCertificates;

    void setValue(const QByteArray& value, const QByteArray& headerField); // replaces a field of that name
    QByteArray value(const QByteArray& headerField) const { return valueForHTTPHeaderField(headerFields, headerField); }
};

// The PEM certificates in the file that the environment variable names (a CA made for one run, so
// that a test service is trusted), read at every call; empty when the variable is unset. A file
// without a certificate, or too large for one, adds nothing and the reason is logged: only the
// system's certificates are trusted then.
QByteArray additionalTrustedCertificatesNamedBy(const char* variable);

struct HTTPURLResponse {
    QUrl url; // where the answer came from (after redirects that were followed)
    int statusCode = 0;
    HTTPHeaderFields headerFields; // of the final answer, in the order received

    QByteArray value(const QByteArray& headerField) const { return valueForHTTPHeaderField(headerFields, headerField); }
};

// Domain of the errors that the transport (libcurl) reports; the code is its CURLcode.
inline constexpr const char* kURLTransportErrorDomain = "libcurl";

struct URLError {
    QString domain;
    qint64 code = 0;
    QString localizedDescription;
};
