#include "app/launch/QuitSequence.h"

#include "platform/Log.h"
#include "platform/ProgramEnd.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QSessionManager>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

// The write end of the pipe the SIGTERM handler writes to: a handler may only make async-signal-safe
// calls, so the quit itself runs when the event loop reads the pipe.
std::atomic<int> g_terminationSignalFd{-1};
std::atomic<bool> g_quitAgreed{false};
struct sigaction g_previousAction {};

void onTerminationSignal(int)
{
    const int saved = errno;
    if (platform::programIsEnding()) {
        // Nothing reads the pipe any more (the event loop has ended, or exit() runs): end now. After
        // an agreed quit everything is saved, and the status is the quit's.
        if (g_quitAgreed.load())
            ::_exit(0);
        ::signal(SIGTERM, SIG_DFL);
        ::raise(SIGTERM);
        errno = saved;
        return;
    }
    const int fd = g_terminationSignalFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSequence::QuitSequence(std::function<bool()> shouldTerminate, std::function<void()> cancelled)
    : m_shouldTerminate(std::move(shouldTerminate)), m_cancelled(std::move(cancelled))
{
    m_closeTimer = new QTimer(this);
    m_closeTimer->setSingleShot(true);
    m_closeTimer->setInterval(kCloseToQuitMilliseconds);
    connect(m_closeTimer, &QTimer::timeout, this, [this] { quit(); });

    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
        if (auto* gui = qobject_cast<QGuiApplication*>(application))
            connect(gui, &QGuiApplication::commitDataRequest, this, &QuitSequence::commitData, Qt::DirectConnection);
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_signalPipe) != 0) {
        platform::logError(QStringLiteral("SIGTERM will end the program without saving: no socket pair"));
        return;
    }
    g_quitAgreed.store(false);
    m_signalNotifier = new QSocketNotifier(m_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &QuitSequence::readTerminationSignal);
    g_terminationSignalFd.store(m_signalPipe[0]);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &g_previousAction);
}

QuitSequence::~QuitSequence()
{
    if (m_signalPipe[0] >= 0) {
        int mine = m_signalPipe[0];
        if (g_terminationSignalFd.compare_exchange_strong(mine, -1))
            sigaction(SIGTERM, &g_previousAction, nullptr);
        delete m_signalNotifier;
        ::close(m_signalPipe[0]);
        ::close(m_signalPipe[1]);
    }
}

bool QuitSequence::quit()
{
    if (m_state == State::Agreed)
        return true;
    if (m_state == State::Asking)
        return false;
    m_closeTimer->stop();
    m_state = State::Asking;
    const bool agreed = m_shouldTerminate();
    m_state = agreed ? State::Agreed : State::Running;
    if (agreed) {
        g_quitAgreed.store(true);
        platform::logInfo(QStringLiteral("Quitting: changes saved"));
        // exit(), not quit(): quit() would ask the windows again, and the main window only ever
        // answers by running this sequence.
        QCoreApplication::exit(0);
    } else if (m_cancelled) {
        m_cancelled();
    }
    return agreed;
}

void QuitSequence::quitAfterWindowClosed()
{
    if (m_state == State::Running && !m_closeTimer->isActive())
        m_closeTimer->start();
}

bool QuitSequence::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        quit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QuitSequence::commitData(QSessionManager& manager)
{
    // The session ends: save now, asking only when the session manager lets us; a cancelled quit
    // cancels the logout.
    const bool interacting = manager.allowsInteraction();
    if (!quit() && m_state == State::Running)
        manager.cancel();
    if (interacting)
        manager.release();
}

void QuitSequence::readTerminationSignal()
{
    char bytes[16];
    while (::read(m_signalPipe[1], bytes, sizeof bytes) > 0) {
    }
    platform::logInfo(QStringLiteral("SIGTERM received: quitting"));
    quit();
}

} // namespace app
