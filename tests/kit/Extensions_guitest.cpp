/*
 * Checks menu item removal and the swap of a window's content on real Qt widgets, so a
 * QApplication must exist before these tests run. Geometry is read only after pending events have
 * been processed.
 */
#include "kit/MenuExtensions.h"
#include "kit/WindowExtensions.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

TEST(MenuExtensions, RemovesItemsByTargetAndActionAndLogsMissingOnes)
{
    QMenu menu;
    QObject controller;
    QObject other;
    // Gives the new item the action name and target by which removal finds it.
    auto add = [&](const QString& title, const QString& action, QObject* target) {
        QAction* item = menu.addAction(title);
        bw::menu::setActionAndTarget(item, action, target);
        return item;
    };
    add("Refund", "refund:", &controller);
    add("Refund elsewhere", "refund:", &other);
    add("Export", "export:", &controller);
    add("Mail", "mail:", nullptr);
    add("Keep", "keep:", &controller);

    platform::LogCapture log;
    // Both action and target must match, so the other object's "refund:" stays. The unknown
    // "missing:" is logged and doesn't stop "export:" after it from being removed.
    bw::menu::removeItemsWithTarget(&menu, &controller, {"refund:", "missing:", "export:"});
    // A null target is matched like a value of its own and finds the item added without one.
    bw::menu::removeItemsWithTarget(&menu, nullptr, {"mail:"});
    QStringList titles;
    for (QAction* item : menu.actions())
        titles << item->text();
    EXPECT_EQ(titles, (QStringList{"Refund elsewhere", "Keep"}));
    EXPECT_TRUE(log.contains("could not find menu item with action: missing:"));
}

TEST(WindowExtensions, SwapKeepsTheTopEdgeAndHorizontalCentre)
{
    QMainWindow window;
    QToolBar* bar = window.addToolBar("Main");
    bar->addAction("One");
    auto* first = new QWidget;
    first->resize(400, 300);
    window.setCentralWidget(first);
    window.setGeometry(300, 120, 400, 300 + bar->sizeHint().height());
    window.show();
    // Lets the show and layout events run; before that the sizes aren't final.
    QApplication::processEvents();
    EXPECT_GT(bw::window::toolbarHeight(&window), 0.0f);
    const QRect before = window.geometry();
    const int centreBefore = before.x() + before.width() / 2;

    auto* second = new QWidget;
    second->resize(600, 200);
    bw::window::changeContentViewToView(&window, second, true, false);
    QApplication::processEvents();
    const QRect after = window.geometry();
    EXPECT_EQ(window.centralWidget(), second);
    EXPECT_EQ(after.width(), 600);
    // The content goes from 300 to 200 high and the toolbar stays, so the window loses 100.
    EXPECT_EQ(after.height(), before.height() - 100);
    EXPECT_EQ(after.top(), before.top());
    // At x 300 and 400 wide the centre is 500, so 600 wide needs x 200. One pixel is allowed for
    // halving.
    EXPECT_NEAR(after.x() + after.width() / 2, centreBefore, 1) << before.x() << "," << before.width() << " -> " << after.x() << "," << after.width();
    EXPECT_TRUE(first->isHidden());
    // QMainWindow deletes a central widget that is replaced directly, so the swap has to take the
    // old one out first.
    EXPECT_EQ(first->parent(), &window); // still owned, can be shown again

    bw::window::changeContentViewToView(&window, first, true, false);
    QApplication::processEvents();
    EXPECT_EQ(window.centralWidget(), first);
    EXPECT_EQ(window.geometry().width(), 400);

    bar->hide();
    // A hidden toolbar takes no space and counts as zero.
    EXPECT_EQ(bw::window::toolbarHeight(&window), 0.0f);
}
