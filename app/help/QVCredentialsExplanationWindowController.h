#pragma once
// The help window that explains where the PayPal API credentials come from. One window per
// process, opened from the help buttons of the preferences window and the welcome wizard, and
// hidden when they go away; hiding keeps its content.

#include <QtWidgets/QWidget>

class RichTextBrowser;

class QVCredentialsExplanationWindowController : public QWidget {
    Q_OBJECT
public:
    // Creates the window on first use and brings it to the front as the active window.
    static void showExplanationWindow();
    // Hides the window if it exists.
    static void orderOut();
    // The window, or null before its first use.
    static QVCredentialsExplanationWindowController* existingController();

    RichTextBrowser* textView() const { return m_textView; }

private:
    QVCredentialsExplanationWindowController();
    RichTextBrowser* m_textView;
};
