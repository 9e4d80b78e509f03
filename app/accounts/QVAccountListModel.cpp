/*
 * Presents the editor's accounts as a flat list and turns drags within it into a new order. The
 * model keeps no copy: rows and names are read from the editor at each request, and the editor's
 * signals tell the views when to ask again. A drag runs from mimeData(), which writes the row
 * numbers as text, through canDropMimeData() to dropMimeData(), which hands the move to the
 * editor.
 */
#include "app/accounts/QVAccountListModel.h"

#include "app/accounts/AccountOrder.h"
#include "app/accounts/QVAccountsEditor.h"
#include "store/entities/QVPayPalAccount.h"

#include <QtCore/QMimeData>
#include <QtGui/QFont>

#include <algorithm>

const QString QVAccountListModel::kAccountMimeType = QStringLiteral("application/x-quorvel-account");

// Only a reference to the editor is kept, so the editor must outlive the model's use.
QVAccountListModel::QVAccountListModel(QVAccountsEditor& editor, QObject* parent)
    : QAbstractListModel(parent), m_editor(editor)
{
    connect(&editor, &QVAccountsEditor::accountsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&editor, &QVAccountsEditor::accountChanged, this, [this](int row) {
        // A row outside the list is ignored, as it would give invalid indexes to dataChanged.
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row), index(row));
    });
    connect(&editor, &QVAccountsEditor::accountsReordered, this, [this] {
        // A reset drops the views' selection and current row, so whoever relies on them has to set
        // them again.
        beginResetModel();
        endResetModel();
    });
}

int QVAccountListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows; the accounts themselves have no children.
    return parent.isValid() ? 0 : int(m_editor.accounts().size());
}

QVariant QVAccountListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto& account = m_editor.accounts()[size_t(index.row())];
    const QString name = account->name();
    switch (role) {
    case Qt::DisplayRole:
        return name.isEmpty() ? tr("No e-mail address") : name;
    // An unnamed account gives an empty string here, so no tooltip appears for it.
    case Qt::ToolTipRole:
        return name;
    case Qt::FontRole:
        if (name.isEmpty()) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags QVAccountListModel::flags(const QModelIndex& index) const
{
    // The names are edited in the fields beside the list, never in place.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Accounts lack the drop flag, which only the root has, so the view offers the places between
    // rows as targets.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList QVAccountListModel::mimeTypes() const
{
    return {kAccountMimeType};
}

// Rows 0 and 2 become the text "0,2", which draggedRows() splits again. The caller owns the
// returned object.
QMimeData* QVAccountListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid())
            rows.append(QString::number(index.row()));
    }
    auto* data = new QMimeData;
    data->setData(kAccountMimeType, rows.join(QLatin1Char(',')).toLatin1());
    return data;
}

// Parts that are not numbers are skipped. Ranges and repeats are not checked, so the result may
// hold rows outside the list.
std::vector<int> QVAccountListModel::draggedRows(const QMimeData* data)
{
    std::vector<int> rows;
    if (!data || !data->hasFormat(kAccountMimeType))
        return rows;
    const QList<QByteArray> parts = data->data(kAccountMimeType).split(',');
    for (const QByteArray& part : parts) {
        bool ok = false;
        const int row = part.toInt(&ok);
        if (ok)
            rows.push_back(row);
    }
    return rows;
}

bool QVAccountListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                         const QModelIndex& parent) const
{
    if (action != Qt::MoveAction || draggedRows(data).empty())
        return false;
    // A drop onto an account (row -1 with that account as parent) is refused.
    if (parent.isValid())
        return false;
    // Row -1 without a parent is a drop on the empty area and counts as the end: with 3 accounts
    // the proposed row is 3.
    const int proposed = row < 0 ? rowCount() : row;
    return app::acceptsAccountDrop(proposed, rowCount(), true);
}

bool QVAccountListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                      const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // The target row is counted with the dragged rows still in the list.
    m_editor.moveAccounts(draggedRows(data), row < 0 ? rowCount() : row);
    // The rows were moved here; the view must not remove the dragged ones afterwards.
    return false;
}
