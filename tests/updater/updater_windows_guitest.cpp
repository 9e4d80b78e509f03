#include "platform/AlertRunner.h"
#include "platform/UserDefaults.h"
#include "tests/support/platform/Screenshot.h"
#include "tests/support/updater/UpdaterTestSupport.h"
#include "updater/BWUpdater.h"
#include "updater/ui/BWUpdateAlertController.h"
#include "updater/ui/BWUpdaterStatusPanelController.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

namespace {

BWUpdaterReleasePtr sampleRelease()
{
    // The notes carry a link and a remote image on purpose: the alert test clicks the one and asks
    // for the other.
    auto release = std::make_shared<BWUpdaterRelease>();
    release->applicationName = "Quorvel";
    release->versionString = "2.0";
    release->bundleVersion = "60";
    // Comes after the name and both versions, from which the expected title "Quorvel 2.0 (60)" is
    // put together.
    release->generateTitle();
    release->releaseNotes =
        "<h3>What's new in Quorvel 2.0</h3><ul><li>Searching 100,000 transactions is twice as fast.</li>"
        "<li>Refunds show the fee that PayPal keeps.</li><li>CSV export remembers the chosen columns.</li></ul>"
        "<p>See the <a href=\"https://quorvel.example/changes\">full list of changes</a>.</p>"
        "<img src=\"https://tracker.example/pixel.png\">";
    release->updateConditions = "<p><small>Free for everybody who owns Quorvel 1.</small></p>";
    return release;
}

// QDesktopServices calls its handler by slot name on a QObject, so a plain lambda would not do
// here.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

TEST(UpdateAlertWindow, ShowsTheReleaseAndAnswersWithTheButtonsTags)
{
    LinkCatcher links;
    // From here on an https link that goes through QDesktopServices lands in links.opened, and no
    // browser starts.
    QDesktopServices::setUrlHandler("https", &links, "open");
    // Pairs a button's place from the left with the tag it must answer: 0 (skip) gives 2, 1
    // (later) gives 1, 2 (install) gives 0. Each round needs a fresh alert, because a click closes
    // it.
    for (const auto& [buttonIndex, expectedTag] : {std::pair{0, 2}, std::pair{1, 1}, std::pair{2, 0}}) {
        BWUpdateAlertController alert(sampleRelease());
        // -1 is none of the tags, so an answer that never came cannot pass for one.
        int answer = -1;
        alert.show("Install Update", [&](int tag) { answer = tag; });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert));
        EXPECT_EQ(alert.titleText(), "Quorvel 2.0 (60)");
        EXPECT_TRUE(alert.releaseNotesView()->toPlainText().contains("twice as fast"));
        EXPECT_TRUE(alert.conditionsView()->isVisible());
        EXPECT_EQ(alert.startButton()->text(), "Install Update");
        EXPECT_TRUE(alert.startButton()->isDefault());
        if (buttonIndex == 0) {
            testsupport::saveScreenshot(&alert, "updater-alert");
            // A link opens in the browser, not in the alert.
            const QString before = alert.releaseNotesView()->toHtml();
            emit alert.releaseNotesView()->anchorClicked(QUrl("https://quorvel.example/changes"));
            // The whole list is compared, which works because the link is followed in the first
            // round only.
            EXPECT_EQ(links.opened, QList<QUrl>{QUrl("https://quorvel.example/changes")});
            EXPECT_EQ(alert.releaseNotesView()->toHtml(), before);
            // Nothing is loaded from anywhere.
            const QVariant pixel = alert.releaseNotesView()->loadResource(QTextDocument::ImageResource,
                                                                          QUrl("https://tracker.example/pixel.png"));
            // The answer is an image of one pixel made without the network; the style sheet below
            // gets an invalid QVariant, so not even a local file is read.
            EXPECT_EQ(pixel.value<QImage>().size(), QSize(1, 1));
            EXPECT_FALSE(alert.releaseNotesView()->loadResource(QTextDocument::StyleSheetResource,
                                                                QUrl("file:///etc/passwd"))
                             .isValid());
        }
        // Buttons left to right: skip, later, install.
        QList<QPushButton*> buttons = alert.findChildren<QPushButton*>();
        // findChildren gives the order of the object tree, not that of the screen. The x positions
        // are meaningful because the window was exposed, and so laid out, before.
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        ASSERT_EQ(buttons.size(), 3);
        buttons[buttonIndex]->click();
        EXPECT_EQ(answer, expectedTag);
        EXPECT_FALSE(alert.isVisible());
    }
    QDesktopServices::unsetUrlHandler("https");

    // Closing the window means later.
    BWUpdateAlertController alert(sampleRelease());
    int answer = -1;
    alert.show("Download Update", [&](int tag) { answer = tag; });
    EXPECT_EQ(alert.startButton()->text(), "Download Update");
    // No button is clicked here, yet the callback must still run, with the tag of the later
    // button.
    alert.QDialog::close();
    EXPECT_EQ(answer, 1);
}

