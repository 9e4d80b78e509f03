/*
 * Shows the user agreement in a modal dialog and reports whether the user agreed. The constructor
 * loads the HTML, showAgreementPanel() refuses to go on without it, and the dialog's result code
 * carries the answer back from doAgree() or doDecline(). Saving works on the loaded HTML and
 * leaves the question open.
 */
#include "app/help/QVAgreementPanelController.h"

#include "app/help/RichTextResource.h"
#include "kit/BWCustomizableAlert.h"
#include "platform/Log.h"

#include <QtCore/QSaveFile>
#include <QtGui/QScreen>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kAgreementResource = QStringLiteral("Agreement");

} // namespace

QVAgreementPanelController::QVAgreementPanelController()
    : m_textView(new RichTextBrowser(this)), m_agree(new QPushButton(tr("Agree"), this)),
      m_decline(new QPushButton(tr("Decline"), this)), m_save(new QPushButton(tr("Save\u2026"), this))
{
    setWindowTitle(tr("Quorvel User Agreement"));
    setWindowModality(Qt::ApplicationModal);
    auto* heading = new QLabel(tr("Please read the user agreement. Quorvel can be used once you agree to it."), this);
    heading->setWordWrap(true);

    // Saving stands apart from the answer.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    buttons->addWidget(m_decline);
    buttons->addWidget(m_agree);
    // Return presses the default button of a dialog while no other push button has the focus.
    m_agree->setDefault(true);
    connect(m_agree, &QPushButton::clicked, this, &QVAgreementPanelController::doAgree);
    connect(m_decline, &QPushButton::clicked, this, &QVAgreementPanelController::doDecline);
    connect(m_save, &QPushButton::clicked, this, &QVAgreementPanelController::doSave);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_textView, 1);
    layout->addLayout(buttons);
    resize(640, 560);

    if (auto html = app::richTextResource(kAgreementResource)) {
        // Kept beside the view so that saving writes the resource's own HTML and not the view's
        // rendering of it.
        m_html = *html;
        m_textView->setHtml(m_html);
        m_loaded = true;
    }
}

bool QVAgreementPanelController::showAgreementPanel()
{
    QVAgreementPanelController panel;
    // Without this check the user would be asked to agree to an empty panel.
    if (!panel.loaded()) {
        const QString path = app::richTextResourcePath(kAgreementResource);
        platform::logError(QStringLiteral("The user agreement could not be read from %1").arg(path));
        BWRunCriticalAlertPanel(tr("The user agreement is missing"),
                                tr("Quorvel cannot start without its user agreement, which could not be read from "
                                   "\u201c%@\u201d. Please install Quorvel again."),
                                tr("Quit"), QString(), QString(), path);
        return false;
    }
    // Centres on the area free of task bars: in 1920 by 1040 at the origin, the centre (959, 519)
    // less the panel's (319, 279) puts the corner at (640, 240).
    if (QScreen* screen = panel.screen())
        panel.move(screen->availableGeometry().center() - panel.rect().center());
    const int result = panel.exec();
    panel.hide();
    // Escape and closing the window end a QDialog as rejected, so they count as declining.
    return result == QDialog::Accepted;
}

void QVAgreementPanelController::doAgree()
{
    accept();
}

void QVAgreementPanelController::doDecline()
{
    reject();
}

void QVAgreementPanelController::doSave()
{
    QFileDialog dialog(this, tr("Save Agreement"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(tr("HTML documents (*.html)"));
    // A name typed without an extension gets this one: "terms" becomes "terms.html".
    dialog.setDefaultSuffix(QStringLiteral("html"));
    dialog.selectFile(tr("License.html"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The result is not needed here, since saveToPath() reports a failure itself.
    saveToPath(dialog.selectedFiles().constFirst());
}

bool QVAgreementPanelController::saveToPath(const QString& path)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves an existing file as it was. The chain stops at the first step that fails, and
    // errorString() then describes that step.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(m_html.toUtf8()) >= 0 && file.commit())
        return true;
    // The error text goes in as an argument, which keeps it out of the format string.
    BWRunAlertPanel(tr("The agreement could not be saved"), QStringLiteral("%@"), tr("OK"), QString(), QString(),
                    file.errorString());
    return false;
}
