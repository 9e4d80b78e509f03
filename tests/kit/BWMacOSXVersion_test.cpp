/*
 * Checks how versions are compared, parsed, printed and read from an os-release file, and how a
 * network address is chosen. The running version comes from a replaceable provider shared by the
 * whole process, so a test that swaps it must put the former one back. The address tests feed
 * interface lists and route tables in as plain data; only the last of them asks the real machine.
 */
#include "kit/BWCopyMacAddress.h"
#include "kit/BWMacOSXVersion.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace {

// Installs a fixed running version for the scope of a test.
class RunningVersion {
public:
    // The version is captured by value, because the provider is called long after this parameter
    // has gone.
    explicit RunningVersion(BWSystemVersion v)
        : m_previous(BWMacOSXVersion::setRunningVersionProvider([v] { return std::optional(v); }))
    {
    }
    // Restoring in the destructor also covers a test that leaves its scope early.
    ~RunningVersion() { BWMacOSXVersion::setRunningVersionProvider(m_previous); }

private:
    BWMacOSXVersion::Provider m_previous;
};

// Pairs a short label with a version test; the tests take no arguments, so a plain function
// pointer is enough.
struct VersionTest {
    const char* name;
    bool (*test)();
};
const VersionTest kTests[] = {
    {"10_3", BWMacOSXVersion::OSVersionIsHigherOrEqual_10_3},
    {"10_5_7", BWMacOSXVersion::OSVersionIsHigherOrEqual_10_5_7},
    {"10_10_3", BWMacOSXVersion::OSVersionIsHigherOrEqual_10_10_3},
    {"10_12", BWMacOSXVersion::OSVersionIsHigherOrEqual_10_12},
    {"10_14", BWMacOSXVersion::OSVersionIsHigherOrEqual_10_14},
    {"10_15", BWMacOSXVersion::OSVersionIsHigherOrEqual_10_15},
    {"11_0", BWMacOSXVersion::OSVersionIsHigherOrEqual_11_0},
    {"12_0", BWMacOSXVersion::OSVersionIsHigherOrEqual_12_0},
};

} // namespace

