#pragma once
// The small window shown while the store opens: a busy bar and a line that says "Migrating
// Database..." while a migration maps an entity and "Loading Database..." otherwise. The main thread
// is blocked meanwhile, so the line is repainted at once whenever it changes.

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

    QLabel* textField() const { return m_textField; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }

private:
    QVOpeningDatabaseWindowController();
    void setText(const QString& text);

    QLabel* m_textField = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    std::vector<platform::NotificationCenter::Observation> m_observations;
};

namespace app {
// Fills showOpeningDatabaseWindow and hideOpeningDatabaseWindow.
void fillOpeningDatabaseLaunchSteps(LaunchSteps& steps);
} // namespace app
