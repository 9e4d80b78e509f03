#pragma once
// The launch steps built elsewhere: the opening-database window, the disk-image start-up check, the
// agreement, the first-run wizard, the crash-report set-up and the updater's background check. The
// delegate calls them in the launch order; each is a hook that the program's assembly fills (with
// the window's own folder's filler). An unset hook is a step that does nothing.

#include <functional>

class QWidget;

namespace app {

struct LaunchSteps {
    // Shown while the store is opened and cleaned; hidden at the end of the first launch half.
    std::function<void(QWidget* mainWindow)> showOpeningDatabaseWindow;
    std::function<void()> hideOpeningDatabaseWindow;

    // The start-up check of a program started from a mounted disk image ("not sandboxed").
    std::function<void(QWidget* mainWindow)> startFromDiskImageCheck;

    // Runs the agreement panel app-modally; false when the user declined (the program then quits).
    // Unset: accepted.
    std::function<bool(QWidget* mainWindow)> showAgreementPanel;

    // Opens the first-run wizard for the main window when no store exists; the wizard calls finished
    // (with its clean flag) when it closes. Unset: finished(false) at once, an empty store opens.
    std::function<void(QWidget* mainWindow, std::function<void(bool clean)> finished)> runWelcomePanel;
    // Closes the wizard when it is open; called in the last launch steps whether or not it was shown.
    std::function<void()> orderOutWelcomePanel;

    // The crash-report set-up (which reads the endpoint configuration), before the last steps.
    std::function<void()> configureCrashReporting;

    // The process-wide updater's background check, made once at the end of the launch.
    std::function<void()> checkForUpdatesInBackground;

    // The menu item "Preferences…" of the main window opens this; unset: the item is disabled.
    std::function<void(QWidget* mainWindow)> showPreferencesWindow;

    // Callers: each runs its hook or the do-nothing default.
    void runShowOpeningDatabaseWindow(QWidget* mainWindow) const;
    void runHideOpeningDatabaseWindow() const;
    void runStartFromDiskImageCheck(QWidget* mainWindow) const;
    bool runShowAgreementPanel(QWidget* mainWindow) const;
    void runRunWelcomePanel(QWidget* mainWindow, const std::function<void(bool clean)>& finished) const;
    void runOrderOutWelcomePanel() const;
    void runConfigureCrashReporting() const;
    void runCheckForUpdatesInBackground() const;
};

} // namespace app
