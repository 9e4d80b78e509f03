/*
 * Builds the dialog that offers an update and reports one choice to the updater. The constructor
 * lays out the widgets and fills them from the release, wrapping notes and conditions in a bundled
 * HTML page when there is one. show() stores the callback, and each button goes through
 * endWithSenderTag, which closes the dialog before it calls back. The m_ended flag is shared by
 * the buttons, the close event and the updater's own close(), which ends the alert without an
 * answer.
 */
#include "updater/ui/BWUpdateAlertController.h"

#include "platform/Bundle.h"
#include "app/style/QVIcons.h"
#include "updater/BWUpdaterTexts.h"

#include <QtCore/QFile>
#include <QtGui/QCloseEvent>
#include <QtGui/QDesktopServices>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QVBoxLayout>

namespace {

// Shows the HTML it is given and nothing else: no images or style sheets from anywhere, local or
// remote; a clicked link goes to the desktop's browser.
class ReleaseNotesBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // The base class would look the address up and read it from disk. This override never calls
    // it, so whatever the HTML refers to stays unread.
    QVariant loadResource(int type, const QUrl&) override
    {
        // An image that is not loaded takes no room instead of showing a broken-image sign.
        if (type == QTextDocument::ImageResource) {
            QImage nothing(1, 1, QImage::Format_ARGB32);
            nothing.fill(Qt::transparent);
            return nothing;
        }
        return {};
    }
};

QTextBrowser* makeBrowser(QWidget* parent)
{
    auto* browser = new ReleaseNotesBrowser(parent);
    // With link opening off, a click does not replace the notes with the link's target, but
    // anchorClicked is still sent and the handler below decides.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    browser->setSearchPaths({});
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [](const QUrl& url) {
        // Links with another scheme, such as file, and relative links, which have none, do nothing
        // when clicked.
        if (url.scheme() == u"https" || url.scheme() == u"http" || url.scheme() == u"mailto")
            QDesktopServices::openUrl(url);
    });
    return browser;
}

} // namespace

