/*
 * Converts amounts between PayPal's text, doubles and display or CSV text, orders them, and holds
 * the currency tables. Parsing and CSV output use from_chars and to_chars, which ignore the
 * locale; the localized form is left to qv::format. supportedCurrencyTable is the source from
 * which supportedCurrencies builds its translated map. The tables are function-local statics,
 * built on first use and shared afterwards.
 */
#include "store/entities/CurrencyValues.h"

#include "store/entities/QVLocaleFormatting.h"

#include <QtCore/QCoreApplication>

#include <charconv>
#include <cmath>

namespace qv::currency {

// "-1,234.56 USD" becomes "-1234.56 USD", the sign is taken off, 1234.56 is read up to the blank
// and -1234.56 is returned. Commas are dropped, not read as decimal marks, so "1,50" gives 150.
double amountFromPayPalText(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (c == u',')
            continue;
        if (c.unicode() > 0x7f)
            bytes.append('?'); // not part of any number; ends the number where it stands
        else
            bytes.append(char(c.unicode()));
    }
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // from_chars skips no blanks and accepts no "+", so both are handled by hand.
    while (begin != end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r'))
        ++begin;
    bool negative = false;
    // Just one sign is taken: in "--5" the second fails the digit test below and the result is 0,
    // although from_chars itself would accept it.
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // Only digits and a decimal point start a number; "inf" and "nan" are no amounts.
    const bool startsNumber = begin != end && ((*begin >= '0' && *begin <= '9') ||
                                               (*begin == '.' && begin + 1 != end && begin[1] >= '0' &&
                                                begin[1] <= '9'));
    if (!startsNumber)
        return 0.0;
    double value = 0.0;
    // The general format also takes an exponent: "1e3" reads as 1000, while "1e999" is out of
    // range and gives 0.
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        return 0.0;
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return negative ? -value : value;
}

QString csvAmount(std::optional<double> amount)
{
    if (!amount)
        return {};
    // Room for the largest double: 309 digits, a sign, the point and two decimals. to_chars writes
    // no terminating zero, so the length comes from result.ptr.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *amount, std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return {};
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString localizedDescription(std::optional<double> amount, const QString& currencyID)
{
    if (!amount)
        return {};
    return qv::format::currencyString(*amount, currencyID);
}

// Ranks numbers first, then NaN, then absent amounts. NaN needs its own step because < is false
// for it either way round: it would count as equal to both 1 and 2 and break sorting.
std::weak_ordering compareAmounts(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b) {
        if (!a && !b)
            return std::weak_ordering::equivalent;
        return a ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    const bool aNaN = std::isnan(*a);
    const bool bNaN = std::isnan(*b);
    if (aNaN || bNaN)
        return aNaN == bNaN ? std::weak_ordering::equivalent
                            : (aNaN ? std::weak_ordering::greater : std::weak_ordering::less);
    if (*a < *b)
        return std::weak_ordering::less;
    if (*b < *a)
        return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

const QList<SupportedCurrency>& supportedCurrencyTable()
{
    // QT_TRANSLATE_NOOP marks the names for translation but leaves them in English. Its context
    // must match the one in supportedCurrencies, or the look-up finds no translation.
    static const QList<SupportedCurrency> table = {
        {"AUD", QT_TRANSLATE_NOOP("Localizable", "Australian Dollar")},
        {"BRL", QT_TRANSLATE_NOOP("Localizable", "Brazilian Real")},
        {"CAD", QT_TRANSLATE_NOOP("Localizable", "Canadian Dollar")},
        {"CHF", QT_TRANSLATE_NOOP("Localizable", "Swiss Franc")},
        {"CZK", QT_TRANSLATE_NOOP("Localizable", "Czech Koruna")},
        {"DKK", QT_TRANSLATE_NOOP("Localizable", "Danish Krone")},
        {"EUR", QT_TRANSLATE_NOOP("Localizable", "Euro")},
        {"GBP", QT_TRANSLATE_NOOP("Localizable", "Pound Sterling")},
        {"HKD", QT_TRANSLATE_NOOP("Localizable", "Hong Kong Dollar")},
        {"HUF", QT_TRANSLATE_NOOP("Localizable", "Hungarian Forint")},
        {"ILS", QT_TRANSLATE_NOOP("Localizable", "Israeli New Shequel")},
        {"JPY", QT_TRANSLATE_NOOP("Localizable", "Japanese Yen")},
        {"MXN", QT_TRANSLATE_NOOP("Localizable", "Mexican Peso")},
        {"MYR", QT_TRANSLATE_NOOP("Localizable", "Malaysian Ringgit")},
        {"NOK", QT_TRANSLATE_NOOP("Localizable", "Norwegian Krone")},
        {"NZD", QT_TRANSLATE_NOOP("Localizable", "New Zealand Dollar")},
        {"PHP", QT_TRANSLATE_NOOP("Localizable", "Philippine Peso")},
        {"PLN", QT_TRANSLATE_NOOP("Localizable", "Polish Zloty")},
        {"RUB", QT_TRANSLATE_NOOP("Localizable", "Russian Ruble")},
        {"SEK", QT_TRANSLATE_NOOP("Localizable", "Swedish Krona")},
        {"SGD", QT_TRANSLATE_NOOP("Localizable", "Singapore Dollar")},
        {"TWD", QT_TRANSLATE_NOOP("Localizable", "Taiwan New Dollar")},
        {"THB", QT_TRANSLATE_NOOP("Localizable", "Thai Baht")},
        {"TRY", QT_TRANSLATE_NOOP("Localizable", "Turkish Lira")},
        {"USD", QT_TRANSLATE_NOOP("Localizable", "U.S. Dollar")},
    };
    return table;
}

const QMap<QString, QString>& supportedCurrencies()
{
    // Translated once, on the first call, so translators must be installed before it. QMap orders
    // by code, which puts THB before TWD, unlike the table.
    static const QMap<QString, QString> currencies = [] {
        QMap<QString, QString> map;
        for (const SupportedCurrency& currency : supportedCurrencyTable())
            map.insert(QString::fromLatin1(currency.code),
                       QCoreApplication::translate("Localizable", currency.englishName));
        return map;
    }();
    return currencies;
}

const QStringList& currenciesWithNoDecimals()
{
    static const QStringList codes = {QStringLiteral("HUF"), QStringLiteral("JPY"), QStringLiteral("TWD")};
    return codes;
}

int decimalsForCurrency(const QString& currencyID)
{
    // The match is case-sensitive; an unknown or empty code gets 2.
    return currenciesWithNoDecimals().contains(currencyID) ? 0 : 2;
}

} // namespace qv::currency
