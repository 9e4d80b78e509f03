/*
 * Shows a warning icon beside wrapped text in tooltip colours, with the text alone deciding
 * whether the banner is visible.
 */
#include "app/accounts/ProblemBanner.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>

ProblemBanner::ProblemBanner(QWidget* parent) : QFrame(parent), m_text(new QLabel(this))
{
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::ToolTipBase);
    // A plain widget does not paint its background role unless this is on.
    setAutoFillBackground(true);
    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    m_text->setWordWrap(true);
    // Characters that look like markup in a message are shown as they are.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setForegroundRole(QPalette::ToolTipText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(icon);
    layout->addWidget(m_text, 1);
    // The text is still empty. An explicitly hidden child also stays hidden when its parent is
    // shown.
    hide();
}

void ProblemBanner::setProblem(const QString& text)
{
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

QString ProblemBanner::problem() const
{
    return m_text->text();
}
