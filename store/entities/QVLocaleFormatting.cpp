/*
 * Formats amounts, dates, times and country names through ICU's C interface, with one set of
 * formatters per thread. Each public formatter starts at Formatters::current(), which drops the
 * cached set when the locale has changed, then opens the formatter it needs on first use and fills
 * a buffer through icuString(). Medium times can bypass ICU: a TimePattern is compiled once per
 * locale and used if it reproduces ICU's own output. Failures end in an empty string, except that
 * a currency which cannot be set falls back to the decimal style.
 */
#include "store/entities/QVLocaleFormatting.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace qv::format {

namespace {

// Lets unique_ptr release the C handle with the matching ICU close call.
struct NumberFormatCloser {
    void operator()(UNumberFormat* format) const { unum_close(format); }
};
struct DateFormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};
using NumberFormatPtr = std::unique_ptr<UNumberFormat, NumberFormatCloser>;
using DateFormatPtr = std::unique_ptr<UDateFormat, DateFormatCloser>;

// Borrows the string's own buffer, so the pointer is good just as long as the QString lives
// unchanged.
const UChar* utf16(const QString& text) { return reinterpret_cast<const UChar*>(text.utf16()); }

// Compares against ASCII ranges because QChar::isLetter() would also accept letters of other
// scripts. currency() relies on the length of three checked here.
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

// A time pattern made only of hours, minutes, seconds, the AM/PM marker and literal text, filled
// from a local time of day without ICU: the medium time is asked for on every line of an export.
class TimePattern {
public:
    // Null when the pattern holds anything else, or when its output differs from ICU's for a few
    // sample times (other digits, another time zone in ICU than in Qt).
    static std::optional<TimePattern> compile(UDateFormat* format)
    {
        // A pattern longer than this buffer makes ICU report an overflow, which counts as a
        // failure and leaves the locale to ICU.
        std::array<UChar, 128> buffer{};
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = udat_toPattern(format, false, buffer.data(), int32_t(buffer.size()), &status);
        if (U_FAILURE(status))
            return std::nullopt;
        TimePattern pattern;
        // ICU lists the AM marker at index 0 and the PM marker at 1, the order format() relies on.
        for (int i = 0; i < 2; ++i) {
            std::array<UChar, 64> marker{};
            status = U_ZERO_ERROR;
            const int32_t n = udat_getSymbols(format, UDAT_AM_PMS, i, marker.data(), int32_t(marker.size()), &status);
            if (U_FAILURE(status))
                return std::nullopt;
            pattern.m_markers[size_t(i)] = QString::fromUtf16(reinterpret_cast<const char16_t*>(marker.data()), n);
        }
        const std::u16string_view text(reinterpret_cast<const char16_t*>(buffer.data()), size_t(length));
        for (size_t i = 0; i < text.size();) {
            const char16_t c = text[i];
            // Quotes enclose literal text, and a doubled quote stands for one apostrophe. So
            // 'o''clock' becomes the literal o'clock, with none of its letters read as fields.
            if (c == u'\'') {
                size_t end = i + 1;
                QString literal;
                while (end < text.size()) {
                    if (text[end] == u'\'') {
                        if (end + 1 < text.size() && text[end + 1] == u'\'') {
                            literal += u'\'';
                            end += 2;
                            continue;
                        }
                        break;
                    }
                    literal += QChar(text[end++]);
                }
                // The loop stopped at once only if the closing quote follows the opening one
                // directly, and that pair outside a literal means an apostrophe.
                pattern.m_parts.push_back({u'\0', 0, end == i + 1 ? QStringLiteral("'") : literal});
                i = end + 1;
                continue;
            }
            if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
                size_t end = i;
                while (end < text.size() && text[end] == c)
                    ++end;
                const int width = int(end - i);
                // Rejects the pattern for any other letter, such as z for a time zone, and for
                // runs longer than two. HH:mm:ss passes and gives five parts: H, colon, m, colon,
                // s.
                if (!QStringView(u"hHkKmsa").contains(QChar(c)) || width > 2)
                    return std::nullopt;
                pattern.m_parts.push_back({c, width, {}});
                i = end;
                continue;
            }
            pattern.m_parts.push_back({u'\0', 0, QString(QChar(c))});
            ++i;
        }
        // Compared with ICU itself at a few times of today, so a difference means ICU is used.
        const QDate today = QDate::currentDate();
        // The samples cover midnight, one-digit values, both sides of noon and a late hour, where
        // the h, H, k and K fields and the markers differ. One mismatch discards the pattern.
        for (const QTime& time : {QTime(0, 0, 0), QTime(1, 2, 3), QTime(11, 59, 59), QTime(12, 0, 7), QTime(13, 45, 9),
                                  QTime(23, 8, 59)}) {
            const UDate instant = double(QDateTime(today, time).toMSecsSinceEpoch());
            std::array<UChar, 128> out{};
            status = U_ZERO_ERROR;
            const int32_t n = udat_format(format, instant, out.data(), int32_t(out.size()), nullptr, &status);
            if (U_FAILURE(status)
                || pattern.format(time) != QStringView(reinterpret_cast<const char16_t*>(out.data()), n))
                return std::nullopt;
        }
        return pattern;
    }

    // Fills the parts in pattern order. With h:mm:ss a and English markers, 13:45:09 gives 1:45:09
    // PM.
    QString format(const QTime& time) const
    {
        QString text;
        text.reserve(16);
        for (const Part& part : m_parts) {
            switch (part.field) {
            case u'\0':
                text += part.literal;
                break;
            case u'h':
                // The h field runs from 1 to 12, so hours 0 and 12 both show 12, and 13 shows 1.
                appendNumber(text, time.hour() % 12 == 0 ? 12 : time.hour() % 12, part.width);
                break;
            case u'H':
                appendNumber(text, time.hour(), part.width);
                break;
            case u'k':
                // The k field runs from 1 to 24, so midnight shows 24.
                appendNumber(text, time.hour() == 0 ? 24 : time.hour(), part.width);
                break;
            case u'K':
                // The K field runs from 0 to 11, so noon shows 0.
                appendNumber(text, time.hour() % 12, part.width);
                break;
            case u'm':
                appendNumber(text, time.minute(), part.width);
                break;
            case u's':
                appendNumber(text, time.second(), part.width);
                break;
            case u'a':
                text += m_markers[time.hour() < 12 ? 0 : 1];
                break;
            }
        }
        return text;
    }

