#pragma once
// A plain-text label that keeps each of its lines to one row of the width it is given, ending a
// line that does not fit with "…" and showing the whole text as its tool tip. A status area that
// wrapped a long message would grow taller and push the window's content up.

#include <QtWidgets/QLabel>

namespace app::mainwindow {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as painted in the current width, lines joined by '\n'.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace app::mainwindow
