#pragma once
// Writes user-data backups on a thread of its own, so that encoding a large backup never holds up the
// main thread. One process-wide queue: writes run one after another in the order they were asked for;
// a write still waiting is replaced by a newer one for the same file (the newer holds all of it). Each
// write is atomic, so the file on disk is always a whole backup, the old one or the new one. The thread
// ends with the program's end (platform/ProgramEnd.h), before anything static goes away.

#include "store/userdata/UserDataFile.h"

#include <QtCore/QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace qv::userdata {

class UserDataWriter {
public:
    static UserDataWriter& shared();

    UserDataWriter();
    // Finishes every write asked for.
    ~UserDataWriter();
    // Finishes every write asked for and ends the thread; the program's end calls it. A later write
    // is done on the caller's thread while the program is ending, or starts the thread again.
    void stop();
    UserDataWriter(const UserDataWriter&) = delete;
    UserDataWriter& operator=(const UserDataWriter&) = delete;

    // Queues a write of the data (a copy that shares the caller's until either changes) with these
    // records put over theirs (changes the caller made while an earlier write held its records; the
    // writer applies them, so the caller never copies every record). Returns its ticket for wait().
    std::uint64_t write(const QString& path, UserData data, QHash<QString, Record> changes = {});
    // Blocks until the write of this ticket (or a newer one that replaced it) is done; the error of
    // the last write done, empty when it succeeded.
    QString wait(std::uint64_t ticket);
    // Blocks until every write asked for so far is done.
    void waitForAll();

private:
    struct Job {
        QString path;
        UserData data;
        QHash<QString, Record> changes;
        std::uint64_t ticket = 0;
    };
    void run();
    // Writes the job's data with its changes put in; the error, empty when written.
    static QString perform(Job& job);
    // The same with the lock released, then records the job as done.
    void performAndRecord(std::unique_lock<std::mutex>& lock, Job job);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    std::uint64_t m_asked = 0;
    std::uint64_t m_done = 0;
    QString m_lastError;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qv::userdata
