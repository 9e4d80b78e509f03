/*
 * Paints a styled copy of the button's text in place of the native push button look. Changes of
 * hover, colour, paragraph settings, font or palette lead to setAttributedStringTitleFromString,
 * which collects the attributes afresh, stores them in m_attributedTitle and requests new layout
 * and painting. sizeHint and paintEvent read that stored result, so a changed styling field has no
 * visible effect until the rebuild has run. text() keeps the plain title from which the setters
 * rebuild.
 */
#include "kit_extras/widgets/BWHoverTextButton.h"

#include "kit_extras/image/ColorExtensions.h"

#include <QtGui/QEnterEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFocusRect>

BWHoverTextButton::BWHoverTextButton(QWidget* parent)
    : BWHoverTextButton(QString(), parent)
{
}

BWHoverTextButton::BWHoverTextButton(const QString& title, QWidget* parent)
    : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setupTrackingRect();
    // Builds the first attributed title; without it sizeHint and paintEvent would find no font,
    // colour or paragraph style stored.
    setTitle(title);
}

BWHoverTextButton::~BWHoverTextButton() = default;

void BWHoverTextButton::setupTrackingRect()
{
    // Qt tracks the mouse over the whole widget through enter and leave events; they follow resizes.
    setAttribute(Qt::WA_Hover);
}

void BWHoverTextButton::setMouseInside(bool inside)
{
    m_mouseInside = inside;
    setAttributedStringTitleFromString(text());
}

void BWHoverTextButton::setTextColor(const QColor& color)
{
    m_textColor = color;
    setAttributedStringTitleFromString(text());
}

void BWHoverTextButton::setMouseOverAttributes(const QVariantMap& attributes)
{
    m_mouseOverAttributes = attributes;
    setAttributedStringTitleFromString(text());
}

void BWHoverTextButton::setLineBreakMode(Qt::TextElideMode mode)
{
    m_lineBreakMode = mode;
    // The cached style must go before the rebuild, or attributedStringParagraphStyle would hand
    // back the old mode.
    m_paragraphStyle.reset();
    setAttributedStringTitleFromString(text());
}

void BWHoverTextButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_paragraphStyle.reset();
    setAttributedStringTitleFromString(text());
}

void BWHoverTextButton::setTitle(const QString& title)
{
    setText(title);
    setAttributedStringTitleFromString(title);
}

QColor BWHoverTextButton::atttributedStringColor() const
{
    if (m_mouseInside)
        return bw::color::bw_colorWithSystemEffect(bw::color::bw_controlAccentColor(), bw::color::SystemEffectRollover);
    // A default-constructed QColor is invalid, so setTextColor(QColor()) returns the title to the
    // palette colour.
    if (m_textColor.isValid())
        return m_textColor;
    return palette().color(QPalette::WindowText);
}

BWParagraphStyle BWHoverTextButton::attributedStringParagraphStyle()
{
    if (!m_paragraphStyle)
        m_paragraphStyle = BWParagraphStyle{m_lineBreakMode, m_alignment};
    return *m_paragraphStyle;
}

void BWHoverTextButton::setAttributedStringTitleFromString(const QString& string)
{
    QVariantMap attributes;
    attributes.insert(QString::fromLatin1(kBWParagraphStyleAttributeName), QVariant::fromValue(attributedStringParagraphStyle()));
    attributes.insert(QString::fromLatin1(kBWFontAttributeName), font());
    const QColor color = atttributedStringColor();
    if (color.isValid())
        attributes.insert(QString::fromLatin1(kBWForegroundColorAttributeName), color);
    // Merged last so that these values replace those above under the same key: a foregroundColor
    // given here wins over the accent colour.
    if (m_mouseInside)
        attributes.insert(m_mouseOverAttributes);
    // Line breaks become spaces in the shown copy only, because the title is measured and drawn as
    // one line; text() keeps them.
    QString shown = string;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_attributedTitle = {shown, attributes};
    updateGeometry();
    update();
}

QFont BWHoverTextButton::titleFont() const
{
    QFont shown = m_attributedTitle.attributes.value(QString::fromLatin1(kBWFontAttributeName), font()).value<QFont>();
    // A missing underline key reads as false, so the attribute alone decides the underline,
    // whatever the font says.
    shown.setUnderline(m_attributedTitle.attributes.value(QString::fromLatin1(kBWUnderlineStyleAttributeName)).toBool());
    return shown;
}

QSize BWHoverTextButton::sizeHint() const
{
    // Measured for this widget's screen, as painted.
    const QFontMetrics metrics(titleFont(), const_cast<BWHoverTextButton*>(this));
    // paintEvent insets its area by 2 on each side, which uses up 4 of the added width and all the
    // added height. A title 80 wide asks for 85 and has 81 to be drawn in, so it is not elided.
    return QSize(metrics.horizontalAdvance(m_attributedTitle.string) + 5, metrics.height() + 4);
}

QSize BWHoverTextButton::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the button narrower than its title, which paintEvent then
    // elides or clips; the height stays that of the full line.
    return QSize(0, sizeHint().height());
}

void BWHoverTextButton::enterEvent(QEnterEvent* event)
{
    setMouseInside(true);
    QPushButton::enterEvent(event);
}

void BWHoverTextButton::leaveEvent(QEvent* event)
{
    setMouseInside(false);
    QPushButton::leaveEvent(event);
}

void BWHoverTextButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // The label colour and the font come from the palette and the font of the moment.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        setAttributedStringTitleFromString(text());
}

void BWHoverTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto& attributes = m_attributedTitle.attributes;
    const BWParagraphStyle paragraph = attributes.value(QString::fromLatin1(kBWParagraphStyleAttributeName)).value<BWParagraphStyle>();
    QColor color = attributes.value(QString::fromLatin1(kBWForegroundColorAttributeName)).value<QColor>();
    // The disabled colour replaces the stored one, even a mouse-over colour.
    if (!isEnabled())
        color = palette().color(QPalette::Disabled, QPalette::WindowText);
    const QFont shownFont = titleFont();
    painter.setFont(shownFont);
    painter.setPen(color);
    const QRect area = rect().adjusted(2, 2, -2, -2);
    const QFontMetrics metrics(shownFont, this);
    const QString text = paragraph.lineBreakMode == Qt::ElideNone
        ? m_attributedTitle.string
        : metrics.elidedText(m_attributedTitle.string, paragraph.lineBreakMode, area.width());
    painter.drawText(area, int(paragraph.alignment | Qt::AlignVCenter) | Qt::TextSingleLine, text);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
