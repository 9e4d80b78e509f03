/*
 * Creates the updater's alert and status panel as parentless Qt dialogs owned by the caller, and
 * passes beeps, attention requests and links on to Qt.
 */
#include "updater/ui/BWUpdaterWidgetWindows.h"

#include "updater/ui/BWUpdateAlertController.h"
#include "updater/ui/BWUpdaterStatusPanelController.h"

#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>

std::unique_ptr<BWUpdateAlert> BWUpdaterWidgetWindows::makeUpdateAlert(const BWUpdaterReleasePtr& release)
{
    return std::make_unique<BWUpdateAlertController>(release);
}

std::unique_ptr<BWUpdaterStatusPanel> BWUpdaterWidgetWindows::makeStatusPanel()
{
    return std::make_unique<BWUpdaterStatusPanelController>();
}

void BWUpdaterWidgetWindows::beep()
{
    QApplication::beep();
}

void BWUpdaterWidgetWindows::requestUserAttention()
{
    // Each visible top-level window is marked, whichever the user may notice; hidden ones are
    // skipped.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            QApplication::alert(window);
    }
}

void BWUpdaterWidgetWindows::openURL(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}
