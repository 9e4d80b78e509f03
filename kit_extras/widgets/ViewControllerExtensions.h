#pragma once
// A spinning progress indicator in place of a toolbar button or as a toolbar item's view.

#include <QtCore/QString>

class QIcon;
class QObject;
class QWidget;
class BWProgressSpinner;
class BWToolbarItem;

namespace bw::viewcontroller {

// The button is the view itself when it is a button, else the view's first child of exactly the
// class QToolButton. The indicator is centred over the button in the button's parent and started;
// the button is hidden and tagged kBWToolbarItemValidatorButtonDisabledByProgressTag. None (and no
// change) without a button.
BWProgressSpinner* showProgressOnToolbarView(QWidget* view);
// Removes the indicator, shows the button again and sets its tag to 0.
void removeProgressFromToolbarView(QWidget* view);
// Only for a bordered item: a started indicator becomes its view.
BWProgressSpinner* showProgressOnToolbarItem(BWToolbarItem* item);
// Only while the item's view is an indicator: the view goes and the item becomes a bordered button
// with the icon, target and action.
void removeProgressFromToolbarItem(BWToolbarItem* item, const QIcon& image, QObject* target, const QString& action);

} // namespace bw::viewcontroller
