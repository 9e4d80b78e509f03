#pragma once
// Reading a money amount that the user typed, in the user's locale. Widget-free.
//
// The text is a plain decimal number: an optional sign, digits, and the locale's decimal separator.
// A group separator is read only between whole groups (as the locale groups, or in threes), so
// "1,50" in English or "12.50" in German is refused instead of becoming 150 or 1250. Exponents,
// currency symbols, other letters and a second decimal separator are refused instead of being read
// up to the first character that does not fit, so "1e9" never becomes 1. Full-width, Arabic-Indic
// and the locale's own digits are read by their value, one kind in an amount. The value is read as a
// double, never through single precision.

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include <optional>

class QVMoneyAmountInput {
    Q_DECLARE_TR_FUNCTIONS(QVMoneyAmountInput)

public:
    struct Result {
        std::optional<double> amount; // set when the text is a usable amount
        QString error;                // why not, for the user; empty when the amount is usable
        bool ok() const { return amount.has_value(); }
    };

    // An amount above zero with no more decimals than the currency has (HUF, JPY, TWD none, others two).
    static Result parse(const QString& text, const QString& currencyID, const QLocale& locale = QLocale());

    // The number of decimals amounts in the currency may have.
    static int decimalsForCurrency(const QString& currencyID);

    // A large amount written the way it is read, for messages ("1,234,567.89").
    static QString example(const QString& currencyID, const QLocale& locale = QLocale());
};
