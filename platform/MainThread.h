#pragma once
// Posting notifications and running work on the main thread from any thread.
//
// A waiting post blocks the caller until the main thread has delivered the notification; a post from
// the main thread to itself runs directly. At shutdown, releaseWaitingPosts() wakes every blocked
// poster (their notifications are dropped) and makes later waiting posts return at once, so the main
// thread never deadlocks on a worker that is itself waiting for the main thread.

#include "platform/Notification.h"

#include <functional>

namespace platform {

bool isMainThread();

// Reports a broken "main thread only" promise through the assertion handler.
void assertMainThread(const char* file, int line, const char* function);

} // namespace platform

// Checks a "main thread only" promise where it is made. Debug and sanitizer builds only: the
// sanitized test run is what proves the promises, and the shipped build pays nothing for them.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define QV_ASSERT_MAIN_THREAD()                                                                      \
    (::platform::isMainThread() ? (void)0 : ::platform::assertMainThread(__FILE__, __LINE__, __func__))
#else
#define QV_ASSERT_MAIN_THREAD() ((void)0)
#endif

namespace platform {

// Runs fn on the main thread. wait: block until it has run (or was dropped at shutdown).
// Returns false when the work was dropped because waiting posts were released.
bool runOnMainThread(std::function<void()> fn, bool wait);
// Runs fn on the main thread after delayMs milliseconds; never waits.
void runOnMainThreadAfter(int delayMs, std::function<void()> fn);

// The three forms of the kit: without wait argument (waits), with it, and delayed (never waits).
void postNotificationNameToMainThread(const QString& name, std::shared_ptr<void> object = {},
                                      const QVariantMap& userInfo = {});
void postNotificationNameToMainThread(const QString& name, std::shared_ptr<void> object,
                                      const QVariantMap& userInfo, bool waitUntilDone);
void postNotificationNameToMainThreadAfterDelay(const QString& name, std::shared_ptr<void> object,
                                                const QVariantMap& userInfo, int delayMs);
// The full form: a delay above 0 seconds forces waitUntilDone off, else the flag decides.
void postNotificationNameToMainThread(const QString& name, std::shared_ptr<void> object,
                                      const QVariantMap& userInfo, bool waitUntilDone,
                                      double afterTimeIntervalSeconds);
void postNotificationToMainThread(const Notification& notification, bool waitUntilDone);

// Shutdown: wake blocked posters and refuse further waiting posts. resetForTests() undoes it.
// Work the main thread has already begun is still waited for, unless includingBegunWork: the main
// thread will never return to it (it is inside exit()).
void releaseWaitingPosts(bool includingBegunWork = false);
bool waitingPostsReleased();
void resetMainThreadPostingForTests();

} // namespace platform
