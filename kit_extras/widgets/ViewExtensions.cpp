/*
 * Walks, measures and changes the widget tree. Most searches rest on subviews, which returns a
 * separate list of child widgets, so callers can delete children while looping over it.
 * fillWithSubview attaches an EdgePin to the parent, which resets the child's geometry when the
 * parent's size or layout changes. removeConstraintsWithSuperview takes such pins away again, and
 * removeAllSubviews calls it for each child before deleting it.
 */
#include "kit_extras/widgets/ViewExtensions.h"

#include "platform/Log.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <limits>

namespace bw::view {

namespace {

// A label for the pin object; removal matches pins by type and child, not by this name.
constexpr const char* kEdgePinName = "bwEdgePin";

// Keeps a child over its parent's area less the insets while the parent changes size: the edge
// constraints of the child.
class EdgePin : public QObject {
public:
    EdgePin(QWidget* parent, QWidget* child, const QMargins& insets)
        : QObject(parent)
        , m_parent(parent)
        , m_child(child)
        , m_insets(insets)
    {
        setObjectName(QString::fromLatin1(kEdgePinName));
        parent->installEventFilter(this);
        // Places the child now, since the parent may not send a resize event for some time.
        apply();
    }
    QWidget* child() const { return m_child; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_parent && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            apply();
        return false;
    }

private:
    void apply()
    {
        // A child moved to another parent is left alone even while its pin still exists. With a
        // 200 by 100 parent and insets of 10 left and right and 5 top and bottom, the child gets
        // 180 by 90 at (10, 5).
        if (m_child && m_parent && m_child->parentWidget() == m_parent)
            m_child->setGeometry(m_parent->rect().marginsRemoved(m_insets));
    }

    QPointer<QWidget> m_parent;
    // Turns null when the child is destroyed, after which the pin stays with the parent but does
    // nothing.
    QPointer<QWidget> m_child;
    QMargins m_insets;
};

void collectDeep(const QWidget* view, QList<QWidget*>& out)
{
    for (QWidget* child : subviews(view)) {
        // Added before its own children, so a parent precedes its descendants. Child windows are
        // skipped together with what is below them.
        out.append(child);
        collectDeep(child, out);
    }
}

} // namespace

QList<QWidget*> subviews(const QWidget* view)
{
    QList<QWidget*> result;
    if (!view)
        return result;
    for (QObject* object : view->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget && !widget->isWindow())
            result.append(widget);
    }
    return result;
}

QWidget* enclosingViewOfClass(const QWidget* view, const QMetaObject& cls)
{
    // The walk does not stop at a window, so the parent of a dialog is searched too.
    for (QWidget* ancestor = view ? view->parentWidget() : nullptr; ancestor; ancestor = ancestor->parentWidget()) {
        if (ancestor->metaObject()->inherits(&cls))
            return ancestor;
    }
    return nullptr;
}

void centerInSuperviewFrame(QWidget* view)
{
    if (!view)
        return;
    const QSize parent = view->parentWidget() ? view->parentWidget()->size() : QSize(0, 0);
    // A 100 wide view in a 400 wide parent goes to x 150; without a parent it goes to -50, half
    // its width off the origin.
    view->move((parent.width() - view->width()) / 2, (parent.height() - view->height()) / 2);
    view->update();
}

QSizeF areaOccupiedBySubviews(const QWidget* view)
{
    // The true smallest origin of the visible children; empty ones count too, which QRect::united skips.
    constexpr int kNone = std::numeric_limits<int>::max();
    int left = kNone, top = kNone, right = std::numeric_limits<int>::min(), bottom = right;
    for (QWidget* child : subviews(view)) {
        if (child->isHidden())
            continue;
        const QRect frame = child->geometry();
        // Children at (10, 10) sized 20 by 20 and at (50, 0) sized 10 by 10 span x 10 to 60 and y
        // 0 to 30, giving 50 by 30. The far edges are x plus width because QRect::right() is one
        // less.
        left = std::min(left, frame.x());
        top = std::min(top, frame.y());
        right = std::max(right, frame.x() + frame.width());
        bottom = std::max(bottom, frame.y() + frame.height());
    }
    return left == kNone ? QSizeF(0, 0) : QSizeF(right - left, bottom - top);
}

