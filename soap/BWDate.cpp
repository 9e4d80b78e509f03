/*
 * Converts between calendar fields, wire text and the microsecond count of a BWDate. Parsing moves
 * one position through the text with readNumber and expect, lets fromUtc turn the fields into a
 * time as if they were UTC, then takes off the offset that zoneOffset reads from the remainder.
 * Writing goes the other way, splitting the seconds into a day number and a second of the day.
 */
#include "soap/BWDate.h"

#include <chrono>

std::optional<BWDate> BWDate::fromUtc(int year, int month, int day, int hour, int minute, int second)
{
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                             std::chrono::day{unsigned(day)}};
    // ok() rejects days the month lacks, such as 30 February. Second 60 is let through for leap
    // seconds and rolls over: 23:59:60 becomes 00:00:00 of the next day.
    if (!ymd.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    const qint64 days = sys_days{ymd}.time_since_epoch().count();
    return BWDate::fromSeconds(((days * 24 + hour) * 60 + minute) * 60 + second);
}

namespace bw::date {

namespace {

void appendPadded(QString& out, qint64 value, int width)
{
    // The width counts digits only, so -5 at width 4 gives "-0005".
    QString digits = QString::number(value < 0 ? -value : value);
    if (value < 0)
        out += QLatin1Char('-');
    for (qsizetype i = digits.size(); i < width; ++i)
        out += QLatin1Char('0');
    out += digits;
}

// Reads 1 to maxDigits decimal digits at pos.
bool readNumber(QByteArrayView text, qsizetype& pos, int maxDigits, int& value)
{
    qsizetype start = pos;
    value = 0;
    // The digit limit also keeps value from overflowing; a further digit stays unread and makes
    // the caller's next expect() fail.
    while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9')
        value = value * 10 + (text[pos++] - '0');
    return pos > start;
}

bool expect(QByteArrayView text, qsizetype& pos, char c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Zone designator after the seconds: offset in seconds east of UTC, 0 when there is none.
qint64 zoneOffset(QByteArrayView text, qsizetype pos)
{
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
    }
    if (pos >= text.size() || text[pos] == 'Z' || text[pos] == 'z')
        return 0;
    const char sign = text[pos];
    if (sign != '+' && sign != '-')
        return 0; // anything else after the seconds is ignored
    ++pos;
    int hours = 0, minutes = 0;
    qsizetype before = pos;
    if (!readNumber(text, pos, 2, hours) || pos - before != 2 || hours > 23)
        return 0;
    expect(text, pos, ':');
    before = pos;
    // Missing minutes count as 0, so "+02" gives 7200. A single digit or a value above 59 drops
    // the whole offset, hours included.
    if (readNumber(text, pos, 2, minutes) && (pos - before != 2 || minutes > 59))
        return 0;
    const qint64 offset = (hours * 60 + minutes) * 60;
    return sign == '-' ? -offset : offset;
}

} // namespace

QString wireText(BWDate date)
{
    using namespace std::chrono;
    const qint64 secs = date.seconds();
    // Rounds down, so that secOfDay is never negative: -1 second gives day -1 and second 86399,
    // which is 1969-12-31 23:59:59.
    const qint64 daysSinceEpoch = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const qint64 secOfDay = secs - daysSinceEpoch * 86400;
    const year_month_day ymd{sys_days{days{daysSinceEpoch}}};
    QString out;
    out.reserve(19);
    appendPadded(out, int(ymd.year()), 4);
    out += QLatin1Char('-');
    appendPadded(out, unsigned(ymd.month()), 2);
    out += QLatin1Char('-');
    appendPadded(out, unsigned(ymd.day()), 2);
    out += QLatin1Char(' ');
    appendPadded(out, secOfDay / 3600, 2);
    out += QLatin1Char(':');
    appendPadded(out, secOfDay / 60 % 60, 2);
    out += QLatin1Char(':');
    appendPadded(out, secOfDay % 60, 2);
    return out;
}

ParsedDate parseWireText(QByteArrayView text)
{
    ParsedDate result;
    qsizetype pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
        ++pos;
    int year, month, day, hour, minute, second;
    if (!readNumber(text, pos, 4, year) || !expect(text, pos, '-') || !readNumber(text, pos, 2, month) ||
        !expect(text, pos, '-') || !readNumber(text, pos, 2, day))
        return result;
    if (!expect(text, pos, 'T') && !expect(text, pos, ' '))
        return result;
    if (!readNumber(text, pos, 2, hour) || !expect(text, pos, ':') || !readNumber(text, pos, 2, minute) ||
        !expect(text, pos, ':') || !readNumber(text, pos, 2, second))
        return result;
    // Month 13 or hour 24 counts as no match. A day that only this month lacks, as in 2023-02-30,
    // passes here and fails in fromUtc, which leaves patternMatched true without a date.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return result;
    result.patternMatched = true;
    std::optional<BWDate> local = BWDate::fromUtc(year, month, day, hour, minute, second);
    if (!local)
        return result;
    // Clocks east of UTC are ahead, so the offset is subtracted: 10:00:00+02:00 becomes 08:00:00
    // UTC.
    result.date = BWDate{local->microseconds - zoneOffset(text, pos) * 1000000};
    return result;
}

} // namespace bw::date
