#pragma once
// Every command of the main window's menus and toolbar. Each has one action, named after the
// command's selector so that other folders (and tests) can find it by object name.

#include <array>
#include <cstddef>

namespace app::commands {

enum class Command {
    ShowAboutPanel,
    Preferences,
    RemoveEncryptionOfDatabase,
    Quit,
    AddSmartFolder,
    Save,
    ExportCSV,
    Undo,
    Redo,
    Find,
    UpdateTransactions,
    RefundTransaction,
    SendMoney,
    SendMail,
    AddToAddressBook,
    RemoveTransaction,
    VisitWebsite,
    CredentialsHelp,
    DebugShowIntroPanel,
    DebugDeleteAllTransactions,
    DebugSaveAsXML,
};

inline constexpr std::size_t kCommandCount = std::size_t(Command::DebugSaveAsXML) + 1;

// The action's object name: "refundTransaction", "exportCSVAction", ...
const char* selectorName(Command command);

// Every command in declaration order.
const std::array<Command, kCommandCount>& allCommands();

} // namespace app::commands
