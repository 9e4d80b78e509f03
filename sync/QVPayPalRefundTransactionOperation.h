#pragma once
// Refunds one transaction in full or in part. The refund sheet fills and queues it and observes
// its outcome.

#include "soap/paypal_types/PayPalOperationTypes.h"
#include "sync/QVGenericPayPalOperation.h"

// Object: the operation; user info "response" = std::shared_ptr<PayPalRefundTransactionResponseType>
// (absent from the failure when no answer of this call came back).
inline const QString kQVRefundTransactionSuccessNotification = QStringLiteral("QVRefundTransactionSuccessNotification");
inline const QString kQVRefundTransactionFailNotification = QStringLiteral("QVRefundTransactionFailNotification");
inline const QString kQVResponseKey = QStringLiteral("response");

class QVPayPalRefundTransactionOperation : public QVGenericPayPalOperation {
public:
    QVPayPalRefundTransactionOperation(std::shared_ptr<QVPayPalConnection> connector, QString accountID);

    QString className() const override { return QStringLiteral("QVPayPalRefundTransactionOperation"); }
    QString name() const override;
    QString operationDescription() const override;

    // The request the operation sends.
    std::shared_ptr<PayPalRefundTransactionRequestType> refundRequest() const;
    // The amount text of a partial refund: the currency's decimals (two, none for HUF, JPY and TWD),
    // padded with blanks to six characters.
    static QString amountText(double amount, const QString& currencyID);

    // Set by the refund sheet before queuing.
    bool doFullRefund() const { return m_doFullRefund; }
    void setDoFullRefund(bool doFullRefund) { m_doFullRefund = doFullRefund; }
    double refundAmount() const { return m_refundAmount; }
    void setRefundAmount(double refundAmount) { m_refundAmount = refundAmount; }
    const QString& transactionID() const { return m_transactionID; }
    void setTransactionID(const QString& transactionID) { m_transactionID = transactionID; }
    const QString& currencyID() const { return m_currencyID; }
    void setCurrencyID(const QString& currencyID) { m_currencyID = currencyID; }
    const QString& memo() const { return m_memo; }
    void setMemo(const QString& memo) { m_memo = memo; }

    std::shared_ptr<PayPalRefundTransactionResponseType> response() const;

protected:
    void mainWithNotifications() override;

private:
    bool m_doFullRefund = false;
    double m_refundAmount = 0.0;
    QString m_transactionID;
    QString m_currencyID;
    QString m_memo;
    mutable QMutex m_responseMutex;
    std::shared_ptr<PayPalRefundTransactionResponseType> m_response;
};
