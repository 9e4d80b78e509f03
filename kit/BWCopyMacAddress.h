#pragma once
// The hardware address of the machine's primary network interface.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <vector>

// The 6-byte address of the primary interface: the interface of the default route, else the first
// interface that is up, not loopback and has a 6-byte address. 6 zero bytes when no interface
// qualifies; nothing when the interfaces cannot be listed.
std::optional<QByteArray> BWCopyMacAddress();

namespace bw::macaddress {

struct Interface {
    QString name;
    bool up = false;
    bool loopback = false;
    QByteArray hardwareAddress; // as reported; only 6-byte addresses count
};

// The choice, apart from the system calls.
QByteArray choosePrimaryAddress(const std::vector<Interface>& interfaces, const QString& defaultRouteInterface);
// The interface of the IPv4 default route in a /proc/net/route table; empty when there is none.
QString defaultRouteInterface(const QByteArray& procNetRoute);
// The interfaces as getifaddrs lists them, in its order; nothing when it fails.
std::optional<std::vector<Interface>> listInterfaces();

} // namespace bw::macaddress
