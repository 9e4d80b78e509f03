#pragma once
// A cpp-httplib server on 127.0.0.1 (a free port or a given one), run on its own thread, wherever real
// HTTP is needed. Plain, TLS with a certificate from a CA made at run time, or TLS with a self-signed
// certificate that no client trusts. Register handlers on server() before start().

#include "tools/fake-paypal/service/TestCertificateAuthority.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace fakepaypal {

class LoopbackHttpServer {
public:
    // TestCAOtherHost and TestCAExpired: from the test CA, but for www.example.com only, or expired
    // since yesterday; a client that trusts the CA must still refuse them.
    enum class Tls { None, TestCA, SelfSigned, TestCAOtherHost, TestCAExpired };

    explicit LoopbackHttpServer(Tls tls = Tls::None, int threads = 16);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    httplib::Server& server() { return *m_server; }
    // On a free port, or on the one given.
    bool start(int port = 0);
    void stop();
    bool isRunning() const { return m_running; }

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    QString baseUrl() const;
    // The certificate a client must trust to reach this server (the CA's, or the self-signed one).
    QByteArray trustedCertificatePem() const { return m_trustedPem; }

    // For handlers that stall: waits until stop() or the time has passed; true when stopping.
    bool waitForStop(std::chrono::milliseconds atMost);
    bool isStopping() const;

private:
    Tls m_tls;
    std::unique_ptr<httplib::Server> m_server;
    QByteArray m_trustedPem;
    std::thread m_thread;
    int m_port = -1;
    bool m_running = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopCondition;
    bool m_stopping = false;
};

} // namespace fakepaypal
