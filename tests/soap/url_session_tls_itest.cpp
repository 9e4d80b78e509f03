// TLS through the blocking HTTP client: a server certificate from a CA made for this test is
// accepted only when the client is told to trust that CA and the certificate names this server and
// has not expired; a self-signed one is always refused. A refused server never sees the request.
#include "soap/BWURLReuseScope.h"
#include "soap/BWURLSession.h"
#include "tests/support/soap/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>

using testsupport::LoopbackHttpServer;
using testsupport::TestCertificateAuthority;

namespace {

// An HTTPS server with the kind of certificate a case asks for. The handlers capture this, so the
// object has to stay where it was built. Each test calls start() itself, since ASSERT_TRUE cannot
// be used in a constructor.
struct TlsServer {
    explicit TlsServer(LoopbackHttpServer::Tls tls)
        : server(tls)
    {
        server.server().Post("/api", [this](const httplib::Request& req, httplib::Response& res) {
            // Counts requests that got through the handshake, so 0 proves that neither headers nor
            // body were handed over.
            ++requests;
            res.set_content("secure:" + req.body, "text/plain");
        });
        server.server().Get("/to-plain", [](const httplib::Request&, httplib::Response& res) {
            // Nothing has to listen at the target: the scheme is refused before a connection is
            // tried.
            res.set_redirect("http://127.0.0.1:9/");
        });
    }
    URLRequest request(const char* path, const QByteArray& trusted) const
    {
        URLRequest r;
        r.url = QUrl(server.baseUrl() + QLatin1String(path));
        // The std::string makes this a comparison of the text; two const char pointers would be
        // compared by address.
        r.httpMethod = path == std::string("/api") ? "POST" : "GET";
        r.httpBody = "payload";
        r.additionalTrustedCertificates = trusted;
        return r;
    }
    LoopbackHttpServer server;
    std::atomic<int> requests{0};
};

TEST(URLSessionTls, AcceptsTheCertificateOfTheCAItIsToldToTrust)
{
    TlsServer tls(LoopbackHttpServer::Tls::TestCA);
    ASSERT_TRUE(tls.server.start());

    BWURLSessionResult result =
        BWURLSession::sendSynchronousRequest(tls.request("/api", tls.server.trustedCertificatePem()), nullptr, true);

    // The streamed message dereferences the error, which is fine because the operands are
    // evaluated only when the assertion fails, that is, when there is an error.
    ASSERT_FALSE(result.receivedError().has_value()) << result.receivedError()->localizedDescription.toStdString();
    EXPECT_EQ(result.receivedData(), QByteArray("secure:payload"));
    EXPECT_EQ(tls.requests.load(), 1);
}

// The first four cases fail because the issuer is not trusted, the last two although it is. Each
// case starts a server of its own, so its request counter begins at 0.
TEST(URLSessionTls, RefusesUntrustedCertificatesAndSendsNothing)
{
    // Made once outside the loop: the cases need some CA that signed none of the servers'
    // certificates, not a new one each time.
    TestCertificateAuthority otherAuthority;
    enum class Trust { Nothing, AnotherCA, ItsCA };
    struct Case {
        const char* name;
        LoopbackHttpServer::Tls tls;
        Trust trust;
        const char* reason = ""; // in the error, where the refusal has a reason of its own
    };
    for (const Case& c : {Case{"test CA not trusted", LoopbackHttpServer::Tls::TestCA, Trust::Nothing},
                          Case{"test CA, another CA trusted", LoopbackHttpServer::Tls::TestCA, Trust::AnotherCA},
                          Case{"self-signed", LoopbackHttpServer::Tls::SelfSigned, Trust::Nothing},
                          Case{"self-signed, another CA trusted", LoopbackHttpServer::Tls::SelfSigned, Trust::AnotherCA},
                          // Its CA is trusted, but the certificate is not good for this server.
                          Case{"for another host name", LoopbackHttpServer::Tls::TestCAOtherHost, Trust::ItsCA, "host name"},
                          Case{"expired", LoopbackHttpServer::Tls::TestCAExpired, Trust::ItsCA, "expired"}}) {
        TlsServer tls(c.tls);
        ASSERT_TRUE(tls.server.start());

        // Trust::Nothing passes an empty list of extra certificates, so the server's CA stays
        // unknown to the client.
        const QByteArray trusted = c.trust == Trust::ItsCA       ? tls.server.trustedCertificatePem()
                                   : c.trust == Trust::AnotherCA ? otherAuthority.certificatePem()
                                                                 : QByteArray();
        BWURLSessionResult result = BWURLSession::sendSynchronousRequest(tls.request("/api", trusted), nullptr, true);

        ASSERT_TRUE(result.receivedError().has_value()) << c.name;
        EXPECT_EQ(result.receivedError()->domain, QString::fromLatin1(kURLTransportErrorDomain)) << c.name;
        EXPECT_TRUE(result.receivedError()->localizedDescription.contains(QLatin1String(c.reason)))
            << c.name << ": " << result.receivedError()->localizedDescription.toStdString();
        EXPECT_FALSE(result.receivedData().has_value()) << c.name;
        // The refusal has to come during the handshake. Were the certificate judged after the
        // transfer, the result could still be an error, but this counter would be 1.
        EXPECT_EQ(tls.requests.load(), 0) << c.name;
    }
}

TEST(URLSessionTls, AFollowedRedirectMayNotLeaveHttps)
{
    TlsServer tls(LoopbackHttpServer::Tls::TestCA);
    ASSERT_TRUE(tls.server.start());

    // The last argument allows redirects, so what stops the run is the change from https to http
    // and not a general refusal to follow. Code 1 tells this from a failed connection to the
    // target.
    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(
        tls.request("/to-plain", tls.server.trustedCertificatePem()), nullptr, true, true);

    ASSERT_TRUE(result.receivedError().has_value());
    EXPECT_EQ(result.receivedError()->code, 1); // CURLE_UNSUPPORTED_PROTOCOL
    EXPECT_FALSE(result.receivedData().has_value());
}

// The counter tells the story: 1 after the first request, still 1 after the two refused ones, 2
// after the last. A refused request served over the open connection would raise it too early.
TEST(URLSessionTls, AKeptConnectionServesOnlyARequestWithTheSameTrust)
{
    TlsServer tls(LoopbackHttpServer::Tls::TestCA);
    ASSERT_TRUE(tls.server.start());
    const QByteArray itsCA = tls.server.trustedCertificatePem();
    // Only the certificate text is needed, so the authority itself may go at the end of this
    // statement.
    const QByteArray anotherCA = TestCertificateAuthority().certificatePem();
    // Connections are kept for reuse while this object lives, so it must exist before the first
    // request and outlast the last one.
    const BWURLReuseScope scope;
    auto send = [&](const QByteArray& trusted) {
        return BWURLSession::sendSynchronousRequest(tls.request("/api", trusted), nullptr, true);
    };

    EXPECT_EQ(send(itsCA).receivedData(), QByteArray("secure:payload"));
    // The connection verified with its CA stays open, yet a request that trusts less is refused.
    for (const QByteArray& trusted : {QByteArray(), anotherCA}) {
        const BWURLSessionResult refused = send(trusted);
        ASSERT_TRUE(refused.receivedError().has_value());
        EXPECT_EQ(refused.receivedError()->domain, QString::fromLatin1(kURLTransportErrorDomain));
        EXPECT_FALSE(refused.receivedData().has_value());
    }
    EXPECT_EQ(tls.requests.load(), 1);
    // The refusals in between must not spoil the original trust: the same request as the first one
    // still succeeds.
    EXPECT_EQ(send(itsCA).receivedData(), QByteArray("secure:payload"));
    EXPECT_EQ(tls.requests.load(), 2);
}

} // namespace
