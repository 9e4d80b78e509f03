#pragma once
// Menu, toolbar and pop-up button helpers beyond those of the kit (kit/MenuExtensions.h).
// A toolbar item's identifier is its action's objectName; its tag is bw::control's tag.

#include <QtCore/QStringList>
#include <QtCore/QVariant>

class QAction;
class QComboBox;
class QMenu;
class QObject;
class QToolBar;

namespace bw::menu {

// Key equivalents as the platform writes them: a lower-case letter is Ctrl with it, an upper-case one
// Ctrl+Shift with it; other text is read as a key sequence.
QString shortcutForKeyEquivalent(const QString& keyEquivalent);

// Adds an item with the title, action (bw::menu's action and target), key equivalent, tag and
// indentation level (the dynamic property "bwIndentationLevel"; Qt menus do not indent) and returns it.
QAction* addItemWithTitle(QMenu* menu, const QString& title, const QString& action, const QString& keyEquivalent,
    int tag, QObject* target, int indentationLevel);
// Appends spaces to the title while the menu has an item of that title, then adds the item.
QAction* addItemWithUniqueTitle(QMenu* menu, const QString& title, const QString& action, const QString& keyEquivalent);
// The menu's last item; none for an empty menu.
QAction* lastItem(const QMenu* menu);
// Removes the items with those actions that have no target.
void removeItemsWithActions(QMenu* menu, const QStringList& actions);
// Searches submenus first (depth first), then the item itself.
QAction* itemWithActionDeep(const QMenu* menu, const QString& action);

} // namespace bw::menu

namespace bw::toolbar {

// The first item with that identifier; none.
QAction* itemWithIdentifier(const QToolBar* toolbar, const QString& identifier);
// Makes the first item with the tag the selected one (checked; its identifier in
// selectedItemIdentifier) and answers true; false when no item has the tag.
bool selectItemWithTag(QToolBar* toolbar, int tag);
QString selectedItemIdentifier(const QToolBar* toolbar);
// Validates every BWToolbarItem of the toolbar (validate() on each).
void validateVisibleItems(QToolBar* toolbar);

} // namespace bw::toolbar

namespace bw::popupbutton {

// Selects the item whose data equals the object; clears the selection (index -1) when there is none.
void selectItemRepresentingObject(QComboBox* popUp, const QVariant& object);

} // namespace bw::popupbutton
