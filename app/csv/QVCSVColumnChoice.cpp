/*
 * Holds the column lists while they are edited and makes CSV writers from them. The stored lists
 * are loaded first and then merged with what the transactions offer; loading after that would
 * replace the merged lists with the stored ones. The two lists follow different rules: the
 * property list keeps the user's order, the item list takes the catalogue's. Separator and item
 * count settings are read from the user defaults at each use, while the only-unexported choice
 * lives here until it is saved. The largest item count is worked out on demand and cached until
 * the next preparation.
 */
#include "app/csv/QVCSVColumnChoice.h"

#include "platform/UserDefaults.h"
#include "store/entities/QVPayPalTransaction.h"

#include <algorithm>

// Only a reference is kept, so the defaults have to outlive this object.
QVCSVColumnChoice::QVCSVColumnChoice(platform::UserDefaults& defaults) : m_defaults(defaults) {}

std::optional<QVCSVColumnChoice::Entries> QVCSVColumnChoice::propertiesForDefaultKey(
    const platform::UserDefaults& defaults, const QString& key)
{
    return columnEntriesFromVariant(defaults.objectForKey(key));
}

void QVCSVColumnChoice::loadFromUserDefaults()
{
    // With nothing stored the list starts empty, and the merge in prepareWithTransactions then
    // adds the whole catalogue, enabled.
    m_allProperties = propertiesForDefaultKey(m_defaults, kQVPropertiesDefaultKey).value_or(Entries{});
    m_allItemProperties = propertiesForDefaultKey(m_defaults, kQVItemPropertiesDefaultKey).value_or(Entries{});
    m_exportOnlyUnexported = m_defaults.boolForKey(kQVExportOnlyUnexportedKey);
}

void QVCSVColumnChoice::saveValuesAsUserDefaults() const
{
    m_defaults.setObject(kQVPropertiesDefaultKey, variantListFromColumnEntries(m_allProperties));
    m_defaults.setObject(kQVItemPropertiesDefaultKey, variantListFromColumnEntries(m_allItemProperties));
    m_defaults.setBool(kQVExportOnlyUnexportedKey, m_exportOnlyUnexported);
    m_defaults.synchronize();
}

void QVCSVColumnChoice::prepareWithTransactions(Transactions transactions)
{
    m_transactions = std::move(transactions);
    // The cached count belongs to the previous list.
    m_largestItemCount.reset();
    // Both catalogues stay empty when the list is empty or its first object cannot be had.
    Entries catalogue;
    Entries itemCatalogue;
    // Only the first transaction is read: the rest are not needed before a line shows them.
    if (const auto first = m_transactions.empty() ? nullptr : m_transactions.object(m_transactions[0])) {
        catalogue = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*first);
        itemCatalogue = QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*first);
    }
    // Needs no check for an empty catalogue, which leaves this list unchanged; the item merge
    // would return an empty list.
    m_allProperties = mergedProperties(m_allProperties, catalogue);
    // A first transaction without item information offers no item columns at all; that says
    // nothing about which item keys exist, so the user's item choices are kept rather than lost.
    if (!itemCatalogue.isEmpty())
        m_allItemProperties = mergedItemProperties(m_allItemProperties, itemCatalogue);
}

// For example, date (off) and name (on) merged with a catalogue of name and fee give date (off),
// name (on), fee (on).
QVCSVColumnChoice::Entries QVCSVColumnChoice::mergedProperties(const Entries& current, const Entries& catalogue)
{
    Entries result = current;
    for (const QVCSVColumnEntry& offered : catalogue) {
        const auto found = std::find_if(current.cbegin(), current.cend(), [&](const QVCSVColumnEntry& entry) {
            return entry.keyPath == offered.keyPath;
        });
        if (found == current.cend()) {
            QVCSVColumnEntry added = offered;
            added.enabled = true;
            result.append(added);
        } else if (found->description != offered.description) {
            // The index found in current also fits result, which began as a copy and has only
            // grown at its end.
            result[found - current.cbegin()].description = offered.description;
        }
    }
    return result;
}

