#pragma once
// Draws a source-list row: a group title in small capitals of the group colour; an account with its
// icon, its name and below it "balance  date" in the smaller secondary style (or the red
// "Invalid credentials!"); a smart folder with its icon on one line.

#include <QtWidgets/QStyledItemDelegate>

namespace app::cells {

class QVAccountCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // "%1  %2": balance and date separated by two spaces; empty when either is missing.
    static QString subtitle(const QVariant& balance, const QString& date);
};

} // namespace app::cells
