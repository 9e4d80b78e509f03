#pragma once
// Finds network services of one type by DNS service discovery (Avahi), resolves them and hands each
// one's name and socket addresses to a target. Without a running Avahi daemon nothing is found; the
// search never blocks. Callbacks arrive on the thread that started browsing (it needs an event loop).

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>

// One service found: what the search reported and, once resolved, its socket addresses (the bytes
// of a struct sockaddr_in or sockaddr_in6 each).
struct BWNetService {
    QString name;
    QString type;
    QString domain;
    int interfaceIndex = -1;
    int protocol = -1;
    QList<QByteArray> addresses;
};

class BWBonjourBrowser : public QObject {
    Q_OBJECT
public:
    // A browser that is already searching. action: the name of a method of target taking one
    // QVariantMap (a slot or Q_INVOKABLE).
    static std::unique_ptr<BWBonjourBrowser> browserForService(const QString& serviceName, QObject* target,
                                                               const QByteArray& action);

    BWBonjourBrowser();
    ~BWBonjourBrowser() override;

    // "ipp" gives "_ipp._tcp"; a name with a dot is already a full type.
    static QString serviceTypeFromServiceName(const QString& name);
    // Starts a new search in the default browsing domains; false when there is no daemon to ask.
    bool startBrowsingForService(const QString& name);

    // What the search reports; public so that another discovery source can feed the browser.
    void netServiceBrowserDidFindService(const BWNetService& service, bool moreComing);
    void netServiceDidResolveAddress(const BWNetService& service);
    void netServiceDidNotResolve(const BWNetService& service, const QVariantMap& errorDict);

    // "host:port" and "[v6]:port" texts; addresses without one are left out.
    static QStringList addressesFromNetService(const BWNetService& service);

    QString description() const;

    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    QByteArray action() const { return m_action; }
    void setAction(const QByteArray& action) { m_action = action; }
    // Every service found, in the order found.
    QList<BWNetService> services() const { return m_services; }

private:
    struct Avahi;
    QPointer<QObject> m_target; // not owned
    QByteArray m_action;
    std::unique_ptr<Avahi> m_avahi;
    QList<BWNetService> m_services;
};
