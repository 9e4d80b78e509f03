#pragma once
// Locale-dependent texts of the entity classes, formatted with ICU in the current locale (QLocale()):
// currency amounts by ISO code, short dates, medium times and country names. The formatters are made
// once per locale and thread and reused.

#include <QtCore/QString>
#include <QtCore/QTime>

#include <cstdint>
#include <functional>

namespace qv::format {

// The amount in the currency style of the current locale in the given ISO 4217 currency. A code that
// is not three ASCII letters gives the locale's decimal style with two decimals.
QString currencyString(double amount, const QString& currencyID);

// The date in the short style, without time; the time in the medium style, without date. Both in the
// local time zone. microseconds count from 1970-01-01 UTC.
QString shortDateString(std::int64_t microseconds);
QString mediumTimeString(std::int64_t microseconds);
// The same when the caller already has the instant's local time of day (as QDateTime gives it).
QString mediumTimeString(std::int64_t microseconds, const QTime& localTime);
// Whether the current locale's medium time is filled from the time of day without ICU (its pattern
// holds only fields that allow it and matched ICU's own texts); for tests and diagnostics.
bool mediumTimeIsFilledWithoutIcu();
// The current locale's medium time as a function of the local time of day, made here and callable
// on any thread; empty where the locale needs ICU for it (mediumTimeString() answers then).
std::function<QString(const QTime&)> mediumTimeFormatter();
// The date in the medium style ("Mar 3, 2024" in English), without time, in the local time zone.
QString mediumDateString(std::int64_t microseconds);

// The current locale's name of the region with this ISO 3166 code; empty when the locale has none.
QString countryDisplayName(const QString& countryCode);

// The ICU locale ID that corresponds to the current QLocale.
QByteArray currentIcuLocaleID();

} // namespace qv::format
