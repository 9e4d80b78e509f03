/*
 * Builds menu items that carry an action, target and tag, and looks up or selects items in menus,
 * toolbars and combo boxes. A chosen menu item passes through bw::control::sendAction, the same
 * route as a control. The toolbar functions keep the selected identifier as a property on the
 * toolbar itself, so it lasts as long as the toolbar.
 */
#include "kit_extras/widgets/MenuToolbarExtras.h"

#include "kit/MenuExtensions.h"
#include "kit_extras/widgets/BWToolbarItem.h"
#include "kit_extras/widgets/ControlActions.h"

#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

namespace bw::menu {

QString shortcutForKeyEquivalent(const QString& keyEquivalent)
{
    // "s" gives "Ctrl+S" and "S" gives "Ctrl+Shift+S"; "F5" or a single "," comes back unchanged,
    // with no Ctrl added.
    if (keyEquivalent.size() == 1 && keyEquivalent[0].isLetter()) {
        const QString key = keyEquivalent.toUpper();
        return keyEquivalent[0].isUpper() ? QStringLiteral("Ctrl+Shift+") + key : QStringLiteral("Ctrl+") + key;
    }
    return keyEquivalent;
}

QAction* addItemWithTitle(QMenu* menu, const QString& title, const QString& action, const QString& keyEquivalent,
    int tag, QObject* target, int indentationLevel)
{
    if (!menu)
        return nullptr;
    QAction* item = menu->addAction(title);
    setActionAndTarget(item, action, target);
    if (!keyEquivalent.isEmpty())
        item->setShortcut(QKeySequence(shortcutForKeyEquivalent(keyEquivalent)));
    bw::control::setTag(item, tag);
    item->setProperty("bwIndentationLevel", indentationLevel);
    // Chosen, it sends its action to its target as a button does.
    QObject::connect(item, &QAction::triggered, item, [item] {
        bw::control::sendAction(actionOf(item), targetOf(item), item);
    });
    return item;
}

QAction* addItemWithUniqueTitle(QMenu* menu, const QString& title, const QString& action, const QString& keyEquivalent)
{
    if (!menu)
        return nullptr;
    QString unique = title;
    const auto taken = [&](const QString& text) {
        const QList<QAction*> items = menu->actions();
        return std::any_of(items.begin(), items.end(), [&](const QAction* item) { return item->text() == text; });
    };
    // With "Copy" and "Copy " already in the menu, a new "Copy" gets two trailing spaces. Each
    // round makes the text longer, so the loop ends once it passes the existing titles.
    while (taken(unique))
        unique += QLatin1Char(' ');
    return addItemWithTitle(menu, unique, action, keyEquivalent, 0, nullptr, 0);
}

QAction* lastItem(const QMenu* menu)
{
    if (!menu || menu->actions().isEmpty())
        return nullptr;
    return menu->actions().last();
}

void removeItemsWithActions(QMenu* menu, const QStringList& actions)
{
    removeItemsWithTarget(menu, nullptr, actions);
}

QAction* itemWithActionDeep(const QMenu* menu, const QString& action)
{
    if (!menu)
        return nullptr;
    for (QAction* item : menu->actions()) {
        // The submenu is searched before its own item is compared, so when both carry the action
        // the inner item wins.
        if (QMenu* submenu = item->menu()) {
            if (QAction* found = itemWithActionDeep(submenu, action))
                return found;
        }
        if (actionOf(item) == action)
            return item;
    }
    return nullptr;
}

} // namespace bw::menu

namespace bw::toolbar {

namespace {
// Written by selectItemWithTag and read by selectedItemIdentifier; checking an action directly
// does not change it.
constexpr const char* kSelectedProperty = "bwSelectedItemIdentifier";
}

QAction* itemWithIdentifier(const QToolBar* toolbar, const QString& identifier)
{
    if (!toolbar)
        return nullptr;
    for (QAction* item : toolbar->actions()) {
        // An empty identifier matches the first action without an object name.
        if (item->objectName() == identifier)
            return item;
    }
    return nullptr;
}

bool selectItemWithTag(QToolBar* toolbar, int tag)
{
    if (!toolbar)
        return false;
    for (QAction* item : toolbar->actions()) {
        // An untagged item reads as tag 0, so asking for 0 can select one; separators are left out
        // for that reason too.
        if (!item->isSeparator() && bw::control::tagOf(item) == tag) {
            // Stored before setChecked, so a slot run by the toggled signal already reads the new
            // identifier.
            toolbar->setProperty(kSelectedProperty, item->objectName());
            if (item->isCheckable())
                item->setChecked(true);
            return true;
        }
    }
    return false;
}

QString selectedItemIdentifier(const QToolBar* toolbar)
{
    return toolbar ? toolbar->property(kSelectedProperty).toString() : QString();
}

void validateVisibleItems(QToolBar* toolbar)
{
    if (!toolbar)
        return;
    for (QAction* action : toolbar->actions()) {
        // Plain actions and separators fail the cast and are passed over; an item's visibility is
        // not looked at.
        if (auto* item = qobject_cast<BWToolbarItem*>(action))
            item->validate();
    }
}

} // namespace bw::toolbar

namespace bw::popupbutton {

void selectItemRepresentingObject(QComboBox* popUp, const QVariant& object)
{
    // findData gives the first match among duplicates and -1 for none, which setCurrentIndex takes
    // as no selection.
    if (popUp)
        popUp->setCurrentIndex(popUp->findData(object));
}

} // namespace bw::popupbutton
