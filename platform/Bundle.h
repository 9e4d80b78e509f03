#pragma once
// The application bundle: the install folder (found from /proc/self/exe), its resources/ folder
// and the Info.plist resource; and the Application Support folder.

#include <QtCore/QString>
#include <QtCore/QVariantMap>

namespace platform {

class Bundle {
public:
    static Bundle& mainBundle();
    // Tests point the bundle at another resources folder.
    static void setResourceFolderForTests(const QString& folder);
    // Tests point the bundle at another installation folder (which the updater replaces); empty: the
    // executable's again.
    static void setBundleFolderForTests(const QString& folder);
    // $XDG_DATA_HOME/Quorvel unless overridden (tests).
    static QString applicationSupportFolder();
    static void setApplicationSupportFolderForTests(const QString& folder);

    QString bundlePath() const;     // the folder that holds the executable
    QString resourcePath() const;   // <bundle>/resources
    // The path of resource name.type, empty when it does not exist.
    QString pathForResource(const QString& name, const QString& type) const;

    QVariantMap infoDictionary() const; // Info.plist, read once
    QVariant objectForInfoDictionaryKey(const QString& key) const;
    QString name() const;            // CFBundleName
    QString displayName() const;     // CFBundleDisplayName, else name
    QString versionString() const;   // CFBundleShortVersionString
    int bundleVersion() const;       // CFBundleVersion as an integer

private:
    Bundle() = default;
};

} // namespace platform
