#pragma once
// A badge: its text centred on a rounded background of the badge colour (nothing at all while the
// text is empty). A label, as the text is shown and not edited.

#include <QtCore/QMutex>
#include <QtGui/QColor>
#include <QtWidgets/QLabel>

class BWRoundedBackgroundTextField : public QLabel {
    Q_OBJECT
public:
    explicit BWRoundedBackgroundTextField(QWidget* parent = nullptr);
    explicit BWRoundedBackgroundTextField(const QString& text, QWidget* parent = nullptr);

    // Initially white 0.6 with alpha 0.4.
    QColor badgeColor() const;
    void setBadgeColor(const QColor& color);
    QSizeF extraSpace() const { return m_extraSpace; }
    // Widens the badge by twice the width (and 6 more) and heightens it by the height.
    void setExtraSpace(const QSizeF& space);

    // The size of the text in one line widened by 2 × extra width + 6 and heightened by the extra height.
    QSize intrinsicContentSize() const;
    QSize sizeHint() const override;

    bool allowsVibrancy() const { return true; }
    bool clipsToBounds() const { return true; }
    // "darkVibrant" on systems before 10.14 (none we run on), else the palette's "light" or "dark".
    QString effectiveAppearance() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable QMutex m_badgeColorMutex;
    QColor m_badgeColor;
    QSizeF m_extraSpace{0, 0};
};
