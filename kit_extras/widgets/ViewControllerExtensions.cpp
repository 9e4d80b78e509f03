/*
 * Swaps a button for a running spinner and back, in two forms. For a plain view the spinner is a
 * sibling laid over the hidden button, and a helper owned by the spinner keeps it centred. For a
 * toolbar item the spinner becomes the item's view. Each show function pairs with its remove
 * function, which recognises the spinner by its class, so callers need not keep the returned
 * pointer.
 */
#include "kit_extras/widgets/ViewControllerExtensions.h"

#include "kit_extras/widgets/BWProgressSpinner.h"
#include "kit_extras/widgets/BWToolbarItem.h"
#include "kit_extras/widgets/BWValidators.h"
#include "kit_extras/widgets/ControlActions.h"
#include "kit_extras/widgets/ViewExtensions.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>

namespace bw::viewcontroller {

namespace {

// Keeps the indicator's centre on the button's centre (the two centring constraints).
class CentreOnButton : public QObject {
public:
    CentreOnButton(BWProgressSpinner* spinner, QAbstractButton* button)
        : QObject(spinner)
        , m_spinner(spinner)
        , m_button(button)
    {
        // The helper is the spinner's child, so deleting the spinner also ends this filter.
        button->installEventFilter(this);
        apply();
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            apply();
        // False lets the button handle the event itself as well.
        return false;
    }

private:
    void apply()
    {
        if (!m_spinner || !m_button)
            return;
        QRect frame(QPoint(0, 0), m_spinner->sizeHint());
        // A 40 by 30 button at (10, 0) has its centre at (29, 14), so a 16 by 16 spinner lands at
        // (22, 7).
        frame.moveCenter(m_button->geometry().center());
        m_spinner->setGeometry(frame);
    }
    QPointer<BWProgressSpinner> m_spinner;
    QPointer<QAbstractButton> m_button;
};

} // namespace

BWProgressSpinner* showProgressOnToolbarView(QWidget* view)
{
    auto* button = qobject_cast<QAbstractButton*>(view);
    if (!button && view)
        button = qobject_cast<QAbstractButton*>(bw::view::firstSubviewOfClass(view, QToolButton::staticMetaObject));
    // The spinner goes into the button's parent, so a button without one cannot show progress.
    if (!button || !button->parentWidget())
        return nullptr;
    auto* spinner = new BWProgressSpinner(button->parentWidget());
    new CentreOnButton(spinner, button);
    spinner->show();
    spinner->raise();
    spinner->startAnimation();
    button->hide();
    // This overwrites the button's earlier tag, which is not kept; removal sets 0.
    bw::control::setTag(button, kBWToolbarItemValidatorButtonDisabledByProgressTag);
    return spinner;
}

void removeProgressFromToolbarView(QWidget* view)
{
    QAbstractButton* button = qobject_cast<QAbstractButton*>(view);
    QWidget* spinner = nullptr;
    if (button) {
        spinner = bw::view::firstSubviewOfClass(button->parentWidget(), BWProgressSpinner::staticMetaObject);
    } else {
        spinner = bw::view::firstSubviewOfClass(view, BWProgressSpinner::staticMetaObject);
        // The search ignores visibility, so it still finds the button that was hidden.
        button = qobject_cast<QAbstractButton*>(bw::view::firstSubviewOfClass(view, QToolButton::staticMetaObject));
    }
    delete spinner;
    if (button) {
        button->show();
        bw::control::setTag(button, 0);
    }
}

BWProgressSpinner* showProgressOnToolbarItem(BWToolbarItem* item)
{
    if (!item || !item->isBordered())
        return nullptr;
    auto* spinner = new BWProgressSpinner;
    spinner->startAnimation();
    item->setView(spinner);
    return spinner;
}

void removeProgressFromToolbarItem(BWToolbarItem* item, const QIcon& image, QObject* target, const QString& action)
{
    // An item without a spinner as its view is left untouched, icon and action included.
    if (!item || !qobject_cast<BWProgressSpinner*>(item->view()))
        return;
    item->setView(nullptr);
    item->setIcon(image);
    // Showing progress saves nothing about the item, so the caller supplies icon, target and
    // action again.
    bw::control::setActionAndTarget(item, action, target);
}

} // namespace bw::viewcontroller
