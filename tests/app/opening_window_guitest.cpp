// The opening window follows the migration notifications and stops when hidden.
#include "app/opening/QVOpeningDatabaseWindowController.h"

#include "app/launch/LaunchSteps.h"
#include "store/migration/QVEntityMigrationPolicy.h"
#include "tests/support/platform/Screenshot.h"

#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

namespace {

TEST(OpeningDatabaseWindow, SwitchesItsLineOnTheMigrationNotificationsWhileShown)
{
    app::LaunchSteps steps;
    app::fillOpeningDatabaseLaunchSteps(steps);
    steps.runShowOpeningDatabaseWindow(nullptr);
    QVOpeningDatabaseWindowController* window = QVOpeningDatabaseWindowController::existing();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->progressIndicator()->maximum(), 0) << "busy, not a fraction";
    EXPECT_EQ(window->textField()->text(), QStringLiteral("Loading Database..."));

    QVEntityMigrationPolicy policy;
    policy.beginEntityMapping(QStringLiteral("QVPayPalTransaction"));
    EXPECT_EQ(window->textField()->text(), QStringLiteral("Migrating Database..."));
    testsupport::saveScreenshot(window, QStringLiteral("opening-database-migrating"));
    policy.endEntityMapping(QStringLiteral("QVPayPalTransaction"));
    EXPECT_EQ(window->textField()->text(), QStringLiteral("Loading Database..."));
    testsupport::saveScreenshot(window, QStringLiteral("opening-database-loading"));

    steps.runHideOpeningDatabaseWindow();
    EXPECT_FALSE(window->isVisible());
    policy.beginEntityMapping(QStringLiteral("QVPayPalTransaction"));
    EXPECT_EQ(window->textField()->text(), QStringLiteral("Loading Database...")) << "no longer observing";

    // Shown again, the same window observes again.
    EXPECT_EQ(QVOpeningDatabaseWindowController::showOpeningDatabaseDialog(), window);
    policy.beginEntityMapping(QStringLiteral("QVPayPalTransaction"));
    EXPECT_EQ(window->textField()->text(), QStringLiteral("Migrating Database..."));
    QVOpeningDatabaseWindowController::hideOpeningDatabaseDialog();
    delete window;
    EXPECT_EQ(QVOpeningDatabaseWindowController::existing(), nullptr);
    QVOpeningDatabaseWindowController::hideOpeningDatabaseDialog(); // nothing to hide: no crash
}

} // namespace
