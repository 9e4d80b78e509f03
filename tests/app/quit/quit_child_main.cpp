// The program's start, through the program's own assembly, then quits the way the arguments say, as a user or the desktop would; the quit
// tests run it as a child process and check how it ends. Steps run 300 ms apart; "a+b" runs a and b
// in the same step:
//   edit     types a note into the first listed transaction (prints "edited <transaction ID>")
//   sheet    opens the smart-folder editor sheet on the main window
//   export   starts a CSV export (its column chooser waits in an event loop of its own)
//   expect-modal  fails unless a modal window is up
//   menu     the "Quit Quorvel" menu item
//   ctrl-q   Ctrl+Q in the main window
//   close    the main window's close button
//   logout   the session manager's order to quit (a Quit event sent to the application)
//   sigterm  SIGTERM
#include "app/QVAppDelegate.h"
#include "app/assembly/ProgramAssembly.h"
#include "app/commands/CommandCatalogue.h"
#include "app/mainwindow/MainWindowController.h"
#include "app/mainwindow/QVMainWindow.h"
#include "app/sheets/QVSheetCommands.h"
#include "app/transactions/TransactionListModel.h"
#include "store/entities/QVPayPalTransaction.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>

#include <csignal>
#include <optional>
#include <cstdio>
#include <unistd.h>

namespace {

bool runStep(const QString& step, QVAppDelegate& delegate)
{
    app::mainwindow::MainWindowController& controller = *delegate.mainWindowController();
    app::mainwindow::QVMainWindow* window = controller.window();
    if (step == QLatin1String("edit")) {
        window->transactionsTableView()->selectRow(0);
        QApplication::processEvents();
        const auto transaction = controller.transactionModel().transactionAtRow(0);
        if (!transaction)
            return false;
        std::printf("edited %s\n", qPrintable(transaction->transactionID()));
        std::fflush(stdout);
        QTest::keyClicks(window->userNotesTextView(), QStringLiteral("typed before quitting"));
    } else if (step == QLatin1String("sheet")) {
        return app::beginSmartFolderEditor(window) != nullptr;
    } else if (step == QLatin1String("export")) {
        // The CSV export's column chooser runs an event loop of its own until it is answered.
        QAction* exportCSV = window->commandCatalogue().action(app::commands::Command::ExportCSV);
        if (!exportCSV->isEnabled())
            return false;
        exportCSV->activate(QAction::Trigger);
    } else if (step == QLatin1String("expect-modal")) {
        return QApplication::activeModalWidget() != nullptr;
    } else if (step == QLatin1String("menu")) {
        // Through the menu that holds it, as a click on the item does.
        QAction* quit = window->commandCatalogue().action(app::commands::Command::Quit);
        QMenu* menu = nullptr;
        for (QMenu* m : window->menuBar()->findChildren<QMenu*>())
            if (m->actions().contains(quit))
                menu = m;
        if (!menu)
            return false;
        quit->activate(QAction::Trigger);
    } else if (step == QLatin1String("ctrl-q")) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    } else if (step == QLatin1String("close")) {
        window->close();
    } else if (step == QLatin1String("logout")) {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    } else if (step == QLatin1String("sigterm")) {
        ::kill(::getpid(), SIGTERM);
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    app::ProgramAssembly program;
    if (const std::optional<int> status = program.start(application)) {
        std::fprintf(stderr, "the program ended at its start with status %d\n", *status);
        return 2;
    }
    QVAppDelegate& delegate = program.delegate();
    if (!delegate.appLaunchComplete()) {
        std::fprintf(stderr, "the launch did not complete\n");
        return 2;
    }

    const QStringList steps = application.arguments().mid(1);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QTimer::singleShot(300 * int(i + 1), &application, [&delegate, step = steps[i]] {
            for (const QString& part : step.split(QLatin1Char('+')))
                if (!runStep(part, delegate)) {
                    std::fprintf(stderr, "step %s failed\n", qPrintable(part));
                    std::_Exit(3);
                }
        });
    }
    return application.exec();
}
