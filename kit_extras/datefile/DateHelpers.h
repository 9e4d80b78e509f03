#pragma once
// Date helpers: localized text in the platform's date and time styles (ICU), start and end of a day,
// the first moment of the next month, and a per-thread cache of date formatters.

#include "soap/BWDate.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QTimeZone>

#include <optional>

namespace bw::date {

// The formatter styles: none, short, medium, long, full (values 0 to 4).
enum class DateStyle { None = 0, Short = 1, Medium = 2, Long = 3, Full = 4 };

// The date in the current locale and time zone; both styles None give the empty text.
QString localizedStringForDateStyle(BWDate date, DateStyle dateStyle, DateStyle timeStyle);
// The same in a given ICU locale ID ("en_US", "de_DE") and time zone (tests, other callers).
QString localizedStringForDateStyle(BWDate date, DateStyle dateStyle, DateStyle timeStyle,
                                    const QByteArray& icuLocale, const QTimeZone& timeZone);
QString localizedString(BWDate date);      // long date, medium time
QString shortLocalizedString(BWDate date); // short date, short time

// The date's calendar day (local time zone, or the given one) at 00:00:00 and at 23:59:59. Where
// midnight falls into a daylight-saving gap, the first moment of the day.
BWDate beginningOfDay(BWDate date);
BWDate beginningOfDay(BWDate date, const QTimeZone& timeZone);
BWDate endOfDay(BWDate date);
BWDate endOfDay(BWDate date, const QTimeZone& timeZone);

// Strictly after the first and strictly before the second.
bool isBetweenDate(BWDate date, BWDate earlier, BWDate later);

// 00:00:00 on the first day of the month after the date's month (Gregorian, in the time zone).
// No date: now; no time zone: the current one.
BWDate firstMomentOfNextMonthForDate(std::optional<BWDate> date, std::optional<QTimeZone> timeZone);
BWDate firstMomentOfNextMonthInGMT();           // for now, in UTC
BWDate firstMomentOfNextMonthInGMT(BWDate date); // for the date, in UTC

BWDate now();

// Conversions for Qt's calendar arithmetic: to milliseconds (rounded towards the past) in a zone, and
// back, clamped to what a BWDate holds.
QDateTime toDateTime(BWDate date, const QTimeZone& timeZone);
BWDate fromDateTime(const QDateTime& dateTime);

} // namespace bw::date

namespace bw::dateformatter {

// A date formatter: a format (Qt's date-time format syntax), a locale and a time zone. Made with the
// defaults (no format, the current locale and the local time zone), it writes the empty text.
class BWDateFormatter {
public:
    QString dateFormat() const { return m_format; }
    void setDateFormat(const QString& format) { m_format = format; }
    QLocale locale() const { return m_locale; }
    void setLocale(const QLocale& locale) { m_locale = locale; }
    QTimeZone timeZone() const { return m_timeZone; }
    void setTimeZone(const QTimeZone& timeZone) { m_timeZone = timeZone; }

    QString stringFromDate(BWDate date) const;
    // Nothing when the text does not match the format.
    std::optional<BWDate> dateFromString(const QString& text) const;

private:
    QString m_format;
    QLocale m_locale;
    QTimeZone m_timeZone = QTimeZone::systemTimeZone();
};

// The calling thread's formatter for the key, made (and isNew set) on the thread's first request;
// it lives as long as the thread. No locking: each thread has its own.
BWDateFormatter& dateFormatterForCurrentThreadWithKey(const QString& key, bool& isNew);

} // namespace bw::dateformatter
