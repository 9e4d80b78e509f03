/*
 * Decides which updater settings the process works with and supplies the ones backed by the user
 * defaults. One process-wide slot holds the installed object; current() reads that slot and
 * answers with a static fallback while it is empty, and install() swaps its content. The
 * fallback's getters and setters go straight through defaults() to the store, so nothing is cached
 * here.
 */
#include "app/preferences/UpdaterSettings.h"

#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

namespace app {

namespace {

const QString kShouldCheckForUpdatesKey = QStringLiteral("shouldCheckForUpdates");
const QString kDownloadInBackgroundKey = QStringLiteral("updaterDownloadInBackground");
const QString kIncludeSystemInformationKey = QStringLiteral("shouldIncludeSystemInformationForUpdates");
const QString kLastVersionCheckDateKey = QStringLiteral("lastVersionCheckDate");

// Returned by reference so that install() can replace the pointer in place.
std::shared_ptr<UpdaterSettings>& installed()
{
    static std::shared_ptr<UpdaterSettings> settings;
    return settings;
}

} // namespace

UpdaterSettings& UpdaterSettings::current()
{
    QV_ASSERT_MAIN_THREAD();
    static DefaultsUpdaterSettings fallback;
    return installed() ? *installed() : fallback;
}

// The caller becomes an owner of the previous settings. A reference obtained from current() owns
// nothing, so do not keep one across this call: the object may be destroyed once the returned
// pointer is dropped.
std::shared_ptr<UpdaterSettings> UpdaterSettings::install(std::shared_ptr<UpdaterSettings> settings)
{
    QV_ASSERT_MAIN_THREAD();
    std::shared_ptr<UpdaterSettings> previous = std::move(installed());
    installed() = std::move(settings);
    return previous;
}

DefaultsUpdaterSettings::DefaultsUpdaterSettings(platform::UserDefaults* defaults) : m_defaults(defaults) {}

platform::UserDefaults& DefaultsUpdaterSettings::defaults() const
{
    // Looked up on every call. A store passed to the constructor is not owned and must outlive
    // this object.
    return m_defaults ? *m_defaults : platform::UserDefaults::standardUserDefaults();
}

bool DefaultsUpdaterSettings::checksForUpdates() const
{
    return defaults().boolForKey(kShouldCheckForUpdatesKey);
}

void DefaultsUpdaterSettings::setChecksForUpdates(bool value)
{
    defaults().setBool(kShouldCheckForUpdatesKey, value);
}

bool DefaultsUpdaterSettings::downloadsInBackground() const
{
    return defaults().boolForKey(kDownloadInBackgroundKey);
}

void DefaultsUpdaterSettings::setDownloadsInBackground(bool value)
{
    defaults().setBool(kDownloadInBackgroundKey, value);
}

bool DefaultsUpdaterSettings::includesSystemInformation() const
{
    return defaults().boolForKey(kIncludeSystemInformationKey);
}

void DefaultsUpdaterSettings::setIncludesSystemInformation(bool value)
{
    defaults().setBool(kIncludeSystemInformationKey, value);
}

std::optional<QDateTime> DefaultsUpdaterSettings::lastCheckDate() const
{
    const QVariant value = defaults().objectForKey(kLastVersionCheckDateKey);
    // The type is tested first because QVariant would also convert a string that reads as a date.
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime();
}

} // namespace app
