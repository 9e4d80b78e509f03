/*
 * Runs one page check on a thread and hands its result over through a state that the thread and
 * the owner share. The mutex guards the connection pointer, the stop flag and the result. A stop
 * sets the flag and interrupts the running query; the thread then ends without a result.
 */
#include "store/persistence/BackgroundPageCheck.h"

#include "store/persistence/PersistentStore.h"
#include "store/persistence/Sqlite.h"

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace store {

struct BackgroundPageCheck::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    sqlite3* running = nullptr; // the check's connection while it reads, for a stop
    bool stopped = false;
    std::optional<Result<void>> result;
    std::thread thread;
};

BackgroundPageCheck::BackgroundPageCheck(QString path, std::function<void()> finished) : shared_(std::make_shared<Shared>())
{
    shared_->thread = std::thread([shared = shared_, path = std::move(path), finished = std::move(finished)] {
        Result<void> outcome;
        auto db = sqlite::Database::open(path, sqlite::Database::OpenMode::ReadOnly);
        if (!db) {
            outcome = db.error();
        } else {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->stopped)
                    return;
                // Set under the same lock as the test of stopped, so a stop is seen either here or
                // by the interrupt.
                shared->running = db.value()->handle();
            }
            outcome = PersistentStore::checkPages(*db.value(), path);
            std::lock_guard lock(shared->mutex);
            // Cleared before the connection closes, so the destructor cannot interrupt a closed
            // one.
            shared->running = nullptr;
            if (shared->stopped)
                return; // interrupted: no result
        }
        db = StoreError{}; // the read lock ends before anyone learns the result
        {
            std::lock_guard lock(shared->mutex);
            shared->result = std::move(outcome);
        }
        shared->ended.notify_all();
        // Runs without the lock, so it may call isFinished() or result(), but must not destroy the
        // check, whose destructor joins this thread.
        if (finished)
            finished();
    });
}

BackgroundPageCheck::~BackgroundPageCheck()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopped = true;
        if (shared_->running)
            sqlite3_interrupt(shared_->running);
    }
    if (shared_->thread.joinable())
        shared_->thread.join();
}

bool BackgroundPageCheck::isFinished() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->result.has_value();
}

Result<void> BackgroundPageCheck::result()
{
    std::unique_lock lock(shared_->mutex);
    shared_->ended.wait(lock, [this] { return shared_->result.has_value(); });
    return *shared_->result;
}

} // namespace store