private:
    struct Part {
        char16_t field; // 0: literal
        int width;
        QString literal;
    };
    // Width 2 pads and width 1 does not cut: 7 gives 07 or 7, while 13 gives 13 with either. The
    // value has to be below 100, which times of day are.
    static void appendNumber(QString& text, int value, int width)
    {
        if (value >= 10 || width == 2)
            text += QChar(u'0' + value / 10);
        text += QChar(u'0' + value % 10);
    }
    std::vector<Part> m_parts;
    std::array<QString, 2> m_markers;
};

// The formatters of one locale. The currency formatter is switched to another currency only when
// the code differs from the one it holds.
class Formatters {
public:
    // Checks the locale on each call, so a new default QLocale takes effect at the next format.
    // Pointers taken from the instance are valid until a later call on this thread finds another
    // locale and resets it.
    static Formatters& current()
    {
        // Per thread: an ICU formatter is not to be used by two threads at once.
        thread_local Formatters instance;
        const QByteArray locale = currentIcuLocaleID();
        if (locale != instance.m_locale)
            instance.reset(locale);
        return instance;
    }

    // Returns null when ICU cannot open the formatter or refuses the code, and currencyString()
    // then uses the decimal style. The code must have passed isCurrencyCode().
    UNumberFormat* currency(const QString& code)
    {
        if (!m_currency) {
            UErrorCode status = U_ZERO_ERROR;
            m_currency.reset(unum_open(UNUM_CURRENCY, nullptr, 0, m_locale.constData(), nullptr, &status));
            if (U_FAILURE(status))
                m_currency.reset();
            // A new formatter holds the locale's own currency, so the remembered code is cleared
            // to force the attribute to be set.
            m_currencyCode.clear();
        }
        if (m_currency && code != m_currencyCode) {
            UErrorCode status = U_ZERO_ERROR;
            const QString upper = code.toUpper();
            unum_setTextAttribute(m_currency.get(), UNUM_CURRENCY_CODE, utf16(upper), 3, &status);
            if (U_FAILURE(status))
                return nullptr;
            // Recorded after success alone, so a refused code is tried again next time. The
            // spelling is kept as given: usd after USD sets the same currency once more.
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
                // Equal minimum and maximum fix two decimals, so 3 shows as 3.00 and 1.239 as
                // 1.24, with the locale's own separator.
                unum_setAttribute(m_decimal.get(), UNUM_MIN_FRACTION_DIGITS, 2);
                unum_setAttribute(m_decimal.get(), UNUM_MAX_FRACTION_DIGITS, 2);
            }
        }
        return m_decimal.get();
    }

    // A filled slot is returned without looking at the styles, so each slot has to be used with
    // one pair of styles. The null zone means ICU's default time zone.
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

    // The medium time without ICU when its pattern allows (see TimePattern).
    const TimePattern* mediumTimePattern()
    {
        // The flag tells not yet tried from tried and rejected. Without it, a locale that needs
        // ICU would compile its pattern again for every time.
        if (!m_mediumTimePatternChecked) {
            m_mediumTimePatternChecked = true;
            if (UDateFormat* format = date(UDAT_MEDIUM, UDAT_NONE, mediumTime))
                m_mediumTimePattern = TimePattern::compile(format);
        }
        return m_mediumTimePattern ? &*m_mediumTimePattern : nullptr;
    }

    DateFormatPtr shortDate;
    DateFormatPtr mediumTime;
    DateFormatPtr mediumDate;
    const QByteArray& locale() const { return m_locale; }

