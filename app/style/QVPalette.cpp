/*
 * Looks colours up in one constant table, by enum value or by asset name, and picks the light or
 * dark form from the brightness of the palette's window colour. Nothing is cached, so a caller
 * gets the new form by asking again after a theme change.
 */
#include "app/style/QVPalette.h"

#include <QtGui/QGuiApplication>

#include <array>
#include <utility>

namespace app::style {

namespace {

// One row per colour. The values are 0xAARRGGBB, and the alpha byte is kept when they become a
// QColor.
struct Entry {
    NamedColor name;
    const char* assetName;
    QRgb light;
    QRgb dark;
};

// Light forms are soft greys and blues; dark forms keep the same hue with less brightness so text
// on them keeps its contrast.
constexpr std::array kEntries{
    Entry{NamedColor::QuickInfoBackground, "quickInfoBackground", 0xffeef1f5, 0xff262a30},
    Entry{NamedColor::QuickInfoValueBackground, "quickInfoValueBackground", 0xff7f8fa6, 0xff4f6078},
    Entry{NamedColor::QuickInfoValueText, "quickInfoValueText", 0xffffffff, 0xfff2f4f7},
    Entry{NamedColor::InspectorViewBackground, "inspectorViewBackground", 0xfff6f7f9, 0xff2b2e33},
    Entry{NamedColor::FilterViewBackground, "filterViewBackground", 0xffeceff3, 0xff30343a},
    Entry{NamedColor::FilterViewBorder, "filterViewBorder", 0xffc3c8d0, 0xff191b1f},
    Entry{NamedColor::GradientBoxStart, "gradientBoxGradientStartingColor", 0xfffdfdfe, 0xff3a3f46},
    Entry{NamedColor::GradientBoxEnd, "gradientBoxGradientEndingColor", 0xffe3e7ec, 0xff2c3036},
    Entry{NamedColor::GradientBoxBorder, "gradientBoxBorderColor", 0xffb4bac3, 0xff15171a},
    Entry{NamedColor::SourceListBackground, "sourceListBackground", 0xffe8ecf1, 0xff24272c},
    Entry{NamedColor::GroupTitle, "groupTitle", 0xff6b7380, 0xff9aa3b0},
    Entry{NamedColor::Incoming, "incoming", 0xff1e7b34, 0xff6fcf86},
    Entry{NamedColor::Outgoing, "outgoing", 0xffb3261e, 0xffff8a80},
    Entry{NamedColor::Warning, "warning", 0xffc62828, 0xffff6e6e},
};

QColor pick(const Entry& e, const QPalette& palette)
{
    return QColor::fromRgba(isDark(palette) ? e.dark : e.light);
}

} // namespace

bool isDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255 and is the mean of the largest and smallest channel. A window
    // of 0xff2b2e33 gives (51 + 43) / 2 = 47 and counts as dark; exactly 128 counts as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor namedColor(NamedColor name, const QPalette& palette)
{
    // A NamedColor without a row in the table gives an invalid QColor, so a new enum value needs
    // an entry too.
    for (const Entry& e : kEntries)
        if (e.name == name)
            return pick(e, palette);
    return {};
}

QColor namedColor(NamedColor name)
{
    return namedColor(name, QGuiApplication::palette());
}

QColor namedColor(const QString& name, const QPalette& palette)
{
    // The comparison is exact, including case.
    for (const Entry& e : kEntries)
        if (name == QLatin1String(e.assetName))
            return pick(e, palette);
    return {};
}

} // namespace app::style
