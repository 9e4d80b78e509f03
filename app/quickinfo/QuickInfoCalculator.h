#pragma once
// The quick-info rows: balances of the selected accounts, or income, fees and expenses of the listed
// transactions per currency. Works on plain values, so it is tested without a window or a store.

#include "app/quickinfo/QVQuickInfoContainer.h"

#include <QtCore/QString>

#include <functional>
#include <optional>
#include <vector>

namespace app::quickinfo {

struct Balance {
    QString currencyID;
    double amount = 0;
};

struct AccountBalances {
    QString primaryCurrencyID;
    std::vector<Balance> balances;
};

struct TransactionAmounts {
    QString direction;
    std::optional<double> gross, fee, net;
    QString grossCurrencyID, netCurrencyID;
};

// Formats an amount in a currency (the currency style of the locale); replaceable in tests.
using AmountFormatter = std::function<QString(double amount, const QString& currencyID)>;
// The name of a currency; empty for one that is not supported.
using CurrencyNamer = std::function<QString(const QString& currencyID)>;

std::vector<QVQuickInfoContainer> balanceSummary(const std::vector<AccountBalances>& accounts,
                                                 const AmountFormatter& format, const CurrencyNamer& name);
std::vector<QVQuickInfoContainer> transactionSummary(const std::vector<TransactionAmounts>& transactions,
                                                     const AmountFormatter& format);

AmountFormatter localeAmountFormatter();
CurrencyNamer supportedCurrencyNamer();

} // namespace app::quickinfo