private:
    // Whatever was made for the old locale has to go, including the checked flag; otherwise the
    // new locale would be left without its own time pattern.
    void reset(const QByteArray& locale)
    {
        m_locale = locale;
        m_currency.reset();
        m_decimal.reset();
        shortDate.reset();
        mediumTime.reset();
        mediumDate.reset();
        m_currencyCode.clear();
        m_mediumTimePattern.reset();
        m_mediumTimePatternChecked = false;
    }

    QByteArray m_locale;
    NumberFormatPtr m_currency;
    NumberFormatPtr m_decimal;
    QString m_currencyCode;
    std::optional<TimePattern> m_mediumTimePattern;
    bool m_mediumTimePatternChecked = false;
};

// Runs fill on a stack buffer and once more on the heap if the text does not fit. As fill may run
// twice, it must give the same text each time.
template <typename Fill>
QString icuString(Fill fill)
{
    std::array<UChar, 128> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = fill(buffer.data(), int32_t(buffer.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU returns the full length needed. A text of 200 units gets a buffer of
        // 201, with room for the terminator.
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

// ICU counts milliseconds as a double, so 1500000 microseconds become 1500.0. Dividing as double
// keeps the part below a millisecond.
UDate toUDate(std::int64_t microseconds) { return double(microseconds) / 1000.0; }

} // namespace

// Also the key by which Formatters notices a locale change. Qt's C locale is mapped to ICU's POSIX
// locale, as its name C is not a language code.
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
    // Reached for a malformed code as well as for a currency formatter that failed, so the amount
    // is still shown, without a currency.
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

// Both arguments must describe the same instant: the pattern reads just localTime, the ICU path
// just microseconds.
QString mediumTimeString(std::int64_t microseconds, const QTime& localTime)
{
    if (const TimePattern* pattern = Formatters::current().mediumTimePattern())
        return pattern->format(localTime);
    return mediumTimeString(microseconds);
}

std::function<QString(const QTime&)> mediumTimeFormatter()
{
    const TimePattern* pattern = Formatters::current().mediumTimePattern();
    if (!pattern)
        return {};
    // Captures a copy, because the original belongs to this thread's Formatters and goes at a
    // locale change. The function therefore keeps the locale it was made in.
    return [copy = *pattern](const QTime& localTime) { return copy.format(localTime); };
}

bool mediumTimeIsFilledWithoutIcu()
{
    return Formatters::current().mediumTimePattern() != nullptr;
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

// Cleans the code before use, so " de " is looked up as DE. Digits are let through for numeric
// region codes such as 419.
QString countryDisplayName(const QString& countryCode)
{
    const QString code = countryCode.trimmed().toUpper();
    if (code.isEmpty() || code.size() > 3)
        return {};
    for (QChar c : code) {
        if (!(c.isDigit() || (c >= u'A' && c <= u'Z')))
            return {};
    }
    // The language und means undetermined, so the ID carries nothing but the region: DE becomes
    // und_DE.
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
