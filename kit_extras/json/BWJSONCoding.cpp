/*
 * Compares coded sets without regard to order, and keeps the table that maps class tags to
 * factories. The archiver and registerClass share isValidClassName, so both sides accept the same
 * names.
 */
#include "kit_extras/json/BWJSONCoding.h"

#include <QtCore/QRegularExpression>

bool BWCodedSet::operator==(const BWCodedSet& other) const
{
    if (elements.size() != other.elements.size())
        return false;
    // Each match is removed from the copy, so duplicates count: {1, 1, 2} differs from {1, 2, 2},
    // because the second 1 finds no partner.
    QVariantList rest = other.elements;
    for (const QVariant& element : elements) {
        const qsizetype at = rest.indexOf(element);
        if (at < 0)
            return false;
        rest.removeAt(at);
    }
    return true;
}

bool BWJSONClassRegistry::isValidClassName(const QString& className)
{
    // No underscore is allowed, since it separates the tag from the key.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    static const QStringList builtIn{QStringLiteral("str"), QStringLiteral("num"), QStringLiteral("dict"),
                                     QStringLiteral("arr"), QStringLiteral("set")};
    return pattern.match(className).hasMatch() && !builtIn.contains(className);
}

bool BWJSONClassRegistry::registerClass(const QString& className, Factory factory)
{
    if (!isValidClassName(className) || !factory)
        return false;
    // Registering a name again replaces its earlier factory.
    m_factories.insert(className, std::move(factory));
    return true;
}

const BWJSONClassRegistry::Factory* BWJSONClassRegistry::factoryFor(const QString& className) const
{
    const auto it = m_factories.constFind(className);
    // Points into the hash, so it must not be kept across a later registration.
    return it == m_factories.constEnd() ? nullptr : &it.value();
}
