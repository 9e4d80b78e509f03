/*
 * Turns a short name into an icon for the preferences window: a table maps the name to a desktop
 * theme name, and the bundled SVG of the same name is loaded as the fallback handed to the theme
 * lookup.
 */
#include "app/preferences/PreferenceIcons.h"

#include "app/style/GlyphIcon.h"
#include "platform/Bundle.h"

#include <QtCore/QHash>

namespace app {

QIcon preferenceIcon(const QString& name)
{
    static const QHash<QString, QString> themeNames = {
        {QStringLiteral("PrefsGeneral"), QStringLiteral("preferences-system")},
        {QStringLiteral("PrefsToken"), QStringLiteral("dialog-password")},
        {QStringLiteral("PrefsUpdate"), QStringLiteral("system-software-update")},
        {QStringLiteral("AccountAdd"), QStringLiteral("list-add")},
        {QStringLiteral("AccountRemove"), QStringLiteral("list-remove")},
        {QStringLiteral("Help"), QStringLiteral("help-browser")},
    };
    const QString path = platform::Bundle::mainBundle().pathForResource(QStringLiteral("icons/") + name,
                                                                        QStringLiteral("svg"));
    // The list buttons' plus and minus are plain symbols: drawn in the theme's text colour.
    const bool symbol = name == QLatin1String("AccountAdd") || name == QLatin1String("AccountRemove");
    // With no SVG in the bundle this is a null icon, so a theme that lacks the name then leaves
    // the button without a picture.
    const QIcon own = path.isEmpty() ? QIcon() : symbol ? style::glyphIcon(path) : QIcon(path);
    const QString themeName = themeNames.value(name);
    // A name outside the table skips the theme and gets the bundled drawing alone.
    return themeName.isEmpty() ? own : QIcon::fromTheme(themeName, own);
}

} // namespace app
