#include "app/sheets/QVMoneyAmountInput.h"

#include "store/entities/CurrencyValues.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Plain blanks and the no-break spaces some locales group with count as the same separator, and so
// do the typewriter apostrophe and the typographic one Swiss locales group with.
bool isSpaceLike(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

bool isApostropheLike(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019) || c == QChar(0x02BC);
}

bool sameSeparator(QChar c, const QString& separator)
{
    if (separator.size() != 1)
        return false;
    const QChar s = separator.front();
    return c == s || (isSpaceLike(c) && isSpaceLike(s)) || (isApostropheLike(c) && isApostropheLike(s));
}

// Full-width forms (typed with an East Asian input method) read as their ASCII counterparts.
QString narrowed(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(c.unicode() - 0xFEE0);
        else if (c == QChar(0x3000))
            c = QLatin1Char(' ');
    }
    return out;
}

// The sizes of the locale's digit groups, read from how it writes a large number: the group next to
// the decimals, and the ones further left (three and three in most locales, three and two in India).
struct Grouping {
    int primary = 3;
    int secondary = 3;
};

Grouping groupingOf(const QLocale& locale)
{
    const QString written = locale.toString(1234567890LL);
    QStringList groups;
    QString current;
    for (const QChar c : written) {
        if (c.isDigit()) {
            current.append(c);
        } else if (!current.isEmpty()) {
            groups.append(current);
            current.clear();
        }
    }
    groups.append(current);
    Grouping grouping;
    if (groups.size() >= 2)
        grouping.primary = int(groups.at(groups.size() - 1).size());
    grouping.secondary = groups.size() >= 3 ? int(groups.at(groups.size() - 2).size()) : grouping.primary;
    return grouping;
}

// Whether digit groups fit a grouping: the rightmost group has exactly the primary size, the ones
// between exactly the secondary size, and the leftmost one to the secondary size and no leading zero.
bool groupsFit(const QStringList& groups, const Grouping& grouping)
{
    if (groups.size() < 2)
        return true;
    const QString& first = groups.front();
    if (first.isEmpty() || first.size() > grouping.secondary || first.front() == QLatin1Char('0'))
        return false;
    for (qsizetype i = 1; i + 1 < groups.size(); ++i) {
        if (groups.at(i).size() != grouping.secondary)
            return false;
    }
    return groups.back().size() == grouping.primary;
}

} // namespace

int QVMoneyAmountInput::decimalsForCurrency(const QString& currencyID)
{
    return qv::currency::decimalsForCurrency(currencyID);
}

QString QVMoneyAmountInput::example(const QString& currencyID, const QLocale& locale)
{
    // Grouped here as the reader groups: QLocale leaves a first group of four unparted in some
    // locales ("1234.567,89" in Spanish), which the reader refuses.
    QLocale ungrouped = locale;
    ungrouped.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const int decimals = decimalsForCurrency(currencyID);
    QString text = ungrouped.toString(1234567.89, 'f', decimals);
    const qsizetype integerEnd = decimals > 0 ? text.lastIndexOf(locale.decimalPoint()) : text.size();
    const Grouping grouping = groupingOf(locale);
    int size = grouping.primary;
    for (qsizetype at = integerEnd - size; at > 0; at -= size) {
        text.insert(at, locale.groupSeparator());
        size = grouping.secondary;
    }
    return text;
}

