#pragma once
// A link-style button: its title in the label colour (or its own text colour), in the accent colour
// with the rollover effect while the mouse is over it, with extra text attributes then.

#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtWidgets/QPushButton>

#include <optional>

// Text attribute keys of the attributed title and of mouseOverAttributes.
inline constexpr const char* kBWForegroundColorAttributeName = "foregroundColor"; // QColor
inline constexpr const char* kBWFontAttributeName = "font";                       // QFont
inline constexpr const char* kBWUnderlineStyleAttributeName = "underline";        // bool
inline constexpr const char* kBWParagraphStyleAttributeName = "paragraphStyle";   // BWParagraphStyle

struct BWParagraphStyle {
    Qt::TextElideMode lineBreakMode = Qt::ElideNone; // ElideNone: lines are clipped
    Qt::Alignment alignment = Qt::AlignLeft;
    friend bool operator==(const BWParagraphStyle&, const BWParagraphStyle&) = default;
};
Q_DECLARE_METATYPE(BWParagraphStyle)

struct BWAttributedString {
    QString string;
    QVariantMap attributes; // over the whole string
};

class BWHoverTextButton : public QPushButton {
    Q_OBJECT
public:
    explicit BWHoverTextButton(QWidget* parent = nullptr);
    explicit BWHoverTextButton(const QString& title, QWidget* parent = nullptr);
    ~BWHoverTextButton() override;

    bool mouseInside() const { return m_mouseInside; }
    void setMouseInside(bool inside);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    QVariantMap mouseOverAttributes() const { return m_mouseOverAttributes; }
    void setMouseOverAttributes(const QVariantMap& attributes);
    Qt::TextElideMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(Qt::TextElideMode mode);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // The plain title; the shown one is attributedTitle().
    void setTitle(const QString& title);
    QString title() const { return text(); }
    BWAttributedString attributedTitle() const { return m_attributedTitle; }

    // The title colour: under the mouse the accent colour with the rollover effect, else textColor
    // when set, else the palette's label colour.
    QColor atttributedStringColor() const;
    BWParagraphStyle attributedStringParagraphStyle();
    void setAttributedStringTitleFromString(const QString& string);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupTrackingRect();
    QFont titleFont() const;

    bool m_mouseInside = false;
    QColor m_textColor;
    QVariantMap m_mouseOverAttributes;
    std::optional<BWParagraphStyle> m_paragraphStyle;
    Qt::TextElideMode m_lineBreakMode = Qt::ElideRight;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    BWAttributedString m_attributedTitle;
};
