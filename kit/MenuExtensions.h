#pragma once
// Menu helpers. A menu item (QAction) names its command by the selector-style action name in the
// dynamic property "bwAction" and the object that handles it in "bwTarget" (none: the current
// responder).

#include <QtCore/QStringList>

class QAction;
class QMenu;
class QObject;

namespace bw::menu {

inline constexpr const char* kActionProperty = "bwAction";
inline constexpr const char* kTargetProperty = "bwTarget";

void setActionAndTarget(QAction* item, const QString& action, QObject* target);
QString actionOf(const QAction* item);
QObject* targetOf(const QAction* item);

// The index of the menu's item with that target and action, or -1.
int indexOfItemWithTarget(const QMenu* menu, const QObject* target, const QString& action);

// Removes, for each action name in order, the item with that target and action; a name that no item
// has is logged ("could not find menu item with action: %@") and skipped.
void removeItemsWithTarget(QMenu* menu, const QObject* target, const QStringList& actions);

} // namespace bw::menu
