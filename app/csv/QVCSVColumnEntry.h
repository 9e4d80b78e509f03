#pragma once
// One column of the CSV export as the user chose it: what to read (a key path from the transaction,
// or for an item column the key inside one payment item), the header text and whether it is written.
// Kept in the user defaults as a list of dictionaries {"keyPath", "description", "enabled"}.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <optional>

struct QVCSVColumnEntry {
    QString keyPath;
    QString description;
    bool enabled = true;

    bool operator==(const QVCSVColumnEntry&) const = default;

    QVariantMap toVariantMap() const;
    // A dictionary without "enabled" gives a disabled entry; a non-string key path gives an empty one.
    static QVCSVColumnEntry fromVariantMap(const QVariantMap& map);
};

using QVCSVColumnEntryList = QList<QVCSVColumnEntry>;

// The header of an item column in item group `number` (counted from 1): the strings-table text of
// its description, a blank and the number. The file's header line and the preview both show this.
QString itemColumnHeader(const QVCSVColumnEntry& entry, quint64 number);

QVariantList variantListFromColumnEntries(const QVCSVColumnEntryList& entries);
// The entries of a stored list; nothing when the value is not a list. Elements that are not
// dictionaries or have no key path are left out.
std::optional<QVCSVColumnEntryList> columnEntriesFromVariant(const QVariant& value);