TEST(BWMacOSXVersion, VersionTestsAgainstTheRunningVersion)
{
    struct Case {
        BWSystemVersion running;
        std::vector<const char*> yes; // every other test of kTests answers NO
    };
    // 10.16 must pass 11_0, and 10.17 must pass 12_0, although a plain comparison of 10.17 with
    // 12.0 would say no. 10.5.6 misses 10_5_7 by its last number alone, and 0.0.0, the value for
    // an unknown version, passes nothing.
    const Case cases[] = {
        {{10, 14, 6}, {"10_3", "10_5_7", "10_10_3", "10_12", "10_14"}},
        {{10, 16, 0}, {"10_3", "10_5_7", "10_10_3", "10_12", "10_14", "10_15", "11_0"}},
        {{11, 7, 0}, {"10_3", "10_5_7", "10_10_3", "10_12", "10_14", "10_15", "11_0"}},
        {{12, 0, 1}, {"10_3", "10_5_7", "10_10_3", "10_12", "10_14", "10_15", "11_0", "12_0"}},
        {{10, 5, 6}, {"10_3"}},
        {{10, 10, 3}, {"10_3", "10_5_7", "10_10_3"}},
        {{10, 17, 0}, {"10_3", "10_5_7", "10_10_3", "10_12", "10_14", "10_15", "11_0", "12_0"}},
        {{0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        // Built inside the loop so that the version of one row is removed before the next is
        // installed. Installing a provider must also drop a version read earlier, or later rows
        // would see the first one.
        RunningVersion running(c.running);
        for (const VersionTest& t : kTests) {
            SCOPED_TRACE(QStringLiteral("%1 on %2").arg(QLatin1String(t.name),
                BWMacOSXVersion::operatingSystemVersionToString(c.running)).toStdString());
            // Goes through std::string because comparing two const char pointers would compare
            // addresses, not text.
            const bool expected = std::find_if(c.yes.begin(), c.yes.end(),
                                      [&](const char* n) { return std::string(n) == t.name; }) != c.yes.end();
            EXPECT_EQ(t.test(), expected);
        }
    }
}

TEST(BWMacOSXVersion, ComparisonParsingAndText)
{
    // True when the first version is equal to or above the second. The leftmost differing number
    // decides, so 11.0.0 beats 10.99.99, and numbers are compared by value, so 10.9.9 is below
    // 10.10.0.
    EXPECT_TRUE(BWMacOSXVersion::systemVersion({10, 15, 7}, {10, 15, 7}));
    EXPECT_FALSE(BWMacOSXVersion::systemVersion({10, 15, 7}, {10, 15, 8}));
    EXPECT_TRUE(BWMacOSXVersion::systemVersion({11, 0, 0}, {10, 99, 99}));
    EXPECT_FALSE(BWMacOSXVersion::systemVersion({10, 9, 9}, {10, 10, 0}));

    struct Parse {
        QString text;
        BWSystemVersion expected;
    };
    // The first three parts between dots count and a fourth is dropped. A part gives its leading
    // digits, or 0 if it has none: "12.3beta.4x" becomes 12, 3, 4 and "x.2" becomes 0, 2, 0. A
    // leading zero has no effect, so "22.04" gives 22, 4, 0.
    const Parse parses[] = {
        {"11", {11, 0, 0}},          {"10.9.5.1", {10, 9, 5}}, {"10.15.7", {10, 15, 7}},
        {QString(), {0, 0, 0}},      {"", {0, 0, 0}},          {"12.3beta.4x", {12, 3, 4}},
        {"x.2", {0, 2, 0}},          {"22.04", {22, 4, 0}},
    };
    for (const Parse& p : parses) {
        SCOPED_TRACE(p.text.toStdString());
        EXPECT_EQ(BWMacOSXVersion::systemVersionFromString(p.text), p.expected);
    }

    // The third number is printed only when it isn't zero, while the second stays even as 0.
    EXPECT_EQ(BWMacOSXVersion::operatingSystemVersionToString({10, 15, 0}), "10.15");
    EXPECT_EQ(BWMacOSXVersion::operatingSystemVersionToString({11, 0, 0}), "11.0");
    EXPECT_EQ(BWMacOSXVersion::operatingSystemVersionToString({10, 15, 7}), "10.15.7");
    EXPECT_EQ(BWMacOSXVersion::operatingSystemVersionToString({12, 0, 3}), "12.0.3");
    EXPECT_EQ(BWMacOSXVersion::architecture(), "Intel 64 Bit");
}

TEST(BWMacOSXVersion, ReadsVersionIdFromOsRelease)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray content;
        std::optional<BWSystemVersion> expected;
    };
    // The value may stand in double quotes, single quotes or none. A file without VERSION_ID, or
    // with an empty one, gives no version at all rather than 0.0.0.
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", BWSystemVersion{12, 0, 0}},
        {"NAME=Ubuntu\nVERSION_ID='22.04'\n", BWSystemVersion{22, 4, 0}},
        {"NAME=Fedora\nVERSION_ID=39\n", BWSystemVersion{39, 0, 0}},
        {"PRETTY_NAME=\"Debian GNU/Linux trixie/sid\"\nNAME=\"Debian GNU/Linux\"\n", std::nullopt},
        {"VERSION_ID=\"\"\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        const QString path = dir.filePath("os-release");
        QFile file(path);
        // The path is the same for each row, so the former content has to be cut off first.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing writes out buffered bytes; without it the reader could find an empty file.
        file.close();
        EXPECT_EQ(BWMacOSXVersion::versionFromOsReleaseFile(path), c.expected);
    }
    EXPECT_EQ(BWMacOSXVersion::versionFromOsReleaseFile(dir.filePath("missing")), std::nullopt);
}

