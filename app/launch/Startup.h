#pragma once
// The first steps of the process, kept apart from main() so that the application delegate can reuse
// them: registering the bundle's defaults and refusing a second running instance.

#include <QtCore/QString>

namespace platform {
class Bundle;
class SingleInstanceLock;
class UserDefaults;
} // namespace platform

namespace app {

// Registers the bundle resource "defaults.plist" as the fallback values of the user defaults.
// Returns the reason when the file is missing or unreadable, empty on success.
QString registerBundleDefaults(platform::UserDefaults& defaults, const platform::Bundle& bundle);

// Tells the user why the program cannot start: on stderr and in a critical alert.
void reportStartupFailure(const QString& reason);

// True when another instance already holds the lock: shows the alert and logs the refusal; the
// caller then ends the process (status 0). False when this process now holds the lock.
bool refuseIfAlreadyRunning(platform::SingleInstanceLock& lock);

// With QUORVEL_NONINTERACTIVE=1 in the environment, alerts are written to the log and answered
// with their first button, so that headless runs never wait for a click.
void useLoggingAlertsWhenNonInteractive();

} // namespace app
