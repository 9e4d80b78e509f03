/*
 * Gives the launch code one safe way to call each optional hook. Calling an empty std::function
 * throws std::bad_function_call, so each runner tests its hook first and falls back to a default
 * that lets the launch go on.
 */
#include "app/launch/LaunchSteps.h"

namespace app {

void LaunchSteps::runShowOpeningDatabaseWindow(QWidget* mainWindow) const
{
    if (showOpeningDatabaseWindow)
        showOpeningDatabaseWindow(mainWindow);
}

void LaunchSteps::runHideOpeningDatabaseWindow() const
{
    if (hideOpeningDatabaseWindow)
        hideOpeningDatabaseWindow();
}

void LaunchSteps::runStartFromDiskImageCheck(QWidget* mainWindow) const
{
    if (startFromDiskImageCheck)
        startFromDiskImageCheck(mainWindow);
}

void LaunchSteps::runConfigureCrashReporting() const
{
    if (configureCrashReporting)
        configureCrashReporting();
}

bool LaunchSteps::runShowAgreementPanel(QWidget* mainWindow) const
{
    // Without a panel the answer is true, because false would mean that the user declined and
    // would end the program.
    return showAgreementPanel ? showAgreementPanel(mainWindow) : true;
}

// The fallback calls finished before this function returns, whereas a hook may call it later, so a
// caller has to cope with both orders.
void LaunchSteps::runRunWelcomePanel(QWidget* mainWindow, const std::function<void(bool clean)>& finished) const
{
    if (runWelcomePanel)
        runWelcomePanel(mainWindow, finished);
    else if (finished)
        finished(false);
}

void LaunchSteps::runOrderOutWelcomePanel() const
{
    if (orderOutWelcomePanel)
        orderOutWelcomePanel();
}

void LaunchSteps::runCheckForUpdatesInBackground() const
{
    if (checkForUpdatesInBackground)
        checkForUpdatesInBackground();
}

} // namespace app
