#pragma once
// The system log: lines go to stderr (and from there to the journal). A test can capture them.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace platform {

enum class LogLevel { Debug, Info, Error };

void logLine(LogLevel level, const QString& line);
inline void logInfo(const QString& line) { logLine(LogLevel::Info, line); }
inline void logError(const QString& line) { logLine(LogLevel::Error, line); }
inline void logDebug(const QString& line) { logLine(LogLevel::Debug, line); }

// Captures every line logged while it lives (on any thread); lines still go to stderr.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    QStringList lines() const;
    // True when some captured line contains text.
    bool contains(const QString& text) const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace platform
