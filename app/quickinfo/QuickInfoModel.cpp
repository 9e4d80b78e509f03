/*
 * Serves the quick-info rows to a Qt view as a two-column table and lets a row's value be dragged
 * out as text. setRows() replaces the whole content, and display, flags and drag data all read
 * from that one vector. Rows with an empty value are shown but give nothing to drag.
 */
#include "app/quickinfo/QuickInfoModel.h"

#include <QtCore/QMimeData>
#include <QtCore/QSet>

namespace app::quickinfo {

void QuickInfoModel::setRows(std::vector<QVQuickInfoContainer> rows)
{
    // Equal rows cause no reset, which would make attached views drop their state.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString QuickInfoModel::valueAtRow(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return {};
    return m_rows[size_t(row)].value;
}

int QuickInfoModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QuickInfoModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant QuickInfoModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const QVQuickInfoContainer& row = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return index.column() == 0 ? row.name : row.value;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags QuickInfoModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Qt::ItemIsSelectable is left out on purpose, as rows cannot be selected.
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (!valueAtRow(index.row()).isEmpty())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList QuickInfoModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData* QuickInfoModel::mimeData(const QModelIndexList& indexes) const
{
    // A drag can deliver both cells of a row as separate indexes; the set reduces them to one row.
    QSet<int> rows;
    for (const QModelIndex& i : indexes)
        rows.insert(i.row());
    if (rows.size() != 1)
        return nullptr;
    const QString value = valueAtRow(*rows.begin());
    if (value.isEmpty())
        return nullptr;
    // Qt's drag code takes ownership of the returned object.
    auto* data = new QMimeData;
    data->setText(value);
    return data;
}

} // namespace app::quickinfo
