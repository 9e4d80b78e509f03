/*
 * Converts between microsecond dates and Qt's calendar types, and builds day and month boundaries,
 * localized text and keyed formatters on them. For a boundary, toDateTime() finds the calendar day
 * in a zone, atTimeOfDay() picks a moment on it, and fromDateTime() turns that back with clamping.
 * Localized styles go through ICU instead, straight from the microsecond count. The formatter
 * table is the only state kept between calls, one per thread.
 */
#include "kit_extras/datefile/DateHelpers.h"

#include "store/entities/QVLocaleFormatting.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>

#include <unicode/udat.h>

#include <limits>
#include <memory>

namespace bw::date {

namespace {

constexpr qint64 kMicrosPerMilli = 1000;

// Rounds down where plain division would round towards zero: -1 by 1000 gives -1 and -1001 gives
// -2, so moments just before 1970 stay before it. Adding 1 before negating avoids overflow at the
// smallest value. The divisor must be positive.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    return value >= 0 ? value / divisor : -((-(value + 1)) / divisor) - 1;
}

} // namespace

QDateTime toDateTime(BWDate date, const QTimeZone& timeZone)
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(date.microseconds, kMicrosPerMilli), timeZone);
}

// Moments beyond what a BWDate holds (near its ends, a month later) are clamped to its range.
BWDate fromDateTime(const QDateTime& dateTime)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const qint64 milliseconds = dateTime.toMSecsSinceEpoch();
    // The multiplication below would overflow past this bound, so the test must come first;
    // 9223372036854775 milliseconds is the largest count that fits.
    if (milliseconds > kMax / kMicrosPerMilli)
        return BWDate{kMax};
    if (milliseconds < kMin / kMicrosPerMilli)
        return BWDate{kMin};
    return BWDate{milliseconds * kMicrosPerMilli};
}

namespace {

// The moment the day begins at or after the given time of day; a time in a daylight-saving gap moves
// on to the first moment that exists.
QDateTime atTimeOfDay(const QDate& day, const QTime& time, const QTimeZone& timeZone)
{
    QDateTime moment(day, time, timeZone);
    // Tries up to 96 quarter-hour steps: if 00:00 to 01:00 is skipped and reported invalid, 00:15,
    // 00:30 and 00:45 fail too and 01:00 is returned.
    for (int minutes = 15; !moment.isValid() && minutes <= 24 * 60; minutes += 15)
        moment = QDateTime(day, time.addSecs(minutes * 60), timeZone);
    return moment;
}

UDateFormatStyle icuStyle(DateStyle style)
{
    switch (style) {
    case DateStyle::Short: return UDAT_SHORT;
    case DateStyle::Medium: return UDAT_MEDIUM;
    case DateStyle::Long: return UDAT_LONG;
    case DateStyle::Full: return UDAT_FULL;
    case DateStyle::None: break;
    }
    return UDAT_NONE;
}

// ICU knows Olson IDs; Qt's offset zones ("UTC+01:00") become ICU's custom "GMT+01:00".
QString icuZoneID(const QTimeZone& timeZone)
{
    const QString id = QString::fromLatin1(timeZone.id());
    // "UTC+01:00" keeps its part from the sign on and becomes "GMT+01:00"; plain "UTC" has no sign
    // and passes unchanged.
    if (id.startsWith(QLatin1String("UTC+")) || id.startsWith(QLatin1String("UTC-")))
        return QLatin1String("GMT") + id.mid(3);
    return id;
}

using DateFormatPtr = std::unique_ptr<UDateFormat, decltype(&udat_close)>;

} // namespace

QString localizedStringForDateStyle(BWDate date, DateStyle dateStyle, DateStyle timeStyle)
{
    return localizedStringForDateStyle(date, dateStyle, timeStyle, qv::format::currentIcuLocaleID(),
                                       QTimeZone::systemTimeZone());
}

QString localizedStringForDateStyle(BWDate date, DateStyle dateStyle, DateStyle timeStyle,
                                    const QByteArray& icuLocale, const QTimeZone& timeZone)
{
    if (dateStyle == DateStyle::None && timeStyle == DateStyle::None)
        return QLatin1String("");
    const QString zone = icuZoneID(timeZone.isValid() ? timeZone : QTimeZone::systemTimeZone());
    UErrorCode status = U_ZERO_ERROR;
    // udat_open takes the time style before the date style, the reverse of this function's
    // parameters. The unique_ptr closes the formatter on every return.
    DateFormatPtr format(udat_open(icuStyle(timeStyle), icuStyle(dateStyle), icuLocale.constData(),
                                   reinterpret_cast<const UChar*>(zone.utf16()), int32_t(zone.size()), nullptr, -1,
                                   &status),
                         udat_close);
    if (U_FAILURE(status) || !format)
        return QLatin1String("");
    // UDate counts milliseconds as a double, so 1500 microseconds become 1.5.
    const UDate when = double(date.microseconds) / double(kMicrosPerMilli);
    UChar buffer[256];
    status = U_ZERO_ERROR;
    const int32_t length = udat_format(format.get(), when, buffer, 256, nullptr, &status);
    // On overflow ICU still returns the full length needed, which sizes the second attempt below.
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)
        return QLatin1String("");
    // Exactly 256 units fill the buffer without a terminator; the text is built from the length,
    // so none is needed.
    if (length <= 256)
        return QString(reinterpret_cast<const QChar*>(buffer), length);
    std::vector<UChar> longer(size_t(length) + 1);
    status = U_ZERO_ERROR;
    udat_format(format.get(), when, longer.data(), length + 1, nullptr, &status);
    if (U_FAILURE(status))
        return QLatin1String("");
    return QString(reinterpret_cast<const QChar*>(longer.data()), length);
}

