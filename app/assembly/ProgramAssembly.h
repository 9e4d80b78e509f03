#pragma once
// The program as a user starts it: the application's settings, the strings tables, the defaults,
// the single-instance lock, the application delegate with every service and launch step it needs,
// the updater, and the launch. main() runs one; tests that walk a user's journey run the same one,
// so that what they check is what the program wires, not a copy of it.
//
// It is a library of its own beside quorvel_app because it joins that library with the updater's,
// which stands above it.

#include <QtCore/QString>

#include <memory>
#include <optional>

class QApplication;
class QVAppDelegate;
class QVSheetServices;

namespace platform {
class SingleInstanceLock;
}

namespace app {

class DelegateAccountServices;

struct ProgramOptions {
    // The single-instance lock file; empty: the runtime folder's "Quorvel.lock".
    QString lockPath;
};

class ProgramAssembly {
public:
    explicit ProgramAssembly(ProgramOptions options = {});
    ~ProgramAssembly();
    ProgramAssembly(const ProgramAssembly&) = delete;
    ProgramAssembly& operator=(const ProgramAssembly&) = delete;

    // Everything up to the running launch. Returns the exit status when the program must end before
    // its event loop runs (unreadable defaults: 1; another copy running: 0), empty once launched.
    std::optional<int> start(QApplication& application);

    // After a start that returned empty.
    QVAppDelegate& delegate() { return *m_delegate; }
    DelegateAccountServices& accountServices() { return *m_accountServices; }
    QVSheetServices& sheetServices() { return *m_sheetServices; }

    // Settings of the application object itself (style, names, quit rules, strings tables); once
    // per application, start() calls it.
    static void prepareApplication(QApplication& application);

private:
    void assemble();

    ProgramOptions m_options;
    std::unique_ptr<platform::SingleInstanceLock> m_instanceLock;
    std::unique_ptr<QVAppDelegate> m_delegate;
    std::unique_ptr<DelegateAccountServices> m_accountServices;
    std::unique_ptr<QVSheetServices> m_sheetServices;
};

// The whole process: an application, one assembly, the event loop; returns the exit status.
int runProgram(int& argc, char** argv);

} // namespace app
