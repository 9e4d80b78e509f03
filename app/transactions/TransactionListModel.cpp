/*
 * Holds the transaction list as object IDs in display order and loads the objects themselves when
 * a cell needs them. fetch and setObjectIDs replace the list in a model reset, continueObjectIDs
 * extends it, and change notifications from the context are merged in as row removals, moves and
 * insertions, so that selections survive. The last predicate and sort order are kept, because
 * notifications and the all-rows readers fetch with them again. The ID-to-row index is built on
 * demand and must be forgotten whenever the IDs change.
 */
#include "app/transactions/TransactionListModel.h"

#include "app/transactions/TransactionColumns.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/persistence/ManagedObjectContext.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

#include <algorithm>

namespace app::transactions {

namespace {
// The number of loaded transactions at which the cache is emptied before the next one goes in.
constexpr int kCacheLimit = 1024;
// Up to this many IDs are sought by scanning when no row index exists yet.
constexpr size_t kFewIDs = 8;
}

TransactionListModel::TransactionListModel(QObject* parent) : QAbstractTableModel(parent) {}

TransactionListModel::~TransactionListModel() = default;

// The old context is disconnected first, so its notifications no longer reach this model. Nothing
// is fetched here: the list stays empty until fetch or setObjectIDs fills it.
void TransactionListModel::setContext(store::ManagedObjectContext* context)
{
    if (m_context == context)
        return;
    disconnect(m_connection);
    beginResetModel();
    m_context = context;
    m_ids.clear();
    forgetRowIndex();
    m_cache.clear();
    endResetModel();
    if (m_context)
        m_connection = connect(&m_context->notifier(), &store::ContextNotifier::objectsDidChange, this,
                               &TransactionListModel::handleObjectsDidChange);
    emit contentChanged();
}

// The IDs are fetched before the reset begins, so views are not left waiting inside it. A failed
// fetch empties the list and returns false; without a context the list is also empty, but the
// result is true. Predicate and sorts are kept in either case.
bool TransactionListModel::fetch(const std::optional<store::Predicate>& predicate,
                                 const std::vector<store::SortDescriptor>& sorts)
{
    m_predicate = predicate;
    m_sorts = sorts;
    std::vector<qint64> ids;
    bool ok = true;
    if (m_context) {
        store::FetchRequest request(QString::fromUtf8(QVPayPalTransaction::entityName), predicate, sorts);
        auto r = m_context->fetchObjectIDs(request);
        if (r)
            ids = std::move(r.value());
        else
            ok = false;
    }
    beginResetModel();
    m_ids = std::move(ids);
    m_cache.clear();
    forgetRowIndex();
    endResetModel();
    emit contentChanged();
    return ok;
}

// Takes a list the caller already has. It should be the result of this predicate and sort order,
// since the next notification may fetch with them and merge the difference.
void TransactionListModel::setObjectIDs(std::vector<qint64> ids, const std::optional<store::Predicate>& predicate,
                                        const std::vector<store::SortDescriptor>& sorts)
{
    m_predicate = predicate;
    m_sorts = sorts;
    beginResetModel();
    m_ids = std::move(ids);
    m_cache.clear();
    forgetRowIndex();
    endResetModel();
    emit contentChanged();
}

// Accepts a list that begins with the current one, and adds the rest as new rows without a reset.
// With [7, 3] shown, [7, 3, 9, 4] inserts rows 2 to 3, while [7, 9, 3] returns false and changes
// nothing, so the caller has to replace the list instead.
bool TransactionListModel::continueObjectIDs(std::vector<qint64> ids)
{
    if (ids.size() < m_ids.size() || !std::equal(m_ids.begin(), m_ids.end(), ids.begin()))
        return false;
    if (ids.size() > m_ids.size()) {
        beginInsertRows({}, int(m_ids.size()), int(ids.size()) - 1);
        m_ids = std::move(ids);
        forgetRowIndex();
        endInsertRows();
    }
    // Counted here as well, so the generation also advances when the list was the same and no row
    // was added.
    ++m_generation;
    emit contentChanged();
    return true;
}

// Must follow every change of m_ids; otherwise rowOfObjectID would answer from the old order. The
// next lookup builds the index again.
void TransactionListModel::forgetRowIndex()
{
    ++m_generation;
    m_rowOfID.clear();
    m_rowIndexBuilt = false;
}

int TransactionListModel::rowOfObjectID(qint64 id) const
{
    if (!m_rowIndexBuilt) {
        m_rowOfID.build(m_ids);
        m_rowIndexBuilt = true;
    }
    return m_rowOfID.rowOf(id);
}

std::vector<int> TransactionListModel::rowsOfObjectIDs(const std::vector<qint64>& ids) const
{
    std::vector<int> rows(ids.size(), -1);
    // An index that already exists is used for any number of IDs. The result runs parallel to the
    // input, with -1 where an ID is not in the list.
    if (m_rowIndexBuilt || ids.size() > kFewIDs) {
        for (size_t k = 0; k < ids.size(); ++k)
            rows[k] = rowOfObjectID(ids[k]);
        return rows;
    }
    // A few IDs (the selection kept while typing) are sought through the list, without indexing
    // every row of it.
    for (size_t k = 0; k < ids.size(); ++k)
        if (const auto it = std::find(m_ids.begin(), m_ids.end(), ids[k]); it != m_ids.end())
            rows[k] = int(it - m_ids.begin());
    return rows;
}

// Returns null without a context, for a row out of range, and when the object is gone or can't be
// read. A failure is not cached, so the next call tries again.
std::shared_ptr<QVPayPalTransaction> TransactionListModel::transactionAtRow(int row) const
{
    if (!m_context || row < 0 || size_t(row) >= m_ids.size())
        return nullptr;
    const qint64 id = m_ids[size_t(row)];
    if (auto it = m_cache.constFind(id); it != m_cache.constEnd())
        return *it;
    const store::EntityDescription* entity = m_context->model().entity(u"QVPayPalTransaction");
    auto r = m_context->existingObject(*entity, id);
    if (!r || !r.value())
        return nullptr;
    auto transaction = std::static_pointer_cast<QVPayPalTransaction>(r.value());
    // The cache is emptied as a whole rather than by age; visible rows are simply loaded again.
    // Transactions already handed out stay alive through their shared pointers.
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    m_cache.insert(id, transaction);
    return transaction;
}

// Fetches anew with the kept predicate and sorts instead of going through m_ids and the cache, and
// readAlong names the related records to prefetch. A failed fetch looks like an empty list.
std::vector<std::shared_ptr<QVPayPalTransaction>> TransactionListModel::allTransactions(const QStringList& readAlong) const
{
    std::vector<std::shared_ptr<QVPayPalTransaction>> out;
    if (!m_context)
        return out;
    store::FetchRequest request(QString::fromUtf8(QVPayPalTransaction::entityName), m_predicate, m_sorts);
    request.prefetchKeyPaths = readAlong;
    if (auto r = m_context->fetch<QVPayPalTransaction>(request))
        out = std::move(r.value());
    return out;
}

QVCSVTransactionIDs TransactionListModel::allObjectIDs() const
{
    if (!m_context)
        return {};
    auto ids = m_context->fetchObjectIDs(
        store::FetchRequest(QString::fromUtf8(QVPayPalTransaction::entityName), m_predicate, m_sorts));
    if (!ids)
        return QVCSVTransactionIDs(m_context, {});
    return QVCSVTransactionIDs(m_context, std::move(ids.value()));
}

int TransactionListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_ids.size());
}

int TransactionListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TransactionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_ids.size()))
        return {};
    if (role == ObjectIDRole)
        return m_ids[size_t(index.row())];
    // Views ask for many roles per cell, such as font and check state. Those not served are turned
    // away here, before a transaction is loaded for them; the object ID and the alignment don't
    // load one either.
    if (role != Qt::DisplayRole && role != TwoLinesRole && role != Qt::DecorationRole && role != CellColorRole &&
        role != Qt::ToolTipRole && role != Qt::TextAlignmentRole)
        return {};
    const ColumnInfo& info = columnInfo(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(info.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    const auto t = transactionAtRow(index.row());
    if (!t)
        return {};
    if (role == CellColorRole)
        return int(info.column == Column::Amount ? t->directionColor() : t->otherCellsColor());
    // The status column has an image and a description but no two-line value, so TwoLinesRole gets
    // nothing here.
    if (info.column == Column::Status) {
        if (role == Qt::DecorationRole)
            return t->statusImage();
        if (role == Qt::ToolTipRole || role == Qt::DisplayRole)
            return t->statusDescription();
        return {};
    }
    if (role == Qt::DecorationRole)
        return {};
    // Stays default-constructed when the transaction has no payer or no receiver.
    QVTwoLinesData value;
    switch (info.column) {
    case Column::Payer:
        if (auto payer = t->payer())
            value = payer->twoLineDescription();
        break;
    case Column::Date: value = t->twoLineDate(); break;
    case Column::Receiver:
        if (auto receiver = t->receiver())
            value = receiver->twoLineDescription();
        break;
    case Column::Amount: value = t->twoLineAmount(); break;
    case Column::Items: value = t->twoLineItems(); break;
    case Column::Status: break;
    }
    if (role == TwoLinesRole)
        return QVariant::fromValue(value);
    // The tooltip shows both lines, or the first alone when the second is empty, so no stray line
    // break appears. Display text is the first line.
    if (role == Qt::ToolTipRole)
        return value.second().isEmpty() ? value.first() : value.first() + QLatin1Char('\n') + value.second();
    return value.first();
}

QVariant TransactionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    const ColumnInfo& info = columnInfo(section);
    if (role == Qt::DisplayRole)
        return QCoreApplication::translate("TransactionList", info.title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(info.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

// Decides whether the list has to be fetched again. Any insertion or deletion forces it, whatever
// the entity; an update does so when a predicate or a sort order is set.
void TransactionListModel::handleObjectsDidChange(const store::ChangedObjects& changes)
{
    if (!m_context)
        return;
    QSet<qint64> updated;
    bool listMayChange = !changes.inserted.empty() || !changes.deleted.empty();
    for (const auto& o : changes.updated) {
        if (o->entity().name() == QLatin1String(QVPayPalTransaction::entityName))
            updated.insert(o->objectID());
        // A change of a related record (payer, amount, note) may change what the predicate or the
        // order selects, as may a changed transaction.
        listMayChange = listMayChange || m_predicate || !m_sorts.empty();
    }
    // Dropped before the rows are announced as changed, so that the repaint reads the objects from
    // the context again.
    for (const auto& o : changes.updated)
        m_cache.remove(o->objectID());
    // With the same IDs passed in, applyObjectIDs moves no row and just announces the updated
    // ones.
    if (!listMayChange) {
        applyObjectIDs(m_ids, updated);
        return;
    }
    store::FetchRequest request(QString::fromUtf8(QVPayPalTransaction::entityName), m_predicate, m_sorts);
    auto r = m_context->fetchObjectIDs(request);
    // A failed fetch counts as an empty result, so every row is removed, as fetch() also leaves an
    // empty list.
    applyObjectIDs(r ? std::move(r.value()) : std::vector<qint64>{}, updated);
}

// Turns the current list into the new one in three steps: remove, reorder, insert. From [1, 2, 3,
// 4] to [4, 5, 1, 3], row 1 is removed, [1, 3, 4] becomes [4, 1, 3] in a layout change, and 5 is
// inserted at row 1. Views thus keep selection and scroll position, which a reset would lose.
void TransactionListModel::applyObjectIDs(std::vector<qint64> ids, const QSet<qint64>& updated)
{
    const QSet<qint64> keep(ids.begin(), ids.end());
    // Rows that left the list, removed from the bottom up in runs.
    for (int row = int(m_ids.size()) - 1; row >= 0;) {
        if (keep.contains(m_ids[size_t(row)])) {
            --row;
            continue;
        }
        // Extends the run upwards. With 2 and 3 leaving [1, 2, 3, 4], the run found at row 2 grows
        // to rows 1 to 2 and goes in one removal. Working from the bottom keeps the row numbers
        // above it valid.
        int first = row;
        while (first > 0 && !keep.contains(m_ids[size_t(first - 1)]))
            --first;
        beginRemoveRows({}, first, row);
        // The cache entries go before the erase, while m_ids still names the rows of the run.
        for (int r = first; r <= row; ++r)
            m_cache.remove(m_ids[size_t(r)]);
        m_ids.erase(m_ids.begin() + first, m_ids.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    // New rows, inserted at their place among those kept.
    const QSet<qint64> present(m_ids.begin(), m_ids.end());
    std::vector<qint64> keptInNewOrder;
    keptInNewOrder.reserve(m_ids.size());
    for (qint64 id : ids)
        if (present.contains(id))
            keptInNewOrder.push_back(id);
    if (keptInNewOrder != m_ids) {
        // The kept rows changed their order: one layout change.
        emit layoutAboutToBeChanged();
        // Persistent indexes, which selections rest on, are remembered by object ID because their
        // row numbers are about to change.
        const QModelIndexList before = persistentIndexList();
        std::vector<qint64> idsBefore;
        for (const QModelIndex& index : before)
            idsBefore.push_back(index.row() < int(m_ids.size()) ? m_ids[size_t(index.row())] : 0);
        m_ids = keptInNewOrder;
        // The lookups below need the new order; an index built earlier would return the old rows.
        forgetRowIndex();
        QModelIndexList after;
        for (size_t k = 0; k < idsBefore.size(); ++k) {
            const int row = rowOfObjectID(idsBefore[k]);
            after << (row < 0 ? QModelIndex() : createIndex(row, before[qsizetype(k)].column()));
        }
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }
    // The kept rows are now in the new order, so the first mismatch at i starts a run of new IDs
    // reaching up to the next kept one. Each run is one insertion, after which both lists agree up
    // to j.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i < m_ids.size() && m_ids[i] == ids[i])
            continue;
        size_t j = i;
        while (j < ids.size() && !present.contains(ids[j]))
            ++j;
        beginInsertRows({}, int(i), int(j - 1));
        m_ids.insert(m_ids.begin() + qsizetype(i), ids.begin() + qsizetype(i), ids.begin() + qsizetype(j));
        endInsertRows();
        i = j - 1;
    }
    // Removals and insertions have shifted rows, so the index is renewed before the updated IDs
    // are looked up.
    forgetRowIndex();
    for (qint64 id : updated) {
        const int row = rowOfObjectID(id);
        // An updated transaction that the predicate no longer selects has no row and is passed
        // over.
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
    }
    emit contentChanged();
}

} // namespace app::transactions
