/*
 * Drives the hover link button and the rounded badge field through their public calls and checks
 * title attributes, sizes and painted pixels. Mouse movement is imitated by sending enter and
 * leave events straight to a widget, so no real pointer is needed. Many expected colours and sizes
 * come from the palette, the accent colour and the font metrics instead of constants. The last
 * test puts both kinds of widget into one window, hovers a link and saves a screenshot.
 */
#include "kit_extras/image/ColorExtensions.h"
#include "kit_extras/widgets/BWHoverTextButton.h"
#include "kit_extras/widgets/BWRoundedBackgroundTextField.h"
#include "tests/support/platform/Screenshot.h"

#include <gtest/gtest.h>

#include <QtGui/QEnterEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

// A title without the colour attribute gives an invalid QColor here, so a comparison with a real
// colour fails instead of crashing.
QColor titleColor(const BWHoverTextButton& button)
{
    return button.attributedTitle().attributes.value(QString::fromLatin1(kBWForegroundColorAttributeName)).value<QColor>();
}

// sendEvent delivers before it returns and does not take ownership, so the events can live on the
// stack and the caller may check the widget on the next line.
void hover(QWidget* widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

} // namespace

TEST(HoverTextButton, TitleTakesTheAccentRolloverColourUnderTheMouse)
{
    // The line break survives in title() but becomes a space in the attributed string.
    BWHoverTextButton button(QStringLiteral("Open the\nweb page"));
    EXPECT_EQ(button.attributedTitle().string, QStringLiteral("Open the web page"));
    EXPECT_EQ(button.title(), QStringLiteral("Open the\nweb page"));
    EXPECT_EQ(titleColor(button), button.palette().color(QPalette::WindowText));

    const QColor rollover = bw::color::bw_colorWithSystemEffect(bw::color::bw_controlAccentColor(), bw::color::SystemEffectRollover);
    hover(&button, true);
    EXPECT_TRUE(button.mouseInside());
    EXPECT_EQ(titleColor(button), rollover);
    hover(&button, false);
    EXPECT_FALSE(button.mouseInside());
    EXPECT_EQ(titleColor(button), button.palette().color(QPalette::WindowText));

    // The pointer has left by now, so the new colour shows at once; further down the rollover
    // colour still wins over it while the mouse is inside.
    button.setTextColor(QColor(10, 120, 30));
    EXPECT_EQ(titleColor(button), QColor(10, 120, 30));

    // Mouse-over attributes are added over the others only under the mouse.
    button.setMouseOverAttributes({{QString::fromLatin1(kBWUnderlineStyleAttributeName), true}});
    EXPECT_FALSE(button.attributedTitle().attributes.contains(QString::fromLatin1(kBWUnderlineStyleAttributeName)));
    button.setMouseInside(true);
    EXPECT_TRUE(button.attributedTitle().attributes.value(QString::fromLatin1(kBWUnderlineStyleAttributeName)).toBool());
    EXPECT_EQ(titleColor(button), rollover);

    button.setTitle(QString());
    EXPECT_EQ(button.attributedTitle().string, QString());
}

TEST(HoverTextButton, ParagraphStyleFollowsLineBreakModeAndAlignment)
{
    BWHoverTextButton button(QStringLiteral("Title"));
    EXPECT_EQ(button.attributedStringParagraphStyle(), (BWParagraphStyle{Qt::ElideRight, Qt::AlignLeft}));
    button.setLineBreakMode(Qt::ElideMiddle);
    button.setAlignment(Qt::AlignRight);
    EXPECT_EQ(button.attributedStringParagraphStyle(), (BWParagraphStyle{Qt::ElideMiddle, Qt::AlignRight}));
    // The style travels in a QVariant, so this also checks that it can be taken out again with
    // both changed settings.
    const auto style = button.attributedTitle().attributes.value(QString::fromLatin1(kBWParagraphStyleAttributeName)).value<BWParagraphStyle>();
    EXPECT_EQ(style, (BWParagraphStyle{Qt::ElideMiddle, Qt::AlignRight}));
}