QString localizedString(BWDate date)
{
    return localizedStringForDateStyle(date, DateStyle::Long, DateStyle::Medium);
}

QString shortLocalizedString(BWDate date)
{
    return localizedStringForDateStyle(date, DateStyle::Short, DateStyle::Short);
}

BWDate beginningOfDay(BWDate date)
{
    return beginningOfDay(date, QTimeZone::systemTimeZone());
}

BWDate beginningOfDay(BWDate date, const QTimeZone& timeZone)
{
    const QDate day = toDateTime(date, timeZone).date();
    return fromDateTime(atTimeOfDay(day, QTime(0, 0), timeZone));
}

BWDate endOfDay(BWDate date)
{
    return endOfDay(date, QTimeZone::systemTimeZone());
}

BWDate endOfDay(BWDate date, const QTimeZone& timeZone)
{
    const QDate day = toDateTime(date, timeZone).date();
    // The value is the whole second, so 23:59:59.500 of the same day is already later.
    return fromDateTime(atTimeOfDay(day, QTime(23, 59, 59), timeZone));
}

bool isBetweenDate(BWDate date, BWDate earlier, BWDate later)
{
    return earlier < date && date < later;
}

BWDate firstMomentOfNextMonthForDate(std::optional<BWDate> date, std::optional<QTimeZone> timeZone)
{
    const QTimeZone zone = timeZone && timeZone->isValid() ? *timeZone : QTimeZone::systemTimeZone();
    const QDate day = toDateTime(date.value_or(now()), zone).date();
    int year = day.year();
    int month = day.month();
    // December wraps into the next year: 2023-12 becomes 2024-01.
    if (month == 12) {
        month = 1;
        ++year;
        if (year == 0) // the proleptic Gregorian calendar of QDate has no year 0
            year = 1;
    } else {
        ++month;
    }
    // Day 1 exists in every month, so 31 January leads to 1 February without any trimming.
    return fromDateTime(atTimeOfDay(QDate(year, month, 1), QTime(0, 0), zone));
}

BWDate firstMomentOfNextMonthInGMT()
{
    return firstMomentOfNextMonthForDate(std::nullopt, QTimeZone::utc());
}

BWDate firstMomentOfNextMonthInGMT(BWDate date)
{
    return firstMomentOfNextMonthForDate(date, QTimeZone::utc());
}

BWDate now()
{
    // The clock is read in milliseconds, so the last three digits of the microsecond count are
    // zero.
    return BWDate{QDateTime::currentMSecsSinceEpoch() * kMicrosPerMilli};
}

} // namespace bw::date

namespace bw::dateformatter {

QString BWDateFormatter::stringFromDate(BWDate date) const
{
    if (m_format.isEmpty())
        return QLatin1String("");
    return m_locale.toString(bw::date::toDateTime(date, m_timeZone), m_format);
}

std::optional<BWDate> BWDateFormatter::dateFromString(const QString& text) const
{
    if (m_format.isEmpty())
        return std::nullopt;
    QDateTime moment = m_locale.toDateTime(text, m_format);
    if (!moment.isValid())
        return std::nullopt;
    // Only the parsed date and time fields are kept and then placed in the formatter's zone: 12:00
    // with UTC+01:00 means 11:00 UTC.
    moment = QDateTime(moment.date(), moment.time(), m_timeZone);
    if (!moment.isValid())
        return std::nullopt;
    return bw::date::fromDateTime(moment);
}

BWDateFormatter& dateFormatterForCurrentThreadWithKey(const QString& key, bool& isNew)
{
    // Each thread's own table; its formatters end with the thread.
    thread_local QHash<QString, std::shared_ptr<BWDateFormatter>> formatters;
    const QString slot = key + QLatin1String("_NSDateFormatter+BWExtensions");
    auto it = formatters.find(slot);
    isNew = it == formatters.end();
    // The table holds pointers, so a returned reference stays valid when later insertions
    // rearrange it. A new formatter writes empty text until the caller, told by isNew, sets a
    // format.
    if (isNew)
        it = formatters.insert(slot, std::make_shared<BWDateFormatter>());
    return **it;
}

} // namespace bw::dateformatter
