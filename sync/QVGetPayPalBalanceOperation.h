#pragma once
// Fetches an account's balances in all its currencies and its PayPal ID. The one operation that
// reports refused API credentials.

#include "soap/paypal_types/PayPalOperationTypes.h"
#include "sync/QVGenericPayPalOperation.h"

// Object: the operation; user info kQVBalanceKey = std::shared_ptr<PayPalGetBalanceResponseType>.
inline const QString kQVGetPayPalBalanceReceivedNotification = QStringLiteral("QVGetPayPalBalanceReceived");
inline const QString kQVBalanceKey = QStringLiteral("balance");
// Object: the operation; no user info.
inline const QString kQVDetectedCredetialProblemsNotification = QStringLiteral("kQVDetectedCredetialProblemsNotification");

class QVGetPayPalBalanceOperation : public QVGenericPayPalOperation {
public:
    QVGetPayPalBalanceOperation(std::shared_ptr<QVPayPalConnection> connector, QString accountID);

    QString className() const override { return QStringLiteral("QVGetPayPalBalanceOperation"); }
    QString name() const override;
    QString operationDescription() const override;

    // Asks GetPalDetails and keeps Pal and Locale; nothing of a failed call is kept.
    void getPalInfo();

    std::shared_ptr<PayPalGetBalanceResponseType> response() const;
    QString palID() const;
    QString localeID() const;

protected:
    void mainWithNotifications() override;

private:
    mutable QMutex m_resultMutex;
    std::shared_ptr<PayPalGetBalanceResponseType> m_response;
    QString m_palID;
    QString m_localeID;
};
