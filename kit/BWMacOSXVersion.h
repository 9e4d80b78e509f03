#pragma once
// The running operating-system version and tests against fixed versions.
//
// On Linux the running version is VERSION_ID of os-release (e.g. Debian "12" is (12, 0, 0)); the
// provider is injectable so the tests and the updater's logic can be checked for any version.

#include <QtCore/QString>

#include <array>
#include <functional>
#include <optional>

struct BWSystemVersion {
    long majorVersion = 0;
    long minorVersion = 0;
    long patchVersion = 0;
    friend bool operator==(const BWSystemVersion&, const BWSystemVersion&) = default;
};

class BWMacOSXVersion {
public:
    using VersionArray = std::array<long, 3>; // [major, minor, patch]
    // Answers the running version, or nothing when it cannot tell.
    using Provider = std::function<std::optional<BWSystemVersion>()>;

    // Replaces the provider and forgets the version read so far; nullptr restores the default
    // (os-release, else the kernel release). Returns the previous provider.
    static Provider setRunningVersionProvider(Provider provider);
    // The version read once from the provider ((0, 0, 0) when it had none).
    static BWSystemVersion runningVersion();

    static BWSystemVersion systemVersionFromString(const QString& text);
    // The human-readable name and version of the running system.
    static QString systemVersion();
    static QString architecture();

    static bool OSVersionIsHigherOrEqual_10_3();
    static bool OSVersionIsHigherOrEqual_10_4();
    static bool OSVersionIsHigherOrEqual_10_5();
    static bool OSVersionIsHigherOrEqual_10_5_7();
    static bool OSVersionIsHigherOrEqual_10_6();
    static bool OSVersionIsHigherOrEqual_10_7();
    static bool OSVersionIsHigherOrEqual_10_8();
    static bool OSVersionIsHigherOrEqual_10_9();
    static bool OSVersionIsHigherOrEqual_10_10();
    static bool OSVersionIsHigherOrEqual_10_10_3();
    static bool OSVersionIsHigherOrEqual_10_11();
    static bool OSVersionIsHigherOrEqual_10_12();
    static bool OSVersionIsHigherOrEqual_10_13();
    static bool OSVersionIsHigherOrEqual_10_14();
    static bool OSVersionIsHigherOrEqual_10_15();
    static bool OSVersionIsHigherOrEqual_11_0();
    static bool OSVersionIsHigherOrEqual_12_0();

    // Running version first, required version second.
    static bool systemVersion(const VersionArray& running, const VersionArray& required);
    static QString operatingSystemVersionToString(const BWSystemVersion& version);

    // Default provider pieces, exposed for tests: VERSION_ID of an os-release file.
    static std::optional<BWSystemVersion> versionFromOsReleaseFile(const QString& path);
    static std::optional<BWSystemVersion> defaultRunningVersion();

private:
    static bool runningIsAtLeast(long major, long minor, long patch);
};
