#pragma once
// A small blocking REST client: GET, PUT, POST and DELETE to paths under one base address, over the
// program's HTTP client. Requests with header fields must carry "X-API-Digest" (computed by the
// caller); every status other than 200 is an error. Meant for background threads.

#include "kit/BWError.h"
#include "soap/BWURLSession.h"
#include "soap/URLRequest.h"

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <atomic>
#include <optional>

inline const QString BWAppEngineConnectorErrorDomain = QStringLiteral("BWAppEngineConnectorErrorDomain");

using BWHeaderFieldDictionary = QMap<QString, QString>;

class BWAppEngineConnector {
public:
    BWAppEngineConnector() = default;

    bool loggingEnabled() const { return m_loggingEnabled; }
    void setLoggingEnabled(bool enabled) { m_loggingEnabled = enabled; }
    QUrl baseURL() const;
    void setBaseURL(const QUrl& url);
    // -1: no "X-API-Version" header.
    qint64 apiVersion() const { return m_apiVersion; }
    void setApiVersion(qint64 version) { m_apiVersion = version; }
    // Answers longer than this fail as transport errors instead of filling memory.
    qint64 maximumBodyLength() const { return m_maximumBodyLength; }
    void setMaximumBodyLength(qint64 bytes) { m_maximumBodyLength = bytes; }

    // The full form. headerFields null: no header at all. The result is the received body, also
    // for a status other than 200 (with the error set); none on a transport error or a refused
    // request. Every out-argument may be null.
    std::optional<QByteArray> sendRequestForPath(const QString& path, const QString& method,
                                                 const BWHeaderFieldDictionary* headerFields,
                                                 const QByteArray& bodyData, const QString& contentType,
                                                 HTTPURLResponse* httpURLResponse, qint64* statusCode,
                                                 BWError* error) const;

    std::optional<QByteArray> sendGetRequestForPath(const QString& path, BWError* error) const;
    std::optional<QByteArray> sendPutRequestForPath(const QString& path, const QByteArray& bodyData,
                                                    const QString& contentType, BWError* error) const;
    std::optional<QByteArray> sendDeleteRequestForPath(const QString& path, BWError* error) const;
    std::optional<QByteArray> sendGetRequestForPath(const QString& path, const BWHeaderFieldDictionary* headerFields,
                                                    qint64* statusCode, BWError* error) const;
    std::optional<QByteArray> sendPutRequestForPath(const QString& path, const BWHeaderFieldDictionary* headerFields,
                                                    const QByteArray& bodyData, const QString& contentType,
                                                    qint64* statusCode, BWError* error) const;
    std::optional<QByteArray> sendPostRequestForPath(const QString& path, const BWHeaderFieldDictionary* headerFields,
                                                     const QByteArray& bodyData, const QString& contentType,
                                                     qint64* statusCode, BWError* error) const;
    std::optional<QByteArray> sendDeleteRequestForPath(const QString& path, const BWHeaderFieldDictionary* headerFields,
                                                       qint64* statusCode, BWError* error) const;
    std::optional<QByteArray> sendRequestForPath(const QString& path, const QString& method,
                                                 const BWHeaderFieldDictionary* headerFields,
                                                 const QByteArray& bodyData, const QString& contentType,
                                                 qint64* statusCode, BWError* error) const;

    // Adds every field (adding, not replacing), then "X-API-Version" unless the version is -1.
    void addHeaderFields(const BWHeaderFieldDictionary& headerFields, URLRequest& request) const;

    // The address a path gives: the base address's text followed directly by the path. Empty when
    // the result is not an http(s) address on the base address's scheme, host and port.
    QUrl urlForPath(const QString& path) const;

private:
    std::atomic<bool> m_loggingEnabled{false};
    mutable QMutex m_mutex;
    QUrl m_baseURL;
    std::atomic<qint64> m_apiVersion{-1};
    std::atomic<qint64> m_maximumBodyLength{kBWURLSessionDefaultMaximumDataLength};
};
