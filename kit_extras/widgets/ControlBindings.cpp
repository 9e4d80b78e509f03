/*
 * Copies a value from an observed object into a control's property, at once and again on each
 * notify signal. The state of a binding is a child object of the control, found by its object
 * name, so it dies with the control and needs no registry. bind replaces by deleting the old child
 * first, and updateBinding is an unbind followed by a bind with the saved information.
 */
#include "kit_extras/widgets/ControlBindings.h"

#include "platform/Assert.h"
#include "platform/Log.h"

#include <QtCore/QMetaProperty>
#include <QtCore/QObject>

namespace bw::control {

namespace {

// One binding: a child of the control named after it, holding its information and connection.
class Binding : public QObject {
    Q_OBJECT
public:
    Binding(QObject* control, const QString& name, const BindingInfo& info)
        : QObject(control)
        , info(info)
        , m_control(control)
        , m_name(name)
    {
        setObjectName(QStringLiteral("bwBinding:") + name);
        // Connecting comes before the first read, and refresh does the first copy even when the
        // property has no notify signal.
        connectObserved();
        refresh();
    }

public slots:
    void refresh()
    {
        bool ok = false;
        const QVariant value = resolve(&ok);
        // A path that does not resolve leaves the control's last value in place instead of
        // clearing it.
        if (ok && m_control)
            m_control->setProperty(m_name.toUtf8().constData(), value);
    }

public:
    BindingInfo info;

private:
    // The object that holds the last key of the path and the last key; null when the path breaks.
    QObject* owner(QByteArray* key) const
    {
        // For "document.title" the loop follows "document" to its object and leaves "title" as the
        // key. A single key skips the loop, so the observed object itself is the owner. An empty
        // path still splits into one empty key, so last() has an element.
        QObject* object = info.observedObject;
        const QStringList keys = info.observedKeyPath.split(QLatin1Char('.'));
        for (qsizetype i = 0; object && i + 1 < keys.size(); ++i)
            object = object->property(keys[i].toUtf8().constData()).value<QObject*>();
        *key = keys.last().toUtf8();
        return object;
    }

    QVariant resolve(bool* ok) const
    {
        QByteArray key;
        QObject* object = owner(&key);
        *ok = object && object->metaObject()->indexOfProperty(key.constData()) >= 0;
        return *ok ? object->property(key.constData()) : QVariant();
    }

    void connectObserved()
    {
        QByteArray key;
        QObject* object = owner(&key);
        if (!object)
            return;
        const int index = object->metaObject()->indexOfProperty(key.constData());
        if (index < 0)
            return;
        const QMetaProperty property = object->metaObject()->property(index);
        if (!property.hasNotifySignal())
            return;
        // The signal belongs to the object that held the last key when the path was walked;
        // updateBinding walks it again.
        QObject::connect(object, property.notifySignal(), this, staticMetaObject.method(staticMetaObject.indexOfSlot("refresh()")));
    }

    QPointer<QObject> m_control;
    QString m_name;
};

Binding* findBinding(const QObject* control, const QString& name)
{
    if (!control)
        return nullptr;
    const QString objectName = QStringLiteral("bwBinding:") + name;
    for (QObject* child : control->children()) {
        if (child->objectName() == objectName)
            return dynamic_cast<Binding*>(child);
    }
    return nullptr;
}

bool validName(const QString& binding)
{
    return QV_ASSERT_MSG(!binding.isEmpty(), QStringLiteral("Invalid parameter not satisfying: 0 < [inBinding length]"));
}

} // namespace

void bind(QObject* control, const QString& binding, const BindingInfo& info)
{
    if (!validName(binding) || !control)
        return;
    unbind(control, binding);
    new Binding(control, binding, info);
}

void unbind(QObject* control, const QString& binding)
{
    // With no such binding this deletes null, which does nothing.
    delete findBinding(control, binding);
}

std::optional<BindingInfo> infoForBinding(const QObject* control, const QString& binding)
{
    if (const Binding* found = findBinding(control, binding))
        return found->info;
    return std::nullopt;
}

void updateBinding(QObject* control, const QString& binding)
{
    if (!validName(binding))
        return;
    // A copy, because unbind deletes the Binding that holds the original.
    const auto info = infoForBinding(control, binding);
    unbind(control, binding);
    if (info)
        bind(control, binding, *info);
    else
        platform::logInfo(QStringLiteral("updateBinding: no binding named %1").arg(binding));
}

void updateBindingIfInUse(QObject* control, const QString& binding)
{
    if (!validName(binding))
        return;
    if (infoForBinding(control, binding))
        updateBinding(control, binding);
}

} // namespace bw::control

#include "ControlBindings.moc"
