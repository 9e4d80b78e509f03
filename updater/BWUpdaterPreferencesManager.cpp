/*
 * Reads and writes the updater's settings in two places: the standard user defaults, which it can
 * change, and the main bundle's info dictionary, which it only reads. Nothing is cached here, so
 * each call asks the store again. The feed URL is looked up in the bundle first and then in the
 * defaults, while the download website comes from the bundle alone. A getter and its setter meet
 * only through the key string, so both must spell it alike.
 */
#include "updater/BWUpdaterPreferencesManager.h"

#include "kit/BWStringFormat.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace {

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// Callers test the result with isEmpty(), so an empty entry counts the same as a missing one.
QString infoValue(const char* key)
{
    return platform::Bundle::mainBundle().objectForInfoDictionaryKey(QString::fromLatin1(key)).toString();
}

} // namespace

std::optional<bool> BWUpdaterPreferencesManager::checkForUpdates()
{
    // Fetched as an object because a plain bool could not tell a stored false from an absent key.
    const QVariant value = defaults().objectForKey(QStringLiteral("shouldCheckForUpdates"));
    if (!value.isValid())
        return std::nullopt;
    return value.toBool();
}

void BWUpdaterPreferencesManager::setCheckForUpdates(bool check)
{
    defaults().setBool(QStringLiteral("shouldCheckForUpdates"), check);
}

QString BWUpdaterPreferencesManager::updateURL(bool log)
{
    const QString fromBundle = infoValue(kBWUpdaterURLKey);
    if (!fromBundle.isEmpty())
        return fromBundle;
    // The flag only silences the message; the fallback below happens either way.
    if (log)
        platform::logInfo(bw::stringWithFormat(
        QStringLiteral("Did not find BWUpdater URL in bundle, will fall back to preferences (please add the %@ key "
                       "to your info plist of the host application)"),
        kBWUpdaterURLKey));
    return defaults().stringForKey(QStringLiteral("updateURL"));
}

QString BWUpdaterPreferencesManager::updateDownloadWebsiteURL()
{
    const QString fromBundle = infoValue(kBWUpdaterDownloadWebsiteURLKey);
    if (!fromBundle.isEmpty())
        return fromBundle;
    platform::logInfo(bw::stringWithFormat(
        QStringLiteral("Did not find BWUpdater download website URL in bundle, please add the %@ key to your info "
                       "plist of the host application"),
        kBWUpdaterDownloadWebsiteURLKey));
    // No user default is consulted here, so callers must handle an empty URL.
    return {};
}

bool BWUpdaterPreferencesManager::shouldIncludeSystemInformationForUpdates()
{
    return defaults().boolForKey(QStringLiteral("shouldIncludeSystemInformationForUpdates"));
}

bool BWUpdaterPreferencesManager::updaterDownloadInBackground()
{
    return defaults().boolForKey(QStringLiteral("updaterDownloadInBackground"));
}

void BWUpdaterPreferencesManager::setUpdaterDownloadInBackground(bool inBackground)
{
    defaults().setBool(QStringLiteral("updaterDownloadInBackground"), inBackground);
}

QString BWUpdaterPreferencesManager::updaterSkippedReleaseVersion()
{
    return defaults().stringForKey(QStringLiteral("updaterSkippedReleaseVersion"));
}

void BWUpdaterPreferencesManager::setUpdaterSkippedReleaseVersion(const QString& version)
{
    if (version.isEmpty())
        defaults().removeObjectForKey(QStringLiteral("updaterSkippedReleaseVersion"));
    else
        defaults().setObject(QStringLiteral("updaterSkippedReleaseVersion"), version);
}

std::optional<QDateTime> BWUpdaterPreferencesManager::lastVersionCheckDate()
{
    const QVariant value = defaults().objectForKey(QStringLiteral("lastVersionCheckDate"));
    // The type is checked first because toDateTime() would also convert a string such as
    // "2024-05-01".
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime();
}

void BWUpdaterPreferencesManager::setLastVersionCheckDate(const QDateTime& date)
{
    // The instant is kept but the caller's time zone is not: 14:00 at UTC+2 is stored as 12:00
    // UTC.
    defaults().setObject(QStringLiteral("lastVersionCheckDate"), date.toUTC());
}
