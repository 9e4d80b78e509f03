/*
 * Presents one of the two column lists of a shared QVCSVColumnChoice as a checkable table that is
 * reordered by dragging. The model holds no copy: every read goes through entries() to the list
 * its kind selects, and edits are written back to the choice. A drag travels as row numbers in
 * text, which are checked again at the drop before a row moves. Changed check boxes and completed
 * moves end in columnsChanged().
 */
#include "app/csv/QVCSVColumnListModel.h"

#include <QtCore/QMimeData>

#include <algorithm>

const QString QVCSVColumnListModel::kPrivatePropertiesTableViewDataType =
    QStringLiteral("kPrivatePropertiesTableViewDataType");
const QString QVCSVColumnListModel::kPrivateItemPropertiesTableViewDataType =
    QStringLiteral("kPrivateItemPropertiesTableViewDataType");

// The choice is held by reference and must outlive the model.
QVCSVColumnListModel::QVCSVColumnListModel(QVCSVColumnChoice& choice, Kind kind, QObject* parent)
    : QAbstractListModel(parent), m_choice(choice), m_kind(kind)
{
}

QString QVCSVColumnListModel::privateDataType() const
{
    return m_kind == Kind::Properties ? kPrivatePropertiesTableViewDataType : kPrivateItemPropertiesTableViewDataType;
}

const QVCSVColumnChoice::Entries& QVCSVColumnListModel::entries() const
{
    return m_kind == Kind::Properties ? m_choice.allProperties() : m_choice.allItemProperties();
}

void QVCSVColumnListModel::setEntries(QVCSVColumnChoice::Entries list)
{
    if (m_kind == Kind::Properties)
        m_choice.setAllProperties(std::move(list));
    else
        m_choice.setAllItemProperties(std::move(list));
}

void QVCSVColumnListModel::reload()
{
    // Nothing is loaded between the two calls, since rows are read live from the choice; the reset
    // makes attached views drop their old indexes and read again.
    beginResetModel();
    endResetModel();
}

int QVCSVColumnListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, which is a row, has no children.
    return parent.isValid() ? 0 : int(entries().size());
}

QVariant QVCSVColumnListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QVCSVColumnEntry& entry = entries().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return entry.description;
    case Qt::CheckStateRole:
        return entry.enabled ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool QVCSVColumnListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::CheckStateRole)
        return false;
    // Only a full check enables the column; a partially checked value counts as off.
    const bool enabled = value.toInt() == Qt::Checked;
    // Setting the state it already has succeeds without signals, so listeners do no needless work.
    if (entries().at(index.row()).enabled == enabled)
        return true;
    if (m_kind == Kind::Properties)
        m_choice.setPropertyEnabled(index.row(), enabled);
    else
        m_choice.setItemPropertyEnabled(index.row(), enabled);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit columnsChanged();
    return true;
}

Qt::ItemFlags QVCSVColumnListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area around the rows; a drop there must be allowed to
    // reach the end of the list.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Dropping onto a row is allowed: it lands above that row.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled
         | Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

QStringList QVCSVColumnListModel::mimeTypes() const
{
    return {privateDataType()};
}

QMimeData* QVCSVColumnListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    }
    if (rows.isEmpty())
        return nullptr;
    // Indexes may arrive in any order: rows 3 and 1 are written as "1,3".
    std::sort(rows.begin(), rows.end());
    QByteArrayList parts;
    for (int row : rows)
        parts.append(QByteArray::number(row));
    auto* data = new QMimeData;
    data->setData(privateDataType(), parts.join(','));
    return data;
}

std::vector<int> QVCSVColumnListModel::draggedRows(const QMimeData* data) const
{
    std::vector<int> rows;
    if (!data || !data->hasFormat(privateDataType()))
        return rows;
    const int count = rowCount();
    // One bad part rejects the whole payload: with four rows, "1,7" gives no rows at all. An empty
    // payload splits into one empty part, which is no number, and is rejected too.
    for (const QByteArray& part : data->data(privateDataType()).split(',')) {
        bool ok = false;
        const int row = part.toInt(&ok);
        // The payload comes from a drag and may be stale or foreign: only rows of this list count.
        if (!ok || row < 0 || row >= count)
            return {};
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool QVCSVColumnListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                           const QModelIndex&) const
{
    return (action == Qt::MoveAction || action == Qt::CopyAction) && !draggedRows(data).empty();
}

bool QVCSVColumnListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                        const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // A negative row means the drop hit no gap between rows, so the place comes from the parent
    // instead.
    int proposed = row;
    if (proposed < 0)
        proposed = parent.isValid() ? parent.row() : rowCount(); // onto a row: above it; below all: last
    // The check above ensured at least one row. Only the lowest dragged row moves: "1,3" moves row
    // 1.
    const int from = draggedRows(data).front();
    // The target is a gap counted with the dragged row still in place, as beginMoveRows expects:
    // in A B C D, moving row 1 to gap 3 gives A C B D, so B ends at index 2.
    proposed = std::min(proposed, rowCount());
    // The move is made on a copy, so the choice itself changes only between beginMoveRows and
    // endMoveRows, as attached views require.
    QVCSVColumnChoice::Entries list = entries();
    // beginMoveRows refuses a move onto the entry's own place, where nothing changes.
    if (QVCSVColumnChoice::destinationIndex(from, proposed) == from
        || !beginMoveRows({}, from, from, {}, proposed))
        return true;
    QVCSVColumnChoice::moveEntry(list, from, proposed);
    setEntries(std::move(list));
    endMoveRows();
    // Sent after endMoveRows, so a listener that reads the model finds the move finished.
    emit columnsChanged();
    // The model has no removeRows(), so the view's clean-up after a move drag removes nothing.
    return true;
}
