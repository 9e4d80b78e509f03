/*
 * Answers where the program's bundle, resources and support data lie, and what Info.plist says.
 * The path getters return a test override when one is set and otherwise derive the folder:
 * resources from the bundle folder, the bundle folder from the running executable. The name and
 * version getters go through infoDictionary(), which caches the parsed file together with its
 * path. Overrides and cache share one state behind a mutex that is not recursive, so code holding
 * it must not call the getters that lock it.
 */
#include "platform/Bundle.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QStandardPaths>

namespace platform {

namespace {

// The mutex guards the other fields. An empty override means that none is set.
struct BundleState {
    QMutex mutex;
    QString resourceFolderOverride;
    QString bundleFolderOverride;
    QString applicationSupportOverride;
    // Info.plist, read once per resource folder.
    QString infoPath;
    // Tells a dictionary that was read and came out empty from one not read yet.
    bool infoLoaded = false;
    QVariantMap info;
};

BundleState& state()
{
    static BundleState s;
    return s;
}

QString executableFolder()
{
    // /proc/self/exe names the running binary even when started through a link or a relative path.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // canonicalFilePath() is empty when the link's target does not exist; the working directory
    // then stands in.
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

} // namespace

Bundle& Bundle::mainBundle()
{
    static Bundle bundle;
    return bundle;
}

void Bundle::setResourceFolderForTests(const QString& folder)
{
    BundleState& s = state();
    QMutexLocker locker(&s.mutex);
    s.resourceFolderOverride = folder;
    // Dropping the cache forces a new read even when the folder is the same but its Info.plist has
    // changed.
    s.infoLoaded = false;
    s.info.clear();
}

void Bundle::setBundleFolderForTests(const QString& folder)
{
    BundleState& s = state();
    QMutexLocker locker(&s.mutex);
    s.bundleFolderOverride = folder;
    s.infoLoaded = false;
    s.info.clear();
}

QString Bundle::applicationSupportFolder()
{
    {
        BundleState& s = state();
        QMutexLocker locker(&s.mutex);
        if (!s.applicationSupportOverride.isEmpty())
            return s.applicationSupportOverride;
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    // The lock is released by now, as it must be: name() takes it again by way of
    // infoDictionary().
    QString name = mainBundle().name();
    if (name.isEmpty())
        name = QStringLiteral("Quorvel");
    return QDir(base).filePath(name);
}

void Bundle::setApplicationSupportFolderForTests(const QString& folder)
{
    BundleState& s = state();
    QMutexLocker locker(&s.mutex);
    s.applicationSupportOverride = folder;
}

QString Bundle::bundlePath() const
{
    {
        BundleState& s = state();
        QMutexLocker locker(&s.mutex);
        if (!s.bundleFolderOverride.isEmpty())
            return s.bundleFolderOverride;
    }
    // Worked out once per process, while the override above is looked at on each call.
    static const QString folder = executableFolder();
    return folder;
}

QString Bundle::resourcePath() const
{
    {
        BundleState& s = state();
        QMutexLocker locker(&s.mutex);
        if (!s.resourceFolderOverride.isEmpty())
            return s.resourceFolderOverride;
    }
    return bundlePath() + QStringLiteral("/resources");
}

QString Bundle::pathForResource(const QString& name, const QString& type) const
{
    if (name.isEmpty())
        return {};
    const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    const QString path = QDir(resourcePath()).filePath(fileName);
    return QFileInfo::exists(path) ? path : QString();
}

QVariantMap Bundle::infoDictionary() const
{
    // Comes before the lock because resourcePath() takes the same mutex and would deadlock below
    // it.
    const QString path = QDir(resourcePath()).filePath(QStringLiteral("Info.plist"));
    BundleState& s = state();
    QMutexLocker locker(&s.mutex);
    if (s.infoLoaded && s.infoPath == path)
        return s.info;
    // Set before the read, so a failed read is cached too: the dictionary stays empty and the
    // error is logged once, until the path changes or a setter clears the cache.
    s.infoLoaded = true;
    s.infoPath = path;
    s.info.clear();
    QString error;
    const QVariant root = readPropertyList(path, &error);
    if (root.typeId() == QMetaType::QVariantMap)
        s.info = root.toMap();
    else
        logError(QStringLiteral("Could not read the bundle's Info.plist: %1")
                     .arg(error.isEmpty() ? path + QStringLiteral(": not a dictionary") : error));
    return s.info;
}

QVariant Bundle::objectForInfoDictionaryKey(const QString& key) const
{
    return infoDictionary().value(key);
}

QString Bundle::name() const
{
    return objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString();
}

QString Bundle::displayName() const
{
    const QString display = objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString();
    return display.isEmpty() ? name() : display;
}

QString Bundle::versionString() const
{
    return objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
}

int Bundle::bundleVersion() const
{
    const QVariant value = objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion"));
    // A string " 42 " gives 42; "1.2" is no integer and gives 0, as does a missing key.
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().toInt();
    return value.toInt();
}

} // namespace platform
