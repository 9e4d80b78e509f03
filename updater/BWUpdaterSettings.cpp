/*
 * Passes the preferences window's reads and changes on to the stored updater preferences, and its
 * check to the shared updater. It keeps no copy, so each getter asks again.
 */
#include "updater/BWUpdaterSettings.h"

#include "platform/UserDefaults.h"
#include "updater/BWUpdater.h"
#include "updater/BWUpdaterPreferencesManager.h"

bool BWUpdaterSettings::checksForUpdates() const
{
    // The preference may be unset; that shows as switched off.
    return BWUpdaterPreferencesManager::checkForUpdates().value_or(false);
}

void BWUpdaterSettings::setChecksForUpdates(bool value)
{
    BWUpdaterPreferencesManager::setCheckForUpdates(value);
}

bool BWUpdaterSettings::downloadsInBackground() const
{
    return BWUpdaterPreferencesManager::updaterDownloadInBackground();
}

void BWUpdaterSettings::setDownloadsInBackground(bool value)
{
    BWUpdaterPreferencesManager::setUpdaterDownloadInBackground(value);
}

bool BWUpdaterSettings::includesSystemInformation() const
{
    return BWUpdaterPreferencesManager::shouldIncludeSystemInformationForUpdates();
}

void BWUpdaterSettings::setIncludesSystemInformation(bool value)
{
    // This setter writes the defaults key directly, while the getter goes through the preferences
    // manager, so renaming the key involves this line too.
    platform::UserDefaults::standardUserDefaults().setBool(QStringLiteral("shouldIncludeSystemInformationForUpdates"),
                                                           value);
}

std::optional<QDateTime> BWUpdaterSettings::lastCheckDate() const
{
    return BWUpdaterPreferencesManager::lastVersionCheckDate();
}

bool BWUpdaterSettings::canCheckForUpdates() const
{
    return !BWUpdaterPreferencesManager::updateURL(false).isEmpty();
}

void BWUpdaterSettings::checkForUpdates()
{
    BWUpdater::sharedUpdaterForSandboxedApp(false).checkForUpdates();
}
