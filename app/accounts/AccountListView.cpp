/*
 * A single-selection account list that can be reordered by dragging and that asks a callback
 * before the user leaves the selected row. Mouse and keyboard handlers work out the target row,
 * pass it to mayMoveTo and swallow the event when the answer is no, so the base class never
 * changes the selection. Selecting by code through selectRow bypasses that question.
 */
#include "app/accounts/AccountListView.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

AccountListView::AccountListView(QWidget* parent) : QListView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Drops land between rows instead of replacing the row under the pointer.
    setDragDropOverwriteMode(false);
    // Rows are measured once for the whole list, so they must all have the same height.
    setUniformItemSizes(true);
    setAlternatingRowColors(false);
}

int AccountListView::selectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void AccountListView::selectRow(int row)
{
    if (!model() || !selectionModel())
        return;
    // Any row outside the list clears the selection: with three rows, 2 selects the last one,
    // while 3 and -1 clear.
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

bool AccountListView::mayMoveTo(const QModelIndex& target)
{
    // With no callback, or nothing selected, there is nothing to leave and the move is free.
    if (!m_shouldLeave || selectedRow() < 0)
        return true;
    // Clicking the selected account or the empty space below the list keeps the selection.
    if (!target.isValid() || target.row() == selectedRow())
        return true;
    return m_shouldLeave();
}

void AccountListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !mayMoveTo(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    // A click below the rows would empty the selection: the account being edited stays selected.
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void AccountListView::keyPressEvent(QKeyEvent* event)
{
    // The initial switch only maps keys to moves; for other keys the action is a filler that is
    // never used, and the event goes straight to the base class.
    CursorAction action;
    bool navigates = true;
    switch (event->key()) {
    case Qt::Key_Up: action = MoveUp; break;
    case Qt::Key_Down: action = MoveDown; break;
    case Qt::Key_Home: action = MoveHome; break;
    case Qt::Key_End: action = MoveEnd; break;
    case Qt::Key_PageUp: action = MovePageUp; break;
    case Qt::Key_PageDown: action = MovePageDown; break;
    default: navigates = false; action = MoveNext; break;
    }
    // moveCursor computes the target without moving there. Home on row 0 targets row 0 again, so
    // the callback is not asked.
    if (navigates && !mayMoveTo(moveCursor(action, event->modifiers()))) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}
