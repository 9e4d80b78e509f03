/*
 * Keeps one reusable window that explains where the API credentials come from.
 * showExplanationWindow() builds it on first use and later brings the same window back, since
 * Close and orderOut() only hide it.
 */
#include "app/help/QVCredentialsExplanationWindowController.h"

#include "app/help/RichTextResource.h"
#include "platform/Log.h"

#include <QtCore/QPointer>
#include <QtGui/QTextCursor>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// QPointer turns null when the window is destroyed, so callers never get a dangling pointer and
// the next show builds a new one.
QPointer<QVCredentialsExplanationWindowController>& instance()
{
    static QPointer<QVCredentialsExplanationWindowController> controller;
    return controller;
}

} // namespace

QVCredentialsExplanationWindowController::QVCredentialsExplanationWindowController()
    : QWidget(nullptr, Qt::Window), m_textView(new RichTextBrowser(this))
{
    setWindowTitle(tr("PayPal API Credentials"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(new QPushButton(tr("Close"), buttons), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_textView, 1);
    layout->addWidget(buttons);
    resize(600, 620);

    // The window's own heading first; the explanation follows it, once per window.
    m_textView->setHtml(QStringLiteral("<h2>%1</h2>").arg(tr("Where your API credentials come from").toHtmlEscaped()));
    if (auto html = app::richTextResource(QStringLiteral("CredentialsExplanation"))) {
        QTextCursor cursor(m_textView->document());
        cursor.movePosition(QTextCursor::End);
        // The fresh block with default formats keeps the explanation from inheriting the heading's
        // style.
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertHtml(*html);
        // Puts the view's cursor back at the top, so the window opens on its heading.
        m_textView->moveCursor(QTextCursor::Start);
    } else {
        // The window remains usable with only its heading, so a missing text is logged and not
        // treated as fatal.
        platform::logError(QStringLiteral("The credentials explanation could not be read from %1")
                               .arg(app::richTextResourcePath(QStringLiteral("CredentialsExplanation"))));
    }
}

void QVCredentialsExplanationWindowController::showExplanationWindow()
{
    if (!instance())
        instance() = new QVCredentialsExplanationWindowController;
    instance()->show();
    // show() does nothing for a window already visible behind others; raising and activating bring
    // it forward.
    instance()->raise();
    instance()->activateWindow();
}

void QVCredentialsExplanationWindowController::orderOut()
{
    if (instance())
        instance()->hide();
}

QVCredentialsExplanationWindowController* QVCredentialsExplanationWindowController::existingController()
{
    // Null until the window has first been shown; asking does not create it.
    return instance();
}
