#include "platform/ApplicationStyle.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>

namespace platform {

namespace {

constexpr int kHeaderLabelInset = 3;

QColor mixed(const QColor& a, const QColor& b, qreal amountOfB)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * amountOfB),
                            float(a.greenF() + (b.greenF() - a.greenF()) * amountOfB),
                            float(a.blueF() + (b.blueF() - a.blueF()) * amountOfB));
}

class LegibleIndicatorStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element == CE_HeaderLabel && header) {
            // A right-aligned title ("Amount") keeps clear of the divider and of the next title.
            QStyleOptionHeader inset = *header;
            inset.rect.adjust(kHeaderLabelInset, 0, -kHeaderLabelInset, 0);
            QProxyStyle::drawControl(element, &inset, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_HeaderSection && header && header->orientation == Qt::Horizontal
            && option->palette.color(QPalette::Button).lightness() < 128) {
            // Fusion's divider almost vanishes on a dark header: draw it where it can be seen.
            painter->save();
            painter->setPen(mixed(option->palette.color(QPalette::Button), option->palette.color(QPalette::ButtonText), 0.35));
            painter->drawLine(option->rect.topRight() + QPoint(0, 3), option->rect.bottomRight() - QPoint(0, 3));
            painter->restore();
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool box = element == PE_IndicatorCheckBox;
        const bool radio = element == PE_IndicatorRadioButton;
        if (!(box || radio) || !option || !painter)
            return;
        const QPalette& palette = option->palette;
        if (palette.color(QPalette::Base).lightness() >= 128)
            return; // a light field: Fusion's own frame reads well
        if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
            return; // Fusion draws the focus frame in the highlight colour
        const bool enabled = option->state & State_Enabled;
        const QColor frame = mixed(palette.color(QPalette::Base), palette.color(QPalette::Text), enabled ? 0.45 : 0.25);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(frame, 1));
        // Over Fusion's own outline: the same rectangle or circle on the same grid.
        if (box) {
            painter->translate(0.5, 0.5);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        } else {
            const int width = option->rect.width();
            const qreal radius = (width + (width + 1) % 2) / 2.0 - 1;
            painter->drawEllipse(QPointF(option->rect.center() + QPoint(1, 1)), radius, radius);
        }
        painter->restore();
    }
};

} // namespace

void installApplicationStyle()
{
    QStyle* current = QApplication::style();
    if (!current || dynamic_cast<LegibleIndicatorStyle*>(current))
        return;
    if (current->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    // The proxy owns its base style, and the application deletes the style it replaces: so the
    // base is a fresh Fusion, not the application's current object.
    QApplication::setStyle(new LegibleIndicatorStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
}

} // namespace platform
