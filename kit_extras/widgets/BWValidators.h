#pragma once
// Validation by action name: a controller validates a menu item or a toolbar control through a method
// named after the item's action, e.g. for the action "deleteItem:" the method validateDeleteItem(item)
// for menu items, validateToolbarButtonRefresh(button) for a toolbar button with the action "refresh:"
// and validateToolbarSegmentedControlSwitchView(control) for a segmented control with "switchView:".
// The methods are slots or Q_INVOKABLE, take the item (a pointer to its class or a base) and answer bool.

#include <QtCore/QString>

class QAction;
class QObject;
class BWToolbarItem;

// The tag of a toolbar button that the toolbar validator always reports as disabled (set while a
// progress indicator stands in its place).
inline constexpr int kBWToolbarItemValidatorButtonDisabledByProgressTag = 7007;

class BWAbstractValidator {
public:
    // Invokes prefix + the action's name with its first letter in upper case on the target with the
    // item; true when the target has no such method.
    static bool validateAbstractItem(QObject* item, const QString& action, QObject* target, const QString& prefix);
    // "validate" + "DeleteItem" for the action "deleteItem:".
    static QString validationMethodName(const QString& prefix, const QString& action);
};

class BWMenuItemValidator : public BWAbstractValidator {
public:
    // The item's action (bw::menu) with the prefix "validate".
    static bool validateMenuItem(QAction* item, QObject* target);
};

class BWToolbarItemValidator : public BWAbstractValidator {
public:
    // Validates the item's button ("validateToolbarButton") or segmented control
    // ("validateToolbarSegmentedControl") and enables the control and the item by the answer. A button
    // tagged kBWToolbarItemValidatorButtonDisabledByProgressTag answers false and changes nothing.
    static bool validateToolbarItem(BWToolbarItem* item);
};
