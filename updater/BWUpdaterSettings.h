#pragma once
// The preferences window's view of the updater: its settings through BWUpdaterPreferencesManager and
// the interactive check of the shared updater.

#include "app/preferences/UpdaterSettings.h"

class BWUpdaterSettings : public app::UpdaterSettings {
public:
    bool checksForUpdates() const override;
    void setChecksForUpdates(bool value) override;
    bool downloadsInBackground() const override;
    void setDownloadsInBackground(bool value) override;
    bool includesSystemInformation() const override;
    void setIncludesSystemInformation(bool value) override;
    std::optional<QDateTime> lastCheckDate() const override;
    // True when a feed URL is configured.
    bool canCheckForUpdates() const override;
    void checkForUpdates() override;
};
