#pragma once
// What the column chooser edits, without a window: the two column lists, their merge with the
// catalogue of the prepared transactions, their order, the only-unexported choice and the user
// defaults they are loaded from and saved to.

#include "app/csv/QVCSVExport.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

class QVPayPalTransaction;

namespace platform {
class UserDefaults;
}

class QVCSVColumnChoice {
public:
    using Entries = QVCSVColumnEntryList;
    using Transactions = QVCSVTransactionIDs;

    explicit QVCSVColumnChoice(platform::UserDefaults& defaults);

    // The stored entries under the key, or nothing when none are stored. Elements that are not
    // dictionaries with a key path are skipped; a missing "enabled" reads as off.
    static std::optional<Entries> propertiesForDefaultKey(const platform::UserDefaults& defaults,
                                                          const QString& key);

    // Takes the lists and the only-unexported choice from the user defaults.
    void loadFromUserDefaults();
    // Stores both lists and the only-unexported choice.
    void saveValuesAsUserDefaults() const;

    // Merges both lists with the catalogue of the list's first transaction and keeps the list.
    // Without an item catalogue (no transaction, or no item information) the item list stays.
    void prepareWithTransactions(Transactions transactions);

    // The user's order and choices stay; catalogue entries new to the list come last, enabled;
    // entries the catalogue no longer offers stay where they are; changed descriptions are taken.
    static Entries mergedProperties(const Entries& current, const Entries& catalogue);
    // Catalogue order; an entry the list already had keeps its "enabled" flag; the others are dropped.
    static Entries mergedItemProperties(const Entries& current, const Entries& catalogue);

    // Moves the first of the dragged rows so that it lands before the proposed row (a proposed row
    // past the end lands last). False when nothing moved.
    static bool moveEntry(Entries& entries, int firstDraggedRow, int proposedRow);
    // The index the entry at `from` takes when dropped before `proposedRow`.
    static int destinationIndex(int from, int proposedRow) { return from < proposedRow ? proposedRow - 1 : proposedRow; }

    const Entries& allProperties() const { return m_allProperties; }
    const Entries& allItemProperties() const { return m_allItemProperties; }
    void setAllProperties(Entries entries) { m_allProperties = std::move(entries); }
    void setAllItemProperties(Entries entries) { m_allItemProperties = std::move(entries); }
    void setPropertyEnabled(int row, bool enabled);
    void setItemPropertyEnabled(int row, bool enabled);

    const Transactions& transactions() const { return m_transactions; }

    bool exportOnlyUnexported() const { return m_exportOnlyUnexported; }
    void setExportOnlyUnexported(bool on) { m_exportOnlyUnexported = on; }

    // The separator, item-count and only-unexported choices as the user defaults hold them.
    QVCSVExportSettings exportSettings() const;
    // The number of item column groups: the fixed count, or the largest item count of the prepared
    // list (counted once per preparation).
    quint64 itemCount() const;
    // A writer over the current lists and the prepared list.
    std::unique_ptr<QVCSVExport> makeExport() const;
    // The same with the item count fixed at itemCount(), so it is not counted again.
    std::unique_ptr<QVCSVExport> makePreviewExport() const;

    platform::UserDefaults& userDefaults() const { return m_defaults; }

private:
    platform::UserDefaults& m_defaults;
    Entries m_allProperties;
    Entries m_allItemProperties;
    Transactions m_transactions;
    bool m_exportOnlyUnexported = false;
    mutable std::optional<quint64> m_largestItemCount;
};
