/*
 * Runs a service search on Avahi's poll thread and delivers the results on the browser object's
 * thread. startBrowsingForService builds poll, client and service browser, then starts the thread.
 * From then on browsed reports each new service and starts a resolver for it, and resolved turns
 * the outcome into one socket address or an error. Both post queued calls to the owner, so the
 * Avahi callbacks never touch m_services, the target or the action themselves and no lock is
 * needed. A resolved service goes on to the target's action, a failed one to the log.
 */
#include "kit_extras/services/BWBonjourBrowser.h"

#include "kit_extras/rest/URLExtensions.h"
#include "platform/Log.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

// The Avahi side: a poll thread of its own; everything it learns is handed to the browser's thread.
struct BWBonjourBrowser::Avahi {
    BWBonjourBrowser* owner = nullptr;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiServiceBrowser* browser = nullptr;

    ~Avahi()
    {
        // The thread stops first so that no callback runs while the client is being freed, and the
        // poll goes last because the client's watches live in it. The null checks let a half-built
        // search be destroyed too.
        if (poll)
            avahi_threaded_poll_stop(poll);
        // Freeing the client frees its browsers and resolvers.
        if (client)
            avahi_client_free(client);
        if (poll)
            avahi_threaded_poll_free(poll);
    }

    // Avahi already calls this from inside avahi_client_new, before the client member is set.
    static void clientChanged(AvahiClient*, AvahiClientState, void*) {}

    static void browsed(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                        AvahiLookupResultFlags, void* userData)
    {
        auto* self = static_cast<Avahi*>(userData);
        // A removal leaves the recorded service in place, and Avahi's end-of-batch events come
        // without a name.
        if (event != AVAHI_BROWSER_NEW)
            return;
        // The strings belong to Avahi and hold only during the callback, so they are copied before
        // anything is queued.
        BWNetService service{QString::fromUtf8(name), QString::fromUtf8(type), QString::fromUtf8(domain),
                             int(interface), int(protocol), {}};
        // Resolved without a time limit of our own; Avahi gives up on its own.
        avahi_service_resolver_new(avahi_service_browser_get_client(browser), interface, protocol, name, type, domain,
                                   AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), resolved, self);
        // The owner is the context of the call: the lambda runs on its thread and is dropped if
        // the owner is destroyed first. The poll thread runs one callback at a time, so the find
        // is queued ahead of the resolver's answer.
        QMetaObject::invokeMethod(self->owner, [owner = self->owner, service] {
            owner->netServiceBrowserDidFindService(service, false);
        }, Qt::QueuedConnection);
    }

    static void resolved(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiResolverEvent event, const char* name, const char* type, const char* domain,
                         const char*, const AvahiAddress* address, uint16_t port, AvahiStringList*,
                         AvahiLookupResultFlags, void* userData)
    {
        auto* self = static_cast<Avahi*>(userData);
        BWNetService service{QString::fromUtf8(name), QString::fromUtf8(type), QString::fromUtf8(domain),
                             int(interface), int(protocol), {}};
        if (event == AVAHI_RESOLVER_FOUND && address) {
            service.addresses.append(socketAddress(*address, port, interface));
            QMetaObject::invokeMethod(self->owner, [owner = self->owner, service] {
                owner->netServiceDidResolveAddress(service);
            }, Qt::QueuedConnection);
        } else {
            const int code = avahi_client_errno(avahi_service_resolver_get_client(resolver));
            const QVariantMap errorDict{{QStringLiteral("code"), code},
                                        {QStringLiteral("message"), QString::fromUtf8(avahi_strerror(code))}};
            QMetaObject::invokeMethod(self->owner, [owner = self->owner, service, errorDict] {
                owner->netServiceDidNotResolve(service, errorDict);
            }, Qt::QueuedConnection);
        }
        // Freed after its first event, so a service yields one address or one error. This comes
        // last because the error branch reaches the client through the resolver.
        avahi_service_resolver_free(resolver);
    }

    // Avahi gives the address in network byte order but the port in host order, so only the port
    // is converted: 631 (0x0277) is stored as the bytes 02 77. Any protocol other than IPv4 is
    // read as IPv6.
    static QByteArray socketAddress(const AvahiAddress& address, uint16_t port, AvahiIfIndex interface)
    {
        if (address.proto == AVAHI_PROTO_INET) {
            sockaddr_in in{};
            in.sin_family = AF_INET;
            in.sin_port = htons(port);
            in.sin_addr.s_addr = address.data.ipv4.address;
            return QByteArray(reinterpret_cast<const char*>(&in), sizeof in);
        }
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        std::memcpy(&in6.sin6_addr, address.data.ipv6.address, sizeof in6.sin6_addr);
        // A link-local IPv6 address needs its interface to be reachable; an unspecified interface
        // is negative and gives 0.
        in6.sin6_scope_id = interface > 0 ? uint32_t(interface) : 0;
        return QByteArray(reinterpret_cast<const char*>(&in6), sizeof in6);
    }
};

