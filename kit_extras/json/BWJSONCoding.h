#pragma once
// The values a JSON keyed coder stores: strings, numbers (booleans included), QVariantMap
// dictionaries, QVariantList arrays, BWCodedSet sets, and objects that write themselves to the
// archiver and are rebuilt by a factory registered with the unarchiver.

#include <QtCore/QHash>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

class BWJSONArchiver;
class BWJSONUnarchiver;

class BWCoding {
public:
    virtual ~BWCoding() = default;
    // The type tag in the archive; letters and digits only, and none of the built-in tags.
    virtual QString codingClassName() const = 0;
    virtual void encodeWithCoder(BWJSONArchiver& coder) const = 0;
};
using BWCodingPtr = std::shared_ptr<BWCoding>;

// A set of values; equal to another holding the same elements in any order.
struct BWCodedSet {
    QVariantList elements;
    bool operator==(const BWCodedSet& other) const;
};

Q_DECLARE_METATYPE(BWCodingPtr)
Q_DECLARE_METATYPE(BWCodedSet)

// The classes an unarchiver may build, by tag. Only these: a tag from the input never picks a
// class otherwise, and an unknown tag is an error.
class BWJSONClassRegistry {
public:
    // Reads the object's own entries back (its initWithCoder); none when they do not make one.
    using Factory = std::function<BWCodingPtr(BWJSONUnarchiver& coder)>;

    // False (and no change) for a name that is not a valid tag.
    bool registerClass(const QString& className, Factory factory);
    const Factory* factoryFor(const QString& className) const;

    static bool isValidClassName(const QString& className);

private:
    QHash<QString, Factory> m_factories;
};
