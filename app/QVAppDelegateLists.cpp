// Refreshes of the source list and the transaction list, and the window title.
#include "app/QVAppDelegate.h"

#include <QtWidgets/QMainWindow>

void QVAppDelegate::handleArrayControllerPredicateDidUpdate(const platform::Notification*)
{
    // The transaction list fetches here once it exists.
}

void QVAppDelegate::reloadOutlineView()
{
    // The source list reloads here once it exists.
}

void QVAppDelegate::adjustMainWindowTitle(const QString& title)
{
    if (m_window)
        m_window->setWindowTitle(title);
}
