#pragma once
// Named value transformers: a view that shows model values asks the registry for a transformer by
// name (e.g. the CSV preview columns use "QVCSVSaveTransformer").

#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>

class BWValueTransformer {
public:
    virtual ~BWValueTransformer() = default;
    virtual QMetaType transformedValueClass() const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    virtual QVariant transformedValue(const QVariant& value) const = 0;
    virtual QVariant reverseTransformedValue(const QVariant&) const { return {}; }

    // The process-wide registry; registering under a taken name replaces, nullptr removes.
    static void setValueTransformer(std::shared_ptr<const BWValueTransformer> transformer, const QString& name);
    static std::shared_ptr<const BWValueTransformer> valueTransformerForName(const QString& name);
};

// Shows a string as CSV-safe text (bw::string::stringByRemovingCSVUnsafeCharacters) and anything
// else, an absent value included, as nothing.
class BWCSVSaveValueTransformer : public BWValueTransformer {
public:
    QMetaType transformedValueClass() const override;
    bool allowsReverseTransformation() const override { return false; }
    QVariant transformedValue(const QVariant& value) const override;
};
