#pragma once
// The transaction table's model: the IDs of the listed transactions in order, fetched in one query;
// objects and cell values are built only for the rows a view asks for. After a save it updates the
// rows concerned (removes deleted ones, refreshes changed ones, places new ones) instead of resetting.

#include "app/csv/QVCSVTransactionIDs.h"
#include "app/transactions/ObjectRowIndex.h"
#include "store/persistence/ContextNotifier.h"
#include "store/persistence/FetchRequest.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>

#include <memory>
#include <optional>
#include <vector>

namespace store {
class ManagedObjectContext;
}
class QVPayPalTransaction;

namespace app::transactions {

enum Role {
    TwoLinesRole = Qt::UserRole + 1, // QVTwoLinesData of the cell
    CellColorRole,                   // int of qv::transaction::CellColor
    ObjectIDRole,                    // qint64 record ID
};

class TransactionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TransactionListModel(QObject* parent = nullptr);
    ~TransactionListModel() override;

    // The context listed from; the model follows its saves. Null: an empty list.
    void setContext(store::ManagedObjectContext* context);
    store::ManagedObjectContext* context() const { return m_context; }

    // Fetches the IDs for the predicate and order (a reset of the list). False when the fetch failed;
    // the list is then empty.
    bool fetch(const std::optional<store::Predicate>& predicate, const std::vector<store::SortDescriptor>& sorts);
    // Shows IDs found another way (already in the order of sorts) as the result of the predicate;
    // later saves update them as they would a fetch of it.
    void setObjectIDs(std::vector<qint64> ids, const std::optional<store::Predicate>& predicate,
                      const std::vector<store::SortDescriptor>& sorts);
    const std::optional<store::Predicate>& predicate() const { return m_predicate; }
    const std::vector<store::SortDescriptor>& sortDescriptors() const { return m_sorts; }

    // The list's rows continued: ids begins with the listed IDs and its other rows are added at the end
    // (selection and scroll position stay). False, changing nothing, when it does not begin so.
    bool continueObjectIDs(std::vector<qint64> ids);
    // Changes whenever the listed IDs are replaced or updated, so that a continuation can tell that
    // its start is still what is listed.
    quint64 generation() const { return m_generation; }

    const std::vector<qint64>& objectIDs() const { return m_ids; }
    int rowOfObjectID(qint64 id) const;
    // The rows of these IDs (-1 for one not listed), in their order.
    std::vector<int> rowsOfObjectIDs(const std::vector<qint64>& ids) const;
    std::shared_ptr<QVPayPalTransaction> transactionAtRow(int row) const;
    // Every listed transaction (builds them all; used for summaries), with the related objects on
    // readAlong read in the same go.
    std::vector<std::shared_ptr<QVPayPalTransaction>> allTransactions(const QStringList& readAlong = {}) const;
    // The IDs of the same transactions, without building them (the whole list even while only its
    // first screen is listed).
    QVCSVTransactionIDs allObjectIDs() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // After fetch() and after every row update.
    void contentChanged();

private:
    void handleObjectsDidChange(const store::ChangedObjects& changes);
    void applyObjectIDs(std::vector<qint64> ids, const QSet<qint64>& updated);
    void forgetRowIndex();

    store::ManagedObjectContext* m_context = nullptr;
    QMetaObject::Connection m_connection;
    std::optional<store::Predicate> m_predicate;
    std::vector<store::SortDescriptor> m_sorts;
    std::vector<qint64> m_ids;
    quint64 m_generation = 0;
    // Built when first asked for: a list of a million rows is shown without it.
    mutable ObjectRowIndex m_rowOfID;
    mutable bool m_rowIndexBuilt = false;
    // Objects of recently painted rows; bounded so a scroll through 100,000 rows does not keep them all.
    mutable QHash<qint64, std::shared_ptr<QVPayPalTransaction>> m_cache;
};

} // namespace app::transactions
