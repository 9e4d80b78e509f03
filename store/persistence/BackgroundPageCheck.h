#pragma once
// Reads every page of a store file on a thread of its own, over a read-only connection of its own,
// while the program goes on reading the file over its connection. Ends with a value: ok, or the
// error an open that checks every page gives for the file.

#include "store/persistence/StoreResult.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace store {

class BackgroundPageCheck {
public:
    // Starts the check. finished runs on the check's thread once the result is known (not when the
    // check is stopped by the destructor).
    BackgroundPageCheck(QString path, std::function<void()> finished);
    // Stops a check still running and waits for its thread.
    ~BackgroundPageCheck();
    BackgroundPageCheck(const BackgroundPageCheck&) = delete;
    BackgroundPageCheck& operator=(const BackgroundPageCheck&) = delete;

    bool isFinished() const;
    // Waits for the end of the check.
    Result<void> result();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace store
