#pragma once
// A point in time as microseconds since 1970-01-01 00:00:00 UTC, and the date texts of the SOAP wire.

#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <optional>

struct BWDate {
    qint64 microseconds = 0; // since the epoch, UTC

    static constexpr BWDate fromSeconds(qint64 seconds) { return BWDate{seconds * 1000000}; }
    // Whole seconds, rounded towards the past (so 08:05:09.7 is 08:05:09).
    constexpr qint64 seconds() const
    {
        return microseconds >= 0 ? microseconds / 1000000 : -((-microseconds + 999999) / 1000000);
    }
    // From calendar fields in UTC; nothing when the fields name no real time.
    static std::optional<BWDate> fromUtc(int year, int month, int day, int hour, int minute, int second);

    friend constexpr bool operator==(BWDate a, BWDate b) { return a.microseconds == b.microseconds; }
    friend constexpr auto operator<=>(BWDate a, BWDate b) { return a.microseconds <=> b.microseconds; }
};

namespace bw::date {

// "yyyy-MM-dd HH:mm:ss" in UTC, whole seconds: the form requests carry.
QString wireText(BWDate date);

struct ParsedDate {
    std::optional<BWDate> date;
    bool patternMatched = false; // false: the text is no date at all; true without date: fields out of range
};
// Reads "yyyy-MM-ddTHH:mm:ss" or "yyyy-MM-dd HH:mm:ss" with an optional fraction (dropped) and an
// optional zone designator ("Z", "+02:00", "-0530", "+02") that is applied; no zone means UTC.
ParsedDate parseWireText(QByteArrayView text);

} // namespace bw::date
