#pragma once
// The small window shown while the store opens: a bar and a line that says "Migrating Database..."
// while a migration maps an entity and "Loading Database..." otherwise. The main thread is blocked
// meanwhile and a busy bar needs the event loop to move, so while an entity is mapped the bar shows
// how far it is, and bar and line are repainted at once whenever they change. It stays on top of
// every window, except that it steps aside while a question of the launch (a modal window such as
// the user agreement) is up.

#include "platform/NotificationCenter.h"

#include <QtWidgets/QDialog>

#include <vector>

class QLabel;
class QProgressBar;

namespace app {
struct LaunchSteps;
}

class QVOpeningDatabaseWindowController : public QDialog {
    Q_OBJECT
public:
    // Makes the window once, observes the migration notifications, centres it over the main window
    // (or the screen) and shows it without taking the focus.
    static QVOpeningDatabaseWindowController* showOpeningDatabaseDialog(QWidget* mainWindow = nullptr);
    // Stops observing and hides the window, when it exists.
    static void hideOpeningDatabaseDialog();
    // The window while it exists (tests).
    static QVOpeningDatabaseWindowController* existing();

    void entityMigrationPolicyDidBegin();
    void entityMigrationPolicyDidEnd();
    void entityMigrationPolicyDidProgress(qint64 done, qint64 total);

    QLabel* textField() const { return m_textField; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVOpeningDatabaseWindowController();
    // Shows the window while it is wanted and no modal window but closing is up.
    void followModalWindows(const QWidget* closing = nullptr);
    void setText(const QString& text);
    void showBusy();

    QLabel* m_textField = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    std::vector<platform::NotificationCenter::Observation> m_observations;
    bool m_wanted = false;
};

namespace app {
// Fills showOpeningDatabaseWindow and hideOpeningDatabaseWindow.
void fillOpeningDatabaseLaunchSteps(LaunchSteps& steps);
} // namespace app
