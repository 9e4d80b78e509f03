/*
 * Checks what was entered in the refund sheet and turns it into an operation for PayPal. The
 * amount stays a string and is parsed anew by each call of amount(), so the messages, the
 * confirmation and the operation all judge the same current text. makeOperation repeats the checks
 * itself and does not rely on the caller having asked for validationMessage first.
 */
#include "app/sheets/QVRefundRequest.h"

#include "store/entities/QVLocaleFormatting.h"
#include "sync/QVPayPalRefundTransactionOperation.h"

QVMoneyAmountInput::Result QVRefundRequest::amount() const
{
    return QVMoneyAmountInput::parse(refundAmountString, currencyID);
}

// Only the start of the status counts, with case: "PartiallyRefunded" rules a full refund out,
// while "Completed" or an empty status allows it.
bool QVRefundRequest::canChooseFull(const QString& paymentStatus)
{
    return !paymentStatus.startsWith(QStringLiteral("Partially"));
}

// The initial "0" already gives a message for a partial refund, because parse refuses zero. A full
// refund ignores the text altogether.
QString QVRefundRequest::amountValidationMessage() const
{
    return refundTypeTag == Partial ? amount().error : QString();
}

QString QVRefundRequest::validationMessage() const
{
    if (const QString message = amountValidationMessage(); !message.isEmpty())
        return message;
    if (memoIsTooLong())
        return tr("The memo is %1 characters long; at most %2 are allowed.").arg(memo.size()).arg(kMaxMemoLength);
    return {};
}

QString QVRefundRequest::confirmationTitle() const
{
    if (refundTypeTag == Partial) {
        const QString amountText = qv::format::currencyString(amount().amount.value_or(0.0), currencyID);
        return tr("Are you sure you want to refund %1?").arg(amountText);
    }
    return tr("Are you sure you want to refund the full amount?");
}

std::shared_ptr<QVPayPalRefundTransactionOperation> QVRefundRequest::makeOperation(
    const std::shared_ptr<QVPayPalConnection>& connection) const
{
    if (!validationMessage().isEmpty() || transactionID.isEmpty())
        return nullptr;
    auto operation = QVGenericPayPalOperation::operationWithConnector<QVPayPalRefundTransactionOperation>(
        connection, accountID);
    operation->setTransactionID(transactionID);
    if (refundTypeTag == Partial) {
        operation->setDoFullRefund(false);
        // The check at the top guarantees a value here: a partial refund without a message has an
        // amount.
        operation->setRefundAmount(*amount().amount);
        operation->setCurrencyID(currencyID);
    } else {
        operation->setDoFullRefund(true);
    }
    operation->setMemo(memo);
    return operation;
}

QString QVRefundRequest::failureMessage(const std::shared_ptr<PayPalRefundTransactionResponseType>& response)
{
    if (response) {
        // The first entry of severity "Error" is the one shown; empty entries and other severities
        // are passed over.
        for (const std::shared_ptr<PayPalErrorType>& error : response->errorss()) {
            if (error && error->severityCode() == QStringLiteral("Error"))
                return tr("PayPal responded with the following explanation:\n\n%1\n\n%2")
                    .arg(error->shortMessage(), error->longMessage());
        }
    }
    return tr("PayPal did not give any explanation.");
}

std::vector<std::pair<store::Timestamp, store::Timestamp>> QVRefundRequest::followUpRanges(
    std::optional<store::Timestamp> paymentDate, store::Timestamp now)
{
    // 43,200 seconds in microseconds, 12 hours, which needs 64 bits.
    constexpr qint64 halfDay = 43200LL * 1'000'000;
    std::vector<std::pair<store::Timestamp, store::Timestamp>> ranges;
    if (paymentDate)
        ranges.emplace_back(store::Timestamp{paymentDate->microseconds - halfDay},
                            store::Timestamp{paymentDate->microseconds + halfDay});
    // Without a payment date this is the only range. For a payment less than 24 hours old the two
    // ranges overlap and are not merged.
    ranges.emplace_back(store::Timestamp{now.microseconds - halfDay}, store::Timestamp{now.microseconds + halfDay});
    return ranges;
}
