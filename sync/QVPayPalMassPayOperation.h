#pragma once
// Sends the same amount to one or more e-mail addresses in one MassPay call. The send-money window
// fills the record, queues the operation and observes its outcome.

#include "soap/paypal_types/PayPalOperationTypes.h"
#include "sync/QVGenericPayPalOperation.h"
#include "sync/QVMassPayInfo.h"

// Object: the operation; user info "info" = std::shared_ptr<QVMassPayInfo> and "response" =
// std::shared_ptr<PayPalMassPayResponseType> (absent from the failure when no answer of this call came back).
inline const QString kQVMassPaySuccessNotification = QStringLiteral("QVMassPaySuccessNotification");
inline const QString kQVMassPayFailNotification = QStringLiteral("QVMassPayFailNotification");
inline const QString kQVMassPayInfoKey = QStringLiteral("info");
inline const QString kQVMassPayResponseKey = QStringLiteral("response");

class QVPayPalMassPayOperation : public QVGenericPayPalOperation {
public:
    QVPayPalMassPayOperation(std::shared_ptr<QVPayPalConnection> connector, QString accountID);

    QString className() const override { return QStringLiteral("QVPayPalMassPayOperation"); }
    QString name() const override;
    QString operationDescription() const override;

    // Text a user typed, made safe for one element: line breaks become blanks, tabs four blanks, all
    // of it inside CDATA sections.
    static QString prepareUserEnteredString(const QString& text);
    // The amount text: no decimals for currencies that have none, else two.
    static QString amountText(double amount, const QString& currencyID);

    // The request the operation sends (new unique IDs each time unless the record has one).
    std::shared_ptr<PayPalMassPayRequestType> massPayRequest() const;

    const std::shared_ptr<QVMassPayInfo>& massPayInfo() const { return m_massPayInfo; }
    void setMassPayInfo(std::shared_ptr<QVMassPayInfo> info) { m_massPayInfo = std::move(info); }
    std::shared_ptr<PayPalMassPayResponseType> response() const;

protected:
    void mainWithNotifications() override;

private:
    std::shared_ptr<QVMassPayInfo> m_massPayInfo = std::make_shared<QVMassPayInfo>();
    mutable QMutex m_responseMutex;
    std::shared_ptr<PayPalMassPayResponseType> m_response;
};
