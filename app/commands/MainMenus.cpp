/*
 * Lays out the menu bar and the toolbar from actions the catalogue hands out; no command action is
 * created here. A helper turns an ordered list of commands and gaps into one menu, and
 * installMenus calls it in the order the menus appear in the bar. Titles are translated while
 * object names are fixed, so a lookup by object name works in any language. Both functions only
 * add to the window, so a second call on the same window would give it a second set.
 */
#include "app/commands/MainMenus.h"

#include "app/commands/CommandCatalogue.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include <optional>

namespace app::commands {

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(Commands)
};

// A menu with the items in order; a separator is written as nullopt.
QMenu* addMenu(QMenuBar* bar, const QString& title, const QString& objectName, const CommandCatalogue& catalogue,
               std::initializer_list<std::optional<Command>> items)
{
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(objectName);
    for (const auto& item : items) {
        if (item)
            menu->addAction(catalogue.action(*item));
        else
            menu->addSeparator();
    }
    return menu;
}

} // namespace

void installMenus(QMainWindow& window, const CommandCatalogue& catalogue, const MenuOptions& options)
{
    QMenuBar* bar = window.menuBar();
    // An empty optional, which addMenu turns into a separator.
    constexpr std::optional<Command> separator;

    // The insertion below depends on this order: index 1 is the separator, and inserting before it
    // gives Preferences, RemoveEncryptionOfDatabase, separator, Quit.
    QMenu* program = addMenu(bar, Texts::tr("&Quorvel"), QStringLiteral("Quorvel"), catalogue,
                             {Command::Preferences, separator, Command::Quit});
    // Directly after the preferences item, as long as a legacy image is there to be decrypted.
    if (options.removeEncryptionItem)
        program->insertAction(program->actions().value(1), catalogue.action(Command::RemoveEncryptionOfDatabase));

    addMenu(bar, Texts::tr("&File"), QStringLiteral("File"), catalogue,
            {Command::AddSmartFolder, separator, Command::Save, Command::ExportCSV});
    addMenu(bar, Texts::tr("&Edit"), QStringLiteral("Edit"), catalogue,
            {Command::Undo, Command::Redo, separator, Command::Find});
    addMenu(bar, Texts::tr("&Transactions"), QStringLiteral("Transactions"), catalogue,
            {Command::UpdateTransactions, separator, Command::RefundTransaction, Command::SendMoney,
             separator, Command::SendMail, Command::AddToAddressBook, separator, Command::RemoveTransaction});
    if (options.debugMenu) {
        QMenu* debug = addMenu(
            bar, Texts::tr("Debug"), QStringLiteral("Debug"), catalogue,
            {Command::DebugShowIntroPanel, Command::DebugDeleteAllTransactions, Command::DebugSaveAsXML});
        // The tag is data on the menu's own entry in the bar, so code going through the bar's
        // actions can recognise it without its title.
        debug->menuAction()->setData(kDebugMenuTag);
    }
    addMenu(bar, Texts::tr("&Help"), QStringLiteral("Help"), catalogue,
            {Command::CredentialsHelp, Command::VisitWebsite, separator, Command::ShowAboutPanel});
}

// The window is the toolbar's parent and owns it; the returned pointer is for access only.
QToolBar* installToolbar(QMainWindow& window, const CommandCatalogue& catalogue)
{
    auto* toolbar = new QToolBar(Texts::tr("Toolbar"), &window);
    // QMainWindow's saveState and restoreState identify toolbars by object name.
    toolbar->setObjectName(QStringLiteral("mainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(28, 28));
    // Keeps a right click on the toolbar from reaching the main window, whose standard context
    // menu would offer to hide it.
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    for (Command c : {Command::UpdateTransactions, Command::RefundTransaction, Command::SendMoney})
        toolbar->addAction(catalogue.action(c));
    toolbar->addSeparator();
    for (Command c : {Command::SendMail, Command::AddToAddressBook, Command::ExportCSV})
        toolbar->addAction(catalogue.action(c));
    toolbar->addSeparator();
    for (Command c : {Command::AddSmartFolder, Command::RemoveTransaction})
        toolbar->addAction(catalogue.action(c));
    window.addToolBar(Qt::TopToolBarArea, toolbar);
    return toolbar;
}

} // namespace app::commands
