/*
 * Builds release records and puts them in order. Every record made by releaseFromBundle gets a
 * title composed from its name, version and build, and description works from that stored title.
 * Two comparisons exist side by side: one by the whole number that starts the build text, the
 * other by the minimum system version, part by part.
 */
#include "updater/BWUpdaterRelease.h"

#include "kit/BWStringFormat.h"
#include "kit/BundleExtensions.h"
#include "updater/BWSignedInstall.h"

namespace bw::updater {

std::optional<qint64> bundleVersionNumber(const QString& text)
{
    const std::optional<long long> value = install::leadingInteger(text.toStdString());
    // Negative numbers are refused too, which keeps -1 free as compareByBundleVersion's mark for
    // an unreadable build.
    if (!value || *value < 0)
        return std::nullopt;
    return qint64(*value);
}

} // namespace bw::updater

BWUpdaterRelease BWUpdaterRelease::mainBundleRelease()
{
    return releaseFromBundle(bw::bundle::versionString(), bw::bundle::bundleVersion(), bw::bundle::bundleDisplayName());
}

BWUpdaterRelease BWUpdaterRelease::releaseFromBundle(const QString& versionString, const QString& bundleVersion,
                                                     const QString& displayName)
{
    BWUpdaterRelease release;
    release.versionString = versionString;
    release.bundleVersion = bundleVersion;
    release.applicationName = displayName;
    // The title is a stored copy, so it has to be generated after the three fields are set and
    // again whenever one of them changes.
    release.generateTitle();
    return release;
}

void BWUpdaterRelease::generateTitle()
{
    // Name "App", version "2.1" and build "210" give "App 2.1 (210)"; with an empty build the
    // title is "App 2.1".
    title = bundleVersion.isEmpty() ? bw::stringWithFormat(QStringLiteral("%@ %@"), applicationName, versionString)
                                    : bw::stringWithFormat(QStringLiteral("%@ %@ (%@)"), applicationName,
                                                           versionString, bundleVersion);
}

QString BWUpdaterRelease::description() const
{
    return bw::stringWithFormat(QStringLiteral("%@ (date: %@)"), title,
                                date ? date->toString(Qt::ISODate) : QStringLiteral("(null)"));
}

BWComparisonResult BWUpdaterRelease::compareByBundleVersion(const BWUpdaterRelease& other) const
{
    // An unreadable build number counts as lower than every readable one.
    const qint64 mine = bw::updater::bundleVersionNumber(bundleVersion).value_or(-1);
    const qint64 theirs = bw::updater::bundleVersionNumber(other.bundleVersion).value_or(-1);
    // The result reads from this release to the other: build 100 against 120 is Descending. "2.4"
    // and "2.9" both count as 2 and are the Same, as are two unreadable builds.
    if (theirs > mine)
        return BWComparisonResult::Descending;
    if (theirs < mine)
        return BWComparisonResult::Ascending;
    return BWComparisonResult::Same;
}

BWComparisonResult BWUpdaterRelease::compareByMinSystemVersion(const BWUpdaterRelease* other) const
{
    // A release without a minimum, and a null other, are compared as a default BWSystemVersion.
    const BWSystemVersion mine = minSystemVersion.value_or(BWSystemVersion{});
    const BWSystemVersion theirs = other && other->minSystemVersion ? *other->minSystemVersion : BWSystemVersion{};
    // The first part that differs decides. For 10.9.5 against 10.13.0 the major parts tie, 9 is
    // below 13, so the answer is Ascending and the patch is not looked at.
    for (auto [a, b] : {std::pair{mine.majorVersion, theirs.majorVersion},
                        std::pair{mine.minorVersion, theirs.minorVersion},
                        std::pair{mine.patchVersion, theirs.patchVersion}}) {
        if (a < b)
            return BWComparisonResult::Ascending;
        if (a > b)
            return BWComparisonResult::Descending;
    }
    return BWComparisonResult::Same;
}