BWUpdateAlertController::BWUpdateAlertController(BWUpdaterReleasePtr release, QWidget* parent)
    : QDialog(parent), m_release(std::move(release))
{
    setObjectName(QStringLiteral("updaterAlertPanel"));
    setWindowTitle(BWUpdaterTexts::tr("Software Update"));
    // The alert is handed out in a unique_ptr, so deleting itself on close would destroy it twice.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* icon = new QLabel(this);
    const QIcon appIcon = app::style::icon(app::style::IconName::Application);
    icon->setPixmap(appIcon.pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_title = new QLabel(this);
    // A label otherwise guesses whether its text is HTML; markup in a release title is shown as
    // typed.
    m_title->setTextFormat(Qt::PlainText);
    QFont big = m_title->font();
    big.setBold(true);
    // A 10 point font becomes 12.5 points.
    big.setPointSizeF(big.pointSizeF() * 1.25);
    m_title->setFont(big);
    m_title->setWordWrap(true);

    auto* notesLabel = new QLabel(BWUpdaterTexts::tr("Release Notes:"), this);
    QFont bold = notesLabel->font();
    bold.setBold(true);
    notesLabel->setFont(bold);
    m_notes = makeBrowser(this);
    m_notes->setMinimumSize(460, 220);
    m_conditions = makeBrowser(this);
    // Longer conditions scroll within these 56 pixels instead of taking room from the notes.
    m_conditions->setMaximumHeight(56);
    m_conditions->setFrameShape(QFrame::NoFrame);
    m_conditions->viewport()->setAutoFillBackground(false);

    auto* skip = new QPushButton(BWUpdaterTexts::tr("Skip This Version"), this);
    auto* later = new QPushButton(BWUpdaterTexts::tr("Remind Me Later"), this);
    m_install = new QPushButton(BWUpdaterTexts::tr("Install Update"), this);
    m_install->setDefault(true);
    m_install->setAutoDefault(true);
    // Buttons in a dialog are auto-default from the start and would take over Enter when focused.
    // With this off for both, Enter keeps meaning the install button.
    later->setAutoDefault(false);
    skip->setAutoDefault(false);
    connect(m_install, &QPushButton::clicked, this, [this] { endWithSenderTag(BWUpdateAlertInstall); });
    connect(later, &QPushButton::clicked, this, [this] { endWithSenderTag(BWUpdateAlertLater); });
    connect(skip, &QPushButton::clicked, this, [this] { endWithSenderTag(BWUpdateAlertSkip); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(skip);
    buttons->addStretch(1);
    buttons->addWidget(later);
    buttons->addWidget(m_install);

    auto* right = new QVBoxLayout;
    right->addWidget(m_title);
    right->addSpacing(6);
    right->addWidget(notesLabel);
    right->addWidget(m_notes, 1);
    right->addWidget(m_conditions);
    right->addSpacing(6);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addLayout(right, 1);

    // Filled last, since displayReleaseNotes writes to both browsers and they must exist by then.
    m_title->setText(titleText());
    displayReleaseNotes();
    resize(620, 440);
}

QString BWUpdateAlertController::titleText() const
{
    return m_release ? m_release->title : QString();
}

// Empty data gives an empty string without the wrapper, which displayReleaseNotes relies on to
// hide the conditions. If the wrapper is absent or cannot be opened, the data is returned as it
// is.
QString BWUpdateAlertController::htmlForData(const QByteArray& data, const QString& wrapperResourceName)
{
    if (data.isEmpty())
        return {};
    const QString wrapperPath = platform::Bundle::mainBundle().pathForResource(wrapperResourceName, QStringLiteral("html"));
    QFile wrapper(wrapperPath);
    if (!wrapperPath.isEmpty() && wrapper.open(QIODevice::ReadOnly)) {
        QString html = QString::fromUtf8(wrapper.readAll());
        // A wrapper of <body>__RELEASE_NOTES__</body> and data of <p>Hi</p> give
        // <body><p>Hi</p></body>. A wrapper without the marker would show none of the data.
        return html.replace(QStringLiteral("__RELEASE_NOTES__"), QString::fromUtf8(data));
    }
    return QString::fromUtf8(data);
}

void BWUpdateAlertController::displayReleaseNotes()
{
    const QString wrapper = QStringLiteral("updaterReleaseNotes");
    m_notes->setHtml(m_release ? htmlForData(m_release->releaseNotes, wrapper) : QString());
    const QString conditions = m_release ? htmlForData(m_release->updateConditions, wrapper) : QString();
    m_conditions->setHtml(conditions);
    m_conditions->setVisible(!conditions.isEmpty());
}

void BWUpdateAlertController::show(const QString& startButtonTitle, std::function<void(int)> finished)
{
    // An empty title keeps the caption set in the constructor.
    if (!startButtonTitle.isEmpty())
        m_install->setText(startButtonTitle);
    m_finished = std::move(finished);
    QDialog::show();
    bringToFront();
}

void BWUpdateAlertController::bringToFront()
{
    raise();
    activateWindow();
}

void BWUpdateAlertController::endWithSenderTag(int tag)
{
    if (m_ended)
        return;
    // Set before close(), so that the close event it sends goes to the base class instead of
    // answering "later", and a further click is ignored.
    m_ended = true;
    QDialog::close();
    // The updater may drop this alert while it hears the answer.
    auto finished = std::move(m_finished);
    // The callback is a local by now, and no member is touched after the call.
    if (finished)
        finished(tag);
}

void BWUpdateAlertController::closeEvent(QCloseEvent* event)
{
    // Closing the window is "later".
    if (!m_ended) {
        event->ignore();
        endWithSenderTag(BWUpdateAlertLater);
        return;
    }
    QDialog::closeEvent(event);
}
