#pragma once
// The export's lines read straight from the store file, one query per step of transactions,
// without building their related objects. Only where the file gives exactly the line the objects
// would: the transaction saved, no unsaved change on it or on anything its line shows, and its item
// information not in memory (a set kept in memory may hold its items in another order). Main thread.

#include "app/csv/QVCSVLineBatch.h"
#include "store/persistence/RowProjection.h"

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class QVPayPalTransaction;
namespace store {
class ManagedObjectContext;
}

class QVCSVFileRows {
public:
    // Nothing when no line can come from the file: the transactions have no context, or a chosen
    // column is computed by its object's own code.
    static std::optional<QVCSVFileRows> make(qv::csv::LinePlan& plan, const QVPayPalTransaction& first);

    // Fields per row of Step::fields.
    qsizetype width() const { return m_rows.width(); }
    // Finds what unsaved changes touch; until then only the transactions' own state counts. Again
    // after events ran, which may have changed objects.
    void refresh();
    // Whether the line of transaction may be read from the file.
    bool fromFile(const QVPayPalTransaction* transaction) const;

    // The rows of transactions (all fromFile()), in order, for LineBatch::readRows.
    struct Step {
        std::vector<store::Value> fields;
        std::vector<store::Value> items;
        std::vector<std::pair<const store::Value*, qsizetype>> itemsOf; // by row
        std::vector<bool> complete; // false: without additional information (the export completes it)
    };
    store::Result<void> read(const std::vector<const QVPayPalTransaction*>& transactions, Step& step) const;

private:
    QVCSVFileRows(store::ManagedObjectContext& context, const qv::csv::LinePlan::RowLayout& layout,
                  store::RowProjection rows, std::optional<store::RowProjection> items,
                  const store::RelationshipDescription* itemInfo)
        : m_context(&context), m_layout(&layout), m_rows(std::move(rows)), m_items(std::move(items)),
          m_itemInfo(itemInfo)
    {
    }

    store::ManagedObjectContext* m_context;
    const qv::csv::LinePlan::RowLayout* m_layout;
    store::RowProjection m_rows;
    std::optional<store::RowProjection> m_items;
    const store::RelationshipDescription* m_itemInfo; // the transaction's link to its item information
    bool m_all = true;                                 // false: an unsaved change nobody can place
    std::unordered_set<const store::ManagedObject*> m_changed; // transactions with unsaved changes
    std::vector<std::shared_ptr<store::ManagedObject>> m_held; // what finding them read
};
