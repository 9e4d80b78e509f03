// The opening window follows the migration notifications, its bar moves with the records
// migrated, and it stops when hidden.
#include "app/opening/QVOpeningDatabaseWindowController.h"

#include "app/launch/LaunchSteps.h"
#include "store/migration/QVEntityMigrationPolicy.h"
#include "tests/support/platform/Screenshot.h"

#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

namespace {

// Drives one window through show, migrate, hide and show again, with the policy's calls as the
// only trigger for its changes. The steps share that window and build on each other: each check
// relies on the label text left by the previous step, so their order matters.
TEST(OpeningDatabaseWindow, SwitchesItsLineOnTheMigrationNotificationsWhileShown)
{
    app::LaunchSteps steps;
    app::fillOpeningDatabaseLaunchSteps(steps);
    steps.runShowOpeningDatabaseWindow(nullptr);
    QVOpeningDatabaseWindowController* window = QVOpeningDatabaseWindowController::existing();
    // Fatal on purpose, since every later step dereferences this pointer.
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    // Qt draws a progress bar as a busy indicator when its minimum and maximum are both 0.
    EXPECT_EQ(window->progressIndicator()->maximum(), 0) << "busy, not a fraction";
    EXPECT_EQ(window->textField()->text(), QStringLiteral("Loading Database..."));

    QVEntityMigrationPolicy policy;
    policy.beginEntityMapping(QStringLiteral("QVPayPalTransaction"));
    EXPECT_EQ(window->textField()->text(), QStringLiteral("Migrating Database..."));
    // The event loop stands still during a migration: the bar moves with the records mapped.
    struct Step {
        qint64 done;
        qint64 total;
        int shown; // of the bar's 1000
    };
    // The expected values are done * 1000 / total, rounded down: 1 of 400 gives 2.5 and shows 2,
    // 399 of 400 gives 997.5 and shows 997. So the bar is full only at the last record.
    const Step progress[] = {{1, 400, 2}, {100, 400, 250}, {399, 400, 997}, {400, 400, 1000}};
    for (const Step& step : progress) {
        policy.entityMappingProgressed(QStringLiteral("QVPayPalTransaction"), step.done, step.total);
        EXPECT_EQ(window->progressIndicator()->maximum(), 1000) << step.done;
        EXPECT_EQ(window->progressIndicator()->value(), step.shown) << step.done;
        if (step.done == 100)
            testsupport::saveScreenshot(window, QStringLiteral("opening-database-migrating"));
    }
    policy.endEntityMapping(QStringLiteral("QVPayPalTransaction"));
    EXPECT_EQ(window->textField()->text(), QStringLiteral("Loading Database..."));
    EXPECT_EQ(window->progressIndicator()->maximum(), 0) << "busy again";
    testsupport::saveScreenshot(window, QStringLiteral("opening-database-loading"));

    steps.runHideOpeningDatabaseWindow();
    EXPECT_FALSE(window->isVisible());
    // The label already reads Loading here, so a window still observing would give itself away by
    // switching to Migrating.
    policy.beginEntityMapping(QStringLiteral("QVPayPalTransaction"));
    EXPECT_EQ(window->textField()->text(), QStringLiteral("Loading Database...")) << "no longer observing";

    // Shown again, the same window observes again.
    EXPECT_EQ(QVOpeningDatabaseWindowController::showOpeningDatabaseDialog(), window);
    policy.beginEntityMapping(QStringLiteral("QVPayPalTransaction"));
    EXPECT_EQ(window->textField()->text(), QStringLiteral("Migrating Database..."));
    QVOpeningDatabaseWindowController::hideOpeningDatabaseDialog();
    // Hiding keeps the object alive, so the test deletes it; existing() must then return null
    // rather than a dangling pointer.
    delete window;
    EXPECT_EQ(QVOpeningDatabaseWindowController::existing(), nullptr);
    QVOpeningDatabaseWindowController::hideOpeningDatabaseDialog(); // nothing to hide: no crash
}

} // namespace
