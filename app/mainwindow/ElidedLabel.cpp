/*
 * Draws a label whose lines are each cut with an ellipsis to fit the current width. The shortened
 * text is worked out anew for painting and for tool tips, while text() keeps the full string. Size
 * hints are measured from the full string, so shortening never feeds back into the layout.
 */
#include "app/mainwindow/ElidedLabel.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolTip>

#include <algorithm>

namespace app::mainwindow {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored lets the layout make the label narrower than its text, which is what brings the
    // shortening about; the height stays at the hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString ElidedLabel::shownText() const
{
    const QFontMetrics metrics = fontMetrics();
    // Margins wider than the label would give a negative width, so it is held at 0.
    const int width = std::max(0, contentsRect().width());
    QStringList lines = text().split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QStringList lines = text().split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const QMargins margins = contentsMargins();
    // The height counts lines, not characters: two lines at a spacing of 17 with no margins give
    // 34. Splitting an empty text yields one empty line, so an empty label still keeps the height
    // of one line.
    return {width + margins.left() + margins.right(),
            int(lines.size()) * metrics.lineSpacing() + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A minimum width of 0 keeps a long text from forcing the window wider; the full height stays
    // required, so no line is cut off from below.
    return {0, sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

bool ElidedLabel::event(QEvent* event)
{
    // Only a shortened text needs its whole self as a tool tip.
    if (event->type() == QEvent::ToolTip) {
        // The two strings differ only when at least one line was shortened at the present width,
        // so the tip comes and goes as the label is resized.
        if (shownText() != text())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

} // namespace app::mainwindow
