#pragma once
// The account list of the preferences window over the accounts editor: one row per account by
// index, with the private drag type that moves accounts within the list.

#include <QtCore/QAbstractListModel>

class QVAccountsEditor;

class QVAccountListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The drag type of dragged account rows; the data is their row numbers.
    static const QString kAccountMimeType;

    explicit QVAccountListModel(QVAccountsEditor& editor, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Only drops between rows are taken; a drop below the last row lands at the end.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The rows a drag carries; empty for data of another kind.
    static std::vector<int> draggedRows(const QMimeData* data);

private:
    QVAccountsEditor& m_editor;
};
