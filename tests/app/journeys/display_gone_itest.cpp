// The program on a real X server (Xvfb) with a download waiting for a slow service and an alert open
// that an operation waits on, as the outcome of a refund does: when the X server goes away, Qt ends
// the program (with status 1), and the process ends by itself without a sanitizer's report; SIGTERM
// in the same state ends it through its quit, with status 0. The program is a process of its own
// (tests/app/quit/quit_child_main.cpp) against the fake PayPal over https, a real store file and
// the real Secret Service.
#include "tests/support/app/ProgramProcessJourney.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include <csignal>
#include <iostream>

namespace {

// 32 bytes of every detail answer per second: an answer takes about a minute to come.
constexpr int kTrickleMs = 1000;
// Far longer than an end may take, shorter than a trickled answer lasts.
constexpr int kEndPatienceMs = 20000;

class DisplayGoneJourney : public testsupport::ProgramProcessJourney {
protected:
    void SetUp() override
    {
        ProgramProcessJourney::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "needs Xvfb (scripts/install-deps.sh installs it)";
        // Xvfb picks a free display and writes its number on the descriptor named.
        m_xvfb.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        ASSERT_TRUE(m_xvfb.waitForStarted(testsupport::kJourneyPatienceMs)) << m_xvfb.errorString().toStdString();
        QByteArray number;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                number += m_xvfb.readAllStandardOutput();
                return number.contains('\n') || m_xvfb.state() != QProcess::Running;
            },
            testsupport::kJourneyPatienceMs));
        ASSERT_EQ(m_xvfb.state(), QProcess::Running) << m_xvfb.readAllStandardError().toStdString();
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }

    void TearDown() override
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(testsupport::kJourneyPatienceMs);
        }
        ProgramProcessJourney::TearDown();
    }

    // The program on the X server with the details of its download trickling in and the alert of an
    // operation's outcome open.
    std::unique_ptr<QProcess> startWithAlertOverDownload()
    {
        m_paypal.failWith(testsupport::FakeFault::SlowTrickle, QStringLiteral("GetTransactionDetails"), kTrickleMs);
        QProcessEnvironment display;
        display.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        display.insert(QStringLiteral("DISPLAY"), m_display);
        display.insert(QStringLiteral("QUORVEL_NONINTERACTIVE"), QString()); // alerts show
        auto program = start({"download", "await", "operation-alert"}, display);
        if (!waitForCall(QStringLiteral("GetTransactionDetails"), 0, *program)) {
            ADD_FAILURE() << "no detail call\n" << program->readAllStandardError().toStdString();
            return program;
        }
        program->write("\n");
        const bool shown = QTest::qWaitFor(
            [&] { return program->state() != QProcess::Running || program->peek(1 << 16).contains("alert open"); },
            testsupport::kJourneyPatienceMs);
        EXPECT_TRUE(shown && program->state() == QProcess::Running)
            << "no alert\n" << program->readAllStandardError().toStdString();
        return program;
    }

    // Whether the program ended by itself in time; kills it otherwise. Its standard error.
    static bool ends(QProcess& program, const char* after, QString* errors)
    {
        QElapsedTimer ending;
        ending.start();
        const bool ended = program.waitForFinished(kEndPatienceMs);
        const qint64 took = ending.elapsed();
        if (!ended) {
            program.kill();
            program.waitForFinished(kEndPatienceMs);
        }
        *errors = QString::fromUtf8(program.readAllStandardError());
        if (ended)
            std::cout << "[ end      ] " << after << ": ended after " << took << " ms" << std::endl;
        return ended;
    }

    QProcess m_xvfb;
    QString m_display;
};

} // namespace

TEST_F(DisplayGoneJourney, TheXServerGoingAwayUnderADownloadWithAnAlertOpenEndsTheProgram)
{
    auto program = startWithAlertOverDownload();
    ASSERT_FALSE(HasFailure());

    m_xvfb.kill();
    QString errors;
    ASSERT_TRUE(ends(*program, "the X server went away", &errors)) << "still running\n" << errors.toStdString();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << errors.toStdString(); // not by a signal
    EXPECT_EQ(sanitizerReport(errors), QString());
}

TEST_F(DisplayGoneJourney, SigtermUnderADownloadWithAnAlertOpenEndsTheProgramThroughItsQuit)
{
    auto program = startWithAlertOverDownload();
    ASSERT_FALSE(HasFailure());

    ::kill(pid_t(program->processId()), SIGTERM);
    QString errors;
    ASSERT_TRUE(ends(*program, "SIGTERM", &errors)) << "still running\n" << errors.toStdString();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program->exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(errors.count(QStringLiteral("Quitting: changes saved")), 1) << errors.toStdString();
    EXPECT_EQ(sanitizerReport(errors), QString());
}
