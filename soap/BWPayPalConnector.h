#pragma once
// One PayPal API endpoint with one API identity: writes a request object as the PayPal SOAP
// envelope, posts it with the blocking HTTP client and hands back the raw answer bytes, or nothing
// after a transport error. It neither parses nor judges the answer. Several threads may send
// through one connector at once; each call reads the settings once.

#include "soap/BWURLSession.h"
#include "soap/paypal_types/PayPalDataTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <mutex>
#include <optional>

// The longest a whole call may take, however steadily the answer trickles in.
inline constexpr double kBWPayPalConnectorDefaultTotalTimeoutInterval = 300.0;

// PayPal's answers are at most a few hundred kilobytes; a larger one is refused without reading the
// rest, so that a broken or hostile service cannot fill the memory.
inline constexpr qint64 kBWPayPalConnectorMaximumAnswerLength = 16LL * 1024 * 1024;

// How one call went at the transport level, for telling the user why a download failed.
struct BWPayPalCallOutcome {
    std::optional<URLError> error; // none when an answer came, whatever its status
    int statusCode = 0;            // of the answer; 0 when none came
    bool timedOut = false;         // the error is one of the time-outs
    bool tooLarge = false;         // the answer was longer than kBWPayPalConnectorMaximumAnswerLength
};

class BWPayPalConnector {
public:
    BWPayPalConnector(const QString& apiURL, qint64 apiVersion); // initWithAPIURL:apiVersion:

    // Method "POST" and the SOAP content type.
    static void setHeaderFieldsForRequest(URLRequest& request);

    // Sends with the connector's credentials. User name and password must be set.
    std::optional<QByteArray> sendRequest(const BWGeneratedObject& request,
                                          BWPayPalCallOutcome* outcome = nullptr) const;
    std::optional<QByteArray> sendRequest(const BWGeneratedObject& request, const PayPalUserIdPasswordType& credentials,
                                          BWPayPalCallOutcome* outcome = nullptr) const;
    // Posts an envelope as it stands; the log gets it with the password and signature masked.
    std::optional<QByteArray> sendRequestString(const QString& requestString) const;

    static void appendLine(const QString& line, int indentLevel, QString& text);

    QString username() const;
    void setUsername(const QString& username);
    QString password() const;
    void setPassword(const QString& password);
    QString signature() const; // empty: none
    void setSignature(const QString& signature);
    QString APIURL() const;
    void setAPIURL(const QString& apiURL);
    qint64 apiVersion() const;
    void setApiVersion(qint64 apiVersion);
    bool loggingEnabled() const;
    void setLoggingEnabled(bool enabled);

    // Transport settings beyond the API identity; tests shorten the wait and trust their own CA.
    double timeoutIntervalForRequest() const;
    void setTimeoutIntervalForRequest(double seconds);
    double totalTimeoutInterval() const;
    void setTotalTimeoutInterval(double seconds);
    QByteArray additionalTrustedCertificates() const;
    void setAdditionalTrustedCertificates(const QByteArray& pem);

private:
    struct Settings {
        QString username, password, signature, apiURL;
        qint64 apiVersion = 0;
        bool loggingEnabled = false;
        double timeoutIntervalForRequest = kBWURLSessionDefaultTimeoutIntervalForRequest;
        double totalTimeoutInterval = kBWPayPalConnectorDefaultTotalTimeoutInterval;
        QByteArray additionalTrustedCertificates;
    };
    Settings settings() const;
    std::optional<QByteArray> send(const Settings& settings, const QString& envelope, const QString& maskedEnvelope,
                                   BWPayPalCallOutcome* outcome = nullptr) const;

    mutable std::mutex m_mutex;
    Settings m_settings;
};
