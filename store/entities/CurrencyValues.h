#pragma once
// The value side of currency amounts: reading PayPal's amount texts, the CSV form, the localized
// form, the ordering and the currency tables. Works on plain values so that it needs no store.

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <compare>
#include <optional>

namespace qv::currency {

// PayPal's amount text: every "," removed, the rest read as a decimal number with a point (leading
// blanks and a sign allowed, trailing text ignored); text that is no number reads as 0.
double amountFromPayPalText(const QString& text);

// "%.2lf" of the amount, the same under every locale; empty without an amount.
QString csvAmount(std::optional<double> amount);

// The amount in the current locale's currency style in the given currency; empty without an amount.
QString localizedDescription(std::optional<double> amount, const QString& currencyID);

// Orders by the amount number only; an absent amount sorts after every present one.
std::weak_ordering compareAmounts(std::optional<double> a, std::optional<double> b);

struct SupportedCurrency {
    const char* code;
    const char* englishName; // the strings-table key
};
// The 25 currencies the send-money window offers, in the order of the table.
const QList<SupportedCurrency>& supportedCurrencyTable();
// Code -> strings-table text of the English name; built once per process.
const QMap<QString, QString>& supportedCurrencies();
// HUF, JPY, TWD: amounts in these are sent without decimals.
const QStringList& currenciesWithNoDecimals();
// The decimals an amount in the currency is sent and typed with: 0 for those above, else 2.
int decimalsForCurrency(const QString& currencyID);

} // namespace qv::currency
