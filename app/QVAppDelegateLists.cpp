// Refreshes of the source list and the transaction list, and the window title.
#include "app/QVAppDelegate.h"

#include "app/mainwindow/MainWindowController.h"

#include <QtWidgets/QMainWindow>

void QVAppDelegate::handleArrayControllerPredicateDidUpdate(const platform::Notification*)
{
    if (m_mainWindowController)
        m_mainWindowController->handleArrayControllerPredicateDidUpdate();
}

void QVAppDelegate::reloadOutlineView()
{
    if (m_mainWindowController)
        m_mainWindowController->reloadOutlineView();
}

void QVAppDelegate::adjustMainWindowTitle(const QString& title)
{
    if (m_window)
        m_window->setWindowTitle(title);
}
