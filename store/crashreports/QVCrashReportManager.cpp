/*
 * Gathers crash-report options from the shared preferences and logs that reporting is off, whether
 * or not an address is configured; the options go back to the caller either way.
 */
#include "store/crashreports/QVCrashReportManager.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/preferences/QVPreferencesManager.h"

QVCrashReportOptions QVCrashReportManager::crashReportOptions(QVPreferencesManager& preferences)
{
    QVCrashReportOptions options;
    options.dsn = preferences.crashReportDSN();
    options.enableAppHangTracking = preferences.defaults().boolForKey(kQVCrashReportEnableAppHangTrackingKey);
    // Without hang tracking the timeout keeps its default of 0.0.
    if (options.enableAppHangTracking)
        options.appHangTimeoutInterval = 4.0;
    // One user default drives both switches, so breadcrumbs and failed-request capture cannot be
    // turned on separately here.
    const bool network = preferences.defaults().boolForKey(kQVCrashReportEnableNetworkBreadcrumbsKey);
    options.enableNetworkBreadcrumbs = network;
    options.enableCaptureFailedRequests = network;
    return options;
}

QVCrashReportOptions QVCrashReportManager::configureCrashReporting()
{
    const QVCrashReportOptions options = crashReportOptions(QVPreferencesManager::sharedInstance());
    if (options.dsn.isEmpty())
        platform::logInfo(QStringLiteral("Crash reporting is off: no crash-report address is configured."));
    else
        platform::logInfo(QStringLiteral("Crash reporting is off: this build has no crash-report client."));
    return options;
}
