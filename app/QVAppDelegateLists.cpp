// Refreshes of the source list and the transaction list, and the window title.
#include "app/QVAppDelegate.h"

#include "app/mainwindow/MainWindowController.h"
#include "app/smartfolders/DefaultSmartFolders.h"
#include "platform/Log.h"

#include <QtWidgets/QMainWindow>

// The notification is not read, so null is fine; the controller works from its own state.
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

void QVAppDelegate::createDefaultSmartFolders()
{
    // Unlike the account refresh, this opens the store when it is not open yet.
    store::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return;
    auto created = app::smartfolders::DefaultSmartFolders::createDefaultSmartFolders(*context);
    if (!created) {
        platform::logError(QStringLiteral("The built-in smart folders could not be made: %1").arg(created.error().message));
        // On failure the source list is left as it is shown now.
        return;
    }
    reloadOutlineView();
}

void QVAppDelegate::adjustMainWindowTitle(const QString& title)
{
    // The window pointer empties itself when the window is destroyed, so a late title change does
    // nothing.
    if (m_window)
        m_window->setWindowTitle(title);
}
