/*
 * Sizes and paints a text badge with fully rounded ends. The extra space feeds both the size
 * reported to layouts and the vertical shift of the text in paintEvent, so the two calculations
 * have to stay in step. The badge colour is read and written under a mutex, while the other state
 * has no lock.
 */
#include "kit_extras/widgets/BWRoundedBackgroundTextField.h"

#include "kit/BWMacOSXVersion.h"
#include "kit_extras/image/ColorExtensions.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

BWRoundedBackgroundTextField::BWRoundedBackgroundTextField(QWidget* parent)
    : BWRoundedBackgroundTextField(QString(), parent)
{
}

BWRoundedBackgroundTextField::BWRoundedBackgroundTextField(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , m_badgeColor(QColor::fromRgbF(0.6f, 0.6f, 0.6f, 0.4f))
{
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor BWRoundedBackgroundTextField::badgeColor() const
{
    QMutexLocker locker(&m_badgeColorMutex);
    return m_badgeColor;
}

void BWRoundedBackgroundTextField::setBadgeColor(const QColor& color)
{
    {
        // The lock ends before update(), since painting reads the colour through badgeColor(),
        // which takes the same non-recursive mutex.
        QMutexLocker locker(&m_badgeColorMutex);
        m_badgeColor = color;
    }
    update();
}

void BWRoundedBackgroundTextField::setExtraSpace(const QSizeF& space)
{
    m_extraSpace = space;
    updateGeometry();
    update();
}

QSize BWRoundedBackgroundTextField::intrinsicContentSize() const
{
    ensurePolished(); // the style's font decides the size
    const QMargins margins = contentsMargins();
    const QSize plain = fontMetrics().size(Qt::TextSingleLine, text())
        + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    // Converting NaN, infinity or a value beyond int's range to int is undefined, so non-finite
    // values count as 0 and the rest are clamped first.
    const auto extent = [](double value) { return std::isfinite(value) ? int(std::clamp(value, -1e6, 1e6)) : 0; };
    // With no margins, a text of 20 by 15 and an extra space of 4 by 6 give 20 + 14 = 34 by 15 + 6
    // = 21.
    return QSize(plain.width() + extent(m_extraSpace.width() * 2 + 6), plain.height() + extent(m_extraSpace.height()));
}

QSize BWRoundedBackgroundTextField::sizeHint() const
{
    return intrinsicContentSize();
}

QString BWRoundedBackgroundTextField::effectiveAppearance() const
{
    if (!BWMacOSXVersion::OSVersionIsHigherOrEqual_10_14())
        return QStringLiteral("darkVibrant");
    return bw::color::effectiveAppearanceName();
}

void BWRoundedBackgroundTextField::paintEvent(QPaintEvent*)
{
    if (text().isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // Half the height, rounded down, turns the short sides into near half circles: a height of 21
    // gives a radius of 10.
    const double radius = std::floor(bounds.height() / 2.0);
    QPainterPath background;
    background.addRoundedRect(bounds, radius, radius);
    painter.fillPath(background, badgeColor());

    // The text is truncated at its head and centred across; from the top it sits half the extra height
    // down, which centres it in the taller badge.
    const double shift = std::isfinite(m_extraSpace.height()) ? std::floor(m_extraSpace.height() / 2.0) : 0.0;
    // Only the position moves, not the size: an extra height of 6 starts the text 3 lower. The
    // rectangle then reaches below the widget, which does no harm to text aligned to its top.
    const QRectF textRect = bounds.translated(0, shift);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideLeft, int(textRect.width()));
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
}
