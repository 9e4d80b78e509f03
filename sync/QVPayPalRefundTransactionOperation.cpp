/*
 * Sends one refund request built from the fields set beforehand and posts whether it succeeded.
 * The fields have no lock, so they must be complete before the operation is queued; the answer has
 * one, because response() may be called from another thread. A cancelled call posts nothing.
 */
#include "sync/QVPayPalRefundTransactionOperation.h"

#include "soap/BWXMLParser.h"
#include "store/entities/CurrencyValues.h"

#include <QtCore/QCoreApplication>

QVPayPalRefundTransactionOperation::QVPayPalRefundTransactionOperation(std::shared_ptr<QVPayPalConnection> connector,
                                                                       QString accountID)
    : QVGenericPayPalOperation(std::move(connector), std::move(accountID))
{
    setIndeterminate(false);
}

QString QVPayPalRefundTransactionOperation::name() const
{
    return QCoreApplication::translate("QVPayPalRefundTransactionOperation", "Refund Transaction");
}

QString QVPayPalRefundTransactionOperation::operationDescription() const
{
    return QCoreApplication::translate("QVPayPalRefundTransactionOperation", "Refund Transaction");
}

// The width of six is a minimum: 5.5 USD gives "  5.50" with two leading blanks, 1200 JPY gives "
// 1200", and a longer number is not cut.
QString QVPayPalRefundTransactionOperation::amountText(double amount, const QString& currencyID)
{
    // PayPal refuses decimals in an amount of a currency that has none.
    return QString::asprintf("%6.*f", qv::currency::decimalsForCurrency(currencyID), amount);
}

std::shared_ptr<PayPalRefundTransactionRequestType> QVPayPalRefundTransactionOperation::refundRequest() const
{
    auto request = PayPalRefundTransactionRequestType::create();
    request->setTransactionID(m_transactionID);
    // A full refund sends no amount, so the amount and currency fields are ignored. A partial one
    // needs both.
    if (m_doFullRefund) {
        request->setRefundType(QStringLiteral("Full"));
    } else {
        request->setRefundType(QStringLiteral("Partial"));
        auto amount = PayPalBasicAmountType::create();
        amount->setCurrencyID(m_currencyID);
        amount->setContents(amountText(m_refundAmount, m_currencyID));
        request->setAmount(amount);
    }
    request->setMemo(m_memo);
    return request;
}

std::shared_ptr<PayPalRefundTransactionResponseType> QVPayPalRefundTransactionOperation::response() const
{
    QMutexLocker lock(&m_responseMutex);
    return m_response;
}

void QVPayPalRefundTransactionOperation::mainWithNotifications()
{
    const auto request = refundRequest();
    const QByteArray data = send(*request);
    if (isCancelled())
        return;

    // Only an answer of this call tells whether money moved: a Fault, another call's answer or no
    // document at all is a failure.
    const BWParseResult parsed = bw::xml::parseSOAPResponse<PayPalRefundTransactionResponseType>(data);
    const auto answer = parsed.ok() ? parsed.objectAs<PayPalRefundTransactionResponseType>() : nullptr;
    {
        QMutexLocker lock(&m_responseMutex);
        // Null when the call failed, which also clears an earlier answer. It is stored before
        // posting so that observers can read it through response().
        m_response = answer;
    }
    bool credentialsRefused = false;
    // The errors are logged only for an answer whose ack is not "Success"; the result tells
    // whether the credentials were refused.
    if (answer && answer->ack() != QLatin1String("Success"))
        credentialsRefused = logPayPalErrors(answer->errorss());
    setProgress(1.0);

    // Success needs an answer without errors. All other outcomes fall through to the failure
    // below, which carries the answer if there is one.
    if (answer && !credentialsRefused && answer->errorss().isEmpty()) {
        post(kQVRefundTransactionSuccessNotification, {{kQVResponseKey, QVariant::fromValue(answer)}}, true);
        return;
    }
    QVariantMap info;
    if (answer)
        info.insert(kQVResponseKey, QVariant::fromValue(answer));
    post(kQVRefundTransactionFailNotification, info, true);
}
