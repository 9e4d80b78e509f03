/*
 * Builds a window of three linked pages and takes the user through it to one of two exits: opening
 * the example database or entering a first account. The static entry point keeps one window per
 * process and hands it a new handler and main window each time it is shown. Button clicks either
 * swap pages through setCurrentView() or end in one of the two actions, which both leave through
 * finish(). The flag set there lets the handler run once per showing and tells closeEvent()
 * whether closing should quit the program. Checking the entries and creating the account are left
 * to app::finishWelcome().
 */
#include "app/welcome/QVWelcomeWindowController.h"

#include "app/accounts/AccountServices.h"
#include "app/accounts/CredentialFields.h"
#include "app/help/QVCredentialsExplanationWindowController.h"
#include "app/preferences/PreferenceIcons.h"
#include "app/welcome/WelcomeSetup.h"
#include "app/welcome/ZLVLinkedView.h"
#include "platform/Log.h"
#include "store/preferences/QVPreferencesManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// The QPointer turns null by itself when the window is deleted, so callers test it before use. It
// is returned by reference because runWelcomePanelForParentWindow() also assigns to it.
QPointer<QVWelcomeWindowController>& sharedInstance()
{
    static QPointer<QVWelcomeWindowController> instance;
    return instance;
}

// The text is parsed as HTML, which is what makes the bold "Next" in the page texts work; a
// literal < or & in a translation has to be escaped. Links open in the desktop's browser, so no
// slot is needed for them.
QLabel* paragraph(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);
    return label;
}

} // namespace

