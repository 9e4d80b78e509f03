/*
 * Pays a list of e-mail addresses in one request and reports the result by notification. The
 * record set before queuing is checked, turned into a request with one item per address and sent;
 * the parsed answer is then stored behind a mutex, its errors are logged and its timestamp is
 * written back into the record. Observers get that same record, so they can pass it on for
 * matching with the transaction that a later search returns. A failed check or a cancelled call
 * ends the run without a notification.
 */
#include "sync/QVPayPalMassPayOperation.h"

#include "kit/StringExtensions.h"
#include "platform/Assert.h"
#include "platform/Log.h"
#include "soap/BWXMLParser.h"
#include "soap/BWXMLWriter.h"
#include "store/entities/CurrencyValues.h"

#include <QtCore/QCoreApplication>

namespace {

// A broken precondition: the window must not queue a payment without it.
#define QV_MASSPAY_REQUIRE(cond, text)                                                               \
    ((cond) ? true : (platform::handleAssertionFailure(__FILE__, __LINE__, #cond, QStringLiteral(text)), false))

// Called once per item when the record has no ID, so two receivers in one request get different
// IDs.
QString newUniqueID()
{
    return bw::string::UUID().left(28);
}

} // namespace

QVPayPalMassPayOperation::QVPayPalMassPayOperation(std::shared_ptr<QVPayPalConnection> connector, QString accountID)
    : QVGenericPayPalOperation(std::move(connector), std::move(accountID))
{
    // Progress has a known end: it is set to 1.0 once the answer has been handled.
    setIndeterminate(false);
}

QString QVPayPalMassPayOperation::name() const
{
    return QCoreApplication::translate("QVPayPalMassPayOperation", "Send Money");
}

QString QVPayPalMassPayOperation::operationDescription() const
{
    return QCoreApplication::translate("QVPayPalMassPayOperation", "Send Money");
}

// Replaces characters one for one before wrapping, so a Windows line break becomes two blanks:
// "a\r\nb" turns into "a  b". The CDATA wrapping must come last, as the text is markup from then
// on.
QString QVPayPalMassPayOperation::prepareUserEnteredString(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\t'), QStringLiteral("    "));
    return bw::string::cdataString(line);
}

QString QVPayPalMassPayOperation::amountText(double amount, const QString& currencyID)
{
    // The precision comes from the currency and the decimal point does not depend on the user's
    // locale: 12.5 gives "12.50" in USD and "13" would be the form of a whole amount in JPY.
    return QString::asprintf("%.*f", qv::currency::decimalsForCurrency(currencyID), amount);
}

std::shared_ptr<PayPalMassPayRequestType> QVPayPalMassPayOperation::massPayRequest() const
{
    // Needs a non-null record. A missing amount would be written as zero here, which is why
    // mainWithNotifications checks for one before it calls this.
    const QVMassPayInfo& info = *m_massPayInfo;
    auto request = PayPalMassPayRequestType::create();
    request->setEmailSubject(prepareUserEnteredString(info.subject()));
    request->setReceiverType(QStringLiteral("EmailAddress"));
    const QString note = prepareUserEnteredString(info.message());
    const QString amount = amountText(info.amount().value_or(0.0), info.currencyID());
    for (const QString& email : info.receiverEmails()) {
        auto item = PayPalMassPayRequestItemType::create();
        item->setNote(note);
        item->setReceiverEmail(email);
        // An ID set in the record goes into all items of the request.
        item->setUniqueId(info.uniqueID().isEmpty() ? newUniqueID() : info.uniqueID());
        auto itemAmount = PayPalBasicAmountType::create();
        itemAmount->setCurrencyID(info.currencyID());
        itemAmount->setContents(amount);
        item->setAmount(itemAmount);
        request->addMassPayItem(item);
    }
    return request;
}

std::shared_ptr<PayPalMassPayResponseType> QVPayPalMassPayOperation::response() const
{
    QMutexLocker lock(&m_responseMutex);
    return m_response;
}

void QVPayPalMassPayOperation::mainWithNotifications()
{
    const std::shared_ptr<QVMassPayInfo> info = m_massPayInfo;
    // The null check must stay first: the later conditions dereference the record and are skipped
    // when it fails.
    if (!QV_ASSERT(info) || !QV_MASSPAY_REQUIRE(!info->receiverEmails().isEmpty(), "no receiver email address(es)")
        || !QV_MASSPAY_REQUIRE(!info->currencyID().isEmpty(), "currency id")
        || !QV_MASSPAY_REQUIRE(info->amount().has_value(), "no amount"))
        return;

    const auto request = massPayRequest();
    const QByteArray data = send(*request);
    if (isCancelled())
        return;

    // Only an answer of this call tells whether money moved: a Fault, another call's answer or no
    // document at all is a failure.
    const BWParseResult parsed = bw::xml::parseSOAPResponse<PayPalMassPayResponseType>(data);
    const auto answer = parsed.ok() ? parsed.objectAs<PayPalMassPayResponseType>() : nullptr;
    {
        // Stored before the notification is posted, so an observer that calls response() sees this
        // answer. The lock covers readers on other threads.
        QMutexLocker lock(&m_responseMutex);
        m_response = answer;
    }
    bool credentialsRefused = false;
    if (answer && answer->ack() != QLatin1String("Success")) {
        const auto errors = answer->errorss();
        bool otherErrors = false;
        for (const auto& error : errors) {
            if (!error)
                continue;
            // This code leaves the error envelope alone. Any other error sets it below, and the
            // envelope then carries the whole list, including a 10002 among them.
            if (error->errorCode() == QLatin1String("10002")) {
                platform::logError(QStringLiteral("Wrong credentials? mass pay ERROR: [%1] %2 (%3)")
                                       .arg(logText(error->errorCode()), logText(error->longMessage()),
                                            logText(error->shortMessage())));
                credentialsRefused = true;
            } else {
                platform::logError(QStringLiteral("mass pay ERROR from eBay: [%1] %2 (%3)")
                                       .arg(logText(error->errorCode()), logText(error->longMessage()),
                                            logText(error->shortMessage())));
                platform::logError(QStringLiteral("faulty request: %1").arg(bw::xml::xmlRequest(*request)));
                otherErrors = true;
            }
        }
        if (otherErrors)
            setErrorEnvelope(QVErrorEnvelope::errorEnvelopeWithPayPalErrors(errors, name()));
    }
    setProgress(1.0);
    // QVPayPalTransactionFactory::matchMassPayment compares this time with a transaction's date
    // and passes over a record that has none.
    if (answer)
        info->setResponseTimestamp(answer->timestamp());

    QVariantMap userInfo{{kQVMassPayInfoKey, QVariant::fromValue(info)}};
    if (answer)
        userInfo.insert(kQVMassPayResponseKey, QVariant::fromValue(answer));
    const bool success = answer && !credentialsRefused && answer->errorss().isEmpty();
    post(success ? kQVMassPaySuccessNotification : kQVMassPayFailNotification, userInfo, true);
}
