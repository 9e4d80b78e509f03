// The agreement panel (agree, decline, save, a missing text) and the credentials help window.
#include "app/help/QVAgreementPanelController.h"
#include "app/help/QVCredentialsExplanationWindowController.h"
#include "app/help/RichTextResource.h"

#include "platform/Bundle.h"
#include "tests/support/app/AccountTestServices.h"
#include "tests/support/app/WindowDriving.h"
#include "tests/support/platform/Screenshot.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QPushButton>

namespace {

class HelpWindows : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this member is set up anew each
    // time and the alert counts below start from nothing.
    testsupport::WindowTestEnvironment environment;
};

// Answers the agreement panel with the button chosen from it.
void answerAgreement(std::function<QPushButton*(QVAgreementPanelController*)> choose, const char* screenshot = nullptr)
{
    // Has to be registered before the panel opens, because showAgreementPanel() returns only once
    // the panel is answered. The lambda owns its copy of choose, since it runs after this function
    // has returned; screenshot is a bare pointer and needs a text that lives that long, such as a
    // literal.
    testsupport::whenModalShows([choose = std::move(choose), screenshot](QWidget* modal) {
        auto* panel = qobject_cast<QVAgreementPanelController*>(modal);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->textView()->toPlainText().contains(QStringLiteral("Your data stays with you")));
        // Taken before the click, which ends the panel.
        if (screenshot)
            testsupport::saveScreenshot(panel, QString::fromLatin1(screenshot));
        QTest::mouseClick(choose(panel), Qt::LeftButton);
    });
}

} // namespace

TEST_F(HelpWindows, AgreeingContinuesAndDecliningDoesNot)
{
    answerAgreement([](QVAgreementPanelController* panel) { return panel->agreeButton(); }, "agreement");
    EXPECT_TRUE(QVAgreementPanelController::showAgreementPanel());
    answerAgreement([](QVAgreementPanelController* panel) { return panel->declineButton(); });
    EXPECT_FALSE(QVAgreementPanelController::showAgreementPanel());
    // Declining is an ordinary answer and must not raise an alert any more than agreeing does.
    EXPECT_TRUE(environment.alerts->shown().empty());
}

TEST_F(HelpWindows, SavingTheAgreementWritesItAndThenAgreeingContinues)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("License.html"));
    // Two handlers are nested here: this one serves the agreement panel, and the inner one,
    // registered just before the click on save, serves the file dialog opened by that click.
    testsupport::whenModalShows([path](QWidget* modal) {
        auto* panel = qobject_cast<QVAgreementPanelController*>(modal);
        ASSERT_NE(panel, nullptr);
        // The save dialog runs inside the click; it is answered from the event loop.
        testsupport::whenModalShows([path](QWidget* dialogWidget) {
            auto* dialog = qobject_cast<QFileDialog*>(dialogWidget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            dialog->selectFile(path);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object system.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(panel->isVisible()); // the panel stays open after saving
        QTest::mouseClick(panel->agreeButton(), Qt::LeftButton);
    });
    // By the time this returns, both handlers have run and the file can be read.
    EXPECT_TRUE(QVAgreementPanelController::showAgreementPanel());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("Quorvel User Agreement"));
    // The saved file must match the resource byte for byte in UTF-8; the check above makes sure
    // that this is the real agreement and not two equal but wrong texts.
    EXPECT_EQ(text, app::richTextResource(QStringLiteral("Agreement"))->toUtf8());
}

TEST_F(HelpWindows, AFailedSaveIsReported)
{
    QVAgreementPanelController panel;
    // Makes sure the text is there, so that the failure below can only come from the path.
    ASSERT_TRUE(panel.loaded());
    EXPECT_FALSE(panel.saveToPath(QStringLiteral("/nonexistent-folder/License.html")));
    // Stops the test if no alert was recorded, as the next line reads the first one.
    ASSERT_EQ(environment.alerts->shown().size(), 1u);
    EXPECT_EQ(environment.alerts->shown()[0].messageText, QStringLiteral("The agreement could not be saved"));
}

TEST_F(HelpWindows, AMissingAgreementIsAClearErrorAndTheProgramDoesNotGoOn)
{
    QTemporaryDir empty;
    // An empty resource folder leaves no Agreement.html to find. No handler for a modal window is
    // registered, since the call must return false without opening the panel.
    platform::Bundle::setResourceFolderForTests(empty.path());
    EXPECT_FALSE(QVAgreementPanelController::showAgreementPanel());
    ASSERT_EQ(environment.alerts->shown().size(), 1u);
    EXPECT_EQ(environment.alerts->shown()[0].messageText, QStringLiteral("The user agreement is missing"));
    EXPECT_TRUE(environment.alerts->shown()[0].informativeText.contains(QStringLiteral("Agreement.html")));
    // Quit is the sole button, so the alert offers no way to carry on without the agreement.
    EXPECT_EQ(environment.alerts->shown()[0].buttonTitles, QStringList({QStringLiteral("Quit")}));
}

TEST_F(HelpWindows, TheHelpWindowIsOneWindowWithTheExplanationAppendedOnce)
{
    QVCredentialsExplanationWindowController::orderOut(); // harmless before the window exists
    QVCredentialsExplanationWindowController::showExplanationWindow();
    auto* help = QVCredentialsExplanationWindowController::existingController();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    QVCredentialsExplanationWindowController::orderOut();
    EXPECT_FALSE(help->isVisible());
    QVCredentialsExplanationWindowController::showExplanationWindow();
    // Ordering out hides the window but keeps it, so showing it again brings back the same object.
    EXPECT_EQ(QVCredentialsExplanationWindowController::existingController(), help);
    EXPECT_TRUE(help->isVisible());
    const QString text = help->textView()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Where your API credentials come from")));
    // The window has been shown twice by now; if each showing appended the explanation, the count
    // would be 2.
    EXPECT_EQ(text.count(QStringLiteral("How to get them")), 1);
    testsupport::saveScreenshot(help, QStringLiteral("credentials-help"));
    QVCredentialsExplanationWindowController::orderOut();
}

TEST_F(HelpWindows, TheTextsDoNotLoadAnythingFromElsewhere)
{
    RichTextBrowser browser;
    // An invalid variant means that the browser supplied no data. One address is remote and the
    // other a local file, so both ways out of the program's own resources are covered.
    EXPECT_FALSE(browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("https://example.com/x.png"))).isValid());
    EXPECT_FALSE(browser.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("file:///etc/passwd"))).isValid());
    // The program's own three texts must still load.
    for (const char* name : {"Agreement", "CredentialsExplanation", "Credits"})
        EXPECT_TRUE(app::richTextResource(QString::fromLatin1(name)).has_value()) << name;
}
