/*
 * Answers questions about processes and installed applications by reading a proc folder and
 * .desktop files. Lookups go from an identifier or display name to an entry's path, and from that
 * path to its icon. Failures come back as empty strings, lists or null icons, which lets one
 * lookup feed the next without checks between them.
 */
#include "kit_extras/workspace/WorkspaceExtras.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <algorithm>

namespace bw::workspace {

namespace {

// The value of a key in the [Desktop Entry] group; the untranslated one.
QString desktopEntryValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    // The "=" keeps translated keys out: "Name[de]=" does not start with "Name=".
    const QByteArray prefix = key.toUtf8() + '=';
    int lines = 0;
    // The line limit and the length limit on each read bound the work on a huge file.
    while (!file.atEnd() && ++lines < 10000) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line.startsWith('[')) {
            // Any other group header switches matching off, so a Name under a different group is
            // not taken.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (inEntry && line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size())).trimmed();
    }
    return {};
}

QStringList applicationFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

} // namespace

QList<QVariantMap> launchedBSDProcessInformations()
{
    return launchedBSDProcessInformations(QStringLiteral("/proc"));
}

QList<QVariantMap> launchedBSDProcessInformations(const QString& procFolder)
{
    QList<qint64> ids;
    const QStringList entries = QDir(procFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 id = entry.toLongLong(&ok);
        // Converting back rejects names such as "007" or "+5", which parse as numbers but would
        // lead to another path.
        if (ok && id > 0 && entry == QString::number(id))
            ids.append(id);
    }
    // The folder listing is in name order, where "10" precedes "9".
    std::sort(ids.begin(), ids.end());
    QList<QVariantMap> processes;
    processes.reserve(ids.size());
    for (const qint64 id : ids) {
        QFile comm(QDir(procFolder).filePath(QString::number(id) + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue; // the process ended meanwhile
        const QString name = QString::fromUtf8(comm.read(256)).trimmed();
        processes.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("id"), QString::number(id)}});
    }
    return processes;
}

QString desktopEntryPathForIdentifier(const QString& identifier)
{
    // The identifier becomes a file name, so a slash, leading dot or null character is refused to
    // keep the path inside the application folder.
    if (identifier.isEmpty() || identifier.contains(QLatin1Char('/')) || identifier.startsWith(QLatin1Char('.'))
        || identifier.contains(QChar(0)))
        return {};
    for (const QString& folder : applicationFolders()) {
        const QString path = QDir(folder).filePath(identifier + QStringLiteral(".desktop"));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString fullPathForApplication(const QString& name)
{
    if (name.isEmpty())
        return {};
    // A matching file name in any folder wins over a display name, and it avoids opening the
    // entries.
    const QString byFileName = desktopEntryPathForIdentifier(name);
    if (!byFileName.isEmpty())
        return byFileName;
    for (const QString& folder : applicationFolders()) {
        const QStringList entries = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString& entry : entries) {
            const QString path = QDir(folder).filePath(entry);
            // The match is exact, including case; among duplicates the earlier folder wins, then
            // the first file name.
            if (desktopEntryValue(path, QStringLiteral("Name")) == name)
                return path;
        }
    }
    return {};
}

QIcon iconForDesktopEntry(const QString& path)
{
    const QString icon = desktopEntryValue(path, QStringLiteral("Icon"));
    if (icon.isEmpty())
        return {};
    // An absolute path must point to an existing file, otherwise the icon is null; any other value
    // is looked up as a theme icon name.
    if (QDir::isAbsolutePath(icon))
        return QFileInfo(icon).isFile() ? QIcon(icon) : QIcon();
    return QIcon::fromTheme(icon);
}

QIcon iconForAppWithBundleIdentifier(const QString& identifier)
{
    // An unknown identifier gives an empty path, then a null icon, and so reaches the generic icon
    // below.
    const QIcon icon = iconForDesktopEntry(desktopEntryPathForIdentifier(identifier));
    if (!icon.isNull())
        return icon;
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}

} // namespace bw::workspace
