/*
 * Holds the logic behind the send-money form: currency choices, parsing, validation, the
 * confirmation texts and the request to send. Amount and receivers are kept as typed text and
 * parsed again on each call, so the results follow the fields without any refresh.
 * validationMessage() is the gate: makeMassPayInfo() runs it first and builds nothing unless it
 * returns an empty text. The remaining functions word a failed response and give the time range
 * for the follow-up.
 */
#include "app/sendmoney/QVSendPaymentForm.h"

#include "soap/paypal_types/PayPalOperationTypes.h"
#include "store/entities/CurrencyValues.h"
#include "store/entities/QVLocaleFormatting.h"
#include "sync/QVMassPayInfo.h"

#include <algorithm>

QStringList QVSendPaymentForm::supportedCurrencyNames()
{
    QStringList names = qv::currency::supportedCurrencies().values();
    // The map yields its values in the order of their codes, so the names need a sort of their
    // own.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QString QVSendPaymentForm::currencyNameForCode(const QString& code)
{
    return qv::currency::supportedCurrencies().value(code);
}

// The reverse of currencyNameForCode(), by linear search. The name must match exactly, including
// case; an unknown name gives an empty code, which validationMessage() reports as no currency
// chosen.
QString QVSendPaymentForm::currencyCodeForName(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QMap<QString, QString>& currencies = qv::currency::supportedCurrencies();
    for (auto it = currencies.constBegin(); it != currencies.constEnd(); ++it)
        if (it.value() == name)
            return it.key();
    return {};
}

QString QVSendPaymentForm::preselectedCurrencyCode(const QString& primaryBalanceCurrencyID)
{
    // An empty or unsupported code falls back to USD, so the form starts with a currency.
    if (qv::currency::supportedCurrencies().contains(primaryBalanceCurrencyID))
        return primaryBalanceCurrencyID;
    return QStringLiteral("USD");
}

QVMoneyAmountInput::Result QVSendPaymentForm::amount() const
{
    return QVMoneyAmountInput::parse(amountString, currencyCode);
}

QString QVSendPaymentForm::feeEstimateString(const QVMassPayFees& fees) const
{
    const QVMoneyAmountInput::Result parsed = amount();
    // Text that does not parse gives no estimate; its error is left to validationMessage().
    return parsed.ok() ? fees.feeEstimateString(*parsed.amount, currencyCode) : QString();
}

QVPayeeSearch::Resolution QVSendPaymentForm::receivers(const QVPayeeSearch& search) const
{
    return search.resolveAll(receiversText);
}

// Reports only the first problem, in the order currency, amount, receivers. The currency comes
// first because the amount is parsed for it. An empty result means that the form can be sent.
QString QVSendPaymentForm::validationMessage(const QVPayeeSearch& search) const
{
    if (currencyCode.isEmpty())
        return tr("Please choose a currency.");
    if (const QVMoneyAmountInput::Result parsed = amount(); !parsed.ok())
        return parsed.error;
    const QVPayeeSearch::Resolution resolution = receivers(search);
    // Only the first refused token is named, cut to 80 characters to keep the message short.
    if (!resolution.refused.isEmpty())
        return tr("\"%1\" is neither an e-mail address nor a known receiver.").arg(resolution.refused.front().left(80));
    if (resolution.receivers.isEmpty())
        return tr("Please enter at least one receiver.");
    return {};
}

// Meant for a form that passed validation: an amount that does not parse would be shown as 0.
std::pair<QString, QString> QVSendPaymentForm::confirmation(const QList<QVPayeeEntry>& receivers) const
{
    const double value = amount().amount.value_or(0.0);
    const QString amountText = qv::format::currencyString(value, currencyCode);
    if (receivers.size() == 1)
        return {tr("Are you sure you want to send %1 to %2?").arg(amountText, receivers.front().email),
                tr("This cannot be undone.")};
    QString list;
    // Long lists are cut: one receiver more than kListedReceivers ends the list with "and 1 more".
    // The title still gives the full count.
    const qsizetype listed = std::min<qsizetype>(receivers.size(), kListedReceivers);
    for (qsizetype i = 0; i < listed; ++i)
        list += receivers.at(i).email + QLatin1Char('\n');
    if (receivers.size() > listed)
        list += tr("and %1 more").arg(receivers.size() - listed) + QLatin1Char('\n');
    return {tr("Are you sure you want to send %1 to %2 receivers?").arg(amountText).arg(receivers.size()),
            tr("%1 will be send to:\n\n%2\nThis cannot be undone.").arg(amountText, list)};
}

std::shared_ptr<QVMassPayInfo> QVSendPaymentForm::makeMassPayInfo(const QVPayeeSearch& search) const
{
    // Checked here again, so callers must expect a null result.
    if (!validationMessage(search).isEmpty())
        return nullptr;
    auto info = std::make_shared<QVMassPayInfo>();
    info->setAmount(amount().amount);
    info->setCurrencyID(currencyCode);
    info->setSubject(subject);
    info->setMessage(message);
    // Resolves the text with the same search as the validation, so no refused token can be left.
    // Each address appears once.
    for (const QVPayeeEntry& receiver : receivers(search).receivers)
        info->receiverEmails().append(receiver.email);
    return info;
}

QString QVSendPaymentForm::failureMessage(const std::shared_ptr<PayPalMassPayResponseType>& response)
{
    QString text;
    // Without a response, or with no errors in it, the text is just the opening sentence with
    // nothing after it.
    if (response) {
        for (const std::shared_ptr<PayPalErrorType>& error : response->errorss()) {
            if (!error)
                continue;
            text += error->shortMessage() + QStringLiteral("\n\n");
            text += error->longMessage() + QStringLiteral("\n\n");
        }
    }
    return tr("PayPal responded with the following explanation:\n\n%1").arg(text);
}

std::pair<store::Timestamp, store::Timestamp> QVSendPaymentForm::followUpRange(store::Timestamp now)
{
    // Twelve hours in microseconds: 43,200 s times 1,000,000 is 43,200,000,000, too large for 32
    // bits, hence the LL. The range spans 24 hours with now in the middle.
    constexpr qint64 halfDay = 43200LL * 1'000'000;
    return {store::Timestamp{now.microseconds - halfDay}, store::Timestamp{now.microseconds + halfDay}};
}
