#pragma once
// Bundle folders beyond the kit's own (kit/BundleExtensions.h): the copyright line, the data folder
// made on demand, and the per-user cache, settings and sandbox-container paths.
//
// On Linux the per-user "Library" is the XDG data folder; caches live in the XDG cache folder and the
// settings file is the one the program's user defaults write ($XDG_CONFIG_HOME/<name>/<name>.plist).
// The sandbox container is Flatpak's per-application folder ~/.var/app/<bundle identifier>, which
// holds data/, cache/ and config/ in place of the XDG folders. Paths are computed, not created.

#include "kit/BundleExtensions.h"

#include <QtCore/QString>

namespace bw::bundle {

QString humanReadableCopyright(); // "NSHumanReadableCopyright", localized or plain

// applicationSupportFolder(), made (owner-only) when nothing is there; a plain file there is logged
// and left alone. The path in every case.
QString existingApplicationSupportFolder();

// CFBundleIdentifier of the Info.plist; without one, the bundle name in lower case.
QString bundleIdentifier();

QString applicationCachesDirectory(); // $XDG_CACHE_HOME/<bundleName> (temporary folder when none)
QString usersLibraryDirectory();      // $XDG_DATA_HOME (temporary folder when none)
QString preferencesFilePath();        // $XDG_CONFIG_HOME/<bundleName>/<bundleName>.plist

QString containerFolderPath();                    // ~/.var/app/<bundleIdentifier>
QString libraryFolderPathInContainerFolder();     // the container itself: its XDG folders live there
QString applicationSupportFolderPathInContainer(); // <container>/data/<bundleName>
QString applicationCachesFolderPathInContainer();  // <container>/cache/<bundleName>
QString preferencesFilePathInContainer();         // <container>/config/<bundleName>/<bundleName>.plist

} // namespace bw::bundle
