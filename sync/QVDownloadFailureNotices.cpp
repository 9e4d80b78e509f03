/*
 * Keeps the failure messages and the per-account download numbers that decide whether a report
 * still counts. clear() drops the account's message and returns the number its operations carry,
 * and report() compares that number when a failure comes back. A zero-delay timer ends the turn in
 * which repeated clears share one number.
 */
#include "sync/QVDownloadFailureNotices.h"

#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <algorithm>

QVDownloadFailureNotices::QVDownloadFailureNotices() : m_turnEnd(std::make_unique<QTimer>())
{
    m_turnEnd->setSingleShot(true);
    m_turnEnd->setInterval(0);
    QObject::connect(m_turnEnd.get(), &QTimer::timeout, [this] { m_startedThisTurn.clear(); });
}

QVDownloadFailureNotices::~QVDownloadFailureNotices() = default;

void QVDownloadFailureNotices::report(const QString& accountID, const QString& accountName,
                                      const QVDownloadFailure& failure, quint64 download)
{
    if (failure.isCredentialRefusal())
        return;
    // With the account at download 3, a report for 2 is dropped; 0 skips the comparison.
    if (download != 0 && download != m_downloads.value(accountID))
        return;
    if (std::any_of(m_messages.cbegin(), m_messages.cend(), [&](const auto& m) { return m.first == accountID; }))
        return;
    m_messages.append({accountID, failure.messageForAccount(accountName)});
    if (m_changed)
        m_changed();
}

quint64 QVDownloadFailureNotices::clear(const QString& accountID)
{
    quint64& download = m_downloads[accountID];
    if (!m_startedThisTurn.contains(accountID)) {
        ++download;
        m_startedThisTurn.insert(accountID);
        m_turnEnd->start();
    }
    // The handler is not called when there was no message to drop.
    if (m_messages.removeIf([&](const auto& m) { return m.first == accountID; }) > 0 && m_changed)
        m_changed();
    return download;
}

QString QVDownloadFailureNotices::text() const
{
    QStringList lines;
    for (const auto& message : m_messages)
        lines.append(message.second);
    return lines.join(u'\n');
}
