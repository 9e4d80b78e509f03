#pragma once
// A toolbar item that works with the button or the segmented control placed in its view: it is
// validated through that control, its overflow-menu form does what the button does, and it can turn
// into a plain bordered toolbar button.
//
// The item's view is the widget it shows in the toolbar (none: the toolbar shows the item as a plain
// tool button, the bordered form). The toolbar's delegate is the object set with bw::toolbar::setDelegate.

#include <QtWidgets/QWidgetAction>

class QAbstractButton;
class QToolBar;
class BWSegmentedControl;

class BWToolbarItem : public QWidgetAction {
    Q_OBJECT
public:
    explicit BWToolbarItem(const QString& identifier, QObject* parent = nullptr);

    QString itemIdentifier() const { return objectName(); }
    QWidget* view() const;
    // Replaces the view (deleting the old one), also while the item is in a toolbar; nullptr makes the
    // item a plain bordered toolbar button.
    void setView(QWidget* view);
    bool isBordered() const { return view() == nullptr; }
    // The first toolbar the item is in, nullptr when none.
    QToolBar* toolbar() const;

    // The view itself when it is a button, else its first direct child that is a button. The target
    // (when asked for) is the button's own, else the toolbar's delegate when it handles the action.
    QAbstractButton* getButtonAndTarget(QObject** target) const;
    // The first direct child of the view that is a segmented control, and its target as above.
    BWSegmentedControl* getSegmentedControlAndTarget(QObject** target) const;

    // Asks the toolbar's delegate (validateBWToolbarItem) and enables the item by its answer.
    void validate();
    // A new menu item (owned by the caller) for the overflow menu that does what the button does.
    QAction* menuFormRepresentation() const;
    // Unless the button is of one of the classes (or a subclass) or has no action, the view goes and
    // the item becomes a bordered toolbar button with the button's target, action and icon.
    void setToolbarBorderedExceptForButtonClasses(const QList<const QMetaObject*>& classes);

private:
    void sendOwnAction();
};

namespace bw::toolbar {

// The object that validates a toolbar's items and handles actions their buttons leave without target.
void setDelegate(QToolBar* toolbar, QObject* delegate);
QObject* delegateOf(const QToolBar* toolbar);

} // namespace bw::toolbar
