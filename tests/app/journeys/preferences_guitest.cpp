// The preferences as a user changes them in the running program (its own assembly): the automatic
// download mode chosen in the General pane re-arms the program's download timer at once and stays
// chosen at the next launch.
#include "app/QVAppDelegate.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/preferences/QVPreferencesWindowController.h"
#include "tests/support/app/ProgramJourney.h"
#include "tests/support/store/GeneratedStore.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

namespace {

class PreferencesJourney : public testsupport::ReturningUserJourneyTest {
protected:
    // The preferences window the menu command opened, or null.
    static QVPreferencesWindowController* visiblePreferences()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* preferences = qobject_cast<QVPreferencesWindowController*>(widget); preferences && preferences->isVisible())
                return preferences;
        }
        return nullptr;
    }

    // The interval of the armed timer in milliseconds; -1 when none is armed.
    int armedInterval()
    {
        QTimer* timer = m_journey->delegate().autoDownloadTimer();
        return timer && timer->isActive() ? timer->interval() : -1;
    }

};

} // namespace

TEST_F(PreferencesJourney, AutoDownloadModeReArmsTheTimerAndIsKeptForTheNextLaunch)
{
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    ASSERT_TRUE(m_journey->delegate().appLaunchComplete());
    EXPECT_EQ(armedInterval(), 15 * 60 * 1000); // the standard mode: every 15 minutes

    QAction* preferencesCommand = m_journey->action(QStringLiteral("preferencesAction"));
    ASSERT_NE(preferencesCommand, nullptr);
    ASSERT_TRUE(preferencesCommand->isEnabled());
    preferencesCommand->trigger();
    QVPreferencesWindowController* preferences = visiblePreferences();
    ASSERT_NE(preferences, nullptr);
    preferences->paneAction(QVPreferencesWindowController::General)->trigger();
    QComboBox* mode = preferences->autoDownloadModePopUp();
    ASSERT_TRUE(mode->isVisible());

    // Chosen with the keyboard, as a user steps through the pop-up.
    struct Step {
        Qt::Key key;
        QString shown;
        int interval;
    } steps[] = {
        {Qt::Key_End, QStringLiteral("Never"), -1},
        {Qt::Key_Home, QStringLiteral("Every 15 minutes"), 15 * 60 * 1000},
        {Qt::Key_Down, QStringLiteral("Every hour"), 60 * 60 * 1000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown.toStdString());
        QTimer* before = m_journey->delegate().autoDownloadTimer();
        mode->setFocus();
        QTest::keyClick(mode, step.key);
        EXPECT_EQ(mode->currentText(), step.shown);
        EXPECT_EQ(armedInterval(), step.interval);
        if (step.interval > 0)
            EXPECT_NE(m_journey->delegate().autoDownloadTimer(), before); // a new timer, not the old one left running
    }
    preferences->close();

    EXPECT_EQ(m_journey->quit(), 0);
    ASSERT_TRUE(m_journey->launch()) << m_journey->failure().toStdString();
    EXPECT_EQ(armedInterval(), 60 * 60 * 1000);
    EXPECT_EQ(m_journey->quit(), 0);
}
