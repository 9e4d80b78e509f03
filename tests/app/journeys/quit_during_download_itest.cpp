// Quitting while a download waits for a service that answers slowly, a few bytes at a time, through
// the program as a process (its own assembly, its main() and the exit handlers after it) against the
// fake PayPal over https, a real store file and the real Secret Service: every way to quit ends the
// process with status 0 without waiting for the answers and without a sanitizer's report, what was
// applied before the quit is on disk, and the next launch's download completes the history.
#include "tests/support/app/ProgramProcessJourney.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>

#include <iostream>

using testsupport::Ledger;
using testsupport::ledgerOf;
using testsupport::storedLedger;

namespace {

// Every way to quit: the menu item, its shortcut, the main window's close button, the session's
// logout and SIGTERM.
const QStringList kWaysToQuit = {"menu", "ctrl-q", "close", "logout", "sigterm"};

// 32 bytes of every answer of the slow operation per second: an answer takes minutes to come.
constexpr int kTrickleMs = 1000;
// Far longer than a quit may take, far shorter than a trickled answer lasts: a program that waits
// for the answer is still running when it runs out.
constexpr int kQuitPatienceMs = 20000;

class QuitDuringDownloadJourney : public testsupport::ProgramProcessJourney {
protected:
    // A download while the operation's answers trickle in, quit the given way once the service has a
    // call of it.
    void quitWhileWaitingFor(const QString& operation, const QString& way)
    {
        const std::string what = (way + QStringLiteral(" while waiting for ") + operation).toStdString();
        m_paypal.failWith(testsupport::FakeFault::SlowTrickle, operation, kTrickleMs);
        const int before = m_paypal.service().callCount(operation);
        auto program = start({"download", "await", way});
        ASSERT_TRUE(waitForCall(operation, before, *program))
            << what << "\n" << program->readAllStandardError().toStdString();

        QElapsedTimer quitting;
        quitting.start();
        program->write("\n");
        const bool ended = program->waitForFinished(kQuitPatienceMs);
        const qint64 took = quitting.elapsed();
        if (!ended) {
            program->kill();
            program->waitForFinished(kQuitPatienceMs);
        }
        const QString errors = QString::fromUtf8(program->readAllStandardError());
        m_paypal.recover();
        ASSERT_TRUE(ended) << what << ": still running\n" << errors.toStdString();
        std::cout << "[ quit     ] " << what << ": ended after " << took << " ms" << std::endl;
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << what << "\n" << errors.toStdString();
        EXPECT_EQ(program->exitCode(), 0) << what << "\n" << errors.toStdString();
        EXPECT_EQ(errors.count(QStringLiteral("Quitting: changes saved")), 1) << what << "\n" << errors.toStdString();
        EXPECT_EQ(sanitizerReport(errors), QString()) << what;
    }

    // The next launch's download lists and stores every transaction with its details.
    void nextLaunchCompletesTheHistory()
    {
        const Ledger served = ledgerOf(m_paypal.transactions(0));
        const QString rows = QString::number(served.size());
        auto program = start({"download", "rows=" + rows, "menu"});
        const bool ended = program->waitForFinished(testsupport::kJourneyPatienceMs);
        if (!ended)
            program->kill();
        const QString errors = QString::fromUtf8(program->readAllStandardError());
        ASSERT_TRUE(ended) << "the list never showed " << served.size() << " rows\n" << errors.toStdString();
        EXPECT_EQ(program->exitCode(), 0) << errors.toStdString();
        EXPECT_TRUE(program->readAllStandardOutput().contains("listed " + rows.toUtf8()));
        EXPECT_EQ(sanitizerReport(errors), QString());
        EXPECT_EQ(storedLedger(storePath()), served);
        EXPECT_EQ(storedReceivers(), servedReceivers());
    }
};

} // namespace

TEST_F(QuitDuringDownloadJourney, EveryWayToQuitDuringASlowSearchEndsAtOnceAndTheNextLaunchCompletesTheHistory)
{
    for (const QString& way : kWaysToQuit)
        ASSERT_NO_FATAL_FAILURE(quitWhileWaitingFor(QStringLiteral("TransactionSearch"), way));
    ASSERT_NO_FATAL_FAILURE(nextLaunchCompletesTheHistory());
}

TEST_F(QuitDuringDownloadJourney, EveryWayToQuitDuringTheDetailFetchesEndsAtOnceKeepsTheSearchAndTheNextLaunchCompletesIt)
{
    const Ledger served = ledgerOf(m_paypal.transactions(0));
    for (const QString& way : kWaysToQuit) {
        ASSERT_NO_FATAL_FAILURE(quitWhileWaitingFor(QStringLiteral("GetTransactionDetails"), way));
        // The search's results had been applied before the details were asked for: they are saved.
        EXPECT_EQ(storedLedger(storePath()), served) << way.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(nextLaunchCompletesTheHistory());
}