QVMoneyAmountInput::Result QVMoneyAmountInput::parse(const QString& text, const QString& currencyID,
                                                     const QLocale& locale)
{
    const QString trimmed = narrowed(text).trimmed();
    if (trimmed.isEmpty())
        return {std::nullopt, tr("Please enter an amount.")};
    const QString shown = trimmed.left(40);
    const QString notANumber = tr("\"%1\" is not an amount.").arg(shown);
    for (const QChar c : trimmed) {
        if (c.category() == QChar::Symbol_Currency)
            return {std::nullopt, tr("Please type the amount without a currency symbol; it is in %1.").arg(currencyID)};
    }

    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    QStringList integerGroups{QString()};
    QString fractionDigits;
    bool negative = false;
    bool inFraction = false;
    // Digits of other scripts can look like other digits (a Bengali 4 like an 8), so only these are read.
    const QString readableZeros = QStringLiteral("0\u0660\u06f0") + locale.zeroDigit();
    std::optional<QChar> digitZero;
    qsizetype i = 0;
    if (trimmed.front() == QLatin1Char('-') || trimmed.front() == QChar(0x2212) || trimmed.front() == QLatin1Char('+')) {
        negative = trimmed.front() != QLatin1Char('+');
        i = 1;
    }
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        // Arabic-Indic and the locale's own digits are read by their value, all of one kind.
        if (c.category() == QChar::Number_DecimalDigit) {
            const QChar zero(char16_t(c.unicode() - c.digitValue()));
            if (!readableZeros.contains(zero) || (digitZero && *digitZero != zero))
                return {std::nullopt, notANumber};
            digitZero = zero;
            const QChar digit(QLatin1Char(char('0' + c.digitValue())));
            if (inFraction)
                fractionDigits.append(digit);
            else
                integerGroups.back().append(digit);
        } else if (!inFraction && sameSeparator(c, decimal)) {
            inFraction = true;
        } else if (!inFraction && sameSeparator(c, group)) {
            integerGroups.append(QString());
        } else {
            return {std::nullopt, notANumber};
        }
    }
    // A group separator is only read as one where it parts whole groups the way the locale writes
    // them (or in threes): "1,50" or "12.50" in a locale that groups with them is not 150 or 1250.
    if (integerGroups.size() > 1 && !groupsFit(integerGroups, groupingOf(locale))
        && !groupsFit(integerGroups, Grouping{})) {
        return {std::nullopt, tr("\"%1\" is not an amount: digits are grouped in the wrong place. Amounts are "
                                 "read like %2.")
                                  .arg(shown, example(currencyID, locale))};
    }
    const QString integerDigits = integerGroups.join(QString());
    if (integerDigits.isEmpty() && fractionDigits.isEmpty())
        return {std::nullopt, notANumber};

    // Trailing zeros say nothing about precision: "5.00" yen are five yen. Three decimals are another
    // matter: "1.000" is one thousand to many, so it is never read as 1.
    const qsizetype typedDecimals = fractionDigits.size();
    while (fractionDigits.endsWith(QLatin1Char('0')))
        fractionDigits.chop(1);
    const QByteArray plain = (integerDigits.isEmpty() ? QStringLiteral("0") : integerDigits).toLatin1()
                             + (fractionDigits.isEmpty() ? QByteArray() : "." + fractionDigits.toLatin1());
    double value = 0.0;
    const auto [end, error] = std::from_chars(plain.constData(), plain.constData() + plain.size(), value);
    if (error != std::errc() || end != plain.constData() + plain.size())
        return {std::nullopt, notANumber};
    // Up to 15 digits with the currency's decimals come back from a double exactly as typed; beyond
    // that "99999999999999.99" would be sent as 99999999999999.98.
    const int allowed = decimalsForCurrency(currencyID);
    if (!(value < std::pow(10.0, 15 - allowed)))
        return {std::nullopt, tr("\"%1\" is not an amount: it has too many digits.").arg(shown)};

    if (negative && value != 0.0)
        return {std::nullopt, tr("The amount must not be negative.")};
    if (value == 0.0)
        return {std::nullopt, tr("The amount must be more than zero.")};
    if (fractionDigits.size() > allowed || typedDecimals > std::max(allowed, 2)) {
        if (allowed == 0)
            return {std::nullopt, tr("Amounts in %1 have no decimals.").arg(currencyID)};
        return {std::nullopt, tr("Amounts in %1 have at most %2 decimals.").arg(currencyID).arg(allowed)};
    }
    return {value, {}};
}