QWidget* firstSubviewOfClass(const QWidget* view, const QMetaObject& cls)
{
    for (QWidget* child : subviews(view)) {
        // Compares meta-object addresses, so a subclass with its own Q_OBJECT does not match.
        if (child->metaObject() == &cls)
            return child;
    }
    return nullptr;
}

QWidget* firstSubviewThatIsKindOfClass(const QWidget* view, const QMetaObject& cls)
{
    for (QWidget* child : subviews(view)) {
        if (child->metaObject()->inherits(&cls))
            return child;
    }
    return nullptr;
}

void removeAllSubviewsWithoutNeedingDisplay(QWidget* view)
{
    if (!view)
        return;
    // The earlier setting is put back, so a view whose updates were already off stays that way.
    const bool updates = view->updatesEnabled();
    view->setUpdatesEnabled(false);
    for (QWidget* child : subviews(view))
        delete child;
    view->setUpdatesEnabled(updates);
}

void removeConstraintsWithSuperview(QWidget* view)
{
    QWidget* parent = view ? view->parentWidget() : nullptr;
    if (!parent)
        return;
    if (QLayout* layout = parent->layout())
        layout->removeWidget(view);
    // Deleted later: a pin may be running its filter right now.
    for (QObject* object : parent->children()) {
        // EdgePin has no Q_OBJECT macro, so qobject_cast could not tell it from other objects. The
        // loop goes on after a match because one child can have several pins.
        auto* pin = dynamic_cast<EdgePin*>(object);
        if (pin && pin->child() == view) {
            // Stops the pin at once, while its deletion waits for the event loop.
            parent->removeEventFilter(pin);
            pin->deleteLater();
        }
    }
}

void removeAllSubviews(QWidget* view)
{
    for (QWidget* child : subviews(view)) {
        // Must come before the delete: afterwards the pin's child reads as null and could no
        // longer be matched.
        removeConstraintsWithSuperview(child);
        delete child;
    }
}

void fillWithSubview(QWidget* view, QWidget* subview)
{
    fillWithSubview(view, subview, QMargins());
}

void fillWithSubview(QWidget* view, QWidget* subview, const QMargins& insets)
{
    if (!view || !subview || subview == view) {
        platform::logInfo(QStringLiteral("fillWithSubview: not calling fillWithSubview to prevent crash"));
        return;
    }
    // The parent must be set before the pin is made, because the pin places only a child of its
    // own parent.
    if (subview->parentWidget() != view)
        subview->setParent(view);
    // Each call adds a pin and keeps earlier ones, so call removeConstraintsWithSuperview before
    // filling with other insets.
    new EdgePin(view, subview, insets);
    // setParent hides a widget, so it needs showing again in a view already on screen.
    if (view->isVisible())
        subview->show();
}

QList<QWidget*> allSubviewsDeep(const QWidget* view)
{
    QList<QWidget*> result;
    collectDeep(view, result);
    return result;
}

QWidget* topmostResponderWithClasses(const QWidget* view, const QList<const QMetaObject*>& classes)
{
    QWidget* best = nullptr;
    // This is the smallest positive double, not the most negative one, so a height of 0 or less
    // never wins.
    double bestY = std::numeric_limits<double>::min();
    for (QWidget* candidate : allSubviewsDeep(view)) {
        if (candidate->focusPolicy() == Qt::NoFocus || candidate->isHidden())
            continue;
        const bool wanted = std::any_of(classes.begin(), classes.end(),
            [&](const QMetaObject* cls) { return cls && candidate->metaObject()->inherits(cls); });
        if (!wanted)
            continue;
        QWidget* window = candidate->window();
        // The bottom edge measured upwards from the window's bottom edge.
        const double y = window->height() - candidate->mapTo(window, QPoint(0, candidate->height())).y();
        // In a 300 high window a bottom edge at 80 gives 220 and beats one at 200, which gives
        // 100. On a tie the earlier candidate stays.
        if (y > bestY) {
            bestY = y;
            best = candidate;
        }
    }
    return best;
}

} // namespace bw::view
