// Folder paths of the application.
#include "app/QVAppDelegate.h"

#include "platform/Assert.h"
#include "platform/Bundle.h"
#include "platform/PrivateFiles.h"

#include <QtCore/QDir>

QString QVAppDelegate::pathToApplicationSupportFolderFileWithName(const QString& name) const
{
    if (!QV_PARAMETER_ASSERT(0 < name.length()))
        return {};
    return QDir::cleanPath(platform::Bundle::applicationSupportFolder() + QLatin1Char('/') + name);
}

QString QVAppDelegate::applicationSupportFolder() const
{
    const QString folder = platform::Bundle::applicationSupportFolder();
    // The store and the backups in it are private; a failure shows when the folder is used.
    platform::makePrivateFolder(folder);
    return folder;
}
