// TLS through the blocking HTTP client: a server certificate from a CA made for this test is
// accepted only when the client is told to trust that CA; a self-signed one is always refused and
// the server never sees the request.
#include "soap/BWURLSession.h"
#include "tests/support/soap/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>

using testsupport::LoopbackHttpServer;
using testsupport::TestCertificateAuthority;

namespace {

struct TlsServer {
    explicit TlsServer(LoopbackHttpServer::Tls tls)
        : server(tls)
    {
        server.server().Post("/api", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            res.set_content("secure:" + req.body, "text/plain");
        });
        server.server().Get("/to-plain", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://127.0.0.1:9/");
        });
    }
    URLRequest request(const char* path, const QByteArray& trusted) const
    {
        URLRequest r;
        r.url = QUrl(server.baseUrl() + QLatin1String(path));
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

    ASSERT_FALSE(result.receivedError().has_value()) << result.receivedError()->localizedDescription.toStdString();
    EXPECT_EQ(result.receivedData(), QByteArray("secure:payload"));
    EXPECT_EQ(tls.requests.load(), 1);
}

TEST(URLSessionTls, RefusesUntrustedCertificatesAndSendsNothing)
{
    TestCertificateAuthority otherAuthority;
    struct Case {
        const char* name;
        LoopbackHttpServer::Tls tls;
        bool trustSomeOtherCA;
    };
    for (const Case& c : {Case{"test CA not trusted", LoopbackHttpServer::Tls::TestCA, false},
                          Case{"test CA, another CA trusted", LoopbackHttpServer::Tls::TestCA, true},
                          Case{"self-signed", LoopbackHttpServer::Tls::SelfSigned, false},
                          Case{"self-signed, another CA trusted", LoopbackHttpServer::Tls::SelfSigned, true}}) {
        TlsServer tls(c.tls);
        ASSERT_TRUE(tls.server.start());

        BWURLSessionResult result = BWURLSession::sendSynchronousRequest(
            tls.request("/api", c.trustSomeOtherCA ? otherAuthority.certificatePem() : QByteArray()), nullptr, true);

        ASSERT_TRUE(result.receivedError().has_value()) << c.name;
        EXPECT_EQ(result.receivedError()->domain, QString::fromLatin1(kURLTransportErrorDomain)) << c.name;
        EXPECT_FALSE(result.receivedData().has_value()) << c.name;
        EXPECT_EQ(tls.requests.load(), 0) << c.name;
    }
}

TEST(URLSessionTls, AFollowedRedirectMayNotLeaveHttps)
{
    TlsServer tls(LoopbackHttpServer::Tls::TestCA);
    ASSERT_TRUE(tls.server.start());

    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(
        tls.request("/to-plain", tls.server.trustedCertificatePem()), nullptr, true, true);

    ASSERT_TRUE(result.receivedError().has_value());
    EXPECT_EQ(result.receivedError()->code, 1); // CURLE_UNSUPPORTED_PROTOCOL
    EXPECT_FALSE(result.receivedData().has_value());
}

} // namespace
