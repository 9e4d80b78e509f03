/*
 * Turns an action name into the name of a validation method and calls that method on the target
 * through Qt's meta-object system. Both validators go through validateAbstractItem, where a
 * missing or unsuitable method counts as valid. The menu validator just returns the answer,
 * whereas the toolbar validator also applies it to the enabled state.
 */
#include "kit_extras/widgets/BWValidators.h"

#include "kit/BWMacOSXVersion.h"
#include "kit/MenuExtensions.h"
#include "kit_extras/widgets/BWSegmentedControl.h"
#include "kit_extras/widgets/BWToolbarItem.h"
#include "kit_extras/widgets/ControlActions.h"

#include <QtCore/QMetaMethod>
#include <QtWidgets/QAbstractButton>

QString BWAbstractValidator::validationMethodName(const QString& prefix, const QString& action)
{
    const QString name = bw::control::methodNameForAction(action);
    // The empty result keeps a bare prefix such as "validate" from being looked up as a method.
    if (name.isEmpty())
        return {};
    return prefix + name.left(1).toUpper() + name.mid(1);
}

bool BWAbstractValidator::validateAbstractItem(QObject* item, const QString& action, QObject* target, const QString& prefix)
{
    const QString name = validationMethodName(prefix, action);
    const QMetaMethod method = bw::control::methodForArgument(target, name, item);
    if (!method.isValid() || method.returnMetaType().id() != QMetaType::Bool)
        return true;
    // Only a completed call can disable anything; a failed invoke also counts as valid.
    bool result = true;
    QObject* argument = item;
    if (!method.invoke(target, Qt::DirectConnection, Q_RETURN_ARG(bool, result),
            QGenericArgument(method.parameterMetaType(0).name(), &argument)))
        return true;
    return result;
}

bool BWMenuItemValidator::validateMenuItem(QAction* item, QObject* target)
{
    return validateAbstractItem(item, bw::menu::actionOf(item), target, QStringLiteral("validate"));
}

bool BWToolbarItemValidator::validateToolbarItem(BWToolbarItem* item)
{
    if (!item)
        return true;
    QObject* target = nullptr;
    QWidget* control = item->getButtonAndTarget(&target);
    QString prefix;
    if (control) {
        // Returns before the target is asked, so the enabled state of button and item stays as it
        // was.
        if (bw::control::tagOf(control) == kBWToolbarItemValidatorButtonDisabledByProgressTag)
            return false;
        prefix = QStringLiteral("validateToolbarButton");
    } else {
        control = item->getSegmentedControlAndTarget(&target);
        if (!control) {
            // A bordered item has no control inside, so the item itself is passed to the method
            // and supplies the action and target. There is no fallback to the toolbar's delegate
            // here.
            if (BWMacOSXVersion::OSVersionIsHigherOrEqual_10_15() && item->isBordered()) {
                const bool valid = validateAbstractItem(item, bw::control::actionOf(item),
                    bw::control::targetOf(item), QStringLiteral("validateToolbarButton"));
                item->setEnabled(valid);
                return valid;
            }
            return true;
        }
        prefix = QStringLiteral("validateToolbarSegmentedControl");
    }
    const bool valid = validateAbstractItem(control, bw::control::actionOf(control), target, prefix);
    control->setEnabled(valid);
    // The item follows its control because menuFormRepresentation copies the item's enabled state
    // into the overflow menu.
    item->setEnabled(valid);
    return valid;
}
