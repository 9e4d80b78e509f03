/*
 * Keeps named transformers in one mutex-guarded, process-wide table and implements the one that
 * turns strings into CSV-safe text.
 */
#include "kit/BWValueTransformer.h"

#include "kit/StringExtensions.h"

#include <QtCore/QHash>

#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const BWValueTransformer>> transformers;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void BWValueTransformer::setValueTransformer(std::shared_ptr<const BWValueTransformer> transformer, const QString& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (transformer)
        r.transformers.insert(name, std::move(transformer));
    else
        r.transformers.remove(name);
}

std::shared_ptr<const BWValueTransformer> BWValueTransformer::valueTransformerForName(const QString& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // An unknown name gives a null pointer. The returned shared_ptr keeps its transformer alive
    // even if the entry is replaced afterwards.
    return r.transformers.value(name);
}

QMetaType BWCSVSaveValueTransformer::transformedValueClass() const
{
    return QMetaType::fromType<QString>();
}

QVariant BWCSVSaveValueTransformer::transformedValue(const QVariant& value) const
{
    // The type must match exactly: a number gives an invalid variant although Qt could convert it
    // to text.
    if (value.typeId() != QMetaType::QString)
        return {};
    return bw::string::stringByRemovingCSVUnsafeCharacters(value.toString());
}
