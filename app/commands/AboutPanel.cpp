/*
 * Builds the about panel around the credits: their text is loaded and its feedback subject filled
 * in first, and without credits no panel is made. The panel is returned unshown, so the caller has
 * to show it, and it deletes itself on closing, after which the caller's pointer is no longer
 * valid.
 */
#include "app/commands/AboutPanel.h"

#include "app/help/RichTextResource.h"
#include "app/style/QVIcons.h"
#include "kit/BundleExtensions.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace app::commands {

QString creditsHTML()
{
    const std::optional<QString> html = richTextResource(QStringLiteral("Credits"));
    if (!html)
        return {};
    QString text = *html;
    // With "Quorvel" as the name and "1.2" as the version text, the subject reads "Quorvel 1.2
    // Feedback"; a translation may reorder the parts.
    const QString subject = QCoreApplication::translate("Commands", "%1 %2 Feedback")
                                .arg(bw::bundle::bundleName(), bw::bundle::versionInfo());
    // Fills in every occurrence of the marker; credits without it stay as they are.
    text.replace(QStringLiteral("__MAILTO_SUBJECT__"), subject);
    return text;
}

QDialog* makeAboutPanel(QWidget* parent)
{
    const QString credits = creditsHTML();
    // An empty resource counts as a missing one. Checking before the dialog is made leaves nothing
    // to clean up.
    if (credits.isEmpty())
        return nullptr;
    auto* panel = new QDialog(parent);
    panel->setObjectName(QStringLiteral("aboutPanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The fallback keeps the window title and the heading from going blank when the bundle has no
    // name.
    const QString name = bw::bundle::bundleName().isEmpty() ? QStringLiteral("Quorvel") : bw::bundle::bundleName();
    panel->setWindowTitle(QCoreApplication::translate("Commands", "About %1").arg(name));

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    // Made without a parent, because adding it to the outer layout below hands over its ownership;
    // the titles layout is handled likewise.
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* icon = new QLabel(panel);
    icon->setPixmap(style::icon(style::IconName::Application).pixmap(64, 64));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(name, panel);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    auto* version = new QLabel(QCoreApplication::translate("Commands", "Version %1").arg(bw::bundle::versionInfo()), panel);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addWidget(title);
    titles->addWidget(version);
    titles->addStretch();
    header->addLayout(titles, 1);
    layout->addLayout(header);

    auto* browser = new RichTextBrowser(panel);
    browser->setObjectName(QStringLiteral("creditsView"));
    browser->setHtml(credits);
    browser->setMinimumSize(460, 310);
    layout->addWidget(browser, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, panel);
    // A Close button has the reject role, so its click arrives as rejected and not as accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, panel, &QDialog::reject);
    layout->addWidget(buttons);
    return panel;
}

} // namespace app::commands
