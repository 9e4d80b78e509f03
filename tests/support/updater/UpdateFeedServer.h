#pragma once
// A release feed over https on 127.0.0.1 with a test CA: the feed at /feed (gzip, as the updater asks
// for it) offering one release whose archive is served at /download/<name>.
//
//     UpdateFeedServer feed;
//     ASSERT_TRUE(feed.start());
//     feed.offer(archive, "Quorvel-2.0.zip", publisher.sign(archive), 60, "2.0");
//     feed.feedUrl();                  // what "updateURL" names
//     feed.trustedCertificatePem();    // what the updater must trust to reach it
//     feed.download().stall = true;    // set before the check; the answer the archive's request gets

#include "tests/support/soap/LoopbackHttpServer.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <atomic>
#include <mutex>

namespace testsupport {

class UpdateFeedServer {
public:
    struct Served {
        QByteArray body;
        QByteArray contentDisposition;
        qint64 announcedLength = -1; // above body size: a body cut short, or a huge announcement
        bool stall = false;          // no body until the server stops
    };

    UpdateFeedServer();
    ~UpdateFeedServer();
    UpdateFeedServer(const UpdateFeedServer&) = delete;
    UpdateFeedServer& operator=(const UpdateFeedServer&) = delete;

    bool start();
    void stop();

    QString baseUrl() const { return m_server.baseUrl(); }
    QString feedUrl() const { return baseUrl() + QStringLiteral("/feed"); }
    QByteArray trustedCertificatePem() const { return m_server.trustedCertificatePem(); }

    // A feed of one release, its archive served as it is; a null signature leaves the element out.
    void offer(const QByteArray& archive, const QString& name, const QString& signature, int build = 60,
               const QByteArray& version = "2.0");
    // The feed's body exactly as given.
    void setFeedBody(const QByteArray& body);
    // What the archive's request is answered with (changed before a check starts).
    Served& download() { return m_download; }
    // Requests of an archive so far.
    int downloads() const { return m_downloads.load(); }

private:
    LoopbackHttpServer m_server{LoopbackHttpServer::Tls::TestCA};
    std::mutex m_mutex;
    QByteArray m_feedBody;
    Served m_download;
    std::atomic<int> m_downloads{0};
};

} // namespace testsupport
