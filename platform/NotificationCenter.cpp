/*
 * Keeps a list of observers and delivers notifications to the matching ones synchronously, on the
 * thread that calls post(). Each registration gets a growing token, by which removal and delivery
 * find it with a binary search. One mutex guards the list but is not held while handlers run, so a
 * handler may itself add or remove observers. An Observation ties a token to a scope and gives it
 * back through removeObserver().
 */
#include "platform/NotificationCenter.h"

#include "platform/Assert.h"
#include "platform/MainThread.h"

#include <QtCore/QMutexLocker>

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter; // lives until the process ends
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const void* sender, Handler handler)
{
    QMutexLocker locker(&m_mutex);
    const Token token = m_next++;
    // Tokens grow, so m_entries stays sorted by token.
    m_entries.push_back(Entry{token, name, sender, std::make_shared<Handler>(std::move(handler))});
    return token;
}

// A token that is unknown or already removed is ignored, so a second removal does nothing.
void NotificationCenter::removeObserver(Token token)
{
    std::shared_ptr<Handler> removed; // destroyed after the lock is released: it may own observers
    {
        QMutexLocker locker(&m_mutex);
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), token,
                                   [](const Entry& entry, Token t) { return entry.token < t; });
        if (it == m_entries.end() || it->token != token)
            return;
        removed = std::move(it->handler);
        m_entries.erase(it);
    }
}

void NotificationCenter::post(const Notification& notification)
{
    QV_ASSERT_MAIN_THREAD();
    QV_ASSERT(isMainThread());
    struct Target {
        Token token;
        std::shared_ptr<Handler> handler;
    };
    // The matching handlers are collected first because QMutex is not recursive: a handler that
    // registered or removed an observer under the lock would block forever. Observers added during
    // the delivery are not in this list and miss the notification.
    std::vector<Target> targets;
    {
        QMutexLocker locker(&m_mutex);
        for (const Entry& entry : m_entries) {
            if (!entry.name.isEmpty() && entry.name != notification.name)
                continue;
            if (entry.sender && entry.sender != notification.object.get())
                continue;
            // Sharing the handler keeps it alive through its own call, even if it removes its
            // registration meanwhile.
            targets.push_back(Target{entry.token, entry.handler});
        }
    }
    for (const Target& target : targets) {
        // An observer removed by an earlier one during this delivery is not called any more.
        bool stillRegistered;
        {
            QMutexLocker locker(&m_mutex);
            auto it = std::lower_bound(m_entries.begin(), m_entries.end(), target.token,
                                       [](const Entry& entry, Token t) { return entry.token < t; });
            stillRegistered = it != m_entries.end() && it->token == target.token;
        }
        if (stillRegistered)
            (*target.handler)(notification);
    }
}

void NotificationCenter::post(const QString& name, std::shared_ptr<void> object, const QVariantMap& userInfo)
{
    QV_ASSERT_MAIN_THREAD();
    post(Notification{name, std::move(object), userInfo});
}

NotificationCenter::Observation NotificationCenter::observe(const QString& name, const void* sender, Handler handler)
{
    return Observation(*this, addObserver(name, sender, std::move(handler)));
}

NotificationCenter::Observation::Observation(Observation&& other) noexcept
    : m_center(std::exchange(other.m_center, nullptr)), m_token(std::exchange(other.m_token, 0))
{
}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept
{
    // Without this test a self-move would unregister the observer it is meant to keep.
    if (this != &other) {
        reset();
        m_center = std::exchange(other.m_center, nullptr);
        m_token = std::exchange(other.m_token, 0);
    }
    return *this;
}

NotificationCenter::Observation::~Observation()
{
    reset();
}

// May be called repeatedly: a null centre marks an empty Observation, which is also what a move
// leaves behind.
void NotificationCenter::Observation::reset()
{
    if (m_center)
        m_center->removeObserver(m_token);
    m_center = nullptr;
    m_token = 0;
}

} // namespace platform
