// The CSV export's local clock against Qt's own conversion to local time, zone by zone through the
// TZ variable: instants every 7 minutes over the days around each transition (30-minute and odd
// offsets, a skipped day), and instants in an order that jumps between days and years, before 1970
// too, so that what the clock keeps per day can neither be wrong nor depend on the order of asking.
#include "app/csv/QVCSVLineBatch.h"
#include "tests/support/app/CsvTestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kDay = 86'400'000;

qint64 utcMSecs(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()).toMSecsSinceEpoch();
}

qint64 floorDay(qint64 msecs)
{
    return (msecs >= 0 ? msecs / kDay : -((-msecs + kDay - 1) / kDay)) * kDay;
}

// The transitions of zone within [from, to).
std::vector<qint64> transitionsBetween(const QTimeZone& zone, qint64 from, qint64 to)
{
    std::vector<qint64> found;
    QDateTime at = QDateTime::fromMSecsSinceEpoch(from, QTimeZone::utc());
    for (int guard = 0; guard < 1000; ++guard) {
        const QTimeZone::OffsetData next = zone.nextTransition(at);
        if (!next.atUtc.isValid() || next.atUtc.toMSecsSinceEpoch() >= to || next.atUtc <= at)
            break;
        found.push_back(next.atUtc.toMSecsSinceEpoch());
        at = next.atUtc;
    }
    return found;
}

// Compares the clock with Qt for every instant in order; counts the mismatches and reports the first few.
int compare(qv::csv::LocalClock& clock, const std::vector<qint64>& instants, const char* what)
{
    int mismatches = 0;
    for (const qint64 utc : instants) {
        const QDateTime qt = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime);
        const qint64 expected = utc + qint64(qt.offsetFromUtc()) * 1000;
        const qint64 local = clock.localMSecs(utc);
        // The wall clock a line shows: the date and time of the local instant read as UTC.
        const QDateTime shown = QDateTime::fromMSecsSinceEpoch(local, QTimeZone::utc());
        if (local != expected || shown.date() != qt.date() || shown.time() != qt.time()) {
            if (++mismatches <= 5)
                ADD_FAILURE() << what << ": at " << utc << " ms ("
                              << QDateTime::fromMSecsSinceEpoch(utc, QTimeZone::utc()).toString(Qt::ISODateWithMs).toStdString()
                              << " UTC) the clock gives "
                              << shown.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString()
                              << ", Qt gives " << qt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString()
                              << " (offset " << qt.offsetFromUtc() << " s)";
        }
    }
    return mismatches;
}

} // namespace

