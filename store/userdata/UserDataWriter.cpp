#include "store/userdata/UserDataWriter.h"

#include "platform/Log.h"
#include "platform/PrivateFiles.h"

namespace qv::userdata {

UserDataWriter& UserDataWriter::shared()
{
    // Destroyed at exit, after the writes asked for have been done.
    static UserDataWriter writer;
    return writer;
}

UserDataWriter::UserDataWriter() : m_thread([this] { run(); }) {}

UserDataWriter::~UserDataWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::uint64_t UserDataWriter::write(const QString& path, UserData data, QHash<QString, Record> changes)
{
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        ticket = ++m_asked;
        // The data are whole, so a write not yet begun to the same file is simply replaced.
        if (!m_queue.empty() && m_queue.back().path == path) {
            m_queue.back().data = std::move(data);
            m_queue.back().changes = std::move(changes);
            m_queue.back().ticket = ticket;
        } else {
            m_queue.push_back(Job{path, std::move(data), std::move(changes), ticket});
        }
    }
    m_changed.notify_all();
    return ticket;
}

QString UserDataWriter::wait(std::uint64_t ticket)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_done >= ticket; });
    return m_lastError;
}

void UserDataWriter::waitForAll()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_done >= m_asked; });
}

void UserDataWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, with nothing left to write
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        const std::uint64_t ticket = job.ticket;
        lock.unlock();
        // Copying the records to put the changes in happens here, off the main thread.
        for (auto it = job.changes.cbegin(); it != job.changes.cend(); ++it)
            job.data.transactionDicts.insert(it.key(), it.value());
        QString error;
        const bool written = platform::writePrivateFile(job.path, encode(job.data), &error);
        job = Job{}; // released here, not on the main thread
        if (!written)
            platform::logError(QStringLiteral("The user-data backup could not be written: %1").arg(error));
        lock.lock();
        m_lastError = written ? QString() : error;
        m_done = ticket;
        m_changed.notify_all();
    }
}

} // namespace qv::userdata
