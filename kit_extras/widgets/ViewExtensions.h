#pragma once
// View-tree helpers for widgets: finding views, centring and measuring children, removing children
// and what pins them, pinning a child to its parent's edges, the topmost focusable view.
// A view's subviews are its direct child widgets that are not windows of their own; a class is a
// QMetaObject ("of the class" includes subclasses unless it says "exactly").

#include <QtCore/QList>
#include <QtCore/QMargins>
#include <QtCore/QSizeF>

class QWidget;
struct QMetaObject;

namespace bw::view {

// The nearest ancestor (not the view itself) of the class.
QWidget* enclosingViewOfClass(const QWidget* view, const QMetaObject& cls);
// Moves the view to the middle of its parent (a parent of size 0 × 0 without one) and repaints it.
void centerInSuperviewFrame(QWidget* view);
// Width and height of the smallest rectangle holding every visible child; zero without one.
QSizeF areaOccupiedBySubviews(const QWidget* view);
QList<QWidget*> subviews(const QWidget* view);
// The first child whose class is exactly that one.
QWidget* firstSubviewOfClass(const QWidget* view, const QMetaObject& cls);
// The first child of that class or a subclass.
QWidget* firstSubviewThatIsKindOfClass(const QWidget* view, const QMetaObject& cls);
// Deletes every child widget without repainting the view for it.
void removeAllSubviewsWithoutNeedingDisplay(QWidget* view);
// Takes the view out of its parent's layout and drops the edge pins (fillWithSubview) that hold it.
void removeConstraintsWithSuperview(QWidget* view);
// For every child: removeConstraintsWithSuperview, then it is deleted.
void removeAllSubviews(QWidget* view);
// Makes the subview a child of the view that always covers the view's area less the insets
// (top, left, bottom, right as QMargins left, top, right, bottom). An absent subview is logged
// ("fillWithSubview: not calling fillWithSubview to prevent crash") and nothing happens.
void fillWithSubview(QWidget* view, QWidget* subview);
void fillWithSubview(QWidget* view, QWidget* subview, const QMargins& insets);
// Every widget below the view, depth first, children in their order.
QList<QWidget*> allSubviewsDeep(const QWidget* view);
// The focusable, not hidden descendant of one of the classes whose bottom edge is highest in its
// window; one whose bottom edge is on the window's bottom edge or below never counts. None when none.
QWidget* topmostResponderWithClasses(const QWidget* view, const QList<const QMetaObject*>& classes);

} // namespace bw::view
