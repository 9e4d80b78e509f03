/*
 * Presents the lines of the CSV export as a table, formed row by row on demand. A call to data()
 * goes through fieldsOfRow(), which has the writer make the whole line, splits it at the separator
 * and caches the pieces under the row number. Because a row number says nothing about filter or
 * columns, whatever changes either empties the cache inside a model reset. Until recreateColumns()
 * has supplied columns and a writer, there are no cells to show.
 */
#include "app/csv/QVCSVPreviewModel.h"

#include "store/entities/QVPayPalTransaction.h"

namespace {
// Enough for several screens of rows; each holds one line split into its fields.
constexpr int kCachedLines = 400;
}

// Lines are inserted at QCache's default cost of 1, so the limit counts lines, not bytes.
QVCSVPreviewModel::QVCSVPreviewModel(QObject* parent) : QAbstractTableModel(parent), m_lines(kCachedLines) {}

QVCSVPreviewModel::~QVCSVPreviewModel() = default;

void QVCSVPreviewModel::recreateColumns(const QVCSVColumnChoice& choice)
{
    beginResetModel();
    m_lines.clear();
    m_columns.clear();
    // Cells are matched to columns by position alone, so this order (transaction columns, then the
    // enabled item keys group by group) must be that of the fields in the writer's line.
    for (const QVCSVColumnEntry& entry : choice.allProperties()) {
        if (entry.enabled)
            m_columns.push_back({entry.keyPath, entry.description, entry.keyPath});
    }
    m_itemCount = choice.itemCount();
    for (quint64 i = 0; i < m_itemCount; ++i) {
        for (const QVCSVColumnEntry& entry : choice.allItemProperties()) {
            if (!entry.enabled)
                continue;
            // Titles count groups from 1, key paths from 0: the first group passes 1 to the title
            // and gets "paymentItemInfo.item0." before its key.
            m_columns.push_back({entry.keyPath, itemColumnHeader(entry, i + 1),
                                 QStringLiteral("paymentItemInfo.item%1.%2").arg(i).arg(entry.keyPath)});
        }
    }
    m_writer = choice.makePreviewExport();
    m_computedLines = 0;
    m_separator = m_writer->csvValueSeparator();
    endResetModel();
}

void QVCSVPreviewModel::setTransactions(QVCSVTransactionIDs transactions)
{
    beginResetModel();
    m_lines.clear();
    m_transactions = std::move(transactions);
    applyFilter();
    endResetModel();
}

void QVCSVPreviewModel::setExportOnlyUnexported(bool on)
{
    // An unchanged value causes no reset, and so no new filtering either; changed marks are picked
    // up by setTransactions().
    if (on == m_onlyUnexported)
        return;
    beginResetModel();
    m_onlyUnexported = on;
    m_lines.clear();
    applyFilter();
    endResetModel();
}

void QVCSVPreviewModel::applyFilter()
{
    if (!m_onlyUnexported) {
        m_shown = m_transactions;
        return;
    }
    // Exactly the transactions the export writes (those without additional information included).
    QVCSVExportSettings settings;
    settings.exportOnlyUnexported = true;
    m_shown = QVCSVExport({}, {}, m_transactions, settings).transactionsToExport();
}

std::shared_ptr<QVPayPalTransaction> QVCSVPreviewModel::transactionAtRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_shown.object(m_shown[size_t(row)]);
}

int QVCSVPreviewModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_shown.size());
}

int QVCSVPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

const QStringList* QVCSVPreviewModel::fieldsOfRow(int row) const
{
    if (QStringList* cached = m_lines.object(row))
        return cached;
    const auto transaction = transactionAtRow(row);
    if (!transaction || !m_writer)
        return nullptr;
    // Every value is sanitised so that it holds no separator of any kind: the line splits exactly.
    QString line = m_writer->csvValuesWithTransaction(*transaction, m_itemCount);
    ++m_computedLines;
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    // A line ending in the separator, such as "a;b;", gives a last empty piece, which data() does
    // not reach because it stops at columnCount().
    auto* fields = new QStringList(line.split(m_separator));
    for (QString& field : *fields) {
        if (field.size() > kDisplayLimit) {
            field.truncate(kDisplayLimit);
            field.append(QChar(0x2026));
        }
    }
    // The cache now owns the list and may delete it on a later insert, so callers must use the
    // pointer at once and not keep it.
    m_lines.insert(row, fields);
    return fields;
}

QVariant QVCSVPreviewModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()
        || index.column() >= columnCount())
        return {};
    const QStringList* fields = fieldsOfRow(index.row());
    if (!fields || index.column() >= fields->size())
        return {};
    return fields->at(index.column());
}

QVariant QVCSVPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == Qt::DisplayRole)
            return m_columns[size_t(section)].title;
        if (role == Qt::ToolTipRole)
            return m_columns[size_t(section)].title;
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}
