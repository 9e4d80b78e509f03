/*
 * Runs the alert panel calls against a scripted runner and checks what would have been shown and
 * which code comes back. The fixture sends preferences to a temporary file, installs a runner that
 * records requests, and collects assertion failures in a list. A test queues an answer first,
 * makes the call, then reads the result and the recorded request. Result codes start at 1000 for
 * the first button and go up by one per button shown.
 */
#include "kit/BWCustomizableAlert.h"

#include "platform/Assert.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace {

class AlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must come before a test touches the defaults, so that the suppression keys it
        // stores land in the temporary folder. GoogleTest builds a new fixture object for each
        // test, so the folder is new as well.
        platform::UserDefaults::useFileForTests(m_dir.filePath("defaults.plist"));
        // install hands back the runner it replaces, which is kept so that TearDown can put it
        // back.
        m_previousRunner = platform::AlertRunner::install(m_runner);
        // The handler only records and returns, so the code under test carries on after a failed
        // assertion. It captures this, which is why it must be removed before the fixture is
        // destroyed.
        m_previousHandler = platform::setAssertionHandler([this](const platform::AssertionFailure& f) { m_failures.push_back(f); });
    }
    void TearDown() override
    {
        platform::AlertRunner::install(m_previousRunner);
        platform::setAssertionHandler(m_previousHandler);
    }
    // The index counts the buttons shown, from 0; suppress stands for a ticked checkbox.
    platform::AlertResponse press(int index, bool suppress = false) { return {index, suppress}; }

    QTemporaryDir m_dir;
    // Ownership is shared with the platform, so the test can still read the recorded requests
    // after a call.
    std::shared_ptr<platform::ScriptedAlertRunner> m_runner = std::make_shared<platform::ScriptedAlertRunner>();
    std::shared_ptr<platform::AlertRunner> m_previousRunner;
    platform::AssertionHandler m_previousHandler;
    std::vector<platform::AssertionFailure> m_failures;
};

} // namespace

TEST_F(AlertTest, ArgumentTextIsShownUnchanged)
{
    m_runner->answerNext(press(0));
    // The format has one %@, and its argument is itself full of conversions. They must come
    // through as text: the format is read once and inserted text is not scanned again.
    const long result = BWRunAlertPanel("Update Error", "%@", "Cancel", QString(), QString(),
                                        QStringLiteral("Could not open %s%d%@ 100%"));
    EXPECT_EQ(result, 1000);
    ASSERT_EQ(m_runner->shown().size(), 1u);
    const platform::AlertRequest& shown = m_runner->shown()[0];
    EXPECT_EQ(shown.messageText, "Update Error");
    EXPECT_EQ(shown.informativeText, "Could not open %s%d%@ 100%");
    EXPECT_EQ(shown.buttonTitles, QStringList{"Cancel"});
    EXPECT_EQ(shown.style, platform::AlertStyle::Warning);
    EXPECT_FALSE(shown.showsSuppressionButton);
}

TEST_F(AlertTest, OnlyGivenTitlesCount)
{
    struct Case {
        const char* name;
        QString defaultTitle, alternateTitle, otherTitle;
        // The position among the buttons shown, not among the three title parameters.
        int pressed;
        QStringList expectedTitles;
        long expectedResult;
    };
    // A null title yields no button and takes up no number. In the first row "No" is the third
    // title but the second button, so index 1 gives 1000 + 1 = 1001; with all three titles the
    // third button gives 1002.
    const Case cases[] = {
        {"other without alternate answers 1001", "Yes", QString(), "No", 1, {"Yes", "No"}, 1001},
        {"three titles, third pressed", "Save", "Cancel", "Don't Save", 2, {"Save", "Cancel", "Don't Save"}, 1002},
        {"default only", "OK", QString(), QString(), 0, {"OK"}, 1000},
        {"alternate without other", "Quit", "Cancel", QString(), 1, {"Quit", "Cancel"}, 1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer has to be queued before the call, because the panel returns only once it has
        // one.
        m_runner->answerNext(press(c.pressed));
        EXPECT_EQ(BWRunCriticalAlertPanel("Title", "Message %d", c.defaultTitle, c.alternateTitle, c.otherTitle, 5),
                  c.expectedResult);
        // The rows share one runner, so the request of this row is the last in the list.
        EXPECT_EQ(m_runner->shown().back().buttonTitles, c.expectedTitles);
        EXPECT_EQ(m_runner->shown().back().style, platform::AlertStyle::Critical);
        EXPECT_EQ(m_runner->shown().back().informativeText, "Message 5");
    }
}

TEST_F(AlertTest, EmptyFormatGivesAHeadlineOnly)
{
    // With an empty format the extra argument has nowhere to go and is dropped. No answer is
    // queued here, and the expected result is the first button.
    EXPECT_EQ(BWRunInformationalAlertPanel("Done", "", "OK", QString(), QString(), "unused"), 1000);
    EXPECT_EQ(BWRunInformationalAlertPanel(QString(), QString(), "OK", QString(), QString()), 1000);
    ASSERT_EQ(m_runner->shown().size(), 2u);
    EXPECT_EQ(m_runner->shown()[0].messageText, "Done");
    EXPECT_TRUE(m_runner->shown()[0].informativeText.isEmpty());
    EXPECT_EQ(m_runner->shown()[0].style, platform::AlertStyle::Informational);
    // QString compares null and empty as equal, so this holds for either form of the missing
    // headline.
    EXPECT_EQ(m_runner->shown()[1].messageText, "");
}

TEST_F(AlertTest, BuildsHelpAnchorAndSuppressionCheckbox)
{
    // A suppression key that is not empty is what brings the checkbox.
    const auto alert = BWCustomizableAlert::alertWithMessageText("Head", "OK", QString(), QString(), "Info",
                                                                 BWAlertStyle::Critical, nullptr, "key", "anchor");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->showsSuppressionButton);
    EXPECT_EQ(alert->helpAnchor, "anchor");
    // The overload with a title list; an empty key gives no checkbox and an empty anchor leaves
    // the help anchor empty.
    const auto plain = BWCustomizableAlert::alertWithMessageText("Head", QStringList{"A", "B"}, QString(),
                                                                 BWAlertStyle::Warning, nullptr, "", "");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->showsSuppressionButton);
    EXPECT_TRUE(plain->helpAnchor.isEmpty());
    EXPECT_TRUE(m_runner->shown().empty()); // built, not shown
}