TEST(BWMacOSXVersion, RunningVersionIsReadOnceFromTheProvider)
{
    int calls = 0;
    // Captures a local by reference, so this provider must be replaced before the test returns.
    auto previous = BWMacOSXVersion::setRunningVersionProvider([&calls]() -> std::optional<BWSystemVersion> {
        ++calls;
        return std::nullopt;
    });
    EXPECT_EQ(BWMacOSXVersion::runningVersion(), (BWSystemVersion{0, 0, 0}));
    EXPECT_FALSE(BWMacOSXVersion::OSVersionIsHigherOrEqual_10_3());
    // The second question was answered from the remembered value, so even the 0.0.0 that stands
    // for a missing version is kept and the provider isn't asked again.
    EXPECT_EQ(calls, 1);
    BWMacOSXVersion::setRunningVersionProvider(previous);
}

TEST(BWCopyMacAddress, ChoosesTheDefaultRouteInterfaceElseTheFirstUsable)
{
    using bw::macaddress::Interface;
    const QByteArray eth = QByteArray::fromHex("0a1b2c3d4e5f");
    const QByteArray wlan = QByteArray::fromHex("112233445566");
    const QByteArray zeros(6, '\0');
    // After the name come two flags, up and loopback, then the link address.
    const Interface lo{"lo", true, true, zeros};
    const Interface eth0{"eth0", true, false, eth};
    const Interface ethDown{"eth0", false, false, eth};
    const Interface wlan0{"wlan0", true, false, wlan};
    const Interface wg0{"wg0", true, false, QByteArray()};
    // Twenty bytes long, as InfiniBand addresses are, so it can't serve as a six-byte address.
    const Interface ib0{"ib0", true, false, QByteArray(20, '\x07')};

    struct Case {
        const char* name;
        std::vector<Interface> interfaces;
        QString route;
        QByteArray expected;
    };
    // The interface of the default route wins if it is usable, meaning up, not loopback and with a
    // six-byte address. Otherwise the first usable one in list order is taken: with the route over
    // wg0, which has no address, the answer is eth0. If none is usable the result is six zero
    // bytes.
    const Case cases[] = {
        {"default route wins over order", {lo, eth0, wlan0}, "wlan0", wlan},
        {"no default route: first up", {lo, eth0, wlan0}, "", eth},
        {"down interfaces are skipped", {lo, ethDown, wlan0}, "", wlan},
        {"route over a tunnel without address", {lo, wg0, eth0}, "wg0", eth},
        {"long link addresses do not count", {ib0, wlan0}, "ib0", wlan},
        {"only loopback", {lo}, "", zeros},
        {"nothing at all", {}, "eth0", zeros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bw::macaddress::choosePrimaryAddress(c.interfaces, c.route), c.expected);
    }
}

TEST(BWCopyMacAddress, FindsTheDefaultRouteInProcNetRoute)
{
    const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // A destination and mask of zero mark a default route. Two lines qualify here, and eth0 wins
    // with metric 100 over wlan0 with 600 although it comes later.
    EXPECT_EQ(bw::macaddress::defaultRouteInterface(header +
        "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"), "eth0");
    // A route to a local subnet alone is no default route, so the name is empty.
    EXPECT_EQ(bw::macaddress::defaultRouteInterface(header +
        "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"), "");
    // Bit 1 of the flags means up; 0002 has only the gateway bit, while 0003 above has both.
    EXPECT_EQ(bw::macaddress::defaultRouteInterface(header +
        "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"), ""); // not up
    EXPECT_EQ(bw::macaddress::defaultRouteInterface(QByteArray()), "");
    EXPECT_EQ(bw::macaddress::defaultRouteInterface("garbage\nmore garbage\n"), "");
}

TEST(BWCopyMacAddress, AnswersSixBytesOnThisMachine)
{
    const std::optional<QByteArray> address = BWCopyMacAddress();
    ASSERT_TRUE(address.has_value());
    // Only the length can be checked, as the address depends on the machine; the six zero bytes of
    // the fallback would pass as well.
    EXPECT_EQ(address->size(), 6);
}
