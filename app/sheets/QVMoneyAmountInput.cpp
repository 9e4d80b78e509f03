#include "app/sheets/QVMoneyAmountInput.h"

#include "store/entities/CurrencyValues.h"

#include <charconv>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Plain blanks and the no-break spaces some locales group with count as the same separator.
bool isSpaceLike(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

bool sameSeparator(QChar c, const QString& separator)
{
    if (separator.size() != 1)
        return false;
    return c == separator.front() || (isSpaceLike(c) && isSpaceLike(separator.front()));
}

} // namespace

int QVMoneyAmountInput::decimalsForCurrency(const QString& currencyID)
{
    return qv::currency::currenciesWithNoDecimals().contains(currencyID) ? 0 : 2;
}

QVMoneyAmountInput::Result QVMoneyAmountInput::parse(const QString& text, const QString& currencyID,
                                                     const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {std::nullopt, tr("Please enter an amount.")};
    const QString notANumber = tr("\"%1\" is not an amount.").arg(trimmed.left(40));

    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    QString integerDigits;
    QString fractionDigits;
    bool negative = false;
    bool inFraction = false;
    bool lastWasGroup = false;
    qsizetype i = 0;
    if (trimmed.front() == QLatin1Char('-') || trimmed.front() == QChar(0x2212) || trimmed.front() == QLatin1Char('+')) {
        negative = trimmed.front() != QLatin1Char('+');
        i = 1;
    }
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (isAsciiDigit(c)) {
            (inFraction ? fractionDigits : integerDigits).append(c);
            lastWasGroup = false;
        } else if (!inFraction && sameSeparator(c, decimal)) {
            if (lastWasGroup)
                return {std::nullopt, notANumber};
            inFraction = true;
        } else if (!inFraction && sameSeparator(c, group) && !integerDigits.isEmpty() && !lastWasGroup) {
            lastWasGroup = true;
        } else {
            return {std::nullopt, notANumber};
        }
    }
    if (lastWasGroup || (integerDigits.isEmpty() && fractionDigits.isEmpty()))
        return {std::nullopt, notANumber};

    // Trailing zeros say nothing about precision: "5.00" yen are five yen.
    while (fractionDigits.endsWith(QLatin1Char('0')))
        fractionDigits.chop(1);
    const QByteArray plain = (integerDigits.isEmpty() ? QStringLiteral("0") : integerDigits).toLatin1()
                             + (fractionDigits.isEmpty() ? QByteArray() : "." + fractionDigits.toLatin1());
    double value = 0.0;
    const auto [end, error] = std::from_chars(plain.constData(), plain.constData() + plain.size(), value);
    if (error != std::errc() || end != plain.constData() + plain.size() || !(value < 1e15))
        return {std::nullopt, notANumber};

    if (negative && value != 0.0)
        return {std::nullopt, tr("The amount must not be negative.")};
    if (value == 0.0)
        return {std::nullopt, tr("The amount must be more than zero.")};
    const int allowed = decimalsForCurrency(currencyID);
    if (fractionDigits.size() > allowed) {
        if (allowed == 0)
            return {std::nullopt, tr("Amounts in %1 have no decimals.").arg(currencyID)};
        return {std::nullopt, tr("Amounts in %1 have at most %2 decimals.").arg(currencyID).arg(allowed)};
    }
    return {value, {}};
}
