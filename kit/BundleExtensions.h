#pragma once
// Application-bundle information: the plain Info.plist and its localized counterpart.
//
// The localized Info.plist is the resource "InfoPlist_<language>.plist" (e.g. InfoPlist_de.plist or
// InfoPlist_de_CH.plist), chosen by the user's UI languages like the program's translations.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

namespace platform {
class Bundle;
}

namespace bw::bundle {

struct BundleInfo {
    QVariantMap infoDictionary;
    QVariantMap localizedInfoDictionary; // empty when there is no localized Info.plist
};

// The information of a bundle; languages empty: the user's UI languages.
BundleInfo infoOf(const platform::Bundle& bundle, const QStringList& languages = {});
// The localized Info.plist in a resources folder for the first language that has one.
QVariantMap localizedInfoDictionary(const QString& resourceFolder, const QStringList& languages);

QVariant localizedOrNonLocalizedInfoDictionaryValueForKey(const BundleInfo& info, const QString& key);
QString versionString(const BundleInfo& info);    // CFBundleShortVersionString, localized or plain
QString bundleVersion(const BundleInfo& info);    // CFBundleVersion, plain only
QString versionInfo(const BundleInfo& info);      // "<versionString> (<bundleVersion>)"
QString bundleName(const BundleInfo& info);       // CFBundleName, localized or plain
QString bundleDisplayName(const BundleInfo& info); // localized CFBundleDisplayName, else bundleName
// The user's data folder (or the temporary folder when there is none) with bundleName appended;
// not created.
QString applicationSupportFolder(const BundleInfo& info);

// The same for the main bundle.
QVariant localizedOrNonLocalizedInfoDictionaryValueForKey(const QString& key);
QString versionString();
QString bundleVersion();
QString versionInfo();
QString bundleName();
QString bundleDisplayName();
QString applicationSupportFolder(); // platform::Bundle::applicationSupportFolder (tests override it)

} // namespace bw::bundle
