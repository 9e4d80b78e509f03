/*
 * Reads the running system's version once, keeps it, and answers fixed "at least" tests from the
 * kept value. Each of these tests goes through runningIsAtLeast, which takes the version from
 * runningVersion and compares it field by field. The version comes from an installed provider or,
 * without one, from os-release and then the kernel release. Provider and cached version share one
 * mutex, and replacing the provider clears the cache, so the next query reads again.
 */
#include "kit/BWMacOSXVersion.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QSysInfo>

#include <sys/utsname.h>

#include <mutex>

namespace {

// Built on first use, so a call made during another file's static initialisation still finds a
// constructed mutex.
std::mutex& versionMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The running version is read once; the mutex makes the first use safe from any thread.
struct RunningVersionState {
    BWMacOSXVersion::Provider provider;
    // Empty until the first query and again after a provider change. A failed read is stored as
    // (0, 0, 0), so it is not retried.
    std::optional<BWSystemVersion> cached;
};

RunningVersionState& state()
{
    static RunningVersionState s;
    return s;
}

// Stops at the first character that is not an ASCII digit: "0-18-amd64" gives 0, "7rc1" gives 7
// and an empty piece gives 0.
long leadingNumber(const QString& piece)
{
    long value = 0;
    for (QChar c : piece) {
        if (c < u'0' || c > u'9')
            break;
        // Tested before the multiplication, so the largest possible result is 1000000009, which
        // fits even a 32-bit long.
        if (value > 100000000)
            break; // absurd but harmless: stop before overflow
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QString unquote(QString value)
{
    value = value.trimmed();
    // The size test keeps a single quote character from counting as both the opening and the
    // closing quote.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return value;
}

} // namespace

// Swap and cache reset happen under one lock, so no reader can combine the new provider with the
// old version.
BWMacOSXVersion::Provider BWMacOSXVersion::setRunningVersionProvider(Provider provider)
{
    std::lock_guard lock(versionMutex());
    Provider previous = std::move(state().provider);
    state().provider = std::move(provider);
    state().cached.reset();
    return previous;
}

BWSystemVersion BWMacOSXVersion::runningVersion()
{
    std::lock_guard lock(versionMutex());
    RunningVersionState& s = state();
    if (!s.cached) {
        // The provider runs with the mutex held, and std::mutex is not recursive: a provider must
        // not call runningVersion or setRunningVersionProvider.
        std::optional<BWSystemVersion> version = s.provider ? s.provider() : defaultRunningVersion();
        s.cached = version.value_or(BWSystemVersion{});
    }
    return *s.cached;
}

// Absent pieces stay 0 and pieces after the third are ignored: "12" gives (12, 0, 0), and "22.04"
// gives (22, 4, 0) because the leading zero has no weight.
BWSystemVersion BWMacOSXVersion::systemVersionFromString(const QString& text)
{
    BWSystemVersion version;
    if (text.isNull())
        return version;
    const QStringList pieces = text.split(u'.');
    if (pieces.size() > 0)
        version.majorVersion = leadingNumber(pieces[0]);
    if (pieces.size() > 1)
        version.minorVersion = leadingNumber(pieces[1]);
    if (pieces.size() > 2)
        version.patchVersion = leadingNumber(pieces[2]);
    return version;
}

// Asks Qt directly, so an installed provider does not change this text.
QString BWMacOSXVersion::systemVersion()
{
    return QSysInfo::prettyProductName();
}

QString BWMacOSXVersion::architecture()
{
    return QStringLiteral("Intel 64 Bit");
}

// The first field that differs decides, and equal versions pass. Running (10, 9, 5) against
// required (10, 10, 0) fails at 9 against 10; the patch is not looked at.
bool BWMacOSXVersion::systemVersion(const VersionArray& running, const VersionArray& required)
{
    if (running[0] != required[0])
        return running[0] > required[0];
    if (running[1] != required[1])
        return running[1] > required[1];
    return running[2] >= required[2];
}

bool BWMacOSXVersion::runningIsAtLeast(long major, long minor, long patch)
{
    const BWSystemVersion v = runningVersion();
    // With a running major of 10, a request for 12.0 becomes (10, 17, 0), so 10.17.0 passes and
    // 10.15.7 fails. For other running majors the request stays as given.
    VersionArray required{major, minor, patch};
    // A system of the 10 line that reports 10.16 or 10.17 is the one that is 11 or 12 elsewhere.
    if (v.majorVersion == 10 && major >= 11)
        required = {10, 16 + (major - 11), 0};
    return systemVersion(VersionArray{v.majorVersion, v.minorVersion, v.patchVersion}, required);
}

bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_3() { return runningIsAtLeast(10, 3, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_4() { return runningIsAtLeast(10, 4, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_5() { return runningIsAtLeast(10, 5, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_5_7() { return runningIsAtLeast(10, 5, 7); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_6() { return runningIsAtLeast(10, 6, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_7() { return runningIsAtLeast(10, 7, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_8() { return runningIsAtLeast(10, 8, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_9() { return runningIsAtLeast(10, 9, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_10() { return runningIsAtLeast(10, 10, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_10_3() { return runningIsAtLeast(10, 10, 3); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_11() { return runningIsAtLeast(10, 11, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_12() { return runningIsAtLeast(10, 12, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_13() { return runningIsAtLeast(10, 13, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_14() { return runningIsAtLeast(10, 14, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_10_15() { return runningIsAtLeast(10, 15, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_11_0() { return runningIsAtLeast(11, 0, 0); }
bool BWMacOSXVersion::OSVersionIsHigherOrEqual_12_0() { return runningIsAtLeast(12, 0, 0); }

QString BWMacOSXVersion::operatingSystemVersionToString(const BWSystemVersion& version)
{
    QString text = QString::number(version.majorVersion);
    const long rest[] = {version.minorVersion, version.patchVersion};
    int written = 1;
    for (long component : rest) {
        // The minor is written even when it is 0, while a patch of 0 is dropped: (11, 0, 0) gives
        // "11.0" and (10, 15, 7) gives "10.15.7".
        if (component < 1 && written >= 2)
            break;
        text += u'.' + QString::number(component);
        ++written;
    }
    return text;
}

std::optional<BWSystemVersion> BWMacOSXVersion::versionFromOsReleaseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QByteArray content = file.read(64 * 1024);
    for (const QByteArray& rawLine : content.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (!line.startsWith(QLatin1String("VERSION_ID=")))
            continue;
        const QString value = unquote(line.mid(int(qstrlen("VERSION_ID="))));
        // A value that does not begin with a digit counts as unknown instead of parsing to 0, so
        // the caller can go on to its next source.
        if (value.isEmpty() || !value.front().isDigit())
            return std::nullopt;
        return systemVersionFromString(value);
    }
    return std::nullopt;
}

std::optional<BWSystemVersion> BWMacOSXVersion::defaultRunningVersion()
{
    // The first file that yields a version wins; the kernel release is consulted only when neither
    // does.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (auto version = versionFromOsReleaseFile(QString::fromLatin1(path)))
            return version;
    }
    // Rolling releases have no VERSION_ID; the kernel release is the version the system reports then.
    utsname names{};
    if (uname(&names) == 0)
        return systemVersionFromString(QString::fromLatin1(names.release));
    return std::nullopt;
}
