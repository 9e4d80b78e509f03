#pragma once
// The failed downloads the main window tells the user of: one message per account, from the
// first failure of its last download, kept until the account's next download starts. A failing
// automatic download only replaces its own account's message, so nothing piles up while offline.
// Main thread only.

#include "sync/QVDownloadFailure.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <utility>

class QVDownloadFailureNotices {
public:
    // The first failure of a download is its message; later ones of the same download add nothing.
    void report(const QString& accountID, const QString& accountName, const QVDownloadFailure& failure);
    // The account's next download has started.
    void clear(const QString& accountID);

    // Every message, one a line, oldest first; empty when no download failed.
    QString text() const;
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    QList<std::pair<QString, QString>> m_messages; // account ID, message
    std::function<void()> m_changed;
};