TEST(CsvLocalClock, GivesQtsLocalTimeInEveryZoneAroundEveryTransitionAndInAnyOrder)
{
    struct Zone {
        const char* id;
        // Years whose transitions are walked through (besides the ones any zone has).
        std::vector<int> years;
        // Transitions that must be among those found, as the zone's history has them.
        std::vector<qint64> required;
    };
    const std::vector<Zone> zones = {
        {"Europe/Berlin", {1980, 1981, 1996, 2023, 2024, 2025}, {utcMSecs(2024, 3, 31, 1), utcMSecs(2024, 10, 27, 1)}},
        {"America/New_York", {1974, 1975, 2006, 2007, 2024, 2025}, {utcMSecs(2024, 3, 10, 7), utcMSecs(2024, 11, 3, 6)}},
        {"Australia/Lord_Howe", {1981, 1982, 1985, 1986, 2023, 2024}, {utcMSecs(2024, 4, 6, 15)}},
        {"Asia/Kathmandu", {1985, 1986}, {utcMSecs(1985, 12, 31, 18, 30)}},
        {"America/St_Johns", {1987, 1988, 1989, 2011, 2012, 2024}, {}},
        {"Pacific/Apia", {2010, 2011, 2012, 2021}, {utcMSecs(2011, 12, 30, 10)}},
        {"UTC", {2024}, {}},
    };

    int tested = 0;
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.id);
        const QTimeZone data(zone.id);
        if (!data.isValid() || !QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QLatin1StringView(zone.id))) {
            std::fprintf(stderr, "note: no time zone data for %s here; zone left out\n", zone.id);
            continue;
        }
        const testsupport::ZoneScope scope(zone.id);
        // The variable must have taken effect for Qt's local time, else the comparison proves nothing.
        const qint64 probe = utcMSecs(2021, 7, 1, 12);
        ASSERT_EQ(QDateTime::fromMSecsSinceEpoch(probe, Qt::LocalTime).offsetFromUtc(),
                  data.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(probe, QTimeZone::utc())));
        ++tested;

        // Every 7 minutes over the UTC day before, of and after each transition.
        std::vector<qint64> transitions;
        for (int year : zone.years) {
            const auto found = transitionsBetween(data, utcMSecs(year, 1, 1), utcMSecs(year + 1, 1, 1));
            transitions.insert(transitions.end(), found.begin(), found.end());
        }
        for (qint64 required : zone.required) {
            EXPECT_NE(std::find(transitions.begin(), transitions.end(), required), transitions.end())
                << "transition at " << required << " not found";
        }
        if (QLatin1StringView(zone.id) != QLatin1StringView("UTC")) {
            EXPECT_FALSE(transitions.empty());
        }
        std::vector<qint64> walk;
        std::vector<qint64> days;
        for (qint64 transition : transitions) {
            for (qint64 t = floorDay(transition) - kDay; t < floorDay(transition) + 2 * kDay; t += 7 * kMinute)
                walk.push_back(t);
            for (qint64 delta : {-1000LL, -1LL, 0LL, 1LL, 999LL, 1000LL})
                walk.push_back(transition + delta);
            days.push_back(floorDay(transition));
        }
        {
            qv::csv::LocalClock clock;
            compare(clock, walk, "in time order");
        }

        // Jumping between years, before 1970 and after 2038 too, and between the transition days
        // (each day first asked at a late instant, then early, then in the middle).
        std::vector<qint64> jumps = {
            0, -1, 1, utcMSecs(1969, 12, 31, 23, 59, 59), utcMSecs(1900, 1, 1), utcMSecs(1901, 12, 13, 20, 45, 52),
            utcMSecs(1916, 4, 30, 22), utcMSecs(1945, 5, 24, 1), utcMSecs(1947, 6, 1, 22, 30), utcMSecs(1960, 7, 1, 12),
            utcMSecs(1600, 2, 29, 23, 59), utcMSecs(2038, 1, 19, 3, 14, 8), utcMSecs(2040, 7, 1, 12),
            utcMSecs(2040, 3, 25, 1), utcMSecs(2099, 10, 25, 1, 30), -kDay + 1, kDay - 1,
        };
        std::mt19937_64 random(20241027);
        std::uniform_int_distribution<qint64> anyInstant(utcMSecs(1890, 1, 1), utcMSecs(2045, 1, 1));
        for (int i = 0; i < 400; ++i)
            jumps.push_back(anyInstant(random));
        for (qint64 day : days)
            for (qint64 at : {day + kDay - 1, day, day + kDay / 2, day + kDay - 7 * kMinute, day + 7 * kMinute})
                jumps.push_back(at);
        std::vector<qint64> shuffled = walk;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        shuffled.resize(std::min<size_t>(shuffled.size(), 3000));
        jumps.insert(jumps.end(), shuffled.begin(), shuffled.end());
        {
            qv::csv::LocalClock clock;
            compare(clock, jumps, "jumping");
            // Asked again in reverse order, from what the clock kept.
            std::reverse(jumps.begin(), jumps.end());
            compare(clock, jumps, "jumping, asked again in reverse");
        }
    }
    if (tested == 0)
        GTEST_SKIP() << "no time zone data on this machine";
}
