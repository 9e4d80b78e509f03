#pragma once
// Draws a quick-info value in a rounded bubble, right-aligned, every bubble of the table at least
// the common width; an empty value draws nothing.

#include <QtWidgets/QStyledItemDelegate>

namespace app::cells {

class QVQuickInfoOblongDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setBubbleWidth(qreal width) { m_bubbleWidth = width; }
    qreal bubbleWidth() const { return m_bubbleWidth; }

    // 0 for an empty text; else the larger of 77 and ceil(text width + 9).
    static qreal bubbleWidthForString(const QString& text, const QFont& font);
    static QFont valueFont(const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    qreal m_bubbleWidth = 0;
};

} // namespace app::cells