TEST(UpdaterStatusPanel, ShowsProgressAndRunsItsButton)
{
    BWUpdaterStatusPanelController panel;
    int cancels = 0;
    // A maximum of 0 stands for an unknown size; QProgressBar shows a busy bar when its own
    // maximum is 0.
    panel.beginActionWithTitle("Downloading update...", 0, QString());
    panel.setButtonTitle("Cancel", [&] { ++cancels; }, false);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.progressBar()->maximum(), 0); // busy while the size is unknown

    panel.setMaxProgressValue(8'400'000);
    panel.setProgressValue(3'528'000);
    panel.setStatusText("42% downloaded.");
    // The bar counts in thousandths, whatever the size in bytes: 3,528,000 / 8,400,000 = 0.42,
    // which gives 420.
    EXPECT_EQ(panel.progressBar()->value(), 420);
    EXPECT_EQ(panel.title(), "Downloading update...");
    testsupport::saveScreenshot(&panel, "updater-progress");

    QTest::keyClick(&panel, Qt::Key_Escape); // Escape cancels like the button
    EXPECT_EQ(cancels, 1);
    panel.button()->click();
    EXPECT_EQ(cancels, 2);

    // The same panel is used again for the next step, with a maximum of 1.0, so progress 1.0 fills
    // the bar to 1000.
    panel.beginActionWithTitle("Ready to install", 1.0, QString());
    panel.setProgressValue(1.0);
    panel.setButtonTitle("Install and Relaunch", [&] { cancels = 100; }, true);
    EXPECT_TRUE(panel.button()->isDefault());
    EXPECT_EQ(panel.progressBar()->value(), 1000);
    testsupport::saveScreenshot(&panel, "updater-ready");
    panel.setButtonEnabled(false);
    panel.button()->click();
    // A disabled button ignores click(), so the new action, which would set 100, has not run and
    // the count stays at 2.
    EXPECT_EQ(cancels, 2);
    panel.close();
    EXPECT_FALSE(panel.isVisible());
}

TEST(UpdaterErrorAlert, IsAWarningWithOneButton)
{
    QTemporaryDir settings;
    // Keeps the settings in the temporary folder, so that the test neither reads nor changes those
    // of the user.
    platform::UserDefaults::useFileForTests(settings.filePath("s.plist"));
    const auto previous = platform::AlertRunner::install(nullptr); // real message boxes
    BWUpdaterEnvironment env;
    env.installationPath = settings.path();
    BWUpdater updater(env, std::make_shared<testsupport::ScriptedUpdaterWindows>());

    QString text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Queued before the check starts, because checkForUpdates() does not come back while the box
    // is open. The box's own event loop runs this callback, which collects the texts for the
    // expectations below.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                        box = b;
                return box != nullptr;
            },
            10000));
        text = box->text() + "\n" + box->informativeText();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        testsupport::saveScreenshot(box, "updater-error");
        // Closes the box, which lets checkForUpdates() return; everything needed from it has been
        // copied by now.
        box->buttons().first()->click();
    });
    // No feed URL: the interactive check fails at once and says so.
    updater.checkForUpdates();
    EXPECT_TRUE(text.contains("Update Error"));
    EXPECT_TRUE(text.contains("An error occurred while downloading the update information. Please try again later."));
    EXPECT_EQ(buttons, QStringList{"Cancel"});
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_FALSE(updater.updateInProgress());
    // Puts back the runner that install() returned above, for the tests that follow in this
    // process.
    platform::AlertRunner::install(previous);
}

#include "updater_windows_guitest.moc"
