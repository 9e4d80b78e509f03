#include "updater/ui/UpdaterLaunchHooks.h"

#include "app/QVAppDelegate.h"
#include "updater/BWDiskImageStartupCheck.h"
#include "updater/BWUpdater.h"
#include "updater/ui/BWUpdaterWidgetWindows.h"

namespace bw::updater {

void connectUpdaterToApplication(QVAppDelegate& delegate)
{
    BWUpdater::setSharedWindows(std::make_shared<BWUpdaterWidgetWindows>());
    QVAppDelegate* d = &delegate;
    BWUpdater::sharedUpdaterForSandboxedApp(false).environment().terminate = [d] { d->terminate(); };
    app::LaunchSteps& steps = delegate.launchSteps();
    steps.startFromDiskImageCheck = [d](QWidget*) {
        BWDiskImageStartupCheck::Environment env = BWDiskImageStartupCheck::environmentForRunningProgram();
        env.program.terminate = [d] { d->terminate(); };
        BWDiskImageStartupCheck::handleStartFromDiskImage(env, false);
    };
    steps.checkForUpdatesInBackground = [] {
        BWUpdater::sharedUpdaterForSandboxedApp(false).eventuallyCheckForUpdatesInBackground();
    };
}

} // namespace bw::updater
