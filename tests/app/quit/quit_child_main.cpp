// The program's start, through the program's own assembly, then quits the way the arguments say, as a user or the desktop would; the quit
// tests run it as a child process and check how it ends. Each step runs 300 ms after the one before
// has ended; "a+b" runs a and b in the same step:
//   edit     types a note into the first listed transaction (prints "edited <transaction ID>")
//   sheet    opens the smart-folder editor sheet on the main window
//   export   starts a CSV export (its column chooser waits in an event loop of its own)
//   expect-modal  fails unless a modal window is up
//   download "Update Transactions…" with every transaction chosen in its sheet
//   await    waits for a line on standard input; the next step follows at once
//   rows=N   waits until every operation has ended and the list shows N rows (prints "listed N")
//   operation-alert  an operation on the program's queue hands the main thread an alert and waits
//            until it is answered (prints "alert open" once it shows)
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
#include "app/sheets/QVDownloadRange.h"
#include "app/sheets/QVRangeChooserWindowController.h"
#include "app/sheets/QVSheetCommands.h"
#include "app/transactions/TransactionListModel.h"
#include "platform/AlertRunner.h"
#include "platform/MainThread.h"
#include "platform/ProgramEnd.h"
#include "platform/OperationQueue.h"
#include "store/entities/QVPayPalTransaction.h"
#include "sync/QVOperationManager.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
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
    } else if (step == QLatin1String("download")) {
        QAction* update = window->commandCatalogue().action(app::commands::Command::UpdateTransactions);
        if (!update || !update->isEnabled())
            return false;
        update->activate(QAction::Trigger);
        QVRangeChooserWindowController* sheet = nullptr;
        for (auto* shown : window->findChildren<QVRangeChooserWindowController*>())
            sheet = shown->isVisible() ? shown : sheet;
        if (!sheet)
            return false;
        const int index = sheet->timeIntervalPopup()->findData(int(kQVDownloadRangeAll));
        if (index < 0)
            return false;
        sheet->timeIntervalPopup()->setCurrentIndex(index);
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    } else if (step == QLatin1String("operation-alert")) {
        // As an operation's outcome that the main thread answers with an alert (a refund's, say).
        QVOperationManager::sharedQVOperationManager().operationQueue()->addOperation(
            std::make_shared<platform::BlockOperation>([](platform::BlockOperation&) {
                platform::runOnMainThread(
                    [] {
                        QTimer::singleShot(0, QCoreApplication::instance(), [] {
                            std::printf("alert open\n");
                            std::fflush(stdout);
                        });
                        platform::AlertRequest alert;
                        alert.messageText = QStringLiteral("An outcome waits for an answer");
                        alert.buttonTitles = {QStringLiteral("OK")};
                        platform::AlertRunner::current().run(alert);
                    },
                    true);
            }));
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

// Runs the steps one after another; a waiting step holds up the ones after it.
class StepRunner : public QObject {
public:
    StepRunner(QStringList steps, QVAppDelegate& delegate) : m_steps(std::move(steps)), m_delegate(delegate) {}

    void scheduleNext(int delayMs) { QTimer::singleShot(delayMs, this, [this] { runNext(); }); }

private:
    static void fail(const QString& step)
    {
        std::fprintf(stderr, "step %s failed\n", qPrintable(step));
        std::_Exit(3);
    }

    void runNext()
    {
        if (m_next >= m_steps.size())
            return;
        const QString step = m_steps[m_next++];
        if (step == QLatin1String("await"))
            return awaitLine();
        if (step.startsWith(QLatin1String("rows="))) {
            bool ok = false;
            const int rows = step.mid(5).toInt(&ok);
            if (!ok)
                fail(step);
            return awaitRows(rows);
        }
        // Scheduled first: a step may run an event loop of its own (the export's column chooser)
        // in which the next one comes.
        scheduleNext(300);
        for (const QString& part : step.split(QLatin1Char('+')))
            if (!runStep(part, m_delegate))
                fail(part);
    }

    void awaitLine()
    {
        auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            char bytes[64];
            const ssize_t read = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (read > 0 && !QByteArray(bytes, int(read)).contains('\n'))
                return;
            notifier->setEnabled(false);
            notifier->deleteLater();
            scheduleNext(0);
        });
    }

    bool everyOperationEnded() const
    {
        app::mainwindow::QVMainWindow* window = m_delegate.mainWindowController()->window();
        QAction* update = window->commandCatalogue().action(app::commands::Command::UpdateTransactions);
        return QVOperationManager::sharedQVOperationManager().operationQueue()->operationCount() == 0
            && !m_delegate.isDownloadingTransaction() && update && update->isEnabled();
    }

    void awaitRows(int rows)
    {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll, rows] {
            const int listed = m_delegate.mainWindowController()->window()->transactionsTableView()->model()->rowCount();
            if (!everyOperationEnded() || listed != rows)
                return;
            poll->stop();
            poll->deleteLater();
            std::printf("listed %d\n", listed);
            std::fflush(stdout);
            scheduleNext(300);
        });
        poll->start(50);
    }

    QStringList m_steps;
    QVAppDelegate& m_delegate;
    qsizetype m_next = 0;
};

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

    StepRunner steps(application.arguments().mid(1), delegate);
    steps.scheduleNext(300);
    const int status = application.exec();
    platform::endProgram(); // as the program's own main() does
    return status;
}
