#pragma once
// The chooser's preview: one row per prepared transaction (without those already exported when only
// unexported ones are wanted), one column per enabled column and item column. Cells are computed
// only when a view asks for them, one line at a time, and a few hundred lines are kept, so a list of
// 100,000 transactions shows at once.

#include "app/csv/QVCSVColumnChoice.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QCache>
#include <QtCore/QStringList>

#include <vector>

class QVCSVPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString identifier;     // the entry's key path, or the bare item key
        QString title;          // the description; "<description> <n>" for the n-th item group
        QString valueKeyPath;   // what the cell shows; "paymentItemInfo.item<i>.<key>" for items
    };

    explicit QVCSVPreviewModel(QObject* parent = nullptr);
    ~QVCSVPreviewModel() override;

    // The prepared list (the filter is applied anew: marks may have changed since the last time).
    void setTransactions(QVCSVTransactionIDs transactions);
    // Takes the enabled columns and the item count of the choice, and its writer for the cells.
    void recreateColumns(const QVCSVColumnChoice& choice);
    // Hides the transactions whose additional information is marked exported (the export skips the
    // same ones); off shows every prepared transaction.
    void setExportOnlyUnexported(bool on);
    bool exportOnlyUnexported() const { return m_onlyUnexported; }

    const std::vector<Column>& columns() const { return m_columns; }
    // The row's transaction, read when not in memory.
    std::shared_ptr<QVPayPalTransaction> transactionAtRow(int row) const;
    // The prepared list's size, whatever the filter.
    qsizetype preparedCount() const { return qsizetype(m_transactions.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // How many lines were computed since the columns were last made (cache misses).
    qsizetype computedLineCount() const { return m_computedLines; }

    // Longer cell texts are cut for display (the file gets them whole).
    static constexpr int kDisplayLimit = 300;

private:
    const QStringList* fieldsOfRow(int row) const;
    void applyFilter();

    QVCSVTransactionIDs m_transactions;
    QVCSVTransactionIDs m_shown; // the prepared list, or its unexported part
    std::vector<Column> m_columns;
    std::unique_ptr<QVCSVExport> m_writer;
    quint64 m_itemCount = 0;
    QString m_separator;
    bool m_onlyUnexported = false;
    mutable QCache<int, QStringList> m_lines;
    mutable qsizetype m_computedLines = 0;
};
