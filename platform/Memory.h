#pragma once
// Memory the allocator holds free, given back to the system. Answers are read on worker threads, and
// the allocator keeps what each thread's arena once held: without this a program that has read large
// answers once stays at that size.

namespace platform {

// Returns the free memory of every allocator arena to the system; a no-op where the C library has
// no such call. Costs a walk over the heap: for moments after large work, not for every event.
void releaseFreeMemory();

} // namespace platform
