/*
 * Links a toolbar item to the button or segmented control inside its view and to the delegate
 * stored on its toolbar. Targets are looked up when asked for: the control's own target comes
 * first, then the delegate if it responds to the action. Turning an item into its bordered form
 * copies action, target and icon from the button to the item, after which the item's triggered
 * signal sends the action itself. Validation and the overflow-menu form use the same lookups.
 */
#include "kit_extras/widgets/BWToolbarItem.h"

#include "kit_extras/widgets/BWSegmentedControl.h"
#include "kit_extras/widgets/ControlActions.h"
#include "kit_extras/widgets/ViewExtensions.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace bw::toolbar {

namespace {
constexpr const char* kDelegateProperty = "bwDelegate";
}

void setDelegate(QToolBar* toolbar, QObject* delegate)
{
    // The property holds a guarded pointer, so the toolbar does not own the delegate and
    // delegateOf returns nullptr once it has been destroyed.
    if (toolbar)
        toolbar->setProperty(kDelegateProperty, QVariant::fromValue(QPointer<QObject>(delegate)));
}

QObject* delegateOf(const QToolBar* toolbar)
{
    return toolbar ? toolbar->property(kDelegateProperty).value<QPointer<QObject>>().data() : nullptr;
}

} // namespace bw::toolbar

namespace {

QObject* resolvedTarget(const QObject* control, const QToolBar* toolbar)
{
    if (QObject* own = bw::control::targetOf(control))
        return own;
    QObject* delegate = bw::toolbar::delegateOf(toolbar);
    if (delegate && bw::control::respondsToAction(delegate, bw::control::actionOf(control), control))
        return delegate;
    return nullptr;
}

} // namespace

BWToolbarItem::BWToolbarItem(const QString& identifier, QObject* parent)
    : QWidgetAction(parent)
{
    setObjectName(identifier);
    // In the bordered form the item is the toolbar button: it sends its own action.
    connect(this, &QAction::triggered, this, [this] {
        // With a view in place the control inside it sends the action, so a trigger of the item is
        // ignored.
        if (isBordered())
            sendOwnAction();
    });
}

QWidget* BWToolbarItem::view() const
{
    return defaultWidget();
}

QToolBar* BWToolbarItem::toolbar() const
{
    for (QObject* object : associatedObjects()) {
        if (auto* bar = qobject_cast<QToolBar*>(object))
            return bar;
    }
    return nullptr;
}

void BWToolbarItem::setView(QWidget* view)
{
    // Without this check, setting the same view again would delete it through
    // setDefaultWidget(nullptr) and then use the dead pointer.
    if (view == defaultWidget())
        return;
    // Qt keeps a view that is in use; the item leaves its toolbars for the change and comes back at the
    // same place.
    struct Place {
        QPointer<QToolBar> toolbar;
        QPointer<QAction> before;
    };
    // The places are gathered before any removal, because removeAction changes both
    // associatedObjects() and the toolbar's action list.
    QList<Place> places;
    for (QObject* object : associatedObjects()) {
        if (auto* bar = qobject_cast<QToolBar*>(object)) {
            const QList<QAction*> actions = bar->actions();
            const qsizetype index = actions.indexOf(this);
            // The following action marks the place: in A, this, B it is B. For the last action it
            // is null, and insertAction then appends.
            places.append({bar, index + 1 < actions.size() ? actions[index + 1] : nullptr});
        }
    }
    // Removal makes the toolbar release the view; while a view is in use, setDefaultWidget ignores
    // the call and would leave the old one in place.
    for (const Place& place : std::as_const(places))
        place.toolbar->removeAction(this);
    setDefaultWidget(nullptr);
    if (view)
        setDefaultWidget(view);
    for (const Place& place : std::as_const(places)) {
        if (!place.toolbar)
            continue;
        place.toolbar->insertAction(place.before, this);
        // The bordered form: a tool button with its frame always shown.
        if (auto* button = qobject_cast<QToolButton*>(place.toolbar->widgetForAction(this)); button && !view)
            button->setAutoRaise(false);
    }
}

