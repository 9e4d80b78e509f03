/*
 * Checks three ways of answering an alert without a window: from a prepared script, by logging it,
 * and through the built-in runner when only a core application exists. The installed runner is
 * shared by the whole process, so a test that replaces it keeps the returned previous one and
 * installs it again at the end. Where nothing else is scripted, the answer is button index 0.
 */
#include "platform/AlertRunner.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ScriptedAlertRunner, RecordsAlertsAndAnswersFromItsScript)
{
    auto scripted = std::make_shared<ScriptedAlertRunner>();
    // One answer for two runs: the first gets index 2 with the suppression box ticked, the second
    // finds the script empty.
    scripted->answerNext({2, true});
    const auto previous = AlertRunner::install(scripted);

    AlertRequest request;
    request.messageText = "Title";
    request.informativeText = "Message";
    request.style = AlertStyle::Critical;
    request.buttonTitles = {"OK", "Cancel", "Other"};
    const AlertResponse scriptedAnswer = AlertRunner::current().run(request);
    const AlertResponse defaultAnswer = AlertRunner::current().run(request);

    EXPECT_EQ(scriptedAnswer.buttonIndex, 2);
    EXPECT_TRUE(scriptedAnswer.suppressionChecked);
    EXPECT_EQ(defaultAnswer.buttonIndex, 0); // script exhausted: the first button
    EXPECT_FALSE(defaultAnswer.suppressionChecked);
    ASSERT_EQ(scripted->shown().size(), 2u);
    EXPECT_EQ(scripted->shown()[0].messageText, "Title");
    EXPECT_EQ(scripted->shown()[0].style, AlertStyle::Critical);
    // The second request is recorded too, although no scripted answer was left for it.
    EXPECT_EQ(scripted->shown()[1].buttonTitles, QStringList({"OK", "Cancel", "Other"}));

    // install() hands back the runner it replaces, here the scripted one.
    EXPECT_EQ(AlertRunner::install(previous), scripted);
    EXPECT_EQ(dynamic_cast<ScriptedAlertRunner*>(&AlertRunner::current()), nullptr);
}

TEST(LoggingAlertRunner, LogsTheAlertAndAnswersTheFirstButton)
{
    // The capture must exist before the run, as it collects only lines logged during its lifetime.
    LogCapture capture;
    AlertRequest request;
    request.messageText = "Quorvel is already running!";
    request.informativeText = "Another copy.";
    request.buttonTitles = {"Quit"};
    const AlertResponse response = LoggingAlertRunner().run(request);
    EXPECT_EQ(response.buttonIndex, 0);
    EXPECT_TRUE(capture.contains("Quorvel is already running! - Another copy. [Quit]"));
}

TEST(AlertRunner, WithoutWidgetsTheMessageBoxRunnerLogsInstead)
{
    // Unit tests run a QCoreApplication: no window can be shown, so the alert goes to the log.
    const auto previous = AlertRunner::install(nullptr);
    LogCapture capture;
    AlertRequest request;
    request.messageText = "headless";
    request.buttonTitles = {"A", "B"};
    EXPECT_EQ(AlertRunner::current().run(request).buttonIndex, 0);
    EXPECT_TRUE(capture.contains("headless"));
    AlertRunner::install(previous);
}
