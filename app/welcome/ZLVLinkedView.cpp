/*
 * Builds a wizard page from a heading, a content area that takes the spare height, a separator and
 * a button row, and joins pages into a doubly linked chain. The two link pointers decide which
 * buttons are enabled, so setNextView refreshes both pages it joins. No click is connected here:
 * switching pages is left to the code using the buttons.
 */
#include "app/welcome/ZLVLinkedView.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

ZLVLinkedView::ZLVLinkedView(const QString& title, QWidget* parent)
    : QWidget(parent), m_content(new QVBoxLayout), m_buttons(new QHBoxLayout),
      m_previousButton(new QPushButton(tr("Back"), this)), m_nextButton(new QPushButton(tr("Next"), this))
{
    setAutoFillBackground(true);
    auto* heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    heading->setFont(font);
    heading->setWordWrap(true);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    m_buttons->addWidget(m_previousButton);
    // Widgets added later through buttonRow() come after this stretch, so they sit beside Next,
    // not Back.
    m_buttons->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addLayout(m_buttons, 1);
    row->addWidget(m_nextButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 20);
    layout->addWidget(heading);
    layout->addSpacing(12);
    layout->addLayout(m_content, 1);
    layout->addSpacing(12);
    layout->addWidget(separator);
    layout->addLayout(row);
    updateButtons();
}

void ZLVLinkedView::setNextView(ZLVLinkedView* next)
{
    m_nextView = next;
    if (next)
        next->m_previousView = this;
    // Both refreshes use the default allowBack, so linking undoes an earlier updateButtons(false).
    updateButtons();
    if (next)
        next->updateButtons();
}

void ZLVLinkedView::updateButtons(bool allowBack)
{
    m_previousButton->setEnabled(allowBack && m_previousView != nullptr);
    m_nextButton->setEnabled(m_nextView != nullptr);
}
