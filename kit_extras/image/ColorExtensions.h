#pragma once
// Colour helpers: colours from 16-bit and 8-bit components, a dictionary, hexadecimal text or at
// random; their hexadecimal text; the desktop's link and accent colours and the system effects.
// Components made from numbers are clamped to 0...1 (NaN counts as 0) and the colours are opaque.

#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <cstdint>
#include <optional>

namespace bw::color {

// Keys prefix + ".red", ".green", ".blue" hold numbers read as unsigned 16-bit values. A missing one
// is a broken precondition ("No red value in color dictionary", ...) and gives an invalid colour.
QColor colorWithQuickDrawColorInDictionary(const QVariantMap& dictionary, const QString& key);
// Each component divided by 65535.
QColor colorWithQuickDrawRed(std::uint16_t red, std::uint16_t green, std::uint16_t blue);
// Components meant 0...255, each divided by 255; the alpha argument has no effect (opaque).
QColor colorWithRedInt(std::uint16_t red, std::uint16_t green, std::uint16_t blue, std::uint16_t alpha);
QColor colorWithRedInt(std::uint16_t red, std::uint16_t green, std::uint16_t blue);
QColor colorWithWhiteInt(std::uint16_t white, std::uint16_t alpha);
// One leading "#" is dropped, then the leading hexadecimal digits are read (after white space and an
// optional "0x"; a value beyond 32 bits reads as 0xFFFFFFFF; none at all reads as 0): red = bits 16-23,
// green = bits 8-15, blue = bits 0-7.
QColor colorWithHexString(const QString& text);
// Hue (r1 & 0xFF) / 256, saturation and brightness (r & 0x7F) / 256 + 0.5 from three random numbers.
QColor randomColor();
// The same from the three numbers given (so the mapping can be checked).
QColor colorFromRandomNumbers(std::uint32_t r1, std::uint32_t r2, std::uint32_t r3);
// "#rrggbb" in lower case, each component × (256 − 2^−16) truncated; alpha is not written. Nothing for
// an invalid colour. Components outside 0...1 are clamped first.
std::optional<QString> hexadecimalStringValue(const QColor& color);

// The desktop's link colour (the application palette's link role).
QColor bw_linkColor();
// A colour named in the application's resources ("Colors.plist": name -> "#rrggbb" text, or a
// dictionary of "light" and "dark" texts); invalid when there is none.
QColor bw_colorNamed(const QString& name);
// The user's accent colour: the palette's highlight role.
QColor bw_controlAccentColor();

// System effects of controls.
enum SystemEffect : std::int64_t {
    SystemEffectNone = 0,
    SystemEffectPressed = 1,
    SystemEffectDeepPressed = 2,
    SystemEffectDisabled = 3,
    SystemEffectRollover = 4,
};
// Pressed, deep pressed and rollover move the colour towards the palette's text colour (darker in a
// light palette, lighter in a dark one) by 30 %, 45 % and 15 %; disabled halves its alpha. Other
// values give the colour unchanged.
QColor bw_colorWithSystemEffect(const QColor& color, std::int64_t effect);

// "dark" when the application palette's window colour is dark, else "light".
QString effectiveAppearanceName();

} // namespace bw::color
