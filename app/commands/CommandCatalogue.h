#pragma once
// One QAction per command with its text, shortcut, icon and tips; the menu bar and the toolbar
// show the same actions, so enabling one enables both.

#include "app/commands/Command.h"
#include "app/commands/CommandValidation.h"

#include <QtCore/QObject>

#include <array>
#include <optional>

class QAction;

namespace app::commands {

class CommandCatalogue : public QObject {
    Q_OBJECT
public:
    explicit CommandCatalogue(QObject* parent = nullptr);

    QAction* action(Command command) const { return m_actions[std::size_t(command)]; }
    std::optional<Command> commandOf(const QAction* action) const;
    // Sets every action's enabled flag from the rules' answer, except undo and redo.
    void applyEnabling(const CommandEnabling& enabling);
    // Undo and redo are enabled by the store's undo history as it changes, not by the rules.
    static bool followsUndoHistory(Command command);

private:
    std::array<QAction*, kCommandCount> m_actions{};
};

} // namespace app::commands
