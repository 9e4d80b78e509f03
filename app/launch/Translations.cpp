/*
 * Loads two translation tables for the user's locale and installs each one that loads, so the
 * result is 0, 1 or 2.
 */
#include "app/launch/Translations.h"

#include "platform/Bundle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

namespace app {

int installTranslations(QCoreApplication& application)
{
    int installed = 0;
    // installTranslator() takes no ownership; the application as parent keeps the table alive
    // while it is in use.
    auto* qt = new QTranslator(&application);
    if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(qt))
        ++installed;
    // Qt searches the table installed last first, so ours wins over Qt's for a string found in
    // both.
    auto* ours = new QTranslator(&application);
    const QString folder = platform::Bundle::mainBundle().resourcePath() + QStringLiteral("/translations");
    if (ours->load(QLocale(), QStringLiteral("quorvel"), QStringLiteral("_"), folder) && QCoreApplication::installTranslator(ours))
        ++installed;
    return installed;
}

} // namespace app
