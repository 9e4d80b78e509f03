#pragma once
// The quick-info table's rows (name, value). Rows cannot be selected; a row with a value drags out
// as plain text.

#include "app/quickinfo/QVQuickInfoContainer.h"

#include <QtCore/QAbstractTableModel>

#include <vector>

namespace app::quickinfo {

class QuickInfoModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<QVQuickInfoContainer> rows);
    const std::vector<QVQuickInfoContainer>& rows() const { return m_rows; }
    // The value of the row when it is within the rows and not empty; else empty.
    QString valueAtRow(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    std::vector<QVQuickInfoContainer> m_rows;
};

} // namespace app::quickinfo
