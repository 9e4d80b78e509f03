/*
 * Turns column entries into the dictionaries kept in the user defaults and back, and builds the
 * numbered header of an item column. Both directions share the three key constants. Reading is
 * tolerant: an unusable element is skipped without failing the rest, and only a value that is no
 * list at all gives nothing.
 */
#include "app/csv/QVCSVColumnEntry.h"

#include "store/entities/Localized.h"

namespace {
const QString kKeyPath = QStringLiteral("keyPath");
const QString kDescription = QStringLiteral("description");
const QString kEnabled = QStringLiteral("enabled");
} // namespace

QVariantMap QVCSVColumnEntry::toVariantMap() const
{
    return {{kKeyPath, keyPath}, {kDescription, description}, {kEnabled, enabled}};
}

QVCSVColumnEntry QVCSVColumnEntry::fromVariantMap(const QVariantMap& map)
{
    QVCSVColumnEntry entry;
    const QVariant keyPath = map.value(kKeyPath);
    // The type is checked first because toString() would also turn a number into text and pass it
    // off as a key path.
    if (keyPath.typeId() == QMetaType::QString)
        entry.keyPath = keyPath.toString();
    const QVariant description = map.value(kDescription);
    if (description.typeId() == QMetaType::QString)
        entry.description = description.toString();
    const QVariant enabled = map.value(kEnabled);
    entry.enabled = enabled.isValid() && enabled.toBool();
    return entry;
}

QVariantList variantListFromColumnEntries(const QVCSVColumnEntryList& entries)
{
    QVariantList list;
    list.reserve(entries.size());
    for (const QVCSVColumnEntry& entry : entries)
        list.append(entry.toVariantMap());
    return list;
}

std::optional<QVCSVColumnEntryList> columnEntriesFromVariant(const QVariant& value)
{
    // A string list is accepted too, but its elements are not dictionaries, so it gives an empty
    // list, not nullopt.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    QVCSVColumnEntryList entries;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        QVCSVColumnEntry entry = QVCSVColumnEntry::fromVariantMap(element.toMap());
        if (!entry.keyPath.isEmpty())
            entries.append(std::move(entry));
    }
    return entries;
}

QString itemColumnHeader(const QVCSVColumnEntry& entry, quint64 number)
{
    // With the localized text "Qty" and number 2 the header is "Qty 2".
    return qv::localized(entry.description) + u' ' + QString::number(number);
}
