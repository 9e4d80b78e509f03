#pragma once
// Actions of controls: like a menu item (bw::menu), a control names its command by a selector-style
// action name ("refresh:") in the dynamic property "bwAction" and the object that handles it in
// "bwTarget"; its tag is the integer property "bwTag". Sending the action invokes the target's
// method named after the action (without the colon) with the control as its one argument.

#include <QtCore/QString>

class QObject;
class QMetaMethod;

namespace bw::control {

inline constexpr const char* kTagProperty = "bwTag";

void setAction(QObject* control, const QString& action);
QString actionOf(const QObject* control);
void setTarget(QObject* control, QObject* target);
QObject* targetOf(const QObject* control);
void setActionAndTarget(QObject* control, const QString& action, QObject* target);
void setTag(QObject* control, int tag);
int tagOf(const QObject* control);

// "refresh:" -> "refresh".
QString methodNameForAction(const QString& action);
// The target's invokable method (slot or Q_INVOKABLE) of that name with one parameter that the
// argument can be passed as (a pointer to its class or a base of it); an invalid method when none.
QMetaMethod methodForArgument(const QObject* target, const QString& name, const QObject* argument);
// True when the target has such a method for the action.
bool respondsToAction(const QObject* target, const QString& action, const QObject* argument);
// Invokes the action on the target with the sender; false when the target has no such method.
bool sendAction(const QString& action, QObject* target, QObject* sender);
// The control's own action to its own target.
bool sendAction(QObject* control);

} // namespace bw::control
