#pragma once
// Records notifications as the main thread delivers them, and spins the event loop until a
// condition holds.

#include "platform/NotificationCenter.h"

#include <QtCore/QStringList>

#include <functional>
#include <ostream>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace quorvel::test {

struct RecordedNotification {
    platform::Notification notification;
    bool onMainThread = false;
};

class NotificationRecorder {
public:
    using Filter = std::function<bool(const platform::Notification&)>;
    // Records the named notifications that pass the filter (all when there is none).
    explicit NotificationRecorder(const QStringList& names, Filter filter = {});

    const std::vector<RecordedNotification>& recorded() const { return m_recorded; }
    QStringList names() const;
    int count(const QString& name) const;
    std::vector<platform::Notification> named(const QString& name) const;
    bool allOnMainThread() const;
    // Called on the main thread for every recorded notification, after it was recorded.
    void setHandler(std::function<void(const platform::Notification&)> handler) { m_handler = std::move(handler); }

private:
    std::vector<platform::NotificationCenter::Observation> m_observations;
    std::vector<RecordedNotification> m_recorded;
    std::function<void(const platform::Notification&)> m_handler;
    Filter m_filter;
};

// Processes main-thread events until the condition holds or timeoutMs has passed; returns the condition.
bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
// Processes main-thread events for about the given time.
void spinFor(int ms);

} // namespace quorvel::test
