/*
 * Checks that the crash report options are put together from two sources: the address from the
 * endpoint configuration, and the switches from the user defaults, read through the preferences
 * manager.
 */
#include "store/crashreports/QVCrashReportManager.h"

#include "platform/UserDefaults.h"
#include "store/preferences/QVPreferencesManager.h"
#include "tests/support/store/EndpointConfigurationFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

using testsupport::EndpointConfigurationFixture;

TEST(CrashReportManager, TakesTheAddressFromTheEndpointConfigurationAndTheSwitchesFromTheDefaults)
{
    EndpointConfigurationFixture fixture;
    fixture.writeResource(EndpointConfigurationFixture::endpoints(QStringLiteral("https://a.example/"),
                                                                  QStringLiteral("https://b.example/"),
                                                                  QStringLiteral("https://key@crash.example/1")));
    QTemporaryDir settings;
    platform::UserDefaults defaults(settings.filePath(QStringLiteral("s.plist")));
    QVPreferencesManager prefs(&defaults);

    // Nothing has been set in these defaults yet, so this is the state of a new installation: an
    // address is present but the optional tracking is off.
    QVCrashReportOptions options = QVCrashReportManager::crashReportOptions(prefs);
    EXPECT_EQ(options.dsn, QStringLiteral("https://key@crash.example/1"));
    EXPECT_EQ(options.environment, QStringLiteral("production"));
    EXPECT_FALSE(options.enableAppHangTracking);
    EXPECT_EQ(options.appHangTimeoutInterval, 0.0);
    EXPECT_FALSE(options.enableNetworkBreadcrumbs);
    EXPECT_FALSE(options.enableCaptureFailedRequests);

    defaults.setBool(QStringLiteral("crashReportEnableAppHangTracking"), true);
    defaults.setBool(QStringLiteral("crashReportEnableNetworkBreadcrumbs"), true);
    // The options are a snapshot, so they are built again to pick up the changed defaults.
    options = QVCrashReportManager::crashReportOptions(prefs);
    EXPECT_TRUE(options.enableAppHangTracking);
    // The timeout follows the hang switch: 0.0 while it is off, 4.0 once it is on.
    EXPECT_EQ(options.appHangTimeoutInterval, 4.0);
    EXPECT_TRUE(options.enableNetworkBreadcrumbs);
    // No key was set for this option by name; it comes on as a result of the two switches above.
    EXPECT_TRUE(options.enableCaptureFailedRequests);
    // These stay off even with both switches on; joined with ||, one true value is enough to fail
    // the check.
    EXPECT_FALSE(options.enableAutoBreadcrumbTracking || options.enableStoreTracing || options.enableSwizzling
                 || options.enableTracing);
}
