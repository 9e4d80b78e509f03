#pragma once
// A user's machine for a journey through the program: an application folder, a settings file,
// scripted alerts, a lock file of its own, and PayPal played by the fake service over https on
// 127.0.0.1 (its endpoints and test CA are the program's for the journey; nothing reaches the
// internet). The program itself is the one assembly main() runs, started and quit as often as the
// journey launches it again.

#include "app/assembly/ProgramAssembly.h"
#include "tests/support/app/FakePayPalFixture.h"
#include "tests/support/app/WindowDriving.h"
#include "tests/support/store/GeneratedStore.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>

class QAction;
class QWidget;
class QVAppDelegate;

namespace app::mainwindow {
class QVMainWindow;
}

namespace testsupport {

// Runs the action once, on the event loop, with the first active modal widget of type T that shows
// (a panel whose exec() is running); gives up when the journey's patience runs out.
void whenModalShowsUp(const std::function<bool(QWidget* modal)>& action);
template <typename T>
void whenModalShowsUp(std::function<void(T*)> action)
{
    whenModalShowsUp([action = std::move(action)](QWidget* modal) {
        T* typed = qobject_cast<T*>(modal);
        if (typed)
            action(typed);
        return typed != nullptr;
    });
}

class ProgramJourney {
public:
    explicit ProgramJourney(FakeHistoryOptions history = {});
    ~ProgramJourney();
    ProgramJourney(const ProgramJourney&) = delete;
    ProgramJourney& operator=(const ProgramJourney&) = delete;

    // Starts the program; false (with the reason in failure()) when it stopped before its event loop.
    bool launch();
    // "Quit Quorvel" from the menu within the event loop, then the process's end: the assembly goes
    // as main() returns. The exit status (-1 when the loop did not end within the patience).
    int quit();
    // Runs the application's event loop as main() does until the program ends it; its exit status
    // (-1 when it did not end within the journey's patience). The program is then gone.
    int runUntilExit();
    bool running() const { return bool(m_program); }
    QString failure() const { return m_failure; }

    FakePayPalFixture& paypal() { return m_paypal; }
    app::ProgramAssembly& program() { return *m_program; }
    QVAppDelegate& delegate();
    app::mainwindow::QVMainWindow& mainWindow();
    // A command of the main window's menus or toolbar, by its object name; null when missing.
    QAction* action(const QString& objectName);

    QString supportFolder() const { return m_support; }
    QString storePath() const { return m_support + QStringLiteral("/Quorvel.data"); }
    // A returning user's program: a generated store in the data folder and the agreement accepted.
    // Returns what went wrong, empty on success.
    QString prepareReturningUser(const qv::testing::GeneratedStoreOptions& options);
    QString lockPath() const { return m_dir.filePath(QStringLiteral("Quorvel.lock")); }
    std::shared_ptr<platform::ScriptedAlertRunner> alerts() const { return m_environment.alerts; }
    // The headlines of the alerts shown so far, in order.
    QStringList alertHeadlines() const;

    // The source list as the user reads it: "GROUP/row" for every row under a group, in order.
    QStringList sourceListRows();

private:
    WindowTestEnvironment m_environment;
    FakePayPalFixture m_paypal;
    bool m_paypalStarted = false;
    QTemporaryDir m_dir;
    QString m_support;
    QString m_failure;
    std::unique_ptr<app::ProgramAssembly> m_program;
};

// A window journey of a returning user over a generated store; skipped without a QApplication.
// A fixture that prepares more calls this SetUp first and stops when it skipped or failed.
class ReturningUserJourneyTest : public ::testing::Test {
protected:
    explicit ReturningUserJourneyTest(int transactions = 40, bool awkwardRecords = true)
    {
        m_storeOptions.transactions = transactions;
        m_storeOptions.awkwardRecords = awkwardRecords;
    }
    void SetUp() override;
    void TearDown() override { m_journey.reset(); }

    qv::testing::GeneratedStoreOptions m_storeOptions;
    std::unique_ptr<ProgramJourney> m_journey;
};

} // namespace testsupport
