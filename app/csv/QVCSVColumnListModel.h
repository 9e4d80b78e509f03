#pragma once
// One column table of the chooser: each entry's check box and header text, reordered by dragging.
// The drag carries only the dragged row numbers under the table's own private type, so an entry
// cannot be dropped on the other table or into another program.

#include "app/csv/QVCSVColumnChoice.h"

#include <QtCore/QAbstractListModel>

class QVCSVColumnListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { Properties, ItemProperties };

    static const QString kPrivatePropertiesTableViewDataType;     // "kPrivatePropertiesTableViewDataType"
    static const QString kPrivateItemPropertiesTableViewDataType; // "kPrivateItemPropertiesTableViewDataType"

    QVCSVColumnListModel(QVCSVColumnChoice& choice, Kind kind, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    QString privateDataType() const;
    // Call after the choice's list was replaced (a preparation).
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Accepts only this table's own type; a drop onto a row counts as a drop above it.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The dragged rows of a payload of this table's type, in ascending order; empty otherwise.
    std::vector<int> draggedRows(const QMimeData* data) const;

signals:
    // A check box changed or an entry moved: the preview needs new columns.
    void columnsChanged();

private:
    const QVCSVColumnChoice::Entries& entries() const;
    void setEntries(QVCSVColumnChoice::Entries entries);

    QVCSVColumnChoice& m_choice;
    Kind m_kind;
};
