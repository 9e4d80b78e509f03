#pragma once
// Puts the agreement panel and the welcome wizard into the launch sequence's steps.

namespace app {

struct LaunchSteps;

// Fills showAgreementPanel, runWelcomePanel and orderOutWelcomePanel.
void fillAccountWindowLaunchSteps(LaunchSteps& steps);

} // namespace app
