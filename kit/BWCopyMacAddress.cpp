/*
 * Picks one six-byte hardware address for this Linux machine. BWCopyMacAddress gathers the
 * interface list and the kernel's routing table, then hands both to functions that work only on
 * their arguments. The default route's interface is preferred, then the first usable one that is
 * up, then six zero bytes, so an empty optional means only that listing the interfaces failed.
 */
#include "kit/BWCopyMacAddress.h"

#include <QtCore/QFile>
#include <QtCore/QList>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/route.h>
#include <sys/socket.h>

namespace bw::macaddress {

namespace {

constexpr qsizetype kAddressLength = 6;

// An empty name accepts any interface that is up, while a given name matches even one that is
// down. The result points into the vector passed in and must not outlive it.
const Interface* findUsable(const std::vector<Interface>& interfaces, const QString& name)
{
    for (const Interface& i : interfaces) {
        if (i.hardwareAddress.size() != kAddressLength || i.loopback)
            continue;
        if (name.isEmpty() ? i.up : i.name == name)
            return &i;
    }
    return nullptr;
}

} // namespace

QByteArray choosePrimaryAddress(const std::vector<Interface>& interfaces, const QString& defaultRouteInterface)
{
    const Interface* chosen = nullptr;
    if (!defaultRouteInterface.isEmpty())
        chosen = findUsable(interfaces, defaultRouteInterface);
    // Also reached when the routed interface has no six-byte address, as with a tunnel.
    if (!chosen)
        chosen = findUsable(interfaces, QString());
    return chosen ? chosen->hardwareAddress : QByteArray(kAddressLength, '\0');
}

QString defaultRouteInterface(const QByteArray& procNetRoute)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; hexadecimal fields.
    QString best;
    qulonglong bestMetric = ~0ULL;
    const QList<QByteArray> lines = procNetRoute.split('\n');
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QList<QByteArray> fields = lines[n].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool okDest = false, okFlags = false, okMask = false, okMetric = false;
        const qulonglong destination = fields[1].toULongLong(&okDest, 16);
        const qulonglong flags = fields[3].toULongLong(&okFlags, 16);
        const qulonglong metric = fields[6].toULongLong(&okMetric, 10);
        const qulonglong mask = fields[7].toULongLong(&okMask, 16);
        if (!okDest || !okFlags || !okMask || !okMetric)
            continue;
        if (destination != 0 || mask != 0 || !(flags & RTF_UP))
            continue;
        // Strictly lower wins, so ties keep the earlier line: metrics 600, 100, 100 choose the
        // second.
        if (best.isEmpty() || metric < bestMetric) {
            best = QString::fromLocal8Bit(fields[0]);
            bestMetric = metric;
        }
    }
    return best;
}

std::optional<std::vector<Interface>> listInterfaces()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<Interface> interfaces;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface has one entry per address family, and only the AF_PACKET one carries the
        // hardware address.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        Interface i;
        i.name = QString::fromLocal8Bit(entry->ifa_name);
        i.up = (entry->ifa_flags & IFF_UP) != 0;
        i.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        // The reported length can exceed the 8-byte array: 20 is cut to 8, which findUsable then
        // rejects.
        const int length = std::min<int>(link->sll_halen, int(sizeof link->sll_addr));
        i.hardwareAddress = QByteArray(reinterpret_cast<const char*>(link->sll_addr), length);
        interfaces.push_back(std::move(i));
    }
    freeifaddrs(list);
    return interfaces;
}

} // namespace bw::macaddress

std::optional<QByteArray> BWCopyMacAddress()
{
    using namespace bw::macaddress;
    const std::optional<std::vector<Interface>> interfaces = listInterfaces();
    if (!interfaces)
        return std::nullopt;
    QByteArray routes;
    QFile file(QStringLiteral("/proc/net/route"));
    // If this fails, routes stays empty and the choice falls to the first usable interface that is
    // up.
    if (file.open(QIODevice::ReadOnly))
        routes = file.readAll(); // a proc file: size unknown until read
    return choosePrimaryAddress(*interfaces, defaultRouteInterface(routes));
}
