#pragma once
// The main window's menu bar and toolbar, made of the catalogue's actions.

class QMainWindow;
class QMenu;
class QToolBar;

namespace app::commands {

class CommandCatalogue;

struct MenuOptions {
    bool debugMenu = false;              // the "debug" setting
    bool removeEncryptionItem = false;   // a legacy encrypted database image exists
};

inline constexpr int kDebugMenuTag = 999;

// Fills the window's menu bar: the program menu "Quorvel" (object name "Quorvel"), File, Edit,
// Transactions, Help and, with the option, the debug menu (its menu action carries the tag 999).
void installMenus(QMainWindow& window, const CommandCatalogue& catalogue, const MenuOptions& options);

// Adds the toolbar (object name "mainToolbar") with the transaction commands.
QToolBar* installToolbar(QMainWindow& window, const CommandCatalogue& catalogue);

} // namespace app::commands
