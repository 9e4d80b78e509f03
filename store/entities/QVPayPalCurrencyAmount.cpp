/*
 * Converts PayPal amounts into store records and renders those records for display and CSV. Both
 * currencyAmountFromBasicAmount overloads end in amountForAmount, where the two attributes are
 * written, while parsing, comparing and formatting are delegated to the qv::currency helpers.
 */
#include "store/entities/QVPayPalCurrencyAmount.h"

#include "soap/paypal_types/PayPalDataTypes.h"

void QVPayPalCurrencyAmount::describe(store::EntityBuilder& e)
{
    e.attribute(QStringLiteral("amount"), store::AttributeType::Double)
        .attribute(QStringLiteral("currencyID"), store::AttributeType::String);
}

QString QVPayPalCurrencyAmount::localizedDescription() const
{
    return qv::currency::localizedDescription(amount(), currencyID());
}

// Currency IDs are not passed on, so 5.00 USD and 5.00 EUR come out as equivalent; such a result
// does not mean the records are equal.
std::weak_ordering QVPayPalCurrencyAmount::compare(const QVPayPalCurrencyAmount& other) const
{
    return qv::currency::compareAmounts(amount(), other.amount());
}

QString QVPayPalCurrencyAmount::csvAmount() const
{
    return qv::currency::csvAmount(amount());
}

std::shared_ptr<QVPayPalCurrencyAmount> QVPayPalCurrencyAmount::currencyAmountFromBasicAmount(
    const QString& text, const QString& currencyID, const std::shared_ptr<QVPayPalCurrencyAmount>& reusable,
    store::ManagedObjectContext& context)
{
    return amountForAmount(qv::currency::amountFromPayPalText(text), currencyID, reusable, context);
}

std::shared_ptr<QVPayPalCurrencyAmount> QVPayPalCurrencyAmount::currencyAmountFromBasicAmount(
    const std::shared_ptr<PayPalBasicAmountType>& basicAmount, const std::shared_ptr<QVPayPalCurrencyAmount>& reusable,
    store::ManagedObjectContext& context)
{
    // Returns before any record is touched, so a reusable record keeps its old amount and
    // currency.
    if (!basicAmount)
        return nullptr;
    return currencyAmountFromBasicAmount(basicAmount->contents(), basicAmount->currencyID(), reusable, context);
}

std::shared_ptr<QVPayPalCurrencyAmount> QVPayPalCurrencyAmount::amountForAmount(
    double amount, const QString& currencyID, const std::shared_ptr<QVPayPalCurrencyAmount>& reusable,
    store::ManagedObjectContext& context)
{
    // A reused record is overwritten in place, so whoever else points to it sees the new amount
    // too.
    std::shared_ptr<QVPayPalCurrencyAmount> record = reusable ? reusable : context.insertNewObject<QVPayPalCurrencyAmount>();
    if (!record)
        return nullptr;
    record->setAmount(amount);
    record->setCurrencyID(currencyID);
    return record;
}
