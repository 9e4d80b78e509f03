#include "platform/MainThread.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Static initialisation runs on the main thread; used only while no QCoreApplication exists.
const std::thread::id g_startupThread = std::this_thread::get_id();

// One waiting post: the poster sleeps until the main thread has run it or posts are released.
struct WaitState {
    bool running = false;
    bool done = false;
    bool abandoned = false; // the poster gave up (release); the main thread must not run it any more
};

struct Posting {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool begunWorkReleased = false;
};

Posting& posting()
{
    static Posting* instance = new Posting; // outlives every worker that may still post at exit
    return *instance;
}

QObject* mainThreadContext()
{
    return QCoreApplication::instance();
}

} // namespace

bool isMainThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == g_startupThread;
}

void assertMainThread(const char* file, int line, const char* function)
{
    handleAssertionFailure(file, line, "isMainThread()",
                           QStringLiteral("%1 must run on the main thread").arg(QLatin1String(function)));
}

bool runOnMainThread(std::function<void()> fn, bool wait)
{
    if (wait && isMainThread()) {
        fn();
        return true;
    }
    QObject* context = mainThreadContext();
    if (!context) {
        if (isMainThread()) {
            fn();
            return true;
        }
        logError(QStringLiteral("No application object: work for the main thread was dropped"));
        return false;
    }
    if (!wait) {
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
        return true;
    }

    Posting& p = posting();
    auto state = std::make_shared<WaitState>();
    {
        std::lock_guard lock(p.mutex);
        if (p.released)
            return false;
    }
    // Wakes the poster when the queued call is destroyed without running (the application object
    // went away with its event queue), so that the poster is never left waiting for nothing.
    struct DropGuard {
        std::shared_ptr<WaitState> state;
        ~DropGuard()
        {
            if (!state)
                return;
            Posting& p = posting();
            {
                std::lock_guard lock(p.mutex);
                if (state->done)
                    return;
                state->abandoned = true;
            }
            p.changed.notify_all();
        }
    };
    auto guard = std::make_shared<DropGuard>(); // made in place: a copy's destructor would drop the post
    guard->state = state;
    QMetaObject::invokeMethod(
        context,
        [state, guard = std::move(guard), fn = std::move(fn)] {
            Posting& p = posting();
            {
                std::lock_guard lock(p.mutex);
                if (state->abandoned)
                    return;
                state->running = true;
            }
            fn();
            {
                std::lock_guard lock(p.mutex);
                state->running = false;
                state->done = true;
            }
            p.changed.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(p.mutex);
    // Work that has already begun is waited for even after a release: its caller may own what it uses.
    p.changed.wait(lock, [&] {
        return state->done || state->abandoned || (p.released && (!state->running || p.begunWorkReleased));
    });
    if (!state->done)
        state->abandoned = true;
    return state->done;
}

void runOnMainThreadAfter(int delayMs, std::function<void()> fn)
{
    QObject* context = mainThreadContext();
    if (!context) {
        logError(QStringLiteral("No application object: delayed work for the main thread was dropped"));
        return;
    }
    const int delay = std::max(0, delayMs);
    // The timer is started on the main thread, which owns every timer.
    QMetaObject::invokeMethod(
        context,
        [delay, fn = std::move(fn)]() mutable {
            QTimer::singleShot(delay, QCoreApplication::instance(), std::move(fn));
        },
        Qt::QueuedConnection);
}

void postNotificationToMainThread(const Notification& notification, bool waitUntilDone)
{
    runOnMainThread([notification] { NotificationCenter::defaultCenter().post(notification); }, waitUntilDone);
}

void postNotificationNameToMainThread(const QString& name, std::shared_ptr<void> object, const QVariantMap& userInfo)
{
    postNotificationNameToMainThread(name, std::move(object), userInfo, true);
}

void postNotificationNameToMainThread(const QString& name, std::shared_ptr<void> object, const QVariantMap& userInfo,
                                      bool waitUntilDone)
{
    postNotificationToMainThread(Notification{name, std::move(object), userInfo}, waitUntilDone);
}

void postNotificationNameToMainThread(const QString& name, std::shared_ptr<void> object, const QVariantMap& userInfo,
                                      bool waitUntilDone, double afterTimeIntervalSeconds)
{
    if (afterTimeIntervalSeconds > 0) {
        const double ms = std::ceil(afterTimeIntervalSeconds * 1000.0);
        postNotificationNameToMainThreadAfterDelay(name, std::move(object), userInfo,
                                                   ms > 2147483647.0 ? 2147483647 : int(ms));
        return;
    }
    postNotificationNameToMainThread(name, std::move(object), userInfo, waitUntilDone);
}

void postNotificationNameToMainThreadAfterDelay(const QString& name, std::shared_ptr<void> object,
                                                const QVariantMap& userInfo, int delayMs)
{
    if (delayMs <= 0) {
        postNotificationNameToMainThread(name, std::move(object), userInfo, false);
        return;
    }
    Notification notification{name, std::move(object), userInfo};
    runOnMainThreadAfter(delayMs, [notification] { NotificationCenter::defaultCenter().post(notification); });
}

void releaseWaitingPosts(bool includingBegunWork)
{
    Posting& p = posting();
    {
        std::lock_guard lock(p.mutex);
        p.released = true;
        p.begunWorkReleased = p.begunWorkReleased || includingBegunWork;
    }
    p.changed.notify_all();
}

bool waitingPostsReleased()
{
    Posting& p = posting();
    std::lock_guard lock(p.mutex);
    return p.released;
}

void resetMainThreadPostingForTests()
{
    Posting& p = posting();
    std::lock_guard lock(p.mutex);
    p.released = false;
    p.begunWorkReleased = false;
}

} // namespace platform
