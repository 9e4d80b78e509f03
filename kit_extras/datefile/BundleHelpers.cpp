/*
 * Works out the per-user folders and the settings file of the program, both outside and inside its
 * sandbox container. The bases are Qt's standard folders or the container under the home folder,
 * and one helper supplies the settings file's relative name for both.
 * existingApplicationSupportFolder() is the one function here that asks for a folder to be made.
 */
#include "kit_extras/datefile/BundleHelpers.h"

#include "platform/Log.h"
#include "platform/PrivateFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace bw::bundle {

namespace {

QString join(const QString& folder, const QString& component)
{
    // cleanPath folds doubled separators, so a base that ends in a slash gives the same path.
    return QDir::cleanPath(folder + QLatin1Char('/') + component);
}

QString firstUserFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString settingsFileName()
{
    // A bundle named Foo gives Foo/Foo.plist, relative to the settings folder.
    return bundleName() + QLatin1String("/") + bundleName() + QLatin1String(".plist");
}

} // namespace

QString humanReadableCopyright()
{
    return localizedOrNonLocalizedInfoDictionaryValueForKey(QStringLiteral("NSHumanReadableCopyright")).toString();
}

QString existingApplicationSupportFolder()
{
    const QString path = applicationSupportFolder();
    const QFileInfo info(path);
    // exists() follows links, so a dangling link reports false; the isSymLink() test sends it to
    // the error branch instead of making a folder there.
    if (!info.exists() && !info.isSymLink())
        platform::makePrivateFolder(path);
    else if (!info.isDir())
        platform::logError(QStringLiteral("Cannot create data directory because plain file exists at path %1").arg(path));
    return path;
}

QString bundleIdentifier()
{
    const QString identifier =
        localizedOrNonLocalizedInfoDictionaryValueForKey(QStringLiteral("CFBundleIdentifier")).toString();
    // containerFolderPath() relies on a non-empty name, since an empty one would yield ~/.var/app
    // itself.
    return identifier.isEmpty() ? bundleName().toLower() : identifier;
}

QString applicationCachesDirectory()
{
    return join(firstUserFolder(QStandardPaths::GenericCacheLocation), bundleName());
}

QString usersLibraryDirectory()
{
    return firstUserFolder(QStandardPaths::GenericDataLocation);
}

QString preferencesFilePath()
{
    return join(firstUserFolder(QStandardPaths::GenericConfigLocation), settingsFileName());
}

QString containerFolderPath()
{
    return join(QDir::homePath(), QLatin1String(".var/app/") + bundleIdentifier());
}

QString libraryFolderPathInContainerFolder()
{
    return containerFolderPath();
}

QString applicationSupportFolderPathInContainer()
{
    return join(libraryFolderPathInContainerFolder(), QLatin1String("data/") + bundleName());
}

QString applicationCachesFolderPathInContainer()
{
    return join(libraryFolderPathInContainerFolder(), QLatin1String("cache/") + bundleName());
}

QString preferencesFilePathInContainer()
{
    return join(libraryFolderPathInContainerFolder(), QLatin1String("config/") + settingsFileName());
}

} // namespace bw::bundle
