/*
 * Drives a real message box from inside its own modal run and checks both what the user would see
 * and what the caller gets back. Since run() blocks until the box closes, a zero timer queued
 * beforehand does the user's part: it waits for the box, copies its state into a local struct,
 * ticks the checkbox and clicks a button. The expectations come after run() has returned and read
 * the response and that struct.
 */
#include "platform/AlertRunner.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>

using namespace platform;

namespace {

QMessageBox* openMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

TEST(MessageBoxAlertRunner, ShowsPlainTextButtonsInOrderAndReportsTheChoice)
{
    // Installing null puts the built-in runner in charge; the runner it replaces is kept and put
    // back at the end.
    const auto previous = AlertRunner::install(nullptr);
    auto* accessory = new QLineEdit;
    // Turns null if the line edit is destroyed, which shows later whether the box took the
    // accessory down with it.
    QPointer<QLineEdit> accessoryWatch(accessory);

    struct Seen {
        Qt::TextFormat format = Qt::AutoText;
        QString text;
        QStringList buttonsLeftToRight;
        bool hasCheckBox = false;
        bool accessoryInside = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    } seen;

    QTimer::singleShot(0, [&] {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = openMessageBox()) != nullptr; }, 30000));
        seen.format = box->textFormat();
        seen.text = box->text();
        seen.icon = box->icon();
        QList<QAbstractButton*> buttons = box->buttons();
        // The order of buttons() need not be the order on screen, so the x positions decide what
        // counts as left to right.
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        for (QAbstractButton* button : buttons)
            seen.buttonsLeftToRight << button->text();
        seen.hasCheckBox = box->checkBox() != nullptr;
        seen.accessoryInside = box->isAncestorOf(accessory);
        // The tick has to come before the click, because the click ends the box and with it the
        // run.
        box->checkBox()->setChecked(true);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == "Second")
                button->click();
    });

    AlertRequest request;
    request.messageText = "<b>not bold</b>";
    request.informativeText = "details";
    request.style = AlertStyle::Critical;
    request.buttonTitles = {"First", "Second", "Third"};
    request.showsSuppressionButton = true;
    request.accessoryView = accessory;
    const AlertResponse response = AlertRunner::current().run(request);

    // "Second" was clicked, which is index 1 in the requested titles.
    EXPECT_EQ(response.buttonIndex, 1);
    EXPECT_TRUE(response.suppressionChecked);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, "<b>not bold</b>");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttonsLeftToRight, QStringList({"First", "Second", "Third"}));
    EXPECT_TRUE(seen.hasCheckBox);
    EXPECT_TRUE(seen.accessoryInside);
    ASSERT_TRUE(accessoryWatch); // the caller's view outlives the box
    EXPECT_EQ(accessory->parent(), nullptr);
    // With no parent left, the line edit belongs to the test again.
    delete accessory;
    AlertRunner::install(previous);
}
