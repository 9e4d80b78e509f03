#pragma once
// The single-instance test.

#include "platform/SingleInstance.h"

namespace bw::workspace {

// True when another running instance holds the lock; false when this process holds it now.
bool amIAlreadyRunning(platform::SingleInstanceLock& lock);
// The same over the program's lock, which this process then keeps until it ends.
bool amIAlreadyRunning();

} // namespace bw::workspace
