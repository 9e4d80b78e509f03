/*
 * Keeps one process-wide table from name to shared transformer, and each static method holds its
 * mutex while touching it, so calls from several threads are serialised. Lookups share ownership:
 * a transformer that is replaced or removed lives on for those still holding it.
 */
#include "platform/ValueTransformer.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace platform {

namespace {

struct Registry {
    QMutex mutex;
    QHash<QString, std::shared_ptr<ValueTransformer>> transformers;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void ValueTransformer::setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    if (transformer)
        r.transformers.insert(name, std::move(transformer));
    else
        r.transformers.remove(name);
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformerForName(const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // An unknown name gives a null pointer.
    return r.transformers.value(name);
}

QStringList ValueTransformer::valueTransformerNames()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList names = r.transformers.keys();
    // QHash has no stable order, so the names are sorted.
    names.sort();
    return names;
}

} // namespace platform
