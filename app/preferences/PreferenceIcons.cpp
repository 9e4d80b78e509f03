#include "app/preferences/PreferenceIcons.h"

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
    const QIcon own = path.isEmpty() ? QIcon() : QIcon(path);
    const QString themeName = themeNames.value(name);
    return themeName.isEmpty() ? own : QIcon::fromTheme(themeName, own);
}

} // namespace app
