/*
 * Runs the password dialog through its blocking call, askForPassword, and checks the answer it
 * returns. A test first queues its user actions with whenShown, then makes the call; the actions
 * run inside the dialog's modal loop and must end it, or the call would not return. The order of
 * the two matters, since nothing after the call runs while the dialog is up.
 */
#include "app/legacy/QVPasswordDialogController.h"

#include "tests/support/platform/Screenshot.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// Acts on the dialog once it runs its modal loop.
void whenShown(std::function<void(QVPasswordDialogController&)> act)
{
    // The zero delay only queues the call: it fires once an event loop runs, which here is the
    // dialog's own.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QVPasswordDialogController*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

} // namespace

TEST(PasswordDialog, AnswersWhatWasTypedAndForgetsIt)
{
    whenShown([](QVPasswordDialogController& dialog) {
        // The field starts empty, so the answer can hold nothing but the keys typed below.
        EXPECT_TRUE(dialog.passwordField()->text().isEmpty());
        EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog.passwordField(), QStringLiteral("s3cret passphrase"));
        dialog.addToKeychainBox()->setChecked(true);
        testsupport::saveScreenshot(&dialog, QStringLiteral("password-dialog"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    });
    const QVPasswordAnswer answer = QVPasswordDialogController::askForPassword();
    EXPECT_EQ(answer.password, QStringLiteral("s3cret passphrase"));
    EXPECT_TRUE(answer.doAddToKeychain);
    EXPECT_FALSE(answer.quit);

    // Reused, and clean again: the option is off unless ticked, Return is OK.
    whenShown([](QVPasswordDialogController& dialog) {
        // The first run typed a passphrase and ticked the box, so these checks fail if either is
        // carried over.
        EXPECT_TRUE(dialog.passwordField()->text().isEmpty());
        EXPECT_FALSE(dialog.addToKeychainBox()->isChecked());
        QTest::keyClicks(dialog.passwordField(), QStringLiteral("other"));
        QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
    });
    const QVPasswordAnswer second = QVPasswordDialogController::askForPassword();
    EXPECT_EQ(second.password, QStringLiteral("other"));
    EXPECT_FALSE(second.doAddToKeychain);
}

TEST(PasswordDialog, QuitAndEscapeAnswerQuit)
{
    whenShown([](QVPasswordDialogController& dialog) { QTest::mouseClick(dialog.quitButton(), Qt::LeftButton); });
    EXPECT_TRUE(QVPasswordDialogController::askForPassword().quit);
    // The key goes to the dialog itself, not to a field, and counts as Quit.
    whenShown([](QVPasswordDialogController& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_TRUE(QVPasswordDialogController::askForPassword().quit);
}
