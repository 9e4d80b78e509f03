/*
 * Ties the updater to the application at launch. Connecting installs the settings and windows,
 * renews the shared updater's environment and fills in two launch steps: the disk image check, and
 * the background check that also adds the menu command. Disconnecting takes the delegate out of
 * the updater's environment again.
 */
#include "updater/ui/UpdaterLaunchHooks.h"

#include "app/QVAppDelegate.h"
#include "app/preferences/UpdaterSettings.h"
#include "platform/Log.h"
#include "updater/BWDiskImageStartupCheck.h"
#include "updater/BWUpdater.h"
#include "updater/BWUpdaterSettings.h"
#include "updater/BWUpdaterTexts.h"
#include "updater/ui/BWUpdaterWidgetWindows.h"

#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>

namespace bw::updater {

void addCheckForUpdatesCommand(QMainWindow* window)
{
    // The program menu gets the command after "Preferences…", unless the window has it already.
    auto* menu = window ? window->findChild<QMenu*>(QStringLiteral("Quorvel")) : nullptr;
    if (!menu || window->findChild<QAction*>(QStringLiteral("checkForUpdatesAction")))
        return;
    // With "Preferences…" at index 2 of 5, the command goes before index 3. If it is last or not
    // found, this stays null and insertAction appends.
    QAction* before = nullptr;
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions[i]->objectName() == u"preferencesAction" && i + 1 < actions.size())
            before = actions[i + 1];
    }
    auto* action = new QAction(BWUpdaterTexts::tr("Check for Updates…"), menu);
    action->setObjectName(QStringLiteral("checkForUpdatesAction"));
    // An explicit role stops Qt from guessing one from the translated text where the platform has
    // an application menu.
    action->setMenuRole(QAction::ApplicationSpecificRole);
    QObject::connect(action, &QAction::triggered, menu, [] { app::UpdaterSettings::current().checkForUpdates(); });
    // Whether a check is possible can change, so it is asked again at each opening of the menu.
    QObject::connect(menu, &QMenu::aboutToShow, action,
                     [action] { action->setEnabled(app::UpdaterSettings::current().canCheckForUpdates()); });
    action->setEnabled(app::UpdaterSettings::current().canCheckForUpdates());
    menu->insertAction(before, action);
}

void connectUpdaterToApplication(QVAppDelegate& delegate)
{
    app::UpdaterSettings::install(std::make_shared<BWUpdaterSettings>());
    BWUpdater::setSharedWindows(std::make_shared<BWUpdaterWidgetWindows>());
    QVAppDelegate* d = &delegate;
    // The installation, version and trust of the program as it is assembled now, not as they were
    // when the shared updater was first asked for.
    BWUpdaterEnvironment& environment = BWUpdater::sharedUpdaterForSandboxedApp(false).environment();
    // This overwrites the whole environment of the shared updater, so terminate must be set after
    // it.
    environment = BWUpdaterEnvironment::forRunningProgram();
    environment.terminate = [d] { d->terminate(); };
    if (!environment.additionalTrustedCertificates.isEmpty())
        platform::logInfo(QStringLiteral("The update feed may also use certificates issued by %1 (%2)")
                              .arg(qEnvironmentVariable(kBWUpdaterCAFileVariable), QLatin1String(kBWUpdaterCAFileVariable)));
    app::LaunchSteps& steps = delegate.launchSteps();
    steps.startFromDiskImageCheck = [d](QWidget*) {
        BWDiskImageStartupCheck::Environment env = BWDiskImageStartupCheck::environmentForRunningProgram();
        env.program.terminate = [d] { d->terminate(); };
        BWDiskImageStartupCheck::handleStartFromDiskImage(env, false);
    };
    steps.checkForUpdatesInBackground = [d] {
        // The window is asked for when the step runs, not while connecting; a null window is
        // accepted.
        addCheckForUpdatesCommand(d->window());
        BWUpdater::sharedUpdaterForSandboxedApp(false).eventuallyCheckForUpdatesInBackground();
    };
}

void disconnectUpdaterFromApplication()
{
    // Replaces the lambda that holds a bare pointer to the delegate, so this must run before the
    // delegate is destroyed.
    BWUpdater::sharedUpdaterForSandboxedApp(false).environment().terminate = BWUpdaterEnvironment::forRunningProgram().terminate;
}

} // namespace bw::updater
