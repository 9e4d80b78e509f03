#include "store/entities/QVLocaleFormatting.h"

#include <QtCore/QLocale>

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>

namespace qv::format {

namespace {

struct NumberFormatCloser {
    void operator()(UNumberFormat* format) const { unum_close(format); }
};
struct DateFormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};
using NumberFormatPtr = std::unique_ptr<UNumberFormat, NumberFormatCloser>;
using DateFormatPtr = std::unique_ptr<UDateFormat, DateFormatCloser>;

const UChar* utf16(const QString& text) { return reinterpret_cast<const UChar*>(text.utf16()); }

bool isCurrencyCode(const QString& code)
{
    if (code.size() != 3)
        return false;
    for (QChar c : code) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return true;
}

// The formatters of one locale. The currency formatter is switched to another currency only when
// the code differs from the one it holds.
class Formatters {
public:
    static Formatters& current()
    {
        static Formatters instance;
        const QByteArray locale = currentIcuLocaleID();
        if (locale != instance.m_locale)
            instance.reset(locale);
        return instance;
    }

    UNumberFormat* currency(const QString& code)
    {
        if (!m_currency) {
            UErrorCode status = U_ZERO_ERROR;
            m_currency.reset(unum_open(UNUM_CURRENCY, nullptr, 0, m_locale.constData(), nullptr, &status));
            if (U_FAILURE(status))
                m_currency.reset();
            m_currencyCode.clear();
        }
        if (m_currency && code != m_currencyCode) {
            UErrorCode status = U_ZERO_ERROR;
            const QString upper = code.toUpper();
            unum_setTextAttribute(m_currency.get(), UNUM_CURRENCY_CODE, utf16(upper), 3, &status);
            if (U_FAILURE(status))
                return nullptr;
            m_currencyCode = code;
        }
        return m_currency.get();
    }

    UNumberFormat* decimal()
    {
        if (!m_decimal) {
            UErrorCode status = U_ZERO_ERROR;
            m_decimal.reset(unum_open(UNUM_DECIMAL, nullptr, 0, m_locale.constData(), nullptr, &status));
            if (U_FAILURE(status)) {
                m_decimal.reset();
            } else {
                unum_setAttribute(m_decimal.get(), UNUM_MIN_FRACTION_DIGITS, 2);
                unum_setAttribute(m_decimal.get(), UNUM_MAX_FRACTION_DIGITS, 2);
            }
        }
        return m_decimal.get();
    }

    UDateFormat* date(UDateFormatStyle timeStyle, UDateFormatStyle dateStyle, DateFormatPtr& slot)
    {
        if (!slot) {
            UErrorCode status = U_ZERO_ERROR;
            slot.reset(udat_open(timeStyle, dateStyle, m_locale.constData(), nullptr, -1, nullptr, -1, &status));
            if (U_FAILURE(status))
                slot.reset();
        }
        return slot.get();
    }

    DateFormatPtr shortDate;
    DateFormatPtr mediumTime;
    DateFormatPtr mediumDate;
    const QByteArray& locale() const { return m_locale; }

private:
    void reset(const QByteArray& locale)
    {
        m_locale = locale;
        m_currency.reset();
        m_decimal.reset();
        shortDate.reset();
        mediumTime.reset();
        mediumDate.reset();
        m_currencyCode.clear();
    }

    QByteArray m_locale;
    NumberFormatPtr m_currency;
    NumberFormatPtr m_decimal;
    QString m_currencyCode;
};

template <typename Fill>
QString icuString(Fill fill)
{
    std::array<UChar, 128> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = fill(buffer.data(), int32_t(buffer.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        std::u16string large(std::size_t(length) + 1, u'\0');
        status = U_ZERO_ERROR;
        length = fill(reinterpret_cast<UChar*>(large.data()), int32_t(large.size()), &status);
        if (U_FAILURE(status))
            return {};
        return QString::fromUtf16(large.data(), length);
    }
    if (U_FAILURE(status))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

UDate toUDate(std::int64_t microseconds) { return double(microseconds) / 1000.0; }

} // namespace

QByteArray currentIcuLocaleID()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US_POSIX");
    return locale.name().toLatin1();
}

QString currencyString(double amount, const QString& currencyID)
{
    Formatters& formatters = Formatters::current();
    UNumberFormat* format = isCurrencyCode(currencyID) ? formatters.currency(currencyID) : nullptr;
    if (!format)
        format = formatters.decimal();
    if (!format)
        return {};
    return icuString([&](UChar* out, int32_t capacity, UErrorCode* status) {
        return unum_formatDouble(format, amount, out, capacity, nullptr, status);
    });
}

QString shortDateString(std::int64_t microseconds)
{
    Formatters& formatters = Formatters::current();
    UDateFormat* format = formatters.date(UDAT_NONE, UDAT_SHORT, formatters.shortDate);
    if (!format)
        return {};
    return icuString([&](UChar* out, int32_t capacity, UErrorCode* status) {
        return udat_format(format, toUDate(microseconds), out, capacity, nullptr, status);
    });
}

QString mediumTimeString(std::int64_t microseconds)
{
    Formatters& formatters = Formatters::current();
    UDateFormat* format = formatters.date(UDAT_MEDIUM, UDAT_NONE, formatters.mediumTime);
    if (!format)
        return {};
    return icuString([&](UChar* out, int32_t capacity, UErrorCode* status) {
        return udat_format(format, toUDate(microseconds), out, capacity, nullptr, status);
    });
}

QString mediumDateString(std::int64_t microseconds)
{
    Formatters& formatters = Formatters::current();
    UDateFormat* format = formatters.date(UDAT_NONE, UDAT_MEDIUM, formatters.mediumDate);
    if (!format)
        return {};
    return icuString([&](UChar* out, int32_t capacity, UErrorCode* status) {
        return udat_format(format, toUDate(microseconds), out, capacity, nullptr, status);
    });
}

QString countryDisplayName(const QString& countryCode)
{
    const QString code = countryCode.trimmed().toUpper();
    if (code.isEmpty() || code.size() > 3)
        return {};
    for (QChar c : code) {
        if (!(c.isDigit() || (c >= u'A' && c <= u'Z')))
            return {};
    }
    const QByteArray localeID = "und_" + code.toLatin1();
    const QByteArray display = currentIcuLocaleID();
    const QString name = icuString([&](UChar* out, int32_t capacity, UErrorCode* status) {
        return uloc_getDisplayCountry(localeID.constData(), display.constData(), out, capacity, status);
    });
    // ICU answers with the code itself when it knows no name.
    if (name.compare(code, Qt::CaseInsensitive) == 0)
        return {};
    return name;
}

} // namespace qv::format
