/*
 * Turns plain balances and transaction amounts into label and value rows, grouped by currency.
 * Both summaries first add up sums in a map and note the order in which the currencies appeared,
 * then emit rows in that order, since the map itself sorts by code. Formatting and naming come in
 * as functions; the two factories at the end supply the ones based on the locale and the supported
 * currencies.
 */
#include "app/quickinfo/QuickInfoCalculator.h"

#include "store/entities/QVLocaleFormatting.h"
#include "store/entities/CurrencyValues.h"

#include <QtCore/QCoreApplication>

#include <cmath>
#include <map>

namespace app::quickinfo {

// A single account puts its primary currency first; several accounts have no common one, so the
// order of appearance decides. One account with primary USD and balances EUR 5 and USD 10 gives
// USD 10, EUR 5; two such accounts give EUR 10, USD 20.
std::vector<QVQuickInfoContainer> balanceSummary(const std::vector<AccountBalances>& accounts,
                                                 const AmountFormatter& format, const CurrencyNamer& name)
{
    std::vector<QVQuickInfoContainer> rows;
    QString primary;
    if (accounts.size() == 1)
        primary = accounts.front().primaryCurrencyID;
    // Currencies in the order they were first met.
    std::vector<QString> order;
    std::map<QString, double> sums;
    for (const AccountBalances& a : accounts)
        for (const Balance& b : a.balances) {
            // Has to come before the addition below, whose operator[] creates the entry.
            if (!sums.count(b.currencyID))
                order.push_back(b.currencyID);
            sums[b.currencyID] += b.amount;
        }
    if (!primary.isEmpty()) {
        const auto it = sums.find(primary);
        // The primary currency gets its row even without a balance, with an empty value.
        rows.push_back({name(primary), it == sums.end() ? QString() : format(it->second, primary)});
        // The currency stays in order, so erasing its sum is what keeps the loop below from
        // listing it twice.
        sums.erase(primary);
    }
    for (const QString& currency : order)
        if (sums.count(currency))
            rows.push_back({name(currency), format(sums[currency], currency)});
    return rows;
}

std::vector<QVQuickInfoContainer> transactionSummary(const std::vector<TransactionAmounts>& transactions,
                                                     const AmountFormatter& format)
{
    struct Sums {
        double gross = 0, fees = 0, expenses = 0;
    };
    std::vector<QString> order;
    std::map<QString, Sums> sums;
    for (const TransactionAmounts& t : transactions) {
        // These directions add to no sum. Anything else that is not "outgoing" counts as income.
        if (t.direction == QLatin1String("bill") || t.direction == QLatin1String("neutral"))
            continue;
        QString currency = t.grossCurrencyID;
        if (currency.isEmpty())
            currency = t.netCurrencyID;
        if (currency.isEmpty())
            continue;
        if (!sums.count(currency))
            order.push_back(currency);
        Sums& s = sums[currency];
        if (t.direction == QLatin1String("outgoing")) {
            // Expenses are kept negative whatever the sign of the input: a gross of 30 or -30 both
            // lower the sum by 30. The fee of an outgoing transaction is not counted.
            s.expenses -= std::fabs(t.gross.value_or(0));
            continue;
        }
        const double fee = std::fabs(t.fee.value_or(0));
        // Without a gross amount it is rebuilt from the net: net 97 and fee -3 give gross 100.
        double gross = 0;
        if (t.gross)
            gross = std::fabs(*t.gross);
        else if (t.net)
            gross = std::fabs(*t.net) + fee;
        s.gross += gross;
        s.fees += fee;
    }
    std::vector<QVQuickInfoContainer> rows;
    for (const QString& currency : order) {
        const Sums& s = sums[currency];
        // Without fees the net equals the gross, so it is set to 0 and the loop below drops the
        // row.
        const double net = std::fabs(s.fees) >= 0.001 ? s.gross - s.fees : 0;
        // Gross 100, fees 3 and expenses -20 give Total 77, Gross Income 100, Fees 3, Net Income
        // 97 and Expenses -20.
        const std::pair<const char*, double> candidates[] = {
            {QT_TRANSLATE_NOOP("QuickInfo", "Total"), s.gross - s.fees + s.expenses},
            {QT_TRANSLATE_NOOP("QuickInfo", "Gross Income"), s.gross},
            {QT_TRANSLATE_NOOP("QuickInfo", "Fees"), s.fees},
            {QT_TRANSLATE_NOOP("QuickInfo", "Net Income"), net},
            {QT_TRANSLATE_NOOP("QuickInfo", "Expenses"), s.expenses},
        };
        bool first = true;
        for (const auto& [label, value] : candidates) {
            if (std::fabs(value) < 0.001)
                continue;
            // The blank row separates currencies. It is added only once a value is known to
            // follow, so a currency whose sums are all near zero leaves no gap.
            if (first && !rows.empty())
                rows.push_back({});
            first = false;
            rows.push_back({QCoreApplication::translate("QuickInfo", label), format(value, currency)});
        }
    }
    return rows;
}

AmountFormatter localeAmountFormatter()
{
    return [](double amount, const QString& currencyID) { return qv::format::currencyString(amount, currencyID); };
}

CurrencyNamer supportedCurrencyNamer()
{
    return [](const QString& currencyID) {
        const auto& table = qv::currency::supportedCurrencies();
        const auto it = table.constFind(currencyID);
        return it == table.constEnd() ? QString() : *it;
    };
}

} // namespace app::quickinfo
