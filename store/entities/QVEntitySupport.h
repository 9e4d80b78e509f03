/*
 * Gives entity classes their accessors as macros over the value functions of store::ManagedObject.
 * Getters read the attribute by key, and setters first pass the value through a converter that
 * turns an absent one into an empty store::Value. The key is the sole link between an accessor and
 * the schema, so it has to match the name registered in the class's describe().
 */
#pragma once
// Accessor helpers of the entity classes: typed getters and setters over the stored attributes.
// An empty (null) QString, an absent number or date is stored as nothing.

#include "store/persistence/ManagedObject.h"
#include "store/persistence/Value.h"

#include <optional>

namespace qv::entity {

// Null and empty differ here: QString() is stored as no value, while QStringLiteral("") is stored
// as an empty text.
inline store::Value text(const QString& value)
{
    return value.isNull() ? store::Value() : store::Value(value);
}
// Tests for presence, not for zero, so 0.0 stays a stored number.
inline store::Value number(std::optional<double> value)
{
    return value ? store::Value(*value) : store::Value();
}
inline store::Value integer(std::optional<qint64> value)
{
    return value ? store::Value(*value) : store::Value();
}
inline store::Value date(std::optional<store::Timestamp> value)
{
    return value ? store::Value(*value) : store::Value();
}

} // namespace qv::entity

// The key has to be a string literal, because u"" key relies on adjacent literals joining into one
// UTF-16 literal.
#define QV_STRING_ATTRIBUTE(getter, setter, key)                                                             \
    QString getter() const { return stringValue(u"" key); }                                                  \
    void setter(const QString& value) { setValue(u"" key, ::qv::entity::text(value)); }

#define QV_DOUBLE_ATTRIBUTE(getter, setter, key)                                                             \
    std::optional<double> getter() const { return doubleValue(u"" key); }                                    \
    void setter(std::optional<double> value) { setValue(u"" key, ::qv::entity::number(value)); }

#define QV_DATE_ATTRIBUTE(getter, setter, key)                                                               \
    std::optional<store::Timestamp> getter() const { return dateValue(u"" key); }                            \
    void setter(std::optional<store::Timestamp> value) { setValue(u"" key, ::qv::entity::date(value)); }

// Takes a plain bool, so the setter stores true or false and cannot put the attribute back to no
// value.
#define QV_BOOL_ATTRIBUTE(getter, setter, key)                                                               \
    bool getter() const { return boolValue(u"" key); }                                                       \
    void setter(bool value) { setValue(u"" key, store::Value(value)); }

// Declares a to-one relationship's accessors; QV_DEFINE_TO_ONE defines them where Type is complete.
#define QV_TO_ONE(Type, getter, setter, key)                                                                 \
    std::shared_ptr<Type> getter() const;                                                                    \
    void setter(const std::shared_ptr<Type>& value);

// Belongs in one source file, as these definitions are not inline. The key counts here and not in
// QV_TO_ONE, whose declarations ignore it, so the compiler does not notice when the two differ.
#define QV_DEFINE_TO_ONE(Class, Type, getter, setter, key)                                                   \
    std::shared_ptr<Type> Class::getter() const { return toOne<Type>(u"" key); }                            \
    void Class::setter(const std::shared_ptr<Type>& value) { setToOne(u"" key, value); }
