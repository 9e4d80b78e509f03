#pragma once
// Bindings of controls: a property of a control kept equal to a key path of an observed object. The
// control reads the value when bound and whenever the observed property notifies a change.

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

class QObject;

namespace bw::control {

struct BindingInfo {
    QPointer<QObject> observedObject;
    QString observedKeyPath; // property names joined by "." through QObject-valued properties
    QVariantMap options;
};

// Binds the control's property named by the binding to the information (a previous binding of that
// name goes). An empty binding name is a broken precondition.
void bind(QObject* control, const QString& binding, const BindingInfo& info);
void unbind(QObject* control, const QString& binding);
std::optional<BindingInfo> infoForBinding(const QObject* control, const QString& binding);
// Unbinds and binds again with the same information, so the control reads the value afresh. The
// binding must exist (else nothing is bound).
void updateBinding(QObject* control, const QString& binding);
// The same, only when the binding exists.
void updateBindingIfInUse(QObject* control, const QString& binding);

} // namespace bw::control
