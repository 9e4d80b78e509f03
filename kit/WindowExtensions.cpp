/*
 * Measures a main window's top toolbars and swaps its central widget while resizing the window to
 * match. The swap takes all sizes first, then detaches the old view, sets or animates the geometry
 * and installs the new view.
 */
#include "kit/WindowExtensions.h"

#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <cmath>

namespace bw::window {

namespace {

// A view that was never given an explicit size has no meaningful size() yet, so its size hint is
// used; expandedTo turns an invalid hint of -1 by -1 into 0 by 0.
QSize viewSize(const QWidget* view)
{
    if (!view)
        return QSize(0, 0);
    return view->testAttribute(Qt::WA_Resized) ? view->size() : view->sizeHint().expandedTo(QSize(0, 0));
}

} // namespace

float toolbarHeight(const QMainWindow* window)
{
    int top = 0;
    int bottom = 0;
    bool any = false;
    // Takes the span from the highest top to the lowest bottom, so bars side by side count once
    // and stacked rows add up.
    for (const QToolBar* bar : window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        if (bar->isHidden() || window->toolBarArea(bar) != Qt::TopToolBarArea)
            continue;
        const QRect r = bar->geometry();
        top = any ? std::min(top, r.top()) : r.top();
        // QRect's bottom() is top + height - 1, hence the + 1.
        bottom = any ? std::max(bottom, r.bottom() + 1) : r.bottom() + 1;
        any = true;
    }
    return any ? float(bottom - top) : 0.0f;
}

void changeContentViewToView(QMainWindow* window, QWidget* newView, bool display, bool animate)
{
    QWidget* old = window->centralWidget();
    const QSize oldSize = old ? old->size() : QSize(0, 0);
    const QSize newSize = viewSize(newView);
    const float dw = float(newSize.width()) - float(oldSize.width());
    const float dh = float(newSize.height()) - float(oldSize.height());

    // Everything around the content (menu bar, toolbars, status bar) keeps its height.
    const int chrome = old ? window->height() - oldSize.height() : int(toolbarHeight(window));
    const QRect frame = window->geometry();
    // Half the width change goes to each side: with x 100 and width 800, a view 200 narrower gives
    // x 200 and width 600, and the centre stays at 500.
    const QRect target(int(std::lround(frame.x() - dw / 2)), frame.y(), int(std::lround(frame.width() + dw)),
                       int(std::lround(oldSize.height() + dh)) + chrome);

    if (old) {
        // Taken out before setCentralWidget, which would otherwise delete the old view.
        window->takeCentralWidget();
        // Kept as a hidden child, so a pane can be shown again and is freed with the window.
        old->setParent(window);
        old->hide();
    }
    if (animate && window->isVisible()) {
        auto* animation = new QPropertyAnimation(window, "geometry", window);
        animation->setDuration(200);
        animation->setStartValue(frame);
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        window->setGeometry(target);
    }
    if (newView) {
        window->setCentralWidget(newView);
        newView->show();
    }
    if (display)
        window->update();
}

} // namespace bw::window
