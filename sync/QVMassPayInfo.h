#pragma once
// The description of one mass payment: filled by the send-money window on the main thread, given
// its response time by the mass-payment operation before the outcome is posted, and kept by the
// transaction factory until a search result matches it.

#include "soap/BWDate.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class QVMassPayInfo {
public:
    // Each receiver gets this much; none until the window sets it.
    std::optional<double> amount() const { return m_amount; }
    void setAmount(std::optional<double> amount) { m_amount = amount; }
    const QString& currencyID() const { return m_currencyID; }
    void setCurrencyID(const QString& currencyID) { m_currencyID = currencyID; }
    // The subject of the e-mail PayPal sends to the receivers.
    const QString& subject() const { return m_subject; }
    void setSubject(const QString& subject) { m_subject = subject; }
    // The note to every receiver.
    const QString& message() const { return m_message; }
    void setMessage(const QString& message) { m_message = message; }
    const QStringList& receiverEmails() const { return m_receiverEmails; }
    QStringList& receiverEmails() { return m_receiverEmails; }
    void setReceiverEmails(const QStringList& receiverEmails) { m_receiverEmails = receiverEmails; }
    const QString& transactionID() const { return m_transactionID; }
    void setTransactionID(const QString& transactionID) { m_transactionID = transactionID; }
    // When set, the UniqueId of every request item.
    const QString& uniqueID() const { return m_uniqueID; }
    void setUniqueID(const QString& uniqueID) { m_uniqueID = uniqueID; }
    // The Timestamp of PayPal's answer.
    std::optional<BWDate> responseTimestamp() const { return m_responseTimestamp; }
    void setResponseTimestamp(std::optional<BWDate> responseTimestamp) { m_responseTimestamp = responseTimestamp; }

    QString description() const;

private:
    std::optional<double> m_amount;
    QString m_currencyID;
    QString m_subject;
    QString m_message;
    QStringList m_receiverEmails;
    QString m_transactionID;
    QString m_uniqueID;
    std::optional<BWDate> m_responseTimestamp;
};
