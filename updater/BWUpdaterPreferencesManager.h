#pragma once
// The updater's own settings: user defaults and two keys of the Info.plist.

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

inline constexpr const char* kBWUpdaterURLKey = "BWUpdaterURL";
inline constexpr const char* kBWUpdaterDownloadWebsiteURLKey = "BWUpdaterDownloadWebsiteURL";

class BWUpdaterPreferencesManager {
public:
    // Nothing when the user was never asked.
    static std::optional<bool> checkForUpdates();
    static void setCheckForUpdates(bool check);
    // The Info.plist's feed URL, else the user default; log: say when the Info.plist has none.
    static QString updateURL(bool log = true);
    static QString updateDownloadWebsiteURL();
    static bool shouldIncludeSystemInformationForUpdates();
    static bool updaterDownloadInBackground();
    static void setUpdaterDownloadInBackground(bool inBackground);
    static QString updaterSkippedReleaseVersion();
    // An empty version removes the key.
    static void setUpdaterSkippedReleaseVersion(const QString& version);
    // Nothing when absent or not a date.
    static std::optional<QDateTime> lastVersionCheckDate();
    static void setLastVersionCheckDate(const QDateTime& date);
};
