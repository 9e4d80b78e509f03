/*
 * Makes colors from numbers, text, random bits, the palette and a resource list, and writes them
 * as hexadecimal text. The integer constructors scale their input and meet in opaqueRgb, which
 * clamps it to 0 to 1. Failed dictionary and name lookups give an invalid color, while hexadecimal
 * text without digits gives black. The palette functions go through applicationPalette, so they
 * follow the running application's colors and also work without one.
 */
#include "kit_extras/image/ColorExtensions.h"

#include "platform/Assert.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QtCore/QRandomGenerator>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace bw::color {

namespace {

// NaN is handled first because clamp's comparisons are false for it and would let it through.
double unit(double value)
{
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

QColor opaqueRgb(double red, double green, double blue)
{
    return QColor::fromRgbF(float(unit(red)), float(unit(green)), float(unit(blue)), 1.0f);
}

// A stored number as an unsigned 16-bit value; out of range values are clamped, NaN is 0.
std::optional<std::uint16_t> component(const QVariantMap& dictionary, const QString& key)
{
    const auto it = dictionary.constFind(key);
    // Missing is told apart from unreadable: no entry gives nothing and fails the caller's
    // assertion, while text that is no number gives 0.
    if (it == dictionary.constEnd() || !it->isValid())
        return std::nullopt;
    bool ok = false;
    const double value = it->toDouble(&ok);
    if (!ok || std::isnan(value))
        return std::uint16_t(0);
    return std::uint16_t(std::clamp(value, 0.0, 65535.0));
}

// A console program, or one without an application instance, gets a default palette.
QPalette applicationPalette()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette()
                                                                        : QPalette();
}

QColor mixed(const QColor& color, const QColor& towards, double amount)
{
    const QColor a = color.toRgb();
    const QColor b = towards.toRgb();
    // Each channel moves by a share of its distance: 0.2 towards 1.0 by 0.30 gives 0.2 + 0.8 *
    // 0.30 = 0.44. The alpha stays that of the first color.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * amount),
        float(a.greenF() + (b.greenF() - a.greenF()) * amount),
        float(a.blueF() + (b.blueF() - a.blueF()) * amount), a.alphaF());
}

} // namespace

QColor colorWithQuickDrawColorInDictionary(const QVariantMap& dictionary, const QString& key)
{
    const auto red = component(dictionary, key + QStringLiteral(".red"));
    if (!QV_ASSERT_MSG(red, QStringLiteral("No red value in color dictionary")))
        return {};
    const auto green = component(dictionary, key + QStringLiteral(".green"));
    if (!QV_ASSERT_MSG(green, QStringLiteral("No green value in color dictionary")))
        return {};
    const auto blue = component(dictionary, key + QStringLiteral(".blue"));
    if (!QV_ASSERT_MSG(blue, QStringLiteral("No blue value in color dictionary")))
        return {};
    return colorWithQuickDrawRed(*red, *green, *blue);
}

QColor colorWithQuickDrawRed(std::uint16_t red, std::uint16_t green, std::uint16_t blue)
{
    return opaqueRgb(red / 65535.0, green / 65535.0, blue / 65535.0);
}

QColor colorWithRedInt(std::uint16_t red, std::uint16_t green, std::uint16_t blue, std::uint16_t /*alpha*/)
{
    // The parameters can exceed 255; 300 / 255 is above 1 and is clamped to full strength by
    // opaqueRgb.
    return opaqueRgb(red / 255.0, green / 255.0, blue / 255.0);
}

QColor colorWithRedInt(std::uint16_t red, std::uint16_t green, std::uint16_t blue)
{
    return colorWithRedInt(red, green, blue, 1);
}

QColor colorWithWhiteInt(std::uint16_t white, std::uint16_t alpha)
{
    return colorWithRedInt(white, white, white, alpha);
}

