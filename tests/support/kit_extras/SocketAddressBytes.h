#pragma once
// The bytes of a struct sockaddr_in / sockaddr_in6, as resolved service addresses carry them.

#include <QtCore/QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace testsupport {

inline QByteArray sockaddr4(const char* address, quint16 port)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    inet_pton(AF_INET, address, &in.sin_addr);
    return QByteArray(reinterpret_cast<const char*>(&in), sizeof in);
}

inline QByteArray sockaddr6(const char* address, quint16 port)
{
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    inet_pton(AF_INET6, address, &in6.sin6_addr);
    return QByteArray(reinterpret_cast<const char*>(&in6), sizeof in6);
}

} // namespace testsupport
