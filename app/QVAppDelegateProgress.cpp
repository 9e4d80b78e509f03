// The progress line at the bottom of the main window.
#include "app/QVAppDelegate.h"

#include "app/mainwindow/MainWindowController.h"

void QVAppDelegate::updateProgressWithMessage(const QString& message, double progress)
{
    m_progressMessage = message;
    m_progressValue = progress;
    // Stays set until hideProgress, whatever the value; a progress of 1.0 does not end the
    // download state.
    m_downloadingTransaction = true;
    // The delegate's own fields are set first, so whoever reacts to this change already reads the
    // new values from it.
    m_progressState.showProgress(message, progress);
    if (m_mainWindowController)
        m_mainWindowController->showProgress(message, progress);
}

void QVAppDelegate::hideProgress()
{
    m_progressMessage.clear();
    m_progressValue = 0.0;
    m_downloadingTransaction = false;
    m_progressState.hideProgress();
    if (m_mainWindowController)
        m_mainWindowController->hideProgress();
}
