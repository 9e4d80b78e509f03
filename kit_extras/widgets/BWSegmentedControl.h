#pragma once
// A segmented control: a row of joined, checkable segments of which one is selected. Choosing a
// segment selects it and sends the control's action (bw::control) to its target.

#include <QtWidgets/QWidget>

class QButtonGroup;
class QToolButton;

class BWSegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit BWSegmentedControl(QWidget* parent = nullptr);

    // Replaces the segments by one per label.
    void setSegments(const QStringList& labels);
    int segmentCount() const;
    QString labelForSegment(int segment) const;
    QToolButton* buttonForSegment(int segment) const;

    // -1 when none is selected.
    int selectedSegment() const;
    void setSelectedSegment(int segment);

signals:
    void segmentChosen(int segment);

private:
    void updateSegmentColours();

    QButtonGroup* m_group;
    QList<QToolButton*> m_buttons;
};
