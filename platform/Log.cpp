#include "platform/Log.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace platform {

struct LogCapture::Impl {
    mutable QMutex mutex;
    QStringList lines;
};

namespace {

// Captures alive right now; logLine copies each line into all of them.
struct Sinks {
    QMutex mutex;
    std::vector<std::shared_ptr<LogCapture::Impl>> captures;
};

Sinks& sinks()
{
    static Sinks* instance = new Sinks; // never destroyed: lines may be logged during static destruction
    return *instance;
}

const char* prefix(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return "debug: ";
    case LogLevel::Info:
        return "";
    case LogLevel::Error:
        return "error: ";
    }
    return "";
}

} // namespace

void logLine(LogLevel level, const QString& line)
{
    const QByteArray text = QByteArray("Quorvel: ") + prefix(level) + line.toUtf8() + '\n';
    Sinks& s = sinks();
    QMutexLocker locker(&s.mutex);
    // One write per line, under the lock, so lines of different threads never interleave.
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
    for (const auto& capture : s.captures) {
        QMutexLocker captureLocker(&capture->mutex);
        capture->lines.append(line);
    }
}

LogCapture::LogCapture() : m_impl(std::make_shared<Impl>())
{
    Sinks& s = sinks();
    QMutexLocker locker(&s.mutex);
    s.captures.push_back(m_impl);
}

LogCapture::~LogCapture()
{
    Sinks& s = sinks();
    QMutexLocker locker(&s.mutex);
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), m_impl), s.captures.end());
}

QStringList LogCapture::lines() const
{
    QMutexLocker locker(&m_impl->mutex);
    return m_impl->lines;
}

bool LogCapture::contains(const QString& text) const
{
    QMutexLocker locker(&m_impl->mutex);
    return std::any_of(m_impl->lines.cbegin(), m_impl->lines.cend(),
                       [&](const QString& line) { return line.contains(text); });
}

} // namespace platform
