/*
 * Builds one action per command and keeps them in an array indexed by the command's value. Three
 * switches supply the texts and icons, the shortcuts and the menu roles, and the constructor
 * combines them. Afterwards the enabled state has two sources: applyEnabling sets it for the other
 * commands, while undo and redo are left to the undo history. The way back from an action to its
 * command is a search of the same array.
 */
#include "app/commands/CommandCatalogue.h"

#include "app/style/QVIcons.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtGui/QKeySequence>

namespace app::commands {

namespace {

// The context has to be the "Commands" that the table's markers name, or the lookup finds nothing
// and the English text shows. That text is itself the key, so rewording it in the table orphans
// its translations.
QString translated(const char* text)
{
    return QCoreApplication::translate("Commands", text);
}

// Holds pointers to string literals, so nothing in it needs freeing. The first three are still
// untranslated; the icon names are never translated.
struct Description {
    const char* text;
    const char* iconText;   // the toolbar label; null: the text
    const char* toolTip;    // null: none beyond the text
    const char* themeIcon;  // null: no icon
    // The program's own icon, used along with themeIcon; null: the theme's icon alone, if one is
    // named.
    const char* ownIcon;
};

// QT_TRANSLATE_NOOP only marks a literal for the translation tools and leaves it unchanged; the
// constructor does the translating. The values are matched to the fields by position, so a nullptr
// has to hold the place of each absent one: "Save" has no toolbar label and no tooltip, hence two
// of them before its theme icon.
Description describe(Command command)
{
    switch (command) {
    case Command::ShowAboutPanel: return {QT_TRANSLATE_NOOP("Commands", "About Quorvel"), nullptr, nullptr, "help-about", nullptr};
    case Command::Preferences: return {QT_TRANSLATE_NOOP("Commands", "Preferences…"), nullptr, nullptr, "preferences-system", nullptr};
    case Command::RemoveEncryptionOfDatabase:
        return {QT_TRANSLATE_NOOP("Commands", "Remove Encryption from Database"), nullptr, nullptr, nullptr, nullptr};
    case Command::Quit: return {QT_TRANSLATE_NOOP("Commands", "Quit Quorvel"), nullptr, nullptr, "application-exit", nullptr};
    case Command::AddSmartFolder:
        return {QT_TRANSLATE_NOOP("Commands", "New Smart Folder…"), QT_TRANSLATE_NOOP("Commands", "Smart Folder"),
                QT_TRANSLATE_NOOP("Commands", "Make a folder that collects transactions by rules"), "folder-saved-search", "NewSmartFolder"};
    case Command::Save: return {QT_TRANSLATE_NOOP("Commands", "Save"), nullptr, nullptr, "document-save", nullptr};
    case Command::ExportCSV:
        return {QT_TRANSLATE_NOOP("Commands", "Export as CSV…"), QT_TRANSLATE_NOOP("Commands", "Export"),
                QT_TRANSLATE_NOOP("Commands", "Export the listed transactions as a CSV file"), "document-export", "Export"};
    case Command::Undo: return {QT_TRANSLATE_NOOP("Commands", "Undo"), nullptr, nullptr, "edit-undo", nullptr};
    case Command::Redo: return {QT_TRANSLATE_NOOP("Commands", "Redo"), nullptr, nullptr, "edit-redo", nullptr};
    case Command::Find: return {QT_TRANSLATE_NOOP("Commands", "Find"), nullptr, nullptr, "edit-find", nullptr};
    case Command::UpdateTransactions:
        return {QT_TRANSLATE_NOOP("Commands", "Download Transactions…"), QT_TRANSLATE_NOOP("Commands", "Download"),
                QT_TRANSLATE_NOOP("Commands", "Download balances and transactions from PayPal"), "emblem-downloads", "Download"};
    // Without a theme icon name, the constructor passes an empty one together with the program's
    // own icon.
    case Command::RefundTransaction:
        return {QT_TRANSLATE_NOOP("Commands", "Refund…"), QT_TRANSLATE_NOOP("Commands", "Refund"),
                QT_TRANSLATE_NOOP("Commands", "Refund the selected payment"), nullptr, "Refund"};
    case Command::SendMoney:
        return {QT_TRANSLATE_NOOP("Commands", "Send Money…"), QT_TRANSLATE_NOOP("Commands", "Send Money"),
                QT_TRANSLATE_NOOP("Commands", "Send money to one or more people"), nullptr, "SendMoney"};
    case Command::SendMail:
        return {QT_TRANSLATE_NOOP("Commands", "Send Mail"), QT_TRANSLATE_NOOP("Commands", "Mail"),
                QT_TRANSLATE_NOOP("Commands", "Write to the payers or receivers of the selected transactions"), "mail-send", "Mail"};
    case Command::AddToAddressBook:
        return {QT_TRANSLATE_NOOP("Commands", "Add to Address Book"), QT_TRANSLATE_NOOP("Commands", "Address Book"),
                QT_TRANSLATE_NOOP("Commands", "Add the payers of the selected transactions to the address book"), "contact-new", "AddressBook"};
    case Command::RemoveTransaction:
        return {QT_TRANSLATE_NOOP("Commands", "Remove Transaction…"), QT_TRANSLATE_NOOP("Commands", "Remove"),
                QT_TRANSLATE_NOOP("Commands", "Hide the selected transaction for good"), "edit-delete", "RemoveTransaction"};
    case Command::VisitWebsite: return {QT_TRANSLATE_NOOP("Commands", "Quorvel Website"), nullptr, nullptr, "internet-web-browser", nullptr};
    case Command::CredentialsHelp: return {QT_TRANSLATE_NOOP("Commands", "API Credentials Help"), nullptr, nullptr, "help-contents", nullptr};
    case Command::DebugShowIntroPanel: return {QT_TRANSLATE_NOOP("Commands", "Show Intro Panel"), nullptr, nullptr, nullptr, nullptr};
    case Command::DebugDeleteAllTransactions:
        return {QT_TRANSLATE_NOOP("Commands", "Delete All Transactions"), nullptr, nullptr, nullptr, nullptr};
    case Command::DebugSaveAsXML: return {QT_TRANSLATE_NOOP("Commands", "Save as XML…"), nullptr, nullptr, nullptr, nullptr};
    }
    // Serves only values outside the enumeration. The switch has no default, so a compiler that
    // checks switches can point out a newly added command that lacks its entry.
    return {"", nullptr, nullptr, nullptr, nullptr};
}

// Keys named by a standard such as Save or Refresh follow the platform's conventions, while those
// built from Qt::CTRL are the same combination everywhere. An empty sequence leaves the action
// without a shortcut.
QKeySequence shortcut(Command command)
{
    switch (command) {
    case Command::Preferences: return QKeySequence(QKeySequence::Preferences);
    // Spelled out: the standard Quit binding is empty where the platform theme has no X11 scheme.
    case Command::Quit: return QKeySequence(Qt::CTRL | Qt::Key_Q);
    case Command::AddSmartFolder: return QKeySequence(QKeySequence::New);
    case Command::Save: return QKeySequence(QKeySequence::Save);
    case Command::ExportCSV: return QKeySequence(Qt::CTRL | Qt::Key_E);
    case Command::Undo: return QKeySequence(QKeySequence::Undo);
    case Command::Redo: return QKeySequence(QKeySequence::Redo);
    case Command::Find: return QKeySequence(QKeySequence::Find);
    case Command::UpdateTransactions: return QKeySequence(QKeySequence::Refresh);
    // A text editor with the focus keeps Ctrl+Delete for deleting a word.
    case Command::RemoveTransaction: return QKeySequence(Qt::CTRL | Qt::Key_Delete);
    // Listed one by one instead of under a default, so that a new command calls for a decision
    // here too.
    case Command::ShowAboutPanel:
    case Command::RemoveEncryptionOfDatabase:
    case Command::RefundTransaction:
    case Command::SendMoney:
    case Command::SendMail:
    case Command::AddToAddressBook:
    case Command::VisitWebsite:
    case Command::CredentialsHelp:
    case Command::DebugShowIntroPanel:
    case Command::DebugDeleteAllTransactions:
    case Command::DebugSaveAsXML:
        break;
    }
    return {};
}

// On macOS, Qt moves actions with these roles into the application menu. The others need an
// explicit NoRole, because the preset role lets Qt guess from the wording of the text and move an
// action by mistake.
QAction::MenuRole menuRole(Command command)
{
    switch (command) {
    case Command::ShowAboutPanel: return QAction::AboutRole;
    case Command::Preferences: return QAction::PreferencesRole;
    case Command::Quit: return QAction::QuitRole;
    default: return QAction::NoRole;
    }
}

} // namespace

CommandCatalogue::CommandCatalogue(QObject* parent) : QObject(parent)
{
    for (Command c : allCommands()) {
        const Description d = describe(c);
        // The catalogue is the parent and deletes the actions with itself, so the pointers in the
        // array need no cleanup and must not be used after it is gone.
        auto* action = new QAction(translated(d.text), this);
        action->setObjectName(QString::fromLatin1(selectorName(c)));
        if (d.iconText)
            action->setIconText(translated(d.iconText));
        // The same text serves the tooltip and the status bar. Without one, Qt derives the tooltip
        // from the action's text.
        if (d.toolTip) {
            action->setToolTip(translated(d.toolTip));
            action->setStatusTip(translated(d.toolTip));
        }
        // An own icon decides the branch, whether or not a theme name goes with it. A command with
        // just a theme name stays without an icon where the theme lacks it, and one with neither,
        // such as the debug commands, gets none.
        if (d.ownIcon)
            action->setIcon(style::themedIcon(QString::fromLatin1(d.themeIcon ? d.themeIcon : ""), QString::fromLatin1(d.ownIcon)));
        else if (d.themeIcon)
            action->setIcon(QIcon::fromTheme(QString::fromLatin1(d.themeIcon)));
        // Menus show text only; the toolbar shows the icons.
        action->setIconVisibleInMenu(false);
        action->setShortcut(shortcut(c));
        action->setMenuRole(menuRole(c));
        // The index is the enumeration's value, which the other methods use as well; allCommands
        // has to name each command once for every slot to be filled.
        m_actions[std::size_t(c)] = action;
    }
    // Nothing to undo until the store's undo history says otherwise.
    action(Command::Undo)->setEnabled(false);
    action(Command::Redo)->setEnabled(false);
}

// Compares pointers, not names. As the constructor leaves no slot null, a null action or one made
// elsewhere gives no command.
std::optional<Command> CommandCatalogue::commandOf(const QAction* action) const
{
    for (Command c : allCommands())
        if (m_actions[std::size_t(c)] == action)
            return c;
    return std::nullopt;
}

// Sets each action anew from the rules, so they have to describe the whole state and not just a
// change. Undo and redo are passed over, as a refresh would otherwise overwrite what the history
// last said and could offer an undo with nothing to undo.
void CommandCatalogue::applyEnabling(const CommandEnabling& enabling)
{
    for (Command c : allCommands())
        if (!followsUndoHistory(c))
            m_actions[std::size_t(c)]->setEnabled(enabling.isEnabled(c));
}

// The one rule for which commands applyEnabling leaves alone. A command added here also needs its
// starting state set in the constructor, as undo and redo have, since a new action is enabled by
// default.
bool CommandCatalogue::followsUndoHistory(Command command)
{
    return command == Command::Undo || command == Command::Redo;
}

} // namespace app::commands