QColor colorWithHexString(const QString& text)
{
    QStringView rest(text);
    if (rest.startsWith(QLatin1Char('#')))
        rest = rest.mid(1);
    while (!rest.isEmpty() && rest.front().isSpace())
        rest = rest.mid(1);
    if (rest.size() > 2 && rest[0] == QLatin1Char('0') && (rest[1] == QLatin1Char('x') || rest[1] == QLatin1Char('X'))
        && std::isxdigit(static_cast<unsigned char>(rest[2].toLatin1())))
        rest = rest.mid(2);
    std::uint64_t value = 0;
    for (const QChar c : rest) {
        const char ch = c.unicode() < 128 ? char(c.unicode()) : 0;
        int digit = -1;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        if (digit < 0)
            break;
        // Holds at 32 bits instead of wrapping, so nine or more significant digits end as
        // FFFFFFFF, which reads as white.
        value = std::min<std::uint64_t>(value * 16 + std::uint64_t(digit), 0xFFFFFFFFull);
    }
    // The lowest 24 bits are the color: "#FF8000" gives 255, 128, 0. Shorter text is not widened,
    // so "#F80" is 0x000F80 and gives 0, 15, 128.
    const auto red = (value >> 16) & 0xFF;
    const auto green = (value >> 8) & 0xFF;
    const auto blue = value & 0xFF;
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), 1.0f);
}

QColor colorFromRandomNumbers(std::uint32_t r1, std::uint32_t r2, std::uint32_t r3)
{
    // The masks bound the result: hue runs from 0 to 255/256, saturation and brightness from 0.5
    // to about 0.996, which keeps out grey and very dark colors. An r2 of 64 gives a saturation of
    // 64/256 + 0.5 = 0.75.
    const double hue = (r1 & 0xFF) / 256.0;
    const double saturation = (r2 & 0x7F) / 256.0 + 0.5;
    const double brightness = (r3 & 0x7F) / 256.0 + 0.5;
    return QColor::fromHsvF(float(hue), float(saturation), float(brightness), 1.0f);
}

QColor randomColor()
{
    auto* random = QRandomGenerator::global();
    const std::uint32_t r1 = random->generate();
    const std::uint32_t r2 = random->generate();
    const std::uint32_t r3 = random->generate();
    return colorFromRandomNumbers(r1, r2, r3);
}

std::optional<QString> hexadecimalStringValue(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor rgb = color.toRgb();
    const auto byte = [](float component) {
        // A factor just under 256 keeps 1.0 at 255, where 256 would need a third digit. An 8-bit
        // value survives the round trip: 128 / 255 gives about 128.5, cut to 128, written "80".
        return long(unit(component) * 255.99998474121094);
    };
    return QStringLiteral("#%1%2%3")
        .arg(byte(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(byte(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(byte(rgb.blueF()), 2, 16, QLatin1Char('0'));
}

QColor bw_linkColor()
{
    return applicationPalette().color(QPalette::Link);
}

QColor bw_colorNamed(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QString path = platform::Bundle::mainBundle().pathForResource(QStringLiteral("Colors"), QStringLiteral("plist"));
    if (path.isEmpty())
        return {};
    const QVariant entry = platform::readPropertyList(path).toMap().value(name);
    QString text = entry.toString();
    // An entry is either one text for both appearances or a map with the keys "light" and "dark";
    // a missing key leaves the text empty and the color invalid.
    if (entry.typeId() == QMetaType::QVariantMap)
        text = entry.toMap().value(effectiveAppearanceName()).toString();
    // QColor::fromString also accepts names such as "red"; this check lets only the "#" forms
    // through.
    if (!text.startsWith(QLatin1Char('#')))
        return {};
    const QColor color = QColor::fromString(text);
    return color.isValid() ? color : QColor();
}

QColor bw_controlAccentColor()
{
    return applicationPalette().color(QPalette::Active, QPalette::Highlight);
}

QColor bw_colorWithSystemEffect(const QColor& color, std::int64_t effect)
{
    if (!color.isValid())
        return color;
    // Mixing towards the text color darkens where text is dark and lightens where it is light.
    const QColor text = applicationPalette().color(QPalette::WindowText);
    switch (effect) {
    case SystemEffectPressed:
        return mixed(color, text, 0.30);
    case SystemEffectDeepPressed:
        return mixed(color, text, 0.45);
    case SystemEffectRollover:
        return mixed(color, text, 0.15);
    case SystemEffectDisabled: {
        QColor faded = color;
        faded.setAlphaF(color.alphaF() * 0.5f);
        return faded;
    }
    default:
        return color;
    }
}

QString effectiveAppearanceName()
{
    // Judges by the window background; the returned names are the keys bw_colorNamed looks up.
    return applicationPalette().color(QPalette::Window).lightnessF() < 0.5 ? QStringLiteral("dark")
                                                                           : QStringLiteral("light");
}

} // namespace bw::color
