/*
 * Shows a small frameless window while the database is opened or migrated, and keeps it out of the
 * way of modal questions. One shared instance is made on the first show and reused afterwards.
 * Migration notifications change its text and progress bar, while an application-wide event filter
 * hides it when a modal window appears and brings it back when the last one closes. Because the
 * event loop may not be running meanwhile, changes are painted at once with repaint() rather than
 * left to a later paint event.
 */
#include "app/opening/QVOpeningDatabaseWindowController.h"

#include "app/launch/LaunchSteps.h"
#include "store/migration/QVEntityMigrationPolicy.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {
// Made on first use, lives until the application ends (or a test deletes it).
QPointer<QVOpeningDatabaseWindowController> sharedController;
} // namespace

QVOpeningDatabaseWindowController::QVOpeningDatabaseWindowController()
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("OpeningDatabaseDialog"));
    // Appearing must not take the keyboard focus from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(tr("Quorvel"));
    // A frameless window needs an edge of its own to stand out from what is behind it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    frame->setForegroundRole(QPalette::Mid);
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    m_textField = new QLabel(tr("Loading Database..."), frame);
    m_textField->setAlignment(Qt::AlignCenter);
    m_progressIndicator = new QProgressBar(frame);
    m_progressIndicator->setRange(0, 0); // busy
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setFixedHeight(m_progressIndicator->sizeHint().height());
    layout->addWidget(m_textField);
    layout->addWidget(m_progressIndicator);
    // Taken after the layout is filled, so the height fits the label and bar. From here on the
    // size is fixed, and a change of text does not resize the window.
    setFixedSize(320, sizeHint().height());
}

QVOpeningDatabaseWindowController* QVOpeningDatabaseWindowController::existing()
{
    return sharedController.data();
}

QVOpeningDatabaseWindowController* QVOpeningDatabaseWindowController::showOpeningDatabaseDialog(QWidget* mainWindow)
{
    if (!sharedController)
        sharedController = new QVOpeningDatabaseWindowController();
    QVOpeningDatabaseWindowController* controller = sharedController.data();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The handlers are registered anew on each call; dropping the old ones first keeps a second
    // call from handling every notification twice.
    controller->m_observations.clear();
    controller->m_observations.push_back(center.observe(
        kQVEntityMigrationPolicyDidBeginNotification, nullptr,
        [controller](const platform::Notification&) { controller->entityMigrationPolicyDidBegin(); }));
    controller->m_observations.push_back(center.observe(
        kQVEntityMigrationPolicyDidEndNotification, nullptr,
        [controller](const platform::Notification&) { controller->entityMigrationPolicyDidEnd(); }));
    controller->m_observations.push_back(center.observe(
        kQVEntityMigrationPolicyDidProgressNotification, nullptr, [controller](const platform::Notification& n) {
            controller->entityMigrationPolicyDidProgress(n.userInfo.value(QStringLiteral("done")).toLongLong(),
                                                         n.userInfo.value(QStringLiteral("total")).toLongLong());
        }));

    QRect area;
    if (mainWindow && mainWindow->isVisible())
        area = mainWindow->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        controller->move(area.center() - controller->rect().center());
    // m_wanted also tells whether the filter is installed: both are set here and both are undone
    // in hideOpeningDatabaseDialog.
    if (!controller->m_wanted)
        qApp->installEventFilter(controller);
    controller->m_wanted = true;
    controller->followModalWindows();
    return controller;
}

// Installed on the application, this sees the events of every object, hence the cheap type test
// first. It only watches: each path returns false, so the events still reach their targets.
bool QVOpeningDatabaseWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
        return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || window == this || !window->isWindow() || !window->isModal())
        return false;
    if (event->type() == QEvent::Show)
        hide();
    else // back at once when the last question is answered: the launch may go on without its event loop
        followModalWindows(window);
    return false;
}

// Decides alone whether the window is up: it must be wanted, and no other modal window may be
// visible, since this one stays on top and could cover the question. The window passed as closing
// is left out of the search, as its hide event is still being handled. With two questions open,
// closing one keeps this window hidden until the other closes too.
void QVOpeningDatabaseWindowController::followModalWindows(const QWidget* closing)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool questionUp = std::any_of(windows.cbegin(), windows.cend(), [&](const QWidget* w) {
        return w != closing && w != this && w->isVisible() && w->isModal();
    });
    if (!m_wanted || questionUp) {
        hide();
        return;
    }
    if (isVisible())
        return;
    show();
    raise();
    // show() alone would leave the contents unpainted until events are processed.
    repaint();
}

// Harmless before the first show. The instance is kept for reuse; clearing m_wanted and removing
// the filter ensures that a modal window closing later does not bring it back.
void QVOpeningDatabaseWindowController::hideOpeningDatabaseDialog()
{
    if (!sharedController)
        return;
    sharedController->m_observations.clear();
    sharedController->m_wanted = false;
    qApp->removeEventFilter(sharedController.data());
    sharedController->hide();
}

// Goes back to the busy display first, as an earlier migration may have left the bar at a certain
// value.
void QVOpeningDatabaseWindowController::entityMigrationPolicyDidBegin()
{
    showBusy();
    setText(tr("Migrating Database..."));
}

void QVOpeningDatabaseWindowController::entityMigrationPolicyDidEnd()
{
    showBusy();
    setText(tr("Loading Database..."));
}

void QVOpeningDatabaseWindowController::entityMigrationPolicyDidProgress(qint64 done, qint64 total)
{
    // Without a positive total there is no fraction, and the division below would fail on zero;
    // the bar stays as it is.
    if (total <= 0)
        return;
    constexpr int kSteps = 1000;
    m_progressIndicator->setRange(0, kSteps);
    // Scaled to thousandths in 64 bits and only then narrowed, so large counts do not overflow
    // int. 250 of 2000 gives 125; a count beyond the total is held at 1000, a negative one at 0.
    m_progressIndicator->setValue(int(std::clamp<qint64>(done, 0, total) * kSteps / total));
    if (m_progressIndicator->isVisible())
        m_progressIndicator->repaint();
}

void QVOpeningDatabaseWindowController::showBusy()
{
    // An equal minimum and maximum of 0 is how QProgressBar shows activity without an amount.
    m_progressIndicator->setRange(0, 0);
    if (m_progressIndicator->isVisible())
        m_progressIndicator->repaint();
}

void QVOpeningDatabaseWindowController::setText(const QString& text)
{
    m_textField->setText(text);
    // The event loop does not run while the store opens: draw now.
    if (m_textField->isVisible())
        m_textField->repaint();
}

namespace app {

// Hands the launch two callbacks, so it can show and hide the window without knowing its class.
// Calling the second without the first does nothing.
void fillOpeningDatabaseLaunchSteps(LaunchSteps& steps)
{
    steps.showOpeningDatabaseWindow = [](QWidget* mainWindow) {
        QVOpeningDatabaseWindowController::showOpeningDatabaseDialog(mainWindow);
    };
    steps.hideOpeningDatabaseWindow = [] { QVOpeningDatabaseWindowController::hideOpeningDatabaseDialog(); };
}

} // namespace app