TEST(RoundedBackgroundTextField, ExtraSpaceWidensTheBadgeAndEmptyTextDrawsNothing)
{
    BWRoundedBackgroundTextField badge(QStringLiteral("12"));
    EXPECT_EQ(badge.extraSpace(), QSizeF(0, 0));
    const QSize plain = badge.intrinsicContentSize();
    const QSize text = badge.fontMetrics().size(Qt::TextSingleLine, QStringLiteral("12"));
    EXPECT_EQ(plain, text + QSize(6, 0));
    // With no extra space the field is 6 wider than its text. An extra space of 4 by 2 counts
    // twice across and once down: 6 + 2 * 4 = 14 and 0 + 2 = 2.
    badge.setExtraSpace(QSizeF(4, 2));
    EXPECT_EQ(badge.intrinsicContentSize(), text + QSize(14, 2)); // 14 wider, 2 higher than the text alone
    EXPECT_EQ(badge.sizeHint(), badge.intrinsicContentSize());
    badge.setText(QStringLiteral("1,024"));
    EXPECT_GT(badge.sizeHint().width(), text.width() + 14);

    const QColor initial = badge.badgeColor();
    EXPECT_NEAR(initial.redF(), 0.6, 0.01);
    EXPECT_NEAR(initial.alphaF(), 0.4, 0.01);
    EXPECT_TRUE(badge.allowsVibrancy());
    EXPECT_TRUE(badge.clipsToBounds());

    // Non-finite extra space drops the padding altogether: the result is the bare text size,
    // without even the 6 that a zero extra space leaves.
    badge.setExtraSpace(QSizeF(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()));
    EXPECT_EQ(badge.intrinsicContentSize(), badge.fontMetrics().size(Qt::TextSingleLine, QStringLiteral("1,024")));

    BWRoundedBackgroundTextField empty;
    empty.resize(40, 20);
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which could otherwise fill the
    // transparent image and make the alpha test meaningless.
    empty.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    bool painted = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted = painted || qAlpha(image.pixel(x, y)) != 0;
    EXPECT_FALSE(painted);

    BWRoundedBackgroundTextField full(QStringLiteral("12"));
    full.setBadgeColor(Qt::red);
    full.setExtraSpace(QSizeF(10, 0));
    // By the rule above, 10 of extra width makes the field 26 wider than the text, so x = 5 falls
    // on the badge and not on a digit.
    full.resize(full.sizeHint());
    QImage filled(full.size(), QImage::Format_ARGB32_Premultiplied);
    filled.fill(Qt::transparent);
    full.render(&filled, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qRed(filled.pixel(5, full.height() / 2)), 255); // the background beside the text
    EXPECT_EQ(qAlpha(filled.pixel(0, 0)), 0);                  // outside the rounded corner
}

TEST(Controls, DemoWindowOfLinkButtonsAndBadges)
{
    // The widgets below have no parent when created; adding the rows to the form layout hands them
    // to the window, which deletes them when it goes out of scope.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Link buttons and badges"));
    auto* form = new QFormLayout(&window);
    form->setContentsMargins(20, 20, 20, 20);
    form->setVerticalSpacing(12);

    auto* links = new QHBoxLayout;
    auto* plainLink = new BWHoverTextButton(QObject::tr("Show the transaction"));
    auto* hoveredLink = new BWHoverTextButton(QObject::tr("Open PayPal\nhistory"));
    hoveredLink->setMouseOverAttributes({{QString::fromLatin1(kBWUnderlineStyleAttributeName), true}});
    auto* colouredLink = new BWHoverTextButton(QObject::tr("Refund"));
    colouredLink->setTextColor(bw::color::colorWithHexString(QStringLiteral("#3a9a5b")));
    links->setSpacing(12);
    links->addWidget(plainLink);
    links->addWidget(hoveredLink);
    links->addWidget(colouredLink);
    links->addStretch();
    form->addRow(QObject::tr("Links:"), links);

    auto* badges = new QHBoxLayout;
    badges->setSpacing(8);
    auto* count = new BWRoundedBackgroundTextField(QStringLiteral("12"));
    count->setExtraSpace(QSizeF(4, 2));
    auto* wide = new BWRoundedBackgroundTextField(QStringLiteral("1,024"));
    wide->setExtraSpace(QSizeF(6, 4));
    auto* accent = new BWRoundedBackgroundTextField(QObject::tr("new"));
    accent->setExtraSpace(QSizeF(4, 2));
    QColor accentBadge = bw::color::bw_controlAccentColor();
    accentBadge.setAlphaF(0.35f);
    accent->setBadgeColor(accentBadge);
    auto* empty = new BWRoundedBackgroundTextField;
    empty->setExtraSpace(QSizeF(4, 2));
    badges->addWidget(count);
    badges->addWidget(wide);
    badges->addWidget(accent);
    badges->addWidget(empty);
    badges->addStretch();
    form->addRow(QObject::tr("Badges:"), badges);
    window.resize(520, 120);
    window.show();
    // Lets the window take its layout first, so that the widths compared below are the real ones.
    QApplication::processEvents();
    hover(hoveredLink, true);
    EXPECT_TRUE(hoveredLink->mouseInside());
    for (const BWHoverTextButton* link : {plainLink, hoveredLink, colouredLink})
        EXPECT_GE(link->width(), link->sizeHint().width()) << link->title().toStdString();
    EXPECT_TRUE(testsupport::saveScreenshot(&window, QStringLiteral("kit_extras_links_and_badges")));
}
