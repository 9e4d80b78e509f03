#pragma once
// The end of the program. Once it begins, no worker waits for the main thread any more, the
// subsystems stop their workers (network calls abandoned, operations cancelled) and then wait for
// them, so that every worker thread has ended before anything static is destroyed.
//
// It begins when the event loop has ended (the program's assembly calls endProgram()), or, when
// something calls exit() while the loop still runs (Qt does when the display goes away), before the
// exit handlers: armProgramEnd() leaves an object in the main thread's thread-local storage, and
// exit() destroys those before any object of static storage duration.

#include <functional>

namespace platform {

// Makes a subsystem's workers stop (cancels, wakes a transfer); must not block.
void onProgramEndStop(std::function<void()> action);
// Waits for a subsystem's workers; runs after every stop action.
void onProgramEndWait(std::function<void()> action);

// On the main thread: an exit() on it ends the program first.
void armProgramEnd();
// Begins the end, once: waiting posts released, then the stop actions, then the waits, each in the
// order registered. Later calls return at once.
void endProgram();
// Async-signal-safe.
bool programIsEnding();
// A process that goes on after its program ended (tests): calls and waiting posts work again.
void resetProgramEndForTests();

} // namespace platform
