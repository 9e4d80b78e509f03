#pragma once
// One release of the update feed, and the record of the running installation in the same shape.

#include "kit/BWMacOSXVersion.h"

#include <QtCore/QByteArray>
#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

enum class BWComparisonResult { Ascending = -1, Same = 0, Descending = 1 };

struct BWUpdaterRelease {
    QString title;
    std::optional<QDate> date;
    QString applicationName;
    QByteArray releaseNotes;     // HTML
    QByteArray updateConditions; // HTML
    // Base64 of the Ed25519 signature over the archive at fileURL (element EdSignature).
    QString DSASignature;
    QString MD5Sum; // never filled
    QUrl fileURL;
    QString versionString;
    QString bundleVersion;
    bool isBeta = false;
    bool showOnWebsite = false;
    std::optional<BWSystemVersion> minSystemVersion;

    // The running installation: its version, build number and display name.
    static BWUpdaterRelease mainBundleRelease();
    static BWUpdaterRelease releaseFromBundle(const QString& versionString, const QString& bundleVersion,
                                              const QString& displayName);

    void generateTitle();
    QString description() const;

    // Descending when other's bundle version is greater than this one's (other is newer).
    BWComparisonResult compareByBundleVersion(const BWUpdaterRelease& other) const;
    // Ascending when this one's minimum system version is lower than other's.
    BWComparisonResult compareByMinSystemVersion(const BWUpdaterRelease* other) const;
};

using BWUpdaterReleasePtr = std::shared_ptr<BWUpdaterRelease>;

namespace bw::updater {

// The leading decimal integer of a bundle version ("2.4" is 2); nothing when the text does not start
// with a digit or the number does not fit 64 bits, so such a release is never newer than anything.
std::optional<qint64> bundleVersionNumber(const QString& text);

} // namespace bw::updater
