/*
 * Stores a command name and a handler object as dynamic properties on menu actions, and finds or
 * removes actions by that pair. Removal goes through the index search, which reads both properties
 * back.
 */
#include "kit/MenuExtensions.h"

#include "kit/BWStringFormat.h"
#include "platform/Log.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace bw::menu {

void setActionAndTarget(QAction* item, const QString& action, QObject* target)
{
    item->setProperty(kActionProperty, action);
    // The QPointer clears itself when the target is destroyed, so targetOf then gives null, the
    // same as for an item without a target.
    item->setProperty(kTargetProperty, QVariant::fromValue(QPointer<QObject>(target)));
}

QString actionOf(const QAction* item)
{
    return item->property(kActionProperty).toString();
}

QObject* targetOf(const QAction* item)
{
    return item->property(kTargetProperty).value<QPointer<QObject>>().data();
}

int indexOfItemWithTarget(const QMenu* menu, const QObject* target, const QString& action)
{
    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < items.size(); ++i) {
        if (targetOf(items[i]) == target && actionOf(items[i]) == action)
            return i;
    }
    return -1;
}

void removeItemsWithTarget(QMenu* menu, const QObject* target, const QStringList& actions)
{
    for (const QString& action : actions) {
        // Searched afresh for each name, because every removal shifts the indexes behind it.
        const int index = indexOfItemWithTarget(menu, target, action);
        if (index < 0) {
            platform::logInfo(bw::stringWithFormat(QStringLiteral("could not find menu item with action: %@"),
                                                   QVariantList{action}));
            continue;
        }
        QAction* item = menu->actions().at(index);
        menu->removeAction(item);
        // An action owned elsewhere may still be in use, so it is only taken out of this menu.
        if (item->parent() == menu)
            item->deleteLater();
    }
}

} // namespace bw::menu
