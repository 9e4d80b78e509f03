#include "sync/QVDownloadFailureNotices.h"

#include <QtCore/QStringList>

#include <algorithm>

void QVDownloadFailureNotices::report(const QString& accountID, const QString& accountName,
                                      const QVDownloadFailure& failure)
{
    if (failure.isCredentialRefusal())
        return;
    if (std::any_of(m_messages.cbegin(), m_messages.cend(), [&](const auto& m) { return m.first == accountID; }))
        return;
    m_messages.append({accountID, failure.messageForAccount(accountName)});
    if (m_changed)
        m_changed();
}

void QVDownloadFailureNotices::clear(const QString& accountID)
{
    if (m_messages.removeIf([&](const auto& m) { return m.first == accountID; }) > 0 && m_changed)
        m_changed();
}

QString QVDownloadFailureNotices::text() const
{
    QStringList lines;
    for (const auto& message : m_messages)
        lines.append(message.second);
    return lines.join(u'\n');
}
