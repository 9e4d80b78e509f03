/*
 * Drives the automatic update check with a clock the tests set by hand, scripted answers to alerts
 * and settings in a temporary file. With no feed URL a check ends as soon as it starts, so the
 * stored date of the last check is what shows whether one ran. The tests cover the first question,
 * the twelve hour interval and the settings object that reads the same stored values.
 */
#include "platform/AlertRunner.h"
#include "platform/UserDefaults.h"
#include "tests/support/updater/UpdaterTestSupport.h"
#include "updater/BWUpdater.h"
#include "updater/BWUpdaterPreferencesManager.h"
#include "updater/BWUpdaterSettings.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

namespace {

class LaunchCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file and the alert runner are in place before the updater is made, so
        // nothing it does reaches the user's settings or opens a real alert.
        platform::UserDefaults::useFileForTests(settings.filePath("s.plist"));
        previous = platform::AlertRunner::install(alerts);
        BWUpdaterEnvironment env;
        env.installationPath = settings.path();
        env.displayName = "Quorvel";
        // The clock is read through the fixture at each call, so assigning to now moves the
        // updater's time.
        env.now = [this] { return now; };
        updater = std::make_unique<BWUpdater>(env, std::make_shared<testsupport::ScriptedUpdaterWindows>());
    }
    void TearDown() override { platform::AlertRunner::install(previous); }

    // Each automatic check that starts stamps the date; no feed URL is set, so it ends at once.
    std::optional<QDateTime> stamp() const { return BWUpdaterPreferencesManager::lastVersionCheckDate(); }

    QTemporaryDir settings;
    QDateTime now = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
    std::shared_ptr<platform::ScriptedAlertRunner> alerts = std::make_shared<platform::ScriptedAlertRunner>();
    std::shared_ptr<platform::AlertRunner> previous;
    // Declared last and so destroyed first, while the clock its lambda reads still exists.
    std::unique_ptr<BWUpdater> updater;
};

} // namespace

TEST_F(LaunchCheck, AsksOnceAndNoMeansNever)
{
    // Index 1 is the second button, "No".
    alerts->answerNext({1, false});
    updater->eventuallyCheckForUpdatesInBackground();
    ASSERT_EQ(alerts->shown().size(), 1u);
    EXPECT_EQ(alerts->shown()[0].messageText, "Check for new versions on launch?");
    EXPECT_EQ(alerts->shown()[0].informativeText, "Would you like Quorvel to check for new versions on launch?");
    EXPECT_EQ(alerts->shown()[0].buttonTitles, (QStringList{"Yes", "No"}));
    EXPECT_EQ(BWUpdaterPreferencesManager::checkForUpdates(), false);
    EXPECT_FALSE(stamp());
    // Three days are well past the interval, so only the stored "No" can hold this check back.
    now = now.addDays(3);
    updater->eventuallyCheckForUpdatesInBackground();
    EXPECT_EQ(alerts->shown().size(), 1u);
    EXPECT_FALSE(stamp());
}

TEST_F(LaunchCheck, ChecksAtMostEveryTwelveHours)
{
    updater->eventuallyCheckForUpdatesInBackground(); // "Yes"
    EXPECT_EQ(BWUpdaterPreferencesManager::checkForUpdates(), true);
    EXPECT_EQ(stamp(), now);
    EXPECT_FALSE(updater->updateInProgress());
    // A silent check that fails shows nothing.
    EXPECT_EQ(alerts->shown().size(), 1u);

    const QDateTime first = now;
    now = first.addSecs(11 * 3600);
    updater->eventuallyCheckForUpdatesInBackground();
    EXPECT_EQ(stamp(), first);
    // A manual check in between does not move the mark.
    updater->checkForUpdates();
    // Had the manual check moved the date to hour 11, the automatic one at hour 13 would come only
    // two hours later and be held back.
    EXPECT_EQ(stamp(), first);
    now = first.addSecs(13 * 3600);
    updater->eventuallyCheckForUpdatesInBackground();
    EXPECT_EQ(stamp(), now);

    // A date in the future holds automatic checks back until it lies 12 hours in the past.
    const QDateTime future = now.addDays(2);
    BWUpdaterPreferencesManager::setLastVersionCheckDate(future);
    now = future.addSecs(6 * 3600);
    updater->eventuallyCheckForUpdatesInBackground();
    EXPECT_EQ(stamp(), future);
    // Six hours after the future date was too early; one second past twelve hours is enough.
    // Exactly twelve is not tested.
    now = future.addSecs(12 * 3600 + 1);
    updater->eventuallyCheckForUpdatesInBackground();
    EXPECT_EQ(stamp(), now);
}

TEST_F(LaunchCheck, PreferencesSeeTheUpdatersSettings)
{
    BWUpdaterSettings settingsView;
    EXPECT_FALSE(settingsView.checksForUpdates());
    settingsView.setChecksForUpdates(true);
    settingsView.setDownloadsInBackground(true);
    settingsView.setIncludesSystemInformation(true);
    EXPECT_EQ(BWUpdaterPreferencesManager::checkForUpdates(), true);
    EXPECT_TRUE(BWUpdaterPreferencesManager::updaterDownloadInBackground());
    EXPECT_TRUE(BWUpdaterPreferencesManager::shouldIncludeSystemInformationForUpdates());
    // Without a feed URL there is nothing to check. Once it is stored, the same object answers
    // differently, so the answer is not kept from when it was made.
    EXPECT_FALSE(settingsView.canCheckForUpdates());
    platform::UserDefaults::standardUserDefaults().setObject("updateURL", QStringLiteral("https://u.example.invalid/f"));
    EXPECT_TRUE(settingsView.canCheckForUpdates());
    BWUpdaterPreferencesManager::setLastVersionCheckDate(now);
    EXPECT_EQ(settingsView.lastCheckDate(), now);
}
