#pragma once
// The rules of the refund sheet without a window: which refund types may be chosen, the amount and
// memo checks, the confirmation, the operation queued, the explanation of a failure and the two
// downloads after a success.

#include "app/sheets/QVMoneyAmountInput.h"
#include "store/persistence/Value.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PayPalRefundTransactionResponseType;
class QVPayPalConnection;
class QVPayPalRefundTransactionOperation;

class QVRefundRequest {
    Q_DECLARE_TR_FUNCTIONS(QVRefundRequest)

public:
    enum RefundType : int { Full = 0, Partial = 1 };
    static constexpr int kMaxMemoLength = 250; // UTF-16 units

    QString transactionID;
    QString accountID;
    QString currencyID; // of the transaction's gross amount
    int refundTypeTag = Full;
    QString refundAmountString = QStringLiteral("0");
    QString memo;

    // A transaction that was already refunded in part can only be refunded in part again.
    static bool canChooseFull(const QString& paymentStatus);

    // The partial amount read in the user's locale (an error message when it is not usable).
    QVMoneyAmountInput::Result amount() const;
    // Why the partial amount cannot be sent, for the sheet's message line; empty when it can (or the
    // refund is full).
    QString amountValidationMessage() const;
    // What the sheet's message line shows: the amount's problem, else a memo that is too long.
    QString validationMessage() const;
    bool memoIsTooLong() const { return memo.size() > kMaxMemoLength; }

    // The confirmation's headline.
    QString confirmationTitle() const;

    // The operation for this request; nothing while the request is not valid.
    std::shared_ptr<QVPayPalRefundTransactionOperation> makeOperation(
        const std::shared_ptr<QVPayPalConnection>& connection) const;

    // The message of the failure alert for PayPal's answer (which may be missing).
    static QString failureMessage(const std::shared_ptr<PayPalRefundTransactionResponseType>& response);

    // The downloads after a success: 12 hours on either side of the payment date, then of now.
    static std::vector<std::pair<store::Timestamp, store::Timestamp>> followUpRanges(
        std::optional<store::Timestamp> paymentDate, store::Timestamp now);
};