// The caller gets a browser even when the search could not start.
std::unique_ptr<BWBonjourBrowser> BWBonjourBrowser::browserForService(const QString& serviceName, QObject* target,
                                                                      const QByteArray& action)
{
    auto browser = std::make_unique<BWBonjourBrowser>();
    browser->setTarget(target);
    browser->setAction(action);
    browser->startBrowsingForService(serviceName);
    return browser;
}

BWBonjourBrowser::BWBonjourBrowser() = default;

BWBonjourBrowser::~BWBonjourBrowser()
{
    // Stops the poll thread before this object goes; queued results die with it.
    m_avahi.reset();
}

QString BWBonjourBrowser::serviceTypeFromServiceName(const QString& name)
{
    if (name.contains(u'.'))
        return name;
    return QStringLiteral("_%1._tcp").arg(name);
}

// Everything is built in a local Avahi, so each early return tears down what exists so far and
// leaves m_avahi empty. Client and browser are created before the poll thread runs and so need no
// Avahi lock; calls added after the start would.
bool BWBonjourBrowser::startBrowsingForService(const QString& name)
{
    m_avahi.reset();
    auto avahi = std::make_unique<Avahi>();
    avahi->owner = this;
    avahi->poll = avahi_threaded_poll_new();
    if (!avahi->poll)
        return false;
    int error = 0;
    // No AVAHI_CLIENT_NO_FAIL: without a daemon this fails at once instead of waiting for one.
    avahi->client = avahi_client_new(avahi_threaded_poll_get(avahi->poll), AvahiClientFlags(0), Avahi::clientChanged,
                                     avahi.get(), &error);
    if (!avahi->client) {
        platform::logInfo(QStringLiteral("service discovery unavailable: %1").arg(QString::fromUtf8(avahi_strerror(error))));
        return false;
    }
    const QByteArray type = serviceTypeFromServiceName(name).toUtf8();
    // An empty domain: the system's default browsing domains.
    avahi->browser = avahi_service_browser_new(avahi->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.constData(),
                                               nullptr, AvahiLookupFlags(0), Avahi::browsed, avahi.get());
    if (!avahi->browser) {
        platform::logInfo(QStringLiteral("service discovery unavailable: %1")
                              .arg(QString::fromUtf8(avahi_strerror(avahi_client_errno(avahi->client)))));
        return false;
    }
    if (avahi_threaded_poll_start(avahi->poll) < 0)
        return false;
    // The move leaves the struct where it is, so the user data pointer given to Avahi stays valid.
    m_avahi = std::move(avahi);
    return true;
}

void BWBonjourBrowser::netServiceBrowserDidFindService(const BWNetService& service, bool moreComing)
{
    (void)moreComing;
    m_services.append(service);
}

void BWBonjourBrowser::netServiceDidResolveAddress(const BWNetService& service)
{
    // m_target turns null by itself when the target is destroyed.
    if (!m_target || m_action.isEmpty())
        return;
    const QVariantMap result{{QStringLiteral("ServiceName"), service.name},
                             {QStringLiteral("ServiceAddresses"), addressesFromNetService(service)}};
    // The action runs on the calling thread, before this returns, whichever thread the target
    // belongs to. Its parameter must be a QVariantMap for the lookup by name to match.
    QMetaObject::invokeMethod(m_target.data(), m_action.constData(), Qt::DirectConnection, Q_ARG(QVariantMap, result));
}

void BWBonjourBrowser::netServiceDidNotResolve(const BWNetService& service, const QVariantMap& errorDict)
{
    QStringList error;
    for (auto it = errorDict.begin(); it != errorDict.end(); ++it)
        error << QStringLiteral("%1 = %2").arg(it.key(), it.value().toString());
    // Passing both values to one arg call replaces them in a single pass, so a service name that
    // contains "%2" is not expanded.
    platform::logError(QStringLiteral("could not resolve: %1 - %2")
                           .arg(service.name + u'.' + service.type + u'.' + service.domain,
                                u'{' + error.join(QStringLiteral("; ")) + u'}'));
}

QStringList BWBonjourBrowser::addressesFromNetService(const BWNetService& service)
{
    QStringList addresses;
    for (const QByteArray& address : service.addresses)
        if (const std::optional<QString> text = bw::url::URLStringFromSockAddrData(address))
            addresses << *text;
    return addresses;
}

QString BWBonjourBrowser::description() const
{
    QStringList names;
    for (const BWNetService& service : m_services)
        names << service.name;
    return QStringLiteral("services: (%1)").arg(names.join(QStringLiteral(", ")));
}
