/*
 * Sets up the tree's fixed look and turns the delete keys into a signal; the view removes nothing
 * itself, so the receiver decides what happens.
 */
#include "app/sourcelist/QVOutlineView.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHeaderView>

namespace app::sourcelist {

QVOutlineView::QVOutlineView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // With this and double-click expansion off, groups are opened and closed by code.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(10);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void QVOutlineView::keyPressEvent(QKeyEvent* event)
{
    // Backspace is tested separately because the platform's delete shortcut need not include it.
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
        emit deleteRequested();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace app::sourcelist
