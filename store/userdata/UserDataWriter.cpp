#include "store/userdata/UserDataWriter.h"

#include "platform/Log.h"
#include "platform/PrivateFiles.h"
#include "platform/ProgramEnd.h"

namespace qv::userdata {

UserDataWriter& UserDataWriter::shared()
{
    static UserDataWriter writer;
    // The thread ends with the program, before anything static goes away (OpenSSL's clean-up, run at
    // the exit, would otherwise leave the thread's digest state behind).
    static const bool stopsAtTheEnd = (platform::onProgramEndWait([] { writer.stop(); }), true);
    (void)stopsAtTheEnd;
    return writer;
}

UserDataWriter::UserDataWriter() : m_thread([this] { run(); }) {}

UserDataWriter::~UserDataWriter()
{
    stop();
}

void UserDataWriter::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join(); // after every write asked for
}

std::uint64_t UserDataWriter::write(const QString& path, UserData data, QHash<QString, Record> changes)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = ++m_asked;
    if (!m_thread.joinable()) {
        if (platform::programIsEnding()) {
            // Once the program has ended, here and now.
            performAndRecord(lock, Job{path, std::move(data), std::move(changes), ticket});
            return ticket;
        }
        // A process that goes on after its program ended (tests) gets its thread back.
        m_stopping = false;
        m_thread = std::thread([this] { run(); });
    }
    // The data are whole, so a write not yet begun to the same file is simply replaced.
    if (!m_queue.empty() && m_queue.back().path == path) {
        m_queue.back().data = std::move(data);
        m_queue.back().changes = std::move(changes);
        m_queue.back().ticket = ticket;
    } else {
        m_queue.push_back(Job{path, std::move(data), std::move(changes), ticket});
    }
    lock.unlock();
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

QString UserDataWriter::perform(Job& job)
{
    // Copying the records to put the changes in happens here, off the main thread.
    for (auto it = job.changes.cbegin(); it != job.changes.cend(); ++it)
        job.data.transactionDicts.insert(it.key(), it.value());
    QString error;
    const bool written = platform::writePrivateFile(job.path, encode(job.data), &error);
    job = Job{}; // released here, not on the main thread
    if (!written)
        platform::logError(QStringLiteral("The user-data backup could not be written: %1").arg(error));
    return written ? QString() : error;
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
        performAndRecord(lock, std::move(job));
    }
}

void UserDataWriter::performAndRecord(std::unique_lock<std::mutex>& lock, Job job)
{
    const std::uint64_t ticket = job.ticket;
    lock.unlock();
    const QString error = perform(job);
    lock.lock();
    m_lastError = error;
    m_done = ticket;
    m_changed.notify_all();
}

} // namespace qv::userdata