// The target is written only when a button is found, so callers set their variable to nullptr
// beforehand.
QAbstractButton* BWToolbarItem::getButtonAndTarget(QObject** target) const
{
    QWidget* itemView = view();
    auto* button = qobject_cast<QAbstractButton*>(itemView);
    if (!button && itemView)
        button = qobject_cast<QAbstractButton*>(bw::view::firstSubviewThatIsKindOfClass(itemView, QAbstractButton::staticMetaObject));
    if (button && target)
        *target = resolvedTarget(button, toolbar());
    return button;
}

BWSegmentedControl* BWToolbarItem::getSegmentedControlAndTarget(QObject** target) const
{
    QWidget* itemView = view();
    if (!itemView)
        return nullptr;
    auto* control = qobject_cast<BWSegmentedControl*>(
        bw::view::firstSubviewThatIsKindOfClass(itemView, BWSegmentedControl::staticMetaObject));
    if (control && target)
        *target = resolvedTarget(control, toolbar());
    return control;
}

void BWToolbarItem::validate()
{
    QObject* delegate = bw::toolbar::delegateOf(toolbar());
    const QMetaMethod method = bw::control::methodForArgument(delegate, QStringLiteral("validateBWToolbarItem"), this);
    // Without a matching method that returns bool, the item keeps its present enabled state.
    if (!method.isValid() || method.returnMetaType().id() != QMetaType::Bool)
        return;
    bool enabled = false;
    // The generic argument needs the address of a pointer variable, not the item itself. Its type
    // name is taken from the method's own parameter, so a slot declared with a base class matches
    // too.
    QObject* argument = this;
    if (method.invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(bool, enabled),
            QGenericArgument(method.parameterMetaType(0).name(), &argument)))
        setEnabled(enabled);
}

QAction* BWToolbarItem::menuFormRepresentation() const
{
    auto* item = new QAction(icon(), text());
    item->setEnabled(isEnabled());
    QObject* target = nullptr;
    if (QAbstractButton* button = getButtonAndTarget(&target)) {
        const QString action = bw::control::actionOf(button);
        bw::control::setActionAndTarget(item, action, target);
        if (item->text().isEmpty())
            item->setText(button->text());
        if (item->icon().isNull())
            item->setIcon(button->icon());
        // Chosen in the overflow menu, it sends the button's action as the button would.
        QPointer<QAbstractButton> sender(button);
        // The menu item may outlive the button, so the button is held by a guarded pointer and the
        // item stands in as sender once it is gone. Action and target are read from the item at
        // the time of the trigger.
        connect(item, &QAction::triggered, item, [item, sender] {
            bw::control::sendAction(bw::control::actionOf(item), bw::control::targetOf(item),
                sender ? static_cast<QObject*>(sender.data()) : item);
        });
    }
    return item;
}

void BWToolbarItem::setToolbarBorderedExceptForButtonClasses(const QList<const QMetaObject*>& classes)
{
    QObject* target = nullptr;
    QAbstractButton* button = getButtonAndTarget(&target);
    if (!button || bw::control::actionOf(button).isEmpty())
        return;
    for (const QMetaObject* cls : classes) {
        if (cls && button->metaObject()->inherits(cls))
            return;
    }
    // Action and icon are copied out now because setView(nullptr) deletes the view and the button
    // with it; the button must not be touched after that call.
    const QString action = bw::control::actionOf(button);
    const QIcon image = button->icon();
    if (text().isEmpty())
        setText(button->text());
    setView(nullptr);
    bw::control::setActionAndTarget(this, action, target);
    setIcon(image);
}

void BWToolbarItem::sendOwnAction()
{
    bw::control::sendAction(bw::control::actionOf(this), bw::control::targetOf(this), this);
}
