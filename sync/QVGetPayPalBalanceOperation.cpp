/*
 * Asks PayPal for an account's balances, then for its Pal details, and publishes the balance
 * answer. Without credentials it stops before the first call. The results live under
 * m_resultMutex, apart from the base's lock. The order matters: getPalInfo() runs before the
 * received notification, so whoever handles that can already read palID() and localeID().
 */
#include "sync/QVGetPayPalBalanceOperation.h"

#include "platform/Log.h"
#include "soap/BWXMLParser.h"

#include <QtCore/QCoreApplication>

QVGetPayPalBalanceOperation::QVGetPayPalBalanceOperation(std::shared_ptr<QVPayPalConnection> connector,
                                                         QString accountID)
    : QVGenericPayPalOperation(std::move(connector), std::move(accountID))
{
    setIndeterminate(false);
}

QString QVGetPayPalBalanceOperation::name() const
{
    return QCoreApplication::translate("QVGetPayPalBalanceOperation", "Getting PayPal Account Balance");
}

QString QVGetPayPalBalanceOperation::operationDescription() const
{
    return QCoreApplication::translate("QVGetPayPalBalanceOperation", "Getting PayPal Account Balance");
}

std::shared_ptr<PayPalGetBalanceResponseType> QVGetPayPalBalanceOperation::response() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_response;
}

QString QVGetPayPalBalanceOperation::palID() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_palID;
}

QString QVGetPayPalBalanceOperation::localeID() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_localeID;
}

void QVGetPayPalBalanceOperation::getPalInfo()
{
    const std::shared_ptr<QVPayPalConnection> c = connector();
    const PayPalGetPalDetailsRequestType request;
    // This call bypasses send(), so a failure is neither noted as the operation's download failure
    // nor logged here; both IDs just become null.
    const QByteArray data = c ? c->sendRequest(request) : QByteArray();
    const BWParseResult parsed = bw::xml::parseSOAPResponse<PayPalGetPalDetailsResponseType>(data);
    const auto answer = parsed.ok() ? parsed.objectAs<PayPalGetPalDetailsResponseType>() : nullptr;
    // Locked only now, so that readers do not wait for the network call.
    QMutexLocker lock(&m_resultMutex);
    m_palID = answer ? answer->pal() : QString();
    m_localeID = answer ? answer->locale() : QString();
}

void QVGetPayPalBalanceOperation::mainWithNotifications()
{
    if (!connectorHasCredentials()) {
        platform::logError(QStringLiteral("no password and/or no username for connector"));
        post(kQVDetectedCredetialProblemsNotification, {}, true);
        return;
    }

    PayPalGetBalanceRequestType request;
    request.setReturnAllCurrencies(QStringLiteral("1"));
    const QByteArray data = send(request);
    if (isCancelled())
        return;

    // Only an answer of this call counts; a Fault or a foreign document is no answer.
    const BWParseResult parsed = bw::xml::parseSOAPResponse<PayPalGetBalanceResponseType>(data);
    const auto answer = parsed.ok() ? parsed.objectAs<PayPalGetBalanceResponseType>() : nullptr;
    {
        QMutexLocker lock(&m_resultMutex);
        // Without a usable answer this stores null and so drops an earlier response.
        m_response = answer;
    }

    bool accepted = true;
    if (!answer)
        noteUnreadableAnswer();
    // "SuccessWithWarning" also enters this branch: its errors are logged, but with a balance
    // present no refusal is noted and the balance can still be posted, unless an error has code
    // 10002.
    if (!answer || answer->ack() != QLatin1String("Success")) {
        if (answer && !answer->balance())
            noteRefusal(answer->errorss());
        if (answer && logPayPalErrors(answer->errorss())) {
            post(kQVDetectedCredetialProblemsNotification, {}, true);
            accepted = false;
        }
    }
    // Reached after a refusal too; only missing credentials or a cancellation leave the progress
    // as it was.
    setProgress(1.0);

    getPalInfo();

    if (answer && accepted && answer->balanceTimeStamp() && answer->balance())
        post(kQVGetPayPalBalanceReceivedNotification, {{kQVBalanceKey, QVariant::fromValue(answer)}}, true);
}
