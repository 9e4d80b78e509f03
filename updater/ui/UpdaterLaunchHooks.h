#pragma once
// Connects the updater to the application: the launch steps (the read-only image check, the
// background check), its windows, and quitting through the delegate's normal quit handling.

class QMainWindow;
class QVAppDelegate;

namespace bw::updater {

void connectUpdaterToApplication(QVAppDelegate& delegate);
// Before that delegate goes: the updater quits the process the default way again.
void disconnectUpdaterFromApplication();
// Adds "Check for Updates…" to the window's program menu (once).
void addCheckForUpdatesCommand(QMainWindow* window);

} // namespace bw::updater