QVWelcomeWindowController::QVWelcomeWindowController(app::AccountServices& services)
    : QWidget(nullptr, Qt::Window), m_services(services), m_changerView(new QStackedWidget(this))
{
    setWindowTitle(tr("Welcome to Quorvel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_changerView);

    // The list order is the page order. The builders also create m_fields, m_downloadBox,
    // m_doneButton and m_exampleButton, so nothing above this line may use them.
    m_pages = {buildWelcomePage(), buildCredentialsPage(), buildAccountPage()};
    // With three pages, i takes the values 0 and 1: the welcome page leads to the credentials page
    // and that one to the account page. The last page gets no successor here.
    for (int i = 0; i + 1 < m_pages.size(); ++i)
        m_pages[i]->setNextView(m_pages[i + 1]);
    for (ZLVLinkedView* page : m_pages) {
        m_changerView->addWidget(page);
        // All pages share the same two slots; these start from m_currentView and not from the
        // button that was clicked, so m_currentView must match the page on show.
        connect(page->nextButton(), &QPushButton::clicked, this, &QVWelcomeWindowController::nextView);
        connect(page->previousButton(), &QPushButton::clicked, this, &QVWelcomeWindowController::previousView);
    }
    m_pages.constFirst()->nextButton()->setDefault(true);
    m_pages[1]->nextButton()->setDefault(true);
    m_currentView = m_pages.constFirst();
    m_changerView->setCurrentWidget(m_currentView);
    setFixedSize(680, 500);

    // Loading the window: downloads are on, and the example database starts from the shipped copy.
    m_downloadBox->setChecked(true);
    // Done once per constructed window, not at each showing. An existing file at that path is
    // deleted first, so changes made while looking around earlier are gone.
    app::placeExampleDatabase(m_services.exampleDatabasePath());
}

QVWelcomeWindowController::~QVWelcomeWindowController() = default;

ZLVLinkedView* QVWelcomeWindowController::buildWelcomePage()
{
    auto* page = new ZLVLinkedView(tr("Welcome to Quorvel"), this);
    page->contentLayout()->addWidget(paragraph(
        tr("Quorvel keeps a copy of the transaction history of your PayPal accounts on this computer. You can "
           "search and filter it, keep notes, export it as CSV, refund payments and send money to many receivers "
           "at once."),
        page));
    page->contentLayout()->addSpacing(8);
    page->contentLayout()->addWidget(paragraph(
        tr("To download your history, Quorvel needs the API credentials of your PayPal account. Click "
           "<b>Next</b> to enter them."),
        page));
    page->contentLayout()->addSpacing(8);
    page->contentLayout()->addWidget(paragraph(
        tr("Would you rather look around first? The example database holds an invented account with invented "
           "transactions. Nothing you do there reaches PayPal."),
        page));
    m_exampleButton = new QPushButton(tr("Open the Example Database"), page);
    connect(m_exampleButton, &QPushButton::clicked, this, &QVWelcomeWindowController::exampleDatabaseAction);
    auto* exampleRow = new QHBoxLayout;
    exampleRow->addWidget(m_exampleButton);
    // The stretch takes the spare width, so the button keeps its natural size at the left edge.
    exampleRow->addStretch(1);
    page->contentLayout()->addLayout(exampleRow);
    page->contentLayout()->addStretch(1);
    return page;
}

ZLVLinkedView* QVWelcomeWindowController::buildCredentialsPage()
{
    auto* page = new ZLVLinkedView(tr("Your PayPal API credentials"), this);
    page->contentLayout()->addWidget(paragraph(
        tr("Quorvel talks to PayPal with the API credentials of your account: an API user name, an API password "
           "and a signature. PayPal makes them for you; you copy them into Quorvel once."),
        page));
    page->contentLayout()->addSpacing(8);
    page->contentLayout()->addWidget(paragraph(
        tr("Log in to your PayPal business account and open the API access settings. Choose to request an API "
           "signature (not a certificate), then copy the three values shown."),
        page));
    page->contentLayout()->addSpacing(8);
    page->contentLayout()->addWidget(paragraph(
        tr("The credentials stay on this computer, in your desktop's keyring. They let Quorvel read your history, "
           "refund payments and send money, but never log in to your PayPal account or change its password."),
        page));
    auto* help = new QPushButton(app::preferenceIcon(QStringLiteral("Help")), tr("Step by Step\u2026"), page);
    // The explanation is a window of its own and can stay open while the user moves on and types
    // on the account page.
    connect(help, &QPushButton::clicked, this, &QVWelcomeWindowController::credentialsHelp);
    auto* helpRow = new QHBoxLayout;
    helpRow->addWidget(help);
    helpRow->addStretch(1);
    page->contentLayout()->addLayout(helpRow);
    page->contentLayout()->addStretch(1);
    return page;
}

ZLVLinkedView* QVWelcomeWindowController::buildAccountPage()
{
    auto* page = new ZLVLinkedView(tr("Your first account"), this);
    page->contentLayout()->addWidget(
        paragraph(tr("Enter the PayPal e-mail address of the account and the API credentials you copied."), page));
    page->contentLayout()->addSpacing(8);
    m_fields = new CredentialFields(true, page);
    page->contentLayout()->addWidget(m_fields);
    m_downloadBox = new QCheckBox(tr("Download the transaction history now"), page);
    // The empty label puts the check box in the field column, in line with the entries above it.
    m_fields->formLayout()->addRow(QString(), m_downloadBox);
    page->contentLayout()->addStretch(1);
    m_doneButton = new QPushButton(tr("Done"), page);
    m_doneButton->setDefault(true);
    connect(m_doneButton, &QPushButton::clicked, this, &QVWelcomeWindowController::okAction);
    page->buttonRow()->addWidget(m_doneButton);
    return page;
}

// Can be called again for a wizard that already exists: handler and main window are replaced,
// while the page on show and the typed values stay as they were.
void QVWelcomeWindowController::runWelcomePanelForParentWindow(QWidget* mainWindow, Finished finished)
{
    app::AccountServices* services = app::AccountServices::current();
    if (!services) {
        platform::logError(QStringLiteral("The welcome wizard needs the application's services"));
        // The handler runs even though no window appears, so a caller that waits for it before
        // going on is not left waiting.
        if (finished)
            finished(false);
        return;
    }
    // One wizard per process; made again only when the services it was made for were replaced.
    if (sharedInstance() && &sharedInstance()->m_services != services)
        delete sharedInstance();
    // Deleting the old wizard has cleared the QPointer, so this one test covers both first use and
    // replaced services.
    if (!sharedInstance())
        sharedInstance() = new QVWelcomeWindowController(*services);
    QVWelcomeWindowController* wizard = sharedInstance();
    wizard->setMainWindow(mainWindow);
    wizard->setFinishedHandler(std::move(finished));
    // Must come before show(): a wizard used before still has its finished flag set and its Back
    // and Done buttons off.
    wizard->prepare();
    wizard->show();
    wizard->raise();
    wizard->activateWindow();
}

void QVWelcomeWindowController::orderOut()
{
    if (sharedInstance())
        sharedInstance()->hide();
}

// Null until the wizard has been run once, and again after it was deleted; asking does not create
// it.
QVWelcomeWindowController* QVWelcomeWindowController::existingController()
{
    return sharedInstance();
}

void QVWelcomeWindowController::prepare()
{
    m_finishedOnce = false;
    setEnabledBackAndDone(true);
    // Centres by subtracting half the window from the middle of the usable area. On a free 1920 x
    // 1080 screen that is (959, 539) - (339, 249), so the window goes to (620, 290).
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

QVariantMap QVWelcomeWindowController::credentials() const
{
    return m_fields->credentials();
}

QString QVWelcomeWindowController::accountName() const
{
    return m_fields->accountName();
}

bool QVWelcomeWindowController::doDownload() const
{
    return m_downloadBox->isChecked();
}

// Reaches every page, not just the one on show, so the state holds after a page change. Done is
// set separately because it was added to the account page's button row by this class.
void QVWelcomeWindowController::setEnabledBackAndDone(bool enabled)
{
    m_isEnabledBackAndDone = enabled;
    for (ZLVLinkedView* page : m_pages)
        page->updateButtons(enabled);
    m_doneButton->setEnabled(enabled);
}

void QVWelcomeWindowController::setCurrentView(ZLVLinkedView* view, bool fromRight)
{
    if (!view || view == m_currentView)
        return;
    m_currentView = view;
    m_changerView->setCurrentWidget(view);
    // The page's first empty field takes the keyboard, so the user can type (or paste) at once.
    const QList<QLineEdit*> fields = view->findChildren<QLineEdit*>();
    const auto empty = std::find_if(fields.cbegin(), fields.cend(),
                                    [](const QLineEdit* f) { return f->isEnabled() && f->text().isEmpty(); });
    // If no enabled field is empty, the focus is left where it is.
    if (empty != fields.cend())
        (*empty)->setFocus(Qt::OtherFocusReason);
    // The page has already been switched at this point; a hidden window only goes without the
    // animation.
    if (!isVisible())
        return;
    // The new page slides in over the old one's place.
    const int width = m_changerView->width();
    // The animation belongs to the page and deletes itself at the end. With a width of 680, going
    // forward starts at x = 680 and going back at x = -680; both end at 0.
    auto* slide = new QPropertyAnimation(view, "pos", view);
    slide->setDuration(220);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(QPoint(fromRight ? width : -width, 0));
    slide->setEndValue(QPoint(0, 0));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void QVWelcomeWindowController::nextView()
{
    if (m_currentView && m_currentView->nextView())
        setCurrentView(m_currentView->nextView(), true);
}

void QVWelcomeWindowController::previousView()
{
    if (m_currentView && m_currentView->previousView()) {
        setCurrentView(m_currentView->previousView(), false);
        // Going back also puts the explanation away, whereas nextView() leaves it open.
        QVCredentialsExplanationWindowController::orderOut();
    }
}

void QVWelcomeWindowController::credentialsHelp()
{
    QVCredentialsExplanationWindowController::showExplanationWindow();
}

void QVWelcomeWindowController::exampleDatabaseAction()
{
    // Set before finish(), so that whatever the handler starts already finds the example database
    // chosen.
    QVPreferencesManager::sharedQVPreferencesManager().setUsesExampleDatabase(true);
    if (m_mainWindow) {
        m_mainWindow->show();
        m_mainWindow->raise();
    }
    // hide() sends no close event, so leaving this way does not reach the quit in closeEvent().
    hide();
    QVCredentialsExplanationWindowController::orderOut();
    finish(false);
}

void QVWelcomeWindowController::okAction()
{
    app::WelcomeEntries entries;
    entries.accountName = accountName();
    entries.credentials = credentials();
    entries.doDownload = doDownload();
    // The callback hides the wizard only when an account was created. Otherwise the window stays
    // up, with Back and Done turned off below.
    const app::WelcomeDone done = app::finishWelcome(m_services, entries, [this] { hide(); });
    // The user has already seen an alert for these outcomes. The wizard stays usable with its
    // entries, so they can be corrected and Done clicked again.
    if (done.outcome != app::WelcomeDone::Outcome::Continue)
        return;
    setEnabledBackAndDone(false);
    QVCredentialsExplanationWindowController::orderOut();
    finish(done.clean);
}

void QVWelcomeWindowController::finish(bool clean)
{
    if (m_finishedOnce)
        return;
    // Set before the handler is called, so a handler that closes the window neither runs a second
    // time nor makes closeEvent() quit.
    m_finishedOnce = true;
    // A copy is called because the handler may run the wizard again, which replaces m_finished
    // while the call is still in progress.
    Finished finished = m_finished;
    if (finished)
        finished(clean);
}

void QVWelcomeWindowController::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Without a store there is nothing to go on with: closing the wizard ends the program.
    if (!m_finishedOnce && event->isAccepted()) {
        QVCredentialsExplanationWindowController::orderOut();
        // Queued, so the program quits from the event loop after this close event has been dealt
        // with.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
}
