#pragma once
// An amount of money in one currency: the store's record for every money value (transaction
// amounts, item and option amounts, account balances). It has no inverse relationship; its owner is
// whichever record points to it.

#include "store/entities/CurrencyValues.h"
#include "store/entities/QVEntitySupport.h"
#include "store/persistence/ManagedObjectContext.h"

#include <compare>

class PayPalBasicAmountType;

class QVPayPalCurrencyAmount : public store::ManagedObject {
public:
    static constexpr const char* entityName = "QVPayPalCurrencyAmount";
    static void describe(store::EntityBuilder& e);

    QV_DOUBLE_ATTRIBUTE(amount, setAmount, "amount")
    QV_STRING_ATTRIBUTE(currencyID, setCurrencyID, "currencyID")

    // The amount in the current locale's currency style in this record's currency; empty without amount.
    QString localizedDescription() const;
    // By amount only; currencies are not considered; an absent amount sorts last.
    std::weak_ordering compare(const QVPayPalCurrencyAmount& other) const;
    // "%.2lf" of the amount under every locale; empty without an amount.
    QString csvAmount() const;

    // PayPal's amount element: its text ("1,234.56": commas dropped; no number reads as 0) and its
    // currency ID. Null without an element.
    static std::shared_ptr<QVPayPalCurrencyAmount> currencyAmountFromBasicAmount(
        const std::shared_ptr<PayPalBasicAmountType>& basicAmount,
        const std::shared_ptr<QVPayPalCurrencyAmount>& reusable, store::ManagedObjectContext& context);
    static std::shared_ptr<QVPayPalCurrencyAmount> currencyAmountFromBasicAmount(
        const QString& text, const QString& currencyID, const std::shared_ptr<QVPayPalCurrencyAmount>& reusable,
        store::ManagedObjectContext& context);
    // Fills the reusable record when one is given (so repeated downloads make no new records), else
    // inserts a new one.
    static std::shared_ptr<QVPayPalCurrencyAmount> amountForAmount(
        double amount, const QString& currencyID, const std::shared_ptr<QVPayPalCurrencyAmount>& reusable,
        store::ManagedObjectContext& context);

    static const QMap<QString, QString>& supportedCurrencies() { return qv::currency::supportedCurrencies(); }
    static const QStringList& currenciesWithNoDecimals() { return qv::currency::currenciesWithNoDecimals(); }
};
