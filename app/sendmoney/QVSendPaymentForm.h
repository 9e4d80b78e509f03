#pragma once
// The rules of the send-money window without a window: the currencies offered, the amount and
// receiver checks, the fee estimate, the confirmation, the payment record queued, the explanation of
// a failure and the download after a success.

#include "app/sendmoney/QVMassPayFees.h"
#include "app/sendmoney/QVPayeeSearch.h"
#include "app/sheets/QVMoneyAmountInput.h"
#include "store/persistence/Value.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <utility>

class PayPalMassPayResponseType;
class QVMassPayInfo;

class QVSendPaymentForm {
    Q_DECLARE_TR_FUNCTIONS(QVSendPaymentForm)

public:
    QString currencyCode; // empty: none chosen
    QString amountString;
    QString receiversText; // the token field's text
    QString subject;
    QString message;

    // The display names of all supported currencies, sorted ignoring case.
    static QStringList supportedCurrencyNames();
    static QString currencyNameForCode(const QString& code);
    // The code whose display name this is; empty for none.
    static QString currencyCodeForName(const QString& name);
    // The account's primary balance currency when it is supported, else "USD".
    static QString preselectedCurrencyCode(const QString& primaryBalanceCurrencyID);

    QVMoneyAmountInput::Result amount() const;
    QString feeEstimateString(const QVMassPayFees& fees) const;
    QVPayeeSearch::Resolution receivers(const QVPayeeSearch& search) const;

    // Why Send cannot go on, for the window's message line; empty when it can.
    QString validationMessage(const QVPayeeSearch& search) const;

    // The confirmation for these receivers: headline and message.
    std::pair<QString, QString> confirmation(const QList<QVPayeeEntry>& receivers) const;

    // The payment record; nothing while the form is not valid.
    std::shared_ptr<QVMassPayInfo> makeMassPayInfo(const QVPayeeSearch& search) const;

    // The message of the failure alert for PayPal's answer (which may be missing).
    static QString failureMessage(const std::shared_ptr<PayPalMassPayResponseType>& response);

    // The download after a success: 12 hours on either side of now.
    static std::pair<store::Timestamp, store::Timestamp> followUpRange(store::Timestamp now);

    // At most this many addresses are listed in the confirmation; the rest are counted.
    static constexpr int kListedReceivers = 25;
};
