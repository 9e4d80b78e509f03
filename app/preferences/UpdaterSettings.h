#pragma once
// What the Update pane of the preferences window shows and changes of the updater: its settings and
// the interactive check. The updater installs its own implementation at launch; until then (and in
// tests) the settings are read and written in the user defaults under the updater's keys and no
// check can be started. Main thread only.

#include <QtCore/QDateTime>

#include <memory>
#include <optional>

namespace platform {
class UserDefaults;
}

namespace app {

class UpdaterSettings {
public:
    virtual ~UpdaterSettings() = default;

    // Check for new versions at launch ("shouldCheckForUpdates"; unset reads as false).
    virtual bool checksForUpdates() const = 0;
    virtual void setChecksForUpdates(bool value) = 0;
    // Automatic checks download and install without asking ("updaterDownloadInBackground").
    virtual bool downloadsInBackground() const = 0;
    virtual void setDownloadsInBackground(bool value) = 0;
    // The feed query carries the system version and architecture ("shouldIncludeSystemInformationForUpdates").
    virtual bool includesSystemInformation() const = 0;
    virtual void setIncludesSystemInformation(bool value) = 0;
    // Start of the last automatic check ("lastVersionCheckDate"); nothing when there was none.
    virtual std::optional<QDateTime> lastCheckDate() const = 0;

    // Whether checkForUpdates() can start a check in this build.
    virtual bool canCheckForUpdates() const = 0;
    // The interactive check of the "Check Now" button (its results and errors are shown).
    virtual void checkForUpdates() = 0;

    // The installed settings; the defaults-backed ones until the updater installs its own.
    static UpdaterSettings& current();
    // Installs settings (the updater at launch, tests); nullptr restores the default. Returns the previous.
    static std::shared_ptr<UpdaterSettings> install(std::shared_ptr<UpdaterSettings> settings);
};

// The settings in the user defaults, without an updater behind them: no check can be started.
class DefaultsUpdaterSettings : public UpdaterSettings {
public:
    // The standard user defaults unless others are given.
    explicit DefaultsUpdaterSettings(platform::UserDefaults* defaults = nullptr);

    bool checksForUpdates() const override;
    void setChecksForUpdates(bool value) override;
    bool downloadsInBackground() const override;
    void setDownloadsInBackground(bool value) override;
    bool includesSystemInformation() const override;
    void setIncludesSystemInformation(bool value) override;
    std::optional<QDateTime> lastCheckDate() const override;
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}

protected:
    platform::UserDefaults& defaults() const;

private:
    platform::UserDefaults* m_defaults;
};

} // namespace app
