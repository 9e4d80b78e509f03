#pragma once
// Observers are called on the main thread only. post() must be called on the main thread;
// from any other thread use the posting functions of MainThread.h.

#include "platform/Notification.h"

#include <QtCore/QMutex>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    // name empty: every notification. sender non-null: only notifications whose object is that pointer.
    Token addObserver(const QString& name, const void* sender, Handler handler);
    void removeObserver(Token token);

    // Delivers synchronously to the observers registered at the moment of the call (main thread only).
    void post(const Notification& notification);
    void post(const QString& name, std::shared_ptr<void> object = {}, const QVariantMap& userInfo = {});

    // Scoped registration; removes itself when destroyed.
    class Observation {
    public:
        Observation() = default;
        Observation(NotificationCenter& center, Token token) : m_center(&center), m_token(token) {}
        Observation(Observation&& other) noexcept;
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        ~Observation();
        void reset();

    private:
        NotificationCenter* m_center = nullptr;
        Token m_token = 0;
    };
    Observation observe(const QString& name, const void* sender, Handler handler);

private:
    struct Entry {
        Token token;
        QString name;
        const void* sender;
        std::shared_ptr<Handler> handler;
    };
    mutable QMutex m_mutex;
    std::vector<Entry> m_entries;
    Token m_next = 1;
};

} // namespace platform
