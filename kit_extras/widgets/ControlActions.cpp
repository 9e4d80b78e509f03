/*
 * Stores a command on an object as properties and delivers it through Qt's meta-object system.
 * Sending takes the action name through methodNameForAction to methodForArgument, which picks a
 * method that can accept the sender, and then invokes it. respondsToAction uses the same lookup as
 * sendAction, so both agree on what a target can handle.
 */
#include "kit_extras/widgets/ControlActions.h"

#include "kit/MenuExtensions.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace bw::control {

void setAction(QObject* control, const QString& action)
{
    if (control)
        control->setProperty(bw::menu::kActionProperty, action);
}

QString actionOf(const QObject* control)
{
    return control ? control->property(bw::menu::kActionProperty).toString() : QString();
}

void setTarget(QObject* control, QObject* target)
{
    // Held as a QPointer, so a target destroyed later reads back as null in targetOf.
    if (control)
        control->setProperty(bw::menu::kTargetProperty, QVariant::fromValue(QPointer<QObject>(target)));
}

QObject* targetOf(const QObject* control)
{
    if (!control)
        return nullptr;
    const QVariant value = control->property(bw::menu::kTargetProperty);
    if (value.canConvert<QPointer<QObject>>())
        return value.value<QPointer<QObject>>().data();
    return value.value<QObject*>();
}

void setActionAndTarget(QObject* control, const QString& action, QObject* target)
{
    setAction(control, action);
    setTarget(control, target);
}

void setTag(QObject* control, int tag)
{
    if (control)
        control->setProperty(kTagProperty, tag);
}

int tagOf(const QObject* control)
{
    return control ? control->property(kTagProperty).toInt() : 0;
}

QString methodNameForAction(const QString& action)
{
    // Only one colon goes: "move:to:" becomes "move:to", which no C++ method can be called.
    return action.endsWith(QLatin1Char(':')) ? action.chopped(1) : action;
}

QMetaMethod methodForArgument(const QObject* target, const QString& name, const QObject* argument)
{
    if (!target || name.isEmpty())
        return {};
    const QByteArray wanted = name.toUtf8();
    const QMetaObject* meta = target->metaObject();
    // Runs backwards because a class's own methods have higher indexes than inherited ones, so a
    // subclass's method is found before its base's.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != wanted || method.parameterCount() != 1
            || method.methodType() == QMetaMethod::Signal || method.methodType() == QMetaMethod::Constructor)
            continue;
        const QMetaObject* parameterClass = method.parameterMetaType(0).metaObject();
        // Other kinds of type can have a meta-object too, so the flag limits the match to QObject
        // pointers.
        if (!parameterClass || !(method.parameterMetaType(0).flags() & QMetaType::PointerToQObject))
            continue;
        // A null argument has no class to compare, so it fits the first method with a QObject
        // pointer parameter.
        if (!argument || argument->metaObject()->inherits(parameterClass))
            return method;
    }
    return {};
}

bool respondsToAction(const QObject* target, const QString& action, const QObject* argument)
{
    return methodForArgument(target, methodNameForAction(action), argument).isValid();
}

bool sendAction(const QString& action, QObject* target, QObject* sender)
{
    const QMetaMethod method = methodForArgument(target, methodNameForAction(action), sender);
    if (!method.isValid())
        return false;
    // invoke reads the pointer through this variable's address; the direct connection runs the
    // method before invoke returns, so the local lives long enough.
    QObject* argument = sender;
    return method.invoke(target, Qt::DirectConnection,
        QGenericArgument(method.parameterMetaType(0).name(), &argument));
}

bool sendAction(QObject* control)
{
    return sendAction(actionOf(control), targetOf(control), control);
}

} // namespace bw::control
