#include "app/welcome/AccountWindowLaunchSteps.h"

#include "app/help/QVAgreementPanelController.h"
#include "app/launch/LaunchSteps.h"
#include "app/preferences/QVPreferencesWindowController.h"
#include "app/welcome/QVWelcomeWindowController.h"
#include "platform/Log.h"

namespace app {

void fillAccountWindowLaunchSteps(LaunchSteps& steps)
{
    steps.showAgreementPanel = [](QWidget*) {
        // Headless runs never wait for a click: the agreement is answered as alerts are, with its
        // default button, and the log says so.
        if (qEnvironmentVariable("QUORVEL_NONINTERACTIVE") == QLatin1String("1")) {
            platform::logInfo(QStringLiteral("The user agreement was accepted without showing it (QUORVEL_NONINTERACTIVE=1)"));
            return true;
        }
        return QVAgreementPanelController::showAgreementPanel();
    };
    steps.runWelcomePanel = [](QWidget* mainWindow, std::function<void(bool clean)> finished) {
        QVWelcomeWindowController::runWelcomePanelForParentWindow(mainWindow, std::move(finished));
    };
    steps.orderOutWelcomePanel = [] { QVWelcomeWindowController::orderOut(); };
    steps.showPreferencesWindow = [](QWidget*) {
        if (QVPreferencesWindowController* preferences = QVPreferencesWindowController::sharedPreferencesWindowController())
            preferences->showWindow();
    };
}

} // namespace app
