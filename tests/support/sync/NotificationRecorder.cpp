/*
 * Collects notifications from the default center into one list in arrival order, answers questions
 * about that list, and turns the event loop for tests that wait. Observers are registered in the
 * constructor; each one filters, stores, and then calls the handler, so a handler can already find
 * its own notification in the list.
 */
#include "tests/support/sync/NotificationRecorder.h"

#include "platform/MainThread.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

namespace quorvel::test {

NotificationRecorder::NotificationRecorder(const QStringList& names, Filter filter) : m_filter(std::move(filter))
{
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const QString& name : names) {
        m_observations.push_back(center.observe(name, nullptr, [this](const platform::Notification& n) {
            if (m_filter && !m_filter(n))
                return;
            // The thread is noted at delivery, since it cannot be told afterwards from the stored
            // notification.
            m_recorded.push_back({n, platform::isMainThread()});
            if (m_handler)
                m_handler(n);
        }));
    }
}

QStringList NotificationRecorder::names() const
{
    QStringList names;
    for (const auto& r : m_recorded)
        names.append(r.notification.name);
    return names;
}

int NotificationRecorder::count(const QString& name) const
{
    int n = 0;
    for (const auto& r : m_recorded)
        n += r.notification.name == name ? 1 : 0;
    return n;
}

std::vector<platform::Notification> NotificationRecorder::named(const QString& name) const
{
    std::vector<platform::Notification> out;
    for (const auto& r : m_recorded) {
        if (r.notification.name == name)
            out.push_back(r.notification);
    }
    return out;
}

bool NotificationRecorder::allOnMainThread() const
{
    // With nothing recorded the answer is true, so a test should also check that something
    // arrived.
    for (const auto& r : m_recorded) {
        if (!r.onMainThread)
            return false;
    }
    return true;
}

bool spinUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short sleep keeps the wait from using a whole core when no events are pending.
        QThread::msleep(1);
    }
    return true;
}

void spinFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

} // namespace quorvel::test