// For example, b (off) and x (on) merged with a catalogue of a and b give a (on), b (off); x is
// dropped.
QVCSVColumnChoice::Entries QVCSVColumnChoice::mergedItemProperties(const Entries& current, const Entries& catalogue)
{
    Entries result;
    result.reserve(catalogue.size());
    for (const QVCSVColumnEntry& offered : catalogue) {
        QVCSVColumnEntry entry = offered;
        const auto found = std::find_if(current.cbegin(), current.cend(), [&](const QVCSVColumnEntry& kept) {
            return kept.keyPath == offered.keyPath;
        });
        entry.enabled = found == current.cend() ? true : found->enabled;
        result.append(entry);
    }
    return result;
}

// In a list of four, row 1 dropped before row 3 ends at index 2, since taking it out shifts the
// later rows up by one. Dropped before row 1 or 2 it stays where it is, and the result is false.
bool QVCSVColumnChoice::moveEntry(Entries& entries, int firstDraggedRow, int proposedRow)
{
    const int count = int(entries.size());
    if (firstDraggedRow < 0 || firstDraggedRow >= count || proposedRow < 0)
        return false;
    // Capping the proposed row at the count keeps the target inside the list, as QList::move
    // requires: with four rows, a drop at 9 becomes 4 and then index 3.
    const int to = destinationIndex(firstDraggedRow, std::min(proposedRow, count));
    if (to == firstDraggedRow)
        return false;
    entries.move(firstDraggedRow, to);
    return true;
}

void QVCSVColumnChoice::setPropertyEnabled(int row, bool enabled)
{
    // A row outside the list is ignored.
    if (row >= 0 && row < m_allProperties.size())
        m_allProperties[row].enabled = enabled;
}

void QVCSVColumnChoice::setItemPropertyEnabled(int row, bool enabled)
{
    if (row >= 0 && row < m_allItemProperties.size())
        m_allItemProperties[row].enabled = enabled;
}

QVCSVExportSettings QVCSVColumnChoice::exportSettings() const
{
    QVCSVExportSettings settings = QVCSVExportSettings::fromUserDefaults(m_defaults);
    // OK stores the choice; until then the export and the preview follow the window.
    settings.exportOnlyUnexported = m_exportOnlyUnexported;
    return settings;
}

quint64 QVCSVColumnChoice::itemCount() const
{
    // The writer's count, so the preview shows the groups (and the bounds) the file will have.
    const QVCSVExportSettings settings = exportSettings();
    // A fixed count does not depend on the transactions, so a writer with empty lists is enough to
    // get it.
    if (settings.fixedItemCount)
        return QVCSVExport({}, {}, {}, settings).itemCount();
    // Finding the largest count may mean going through the whole list, so the result is kept; the
    // member is mutable because this method is const.
    if (!m_largestItemCount)
        m_largestItemCount = QVCSVExport({}, {}, m_transactions, settings).itemCount();
    return *m_largestItemCount;
}

std::unique_ptr<QVCSVExport> QVCSVColumnChoice::makeExport() const
{
    // Both lists go in whole, disabled entries included; the writer sees their flags.
    return std::make_unique<QVCSVExport>(m_allProperties, m_allItemProperties, m_transactions, exportSettings());
}

std::unique_ptr<QVCSVExport> QVCSVColumnChoice::makePreviewExport() const
{
    // Changes a local copy only. If the largest count is 3, the preview is told to use a fixed 3,
    // which gives the same column groups as the real export without another count, and the user's
    // stored setting stays as it is.
    QVCSVExportSettings settings = exportSettings();
    settings.fixedCount = qint64(itemCount());
    settings.fixedItemCount = true;
    return std::make_unique<QVCSVExport>(m_allProperties, m_allItemProperties, m_transactions, settings);
}
