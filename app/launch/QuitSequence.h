#pragma once
// The one way out of the program. The Quit command, Ctrl+Q, the main window's close button, a
// session logout and SIGTERM all come here; the quit sequence (commit, save, "Quit anyway?") runs
// once at a time, and when it agrees the event loop ends with status 0. A request that arrives
// while the sequence runs, or after it agreed, changes nothing, so the store is saved once. Once the
// program is ending (its event loop gone, or exit() running), SIGTERM ends the process at once.

#include <QtCore/QObject>

#include <functional>

class QSessionManager;
class QSocketNotifier;
class QTimer;

namespace app {

class QuitSequence : public QObject {
public:
    // shouldTerminate runs the quit sequence and says whether the program may end; cancelled runs
    // after a refusal (the window is shown again).
    QuitSequence(std::function<bool()> shouldTerminate, std::function<void()> cancelled);
    ~QuitSequence() override;

    // Runs the sequence now; true when the program ends (or already ends), false when cancelled or
    // another run of the sequence is still asking.
    bool quit();
    // The main window was closed: the sequence follows after the delay, once however often it closes.
    void quitAfterWindowClosed();
    bool agreed() const { return m_state == State::Agreed; }

    static constexpr int kCloseToQuitMilliseconds = 600;

protected:
    // QEvent::Quit sent to the application (QCoreApplication::quit(), the session's order to quit)
    // runs the sequence instead of closing the windows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { Running, Asking, Agreed };

    void commitData(QSessionManager& manager);
    void readTerminationSignal();

    std::function<bool()> m_shouldTerminate;
    std::function<void()> m_cancelled;
    State m_state = State::Running;
    QTimer* m_closeTimer = nullptr;
    QSocketNotifier* m_signalNotifier = nullptr;
    int m_signalPipe[2] = {-1, -1};
};

} // namespace app