TEST_F(AlertTest, SuppressedAlertAnswersAtOnceUntilReenabled)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // A bystander key: enabling the alerts again must leave it alone.
    defaults.setBool("unrelatedKey", true);
    // Starts as true so that the check below proves the call wrote false.
    bool wasSuppressed = true;
    m_runner->answerNext(press(1, false));
    EXPECT_EQ(BWCustomizableAlert::runAlertPanelWithMessageText("Delete?", "Delete", "Cancel", QString(), "Sure?",
                                                                "deleteWarning", &wasSuppressed),
              1001);
    EXPECT_FALSE(wasSuppressed);
    EXPECT_TRUE(m_runner->shown().back().showsSuppressionButton);
    EXPECT_FALSE(defaults.boolForKey("BWCustomizableAlertPreferencesKey-deleteWarning"));

    m_runner->answerNext(press(0, true)); // the user ticks "do not show again"
    EXPECT_EQ(BWCustomizableAlert::runAlertPanelWithMessageText("Delete?", "Delete", "Cancel", QString(), "Sure?",
                                                                "deleteWarning", &wasSuppressed),
              1000);
    EXPECT_TRUE(defaults.boolForKey("BWCustomizableAlertPreferencesKey-deleteWarning"));

    // Remembered so that a suppressed call can be shown to add no request.
    const size_t shownBefore = m_runner->shown().size();
    // No answer is queued, since nothing is shown: the call returns the default button's 1000 at
    // once and sets the flag.
    EXPECT_EQ(BWCustomizableAlert::runAlertPanelWithMessageText("Delete?", "Delete", "Cancel", QString(), "Sure?",
                                                                "deleteWarning", &wasSuppressed),
              1000);
    EXPECT_TRUE(wasSuppressed);
    EXPECT_EQ(m_runner->shown().size(), shownBefore);
    // The flag pointer is optional, also when the alert is suppressed.
    EXPECT_EQ(BWCustomizableAlert::runAlertPanelWithMessageText("Delete?", "Delete", "Cancel", QString(), "Sure?",
                                                                "deleteWarning", nullptr),
              1000);

    BWCustomizableAlert::reenableAllSuppressedAlerts();
    // The key is gone from the defaults, not merely set to false.
    EXPECT_FALSE(defaults.objectForKey("BWCustomizableAlertPreferencesKey-deleteWarning").isValid());
    EXPECT_TRUE(defaults.boolForKey("unrelatedKey"));
    m_runner->answerNext(press(1));
    EXPECT_EQ(BWCustomizableAlert::runAlertPanelWithMessageText("Delete?", "Delete", "Cancel", QString(), "Sure?",
                                                                "deleteWarning", &wasSuppressed),
              1001);
    EXPECT_EQ(m_runner->shown().size(), shownBefore + 1);
    EXPECT_TRUE(m_failures.empty());
}

TEST_F(AlertTest, BrokenPreconditionsGoToTheAssertionHandler)
{
    QWidget* fakeAccessory = reinterpret_cast<QWidget*>(0x1); // never dereferenced: refused first
    // An accessory widget together with a suppression key is refused: the result is null and one
    // failure is recorded.
    EXPECT_FALSE(BWCustomizableAlert::alertWithMessageText("Head", QStringList{"OK"}, QString(), BWAlertStyle::Warning,
                                                           fakeAccessory, "key", QString()));
    // A null key is refused too, and the caller gets a code of its own instead of a button's.
    EXPECT_EQ(BWCustomizableAlert::runAlertPanelWithMessageText("Head", "OK", QString(), QString(), QString(), QString(),
                                                                nullptr),
              kBWAlertNotShown);
    EXPECT_TRUE(BWCustomizableAlertPreferencesKeyForKey("").isEmpty());
    EXPECT_EQ(BWCustomizableAlertPreferencesKeyForKey("x"), "BWCustomizableAlertPreferencesKey-x");
    // One failure for each of the three refused calls, in call order, so index 2 belongs to the
    // empty key. The valid key "x" adds none.
    ASSERT_EQ(m_failures.size(), 3u);
    for (const auto& f : m_failures)
        EXPECT_EQ(f.file, "BWCustomizableAlert");
    EXPECT_EQ(m_failures[2].message, "Invalid parameter not satisfying: key.length() > 0");
    EXPECT_TRUE(m_runner->shown().empty());
}
