#pragma once
// The failed downloads the main window tells the user of: one message per account, from the
// first failure of its last download, kept until the account's next download starts. A failing
// automatic download only replaces its own account's message, so nothing piles up while offline.
// Downloads are numbered per account: a failure of an earlier download that is reported after the
// next one started (its operations end in any order) is not that download's reason. What is queued
// for an account in one turn of the event loop (its balance and search) is one download. Main
// thread only.

#include "sync/QVDownloadFailure.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <utility>

class QTimer;

class QVDownloadFailureNotices {
public:
    QVDownloadFailureNotices();
    ~QVDownloadFailureNotices();
    QVDownloadFailureNotices(const QVDownloadFailureNotices&) = delete;
    QVDownloadFailureNotices& operator=(const QVDownloadFailureNotices&) = delete;

    // The first failure of a download is its message; later ones of the same download, and those of
    // an earlier download, add nothing. Download 0 is the account's current one.
    void report(const QString& accountID, const QString& accountName, const QVDownloadFailure& failure,
                quint64 download = 0);
    // The account's next download has started; returns its number (the same for every call in one
    // turn of the event loop).
    quint64 clear(const QString& accountID);

    // Every message, one a line, oldest first; empty when no download failed.
    QString text() const;
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    QList<std::pair<QString, QString>> m_messages; // account ID, message
    QHash<QString, quint64> m_downloads;           // account ID, number of its last download
    QSet<QString> m_startedThisTurn;
    std::unique_ptr<QTimer> m_turnEnd;
    std::function<void()> m_changed;
};
