#pragma once
// A connection whose answers a test scripts: each call hands the request to a function that
// returns the answer bytes. Records the plain XML of every request, in order.

#include "sync/QVPayPalConnection.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <functional>

class BWTypeInfo;

namespace quorvel::test {

class ScriptedPayPalConnection : public QVPayPalConnection {
public:
    using Answer = std::function<QByteArray(const BWGeneratedObject& request)>;

    explicit ScriptedPayPalConnection(Answer answer, QString username = QStringLiteral("api_user"),
                                      QString password = QStringLiteral("secret-password"));

    QString username() const override { return m_username; }
    QString password() const override { return m_password; }
    QByteArray sendRequest(const BWGeneratedObject& request) override;

    // The plain XML of every request sent so far.
    QStringList requests() const;
    int callCount() const;

private:
    Answer m_answer;
    QString m_username;
    QString m_password;
    mutable QMutex m_mutex;
    QStringList m_requests;
};

// A SOAP answer whose body holds the given XML.
QByteArray soapAnswer(const QString& bodyContent);
// <Name xmlns="urn:ebay:api:PayPalAPI"><Timestamp>..</Timestamp><Ack>ack</Ack>errors extra</Name>
QByteArray payPalAnswer(const QString& elementName, const QString& ack, const QString& extra = {},
                        const QList<std::pair<QString, QString>>& errors = {},
                        const QString& timestamp = QStringLiteral("2009-06-01T12:00:00Z"));
// A SOAP Fault.
QByteArray soapFault(const QString& faultString = QStringLiteral("Internal error"));

} // namespace quorvel::test
