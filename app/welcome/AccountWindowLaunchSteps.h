#pragma once
// Puts the agreement panel, the welcome wizard and the preferences window into the launch steps.

namespace app {

struct LaunchSteps;

// Fills showAgreementPanel, runWelcomePanel, orderOutWelcomePanel and showPreferencesWindow.
void fillAccountWindowLaunchSteps(LaunchSteps& steps);

} // namespace app
