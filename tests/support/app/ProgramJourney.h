#pragma once
// A user's machine for a journey through the program: an application folder, a settings file, the
// source tree's resources, scripted alerts and a lock file of its own. The program itself is the
// one assembly main() runs, started and quit as often as the journey launches it again.

#include "app/assembly/ProgramAssembly.h"
#include "tests/support/app/WindowDriving.h"

#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>

class QAction;
class QVAppDelegate;

namespace app::mainwindow {
class QVMainWindow;
}

namespace testsupport {

class ProgramJourney {
public:
    ProgramJourney();
    ~ProgramJourney();
    ProgramJourney(const ProgramJourney&) = delete;
    ProgramJourney& operator=(const ProgramJourney&) = delete;

    // Starts the program; false (with the reason in failure()) when it stopped before its event loop.
    bool launch();
    // "Quit Quorvel" from the menu, then the process's end: the assembly goes as main() returns.
    void quit();
    bool running() const { return bool(m_program); }
    QString failure() const { return m_failure; }

    app::ProgramAssembly& program() { return *m_program; }
    QVAppDelegate& delegate();
    app::mainwindow::QVMainWindow& mainWindow();
    // A command of the main window's menus or toolbar, by its object name; null when missing.
    QAction* action(const QString& objectName);

    QString supportFolder() const { return m_support; }
    QString storePath() const { return m_support + QStringLiteral("/Quorvel.data"); }
    QString lockPath() const { return m_dir.filePath(QStringLiteral("Quorvel.lock")); }
    std::shared_ptr<platform::ScriptedAlertRunner> alerts() const { return m_environment.alerts; }
    // The headlines of the alerts shown so far, in order.
    QStringList alertHeadlines() const;

    // The source list as the user reads it: "GROUP/row" for every row under a group, in order.
    QStringList sourceListRows();

private:
    WindowTestEnvironment m_environment;
    QTemporaryDir m_dir;
    QString m_support;
    QString m_failure;
    std::unique_ptr<app::ProgramAssembly> m_program;
};

} // namespace testsupport
