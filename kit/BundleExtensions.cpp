/*
 * Looks up names and versions in a bundle's plain and localized property lists. infoOf gathers
 * both dictionaries into a BundleInfo, from which the lookup functions read. Apart from
 * applicationSupportFolder, which asks the platform layer, the overloads without a BundleInfo
 * build one from the main bundle on each call, so a caller needing several values can fetch it
 * once with infoOf.
 */
#include "kit/BundleExtensions.h"

#include "kit/BWStringFormat.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>

namespace bw::bundle {

namespace {

QString text(const QVariant& value)
{
    return value.isValid() ? value.toString() : QString();
}

BundleInfo mainInfo()
{
    return infoOf(platform::Bundle::mainBundle());
}

} // namespace

QVariantMap localizedInfoDictionary(const QString& resourceFolder, const QStringList& languages)
{
    const QDir folder(resourceFolder);
    // Each language is tried in full and then in short form before the next one: "de-CH", "fr"
    // looks for de_CH, de and fr, in that order. The loop variable is a copy because it is edited.
    for (QString language : languages) {
        language.replace(u'-', u'_');
        // "de_CH" first, then "de".
        for (const QString& candidate : {language, language.section(u'_', 0, 0)}) {
            const QString path = folder.filePath(QStringLiteral("InfoPlist_%1.plist").arg(candidate));
            if (candidate.isEmpty() || !QFileInfo::exists(path))
                continue;
            const QVariant root = platform::readPropertyList(path);
            // A file whose root is not a dictionary is passed over, and the search goes on.
            if (root.typeId() == QMetaType::QVariantMap)
                return root.toMap();
        }
    }
    return {};
}

BundleInfo infoOf(const platform::Bundle& bundle, const QStringList& languages)
{
    return BundleInfo{bundle.infoDictionary(),
                      localizedInfoDictionary(bundle.resourcePath(),
                                              languages.isEmpty() ? QLocale().uiLanguages() : languages)};
}

QVariant localizedOrNonLocalizedInfoDictionaryValueForKey(const BundleInfo& info, const QString& key)
{
    const QVariant localized = info.localizedInfoDictionary.value(key);
    // Presence decides, not content: a localized entry that is an empty string still hides the
    // plain one.
    if (localized.isValid())
        return localized;
    return info.infoDictionary.value(key);
}

QString versionString(const BundleInfo& info)
{
    return text(localizedOrNonLocalizedInfoDictionaryValueForKey(info, QStringLiteral("CFBundleShortVersionString")));
}

QString bundleVersion(const BundleInfo& info)
{
    return text(info.infoDictionary.value(QStringLiteral("CFBundleVersion")));
}

QString versionInfo(const BundleInfo& info)
{
    // With both keys missing the result is " ()", because a null QString is still a string variant
    // and not "(null)".
    return bw::stringWithFormat(QStringLiteral("%@ (%@)"), QVariantList{versionString(info), bundleVersion(info)});
}

QString bundleName(const BundleInfo& info)
{
    return text(localizedOrNonLocalizedInfoDictionaryValueForKey(info, QStringLiteral("CFBundleName")));
}

QString bundleDisplayName(const BundleInfo& info)
{
    const QVariant display = info.localizedInfoDictionary.value(QStringLiteral("CFBundleDisplayName"));
    return display.isValid() ? display.toString() : bundleName(info);
}

QString applicationSupportFolder(const BundleInfo& info)
{
    // The generic location carries no application name, so the bundle name is appended just once.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(bundleName(info));
}

QVariant localizedOrNonLocalizedInfoDictionaryValueForKey(const QString& key)
{
    return localizedOrNonLocalizedInfoDictionaryValueForKey(mainInfo(), key);
}

QString versionString() { return versionString(mainInfo()); }
QString bundleVersion() { return bundleVersion(mainInfo()); }
QString versionInfo() { return versionInfo(mainInfo()); }
QString bundleName() { return bundleName(mainInfo()); }
QString bundleDisplayName() { return bundleDisplayName(mainInfo()); }
QString applicationSupportFolder() { return platform::Bundle::applicationSupportFolder(); }

} // namespace bw::bundle
