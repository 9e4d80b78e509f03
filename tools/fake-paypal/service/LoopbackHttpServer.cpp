/*
 * Runs an HTTP or TLS server on the loopback address in a background thread. The constructor fixes
 * the certificate, start() binds the port and returns once the server accepts, and stop() wakes
 * waiting handlers before it joins the thread. m_mutex guards only m_stopping, the flag shared
 * with handler threads.
 */
#include "tools/fake-paypal/service/LoopbackHttpServer.h"

namespace fakepaypal {

LoopbackHttpServer::LoopbackHttpServer(Tls tls, int threads)
    : m_tls(tls)
{
    if (tls == Tls::None) {
        m_server = std::make_unique<httplib::Server>();
    } else {
        TlsIdentity identity;
        if (tls != Tls::SelfSigned) {
            ServerCertificateTerms terms;
            if (tls == Tls::TestCAOtherHost)
                terms.subjectAltNames = "DNS:www.example.com";
            if (tls == Tls::TestCAExpired) {
                // A two-day window that closed a day ago: from 259200 to 86400 seconds before now.
                terms.validFrom = -3 * 24 * 3600;
                terms.validUntil = -24 * 3600;
            }
            TestCertificateAuthority authority;
            identity = authority.issueServerIdentity(terms);
            m_trustedPem = authority.certificatePem();
        } else {
            identity = TestCertificateAuthority::selfSignedServerIdentity();
            // Without a CA, the certificate itself is what a client would have to trust.
            m_trustedPem = identity.certificatePem();
        }
        // The server takes its own references to the certificate and the key.
        m_server = std::make_unique<httplib::SSLServer>(identity.certificate.get(), identity.key.get());
    }
    // The server owns the pool this returns. A stalled handler holds one of its threads until it
    // returns.
    m_server->new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

bool LoopbackHttpServer::start(int port)
{
    if (m_running)
        return true;
    if (!m_server->is_valid())
        return false;
    {
        // Started again after a stop: handlers wait afresh.
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    // Binding happens before the thread starts, so the port is known and a failure is reported
    // here; m_port is then not positive.
    if (port > 0)
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    else
        m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return false;
    // Polls about once a millisecond, for 5000 rounds at most.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only reaches a server that has begun accepting.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_server->is_running()) {
        m_thread.join();
        return false;
    }
    m_running = true;
    return true;
}

void LoopbackHttpServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so that a handler about to wait cannot miss the wake-up. This comes
        // before the join, which would otherwise last until stalled handlers time out.
        m_stopping = true;
    }
    m_stopCondition.notify_all();
    // Makes a repeated call harmless, such as the destructor's after an explicit stop().
    if (m_running) {
        m_server->stop();
        if (m_thread.joinable())
            m_thread.join();
        m_running = false;
    }
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls == Tls::None ? "http" : "https").arg(m_port);
}

bool LoopbackHttpServer::waitForStop(std::chrono::milliseconds atMost)
{
    std::unique_lock lock(m_mutex);
    // Returns true at once when already stopping, and false when the time runs out first.
    return m_stopCondition.wait_for(lock, atMost, [this] { return m_stopping; });
}

bool LoopbackHttpServer::isStopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

} // namespace fakepaypal
