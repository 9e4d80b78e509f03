/*
 * Builds a row of tool buttons held together by an exclusive button group, whose ids equal the
 * positions in m_buttons. A click travels from the group to segmentChosen and then to the
 * control's action, while a change of checked state, by click or by code, leads to recolouring.
 * Both paths depend on setSegments having registered the buttons.
 */
#include "kit_extras/widgets/BWSegmentedControl.h"

#include "kit_extras/widgets/ControlActions.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

BWSegmentedControl::BWSegmentedControl(QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // idClicked follows clicks and not setChecked, so setSelectedSegment changes the selection
    // without sending the action.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int segment) {
        emit segmentChosen(segment);
        bw::control::sendAction(this);
    });
}

void BWSegmentedControl::setSegments(const QStringList& labels)
{
    for (QToolButton* button : std::as_const(m_buttons)) {
        // The button leaves the group before it is deleted; deletion also takes it out of the
        // layout. The list holds dangling pointers until it is cleared after the loop.
        m_group->removeButton(button);
        delete button;
    }
    m_buttons.clear();
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(labels[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::TabFocus);
        // The index serves as the id, which lets checkedId() be returned directly as the selected
        // segment.
        m_group->addButton(button, i);
        connect(button, &QToolButton::toggled, this, [this] { updateSegmentColours(); });
        layout()->addWidget(button);
        m_buttons.append(button);
    }
}

void BWSegmentedControl::updateSegmentColours()
{
    // The selected segment is tinted with the accent colour, so it reads in light and dark palettes.
    const QPalette base = palette();
    const QColor button = base.color(QPalette::Button);
    const QColor accent = base.color(QPalette::Highlight);
    QColor tinted;
    // Each channel is 60% button and 40% accent: 0.9 and 0.2 mix to 0.54 + 0.08 = 0.62.
    tinted.setRgbF(button.redF() * 0.6f + accent.redF() * 0.4f, button.greenF() * 0.6f + accent.greenF() * 0.4f,
        button.blueF() * 0.6f + accent.blueF() * 0.4f);
    for (QToolButton* segment : std::as_const(m_buttons)) {
        // Starting again from the control's own palette removes the tint from a segment that has
        // lost the selection.
        QPalette colours = base;
        if (segment->isChecked())
            colours.setColor(QPalette::Button, tinted);
        segment->setPalette(colours);
    }
}

int BWSegmentedControl::segmentCount() const
{
    return int(m_buttons.size());
}

QString BWSegmentedControl::labelForSegment(int segment) const
{
    QToolButton* button = buttonForSegment(segment);
    return button ? button->text() : QString();
}

QToolButton* BWSegmentedControl::buttonForSegment(int segment) const
{
    return segment >= 0 && segment < m_buttons.size() ? m_buttons[segment] : nullptr;
}

int BWSegmentedControl::selectedSegment() const
{
    return m_group->checkedId();
}

void BWSegmentedControl::setSelectedSegment(int segment)
{
    // An index outside the row, such as -1, falls through and clears the selection.
    if (QToolButton* button = buttonForSegment(segment)) {
        button->setChecked(true);
        return;
    }
    // Clearing an exclusive group needs it non-exclusive for a moment.
    m_group->setExclusive(false);
    for (QToolButton* button : std::as_const(m_buttons))
        button->setChecked(false);
    m_group->setExclusive(true);
}
