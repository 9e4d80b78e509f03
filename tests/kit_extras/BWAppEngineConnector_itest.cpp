// The REST client and the form requests against a real HTTP server on 127.0.0.1.
#include "kit_extras/rest/BWAppEngineConnector.h"
#include "kit_extras/rest/URLExtensions.h"

#include "soap/BWURLSession.h"
#include "tests/support/soap/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <mutex>

using testsupport::LoopbackHttpServer;

namespace {

// Handlers fill this on the server's threads while the assertions read it on the test's thread, so
// the mutex has to be held for both.
struct Seen {
    std::mutex mutex;
    std::string method;
    std::string path;
    std::string body;
    std::multimap<std::string, std::string> headers;
};

class RestServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& s = server.server();
        // The headers are cleared first because emplace on a multimap adds and never replaces.
        // Without that, a digest sent by an earlier request would still be found after a later
        // request that sent none.
        auto remember = [this](const httplib::Request& req) {
            std::lock_guard lock(seen.mutex);
            seen.method = req.method;
            seen.path = req.path;
            seen.body = req.body;
            seen.headers.clear();
            for (const auto& [name, value] : req.headers)
                seen.headers.emplace(name, value);
        };
        // The reply repeats method, path and body, so one comparison checks all three. With an
        // empty body the text ends in a blank, as in "GET /v1/ok ".
        auto echo = [remember](const httplib::Request& req, httplib::Response& res) {
            remember(req);
            res.set_content(req.method + " " + req.path + " " + req.body, "text/plain");
        };
        s.Get("/v1/ok", echo);
        s.Put("/v1/ok", echo);
        s.Post("/v1/ok", echo);
        s.Delete("/v1/ok", echo);
        s.Get("/v1//double", echo);
        s.Get("/v1/missing", [remember](const httplib::Request& req, httplib::Response& res) {
            remember(req);
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        // This route and the two after it do not call remember, so a request to them leaves the
        // previously recorded one in place. The status test relies on that.
        s.Get("/v1/down", [](const httplib::Request&, httplib::Response& res) {
            res.status = 503;
            res.set_content("down for maintenance", "text/plain");
        });
        s.Get("/v1/created", [](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content("made", "text/plain");
        });
        // The port is read when a request comes in, after start(), and not while the route is
        // being registered.
        s.Get("/v1/redirect", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/v1/ok");
        });
        s.Get("/v1/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "text/plain");
        });
        // Multipart parts and url-encoded fields arrive in different members of the request. Both
        // are copied into the one form map, so the test can compare either kind in the same way.
        // The map shares the mutex of seen.
        s.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(seen.mutex);
            form.clear();
            if (req.is_multipart_form_data()) {
                for (const auto& [name, file] : req.files)
                    form.emplace(name, file.content);
            } else {
                for (const auto& [name, value] : req.params)
                    form.emplace(name, value);
            }
            res.set_content("ok", "text/plain");
        });
        // The base URL is read only once the server has started. Its trailing slash matters: "ok"
        // is appended to it to give /v1/ok.
        ASSERT_TRUE(server.start());
        connector.setBaseURL(QUrl(server.baseUrl() + QStringLiteral("/v1/")));
    }

    std::string header(const std::string& name)
    {
        std::lock_guard lock(seen.mutex);
        // This map compares names by exact case, unlike HTTP itself, so a name must be asked for
        // as it was sent. The text "(none)" keeps an absent header apart from one with an empty
        // value.
        const auto it = seen.headers.find(name);
        return it == seen.headers.end() ? std::string("(none)") : it->second;
    }

    LoopbackHttpServer server;
    Seen seen;
    std::multimap<std::string, std::string> form;
    BWAppEngineConnector connector;
};

} // namespace

TEST_F(RestServer, ShortFormsSendTheirMethodAndNoHeaders)
{
    // The version is set although no version header is expected: the forms called without header
    // fields must leave it out even then.
    connector.setApiVersion(3);
    // The error starts out filled, so the empty domain after the call proves that a success clears
    // it rather than leaving it alone.
    BWError error{QStringLiteral("stale"), 1, QStringLiteral("stale"), {}};
    EXPECT_EQ(connector.sendGetRequestForPath(QStringLiteral("ok"), &error), QByteArray("GET /v1/ok "));
    EXPECT_TRUE(error.domain.isEmpty());
    EXPECT_EQ(header("X-API-Digest"), "(none)");
    EXPECT_EQ(header("X-API-Version"), "(none)");

    EXPECT_EQ(connector.sendPutRequestForPath(QStringLiteral("ok"), "{\"a\":1}", QStringLiteral("application/json"), &error),
              QByteArray("PUT /v1/ok {\"a\":1}"));
    EXPECT_EQ(header("Content-Type"), "application/json");
    EXPECT_EQ(connector.sendDeleteRequestForPath(QStringLiteral("ok"), &error), QByteArray("DELETE /v1/ok "));
    // A path with a leading slash after a base ending in one: a double slash.
    EXPECT_EQ(connector.sendGetRequestForPath(QStringLiteral("/double"), &error), QByteArray("GET /v1//double "));
}

TEST_F(RestServer, HeaderFieldsCarryTheDigestAndTheVersion)
{
    const BWHeaderFieldDictionary fields{{QStringLiteral("X-API-Digest"), QStringLiteral("d1g3st")}};
    qint64 status = 0;
    BWError error;
    connector.setApiVersion(3);
    HTTPURLResponse response;
    const auto body = connector.sendRequestForPath(QStringLiteral("ok"), QStringLiteral("POST"), &fields, "x=1",
                                                   QStringLiteral("application/x-www-form-urlencoded"), &response,
                                                   &status, &error);
    EXPECT_EQ(body, QByteArray("POST /v1/ok x=1"));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(header("X-API-Digest"), "d1g3st");
    EXPECT_EQ(header("X-API-Version"), "3");

    // With -1 the version header is dropped while the caller's own fields still go out.
    connector.setApiVersion(-1);
    EXPECT_TRUE(connector.sendGetRequestForPath(QStringLiteral("ok"), &fields, &status, &error));
    EXPECT_EQ(header("X-API-Digest"), "d1g3st");
    EXPECT_EQ(header("X-API-Version"), "(none)");

    // A value that would start a header line of its own never reaches the server.
    const BWHeaderFieldDictionary injected{{QStringLiteral("X-API-Digest"), QStringLiteral("a\r\nX-Admin: 1")}};
    // The route behind this path would answer 404 with a body, so a missing body and an untouched
    // status of -1 show that the call ended before any response.
    status = -1;
    EXPECT_EQ(connector.sendGetRequestForPath(QStringLiteral("missing"), &injected, &status, &error), std::nullopt);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(error.localizedDescription.isEmpty());
}

TEST_F(RestServer, EveryStatusButTwoHundredIsAnErrorThatKeepsTheBody)
{
    struct Case {
        const char* path;
        qint64 status;
        QByteArray body;
    };
    // Even 201 counts as an error here. The redirect's body is left null to mean "do not compare",
    // as its text is the server library's business; an empty but non-null array would be compared.
    const Case cases[] = {
        {"missing", 404, "not here"},
        {"down", 503, "down for maintenance"},
        {"created", 201, "made"},
        // Redirects are not followed, least of all to plain http.
        {"redirect", 302, {}},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        qint64 status = 0;
        BWError error;
        const auto body =
            connector.sendRequestForPath(path, QStringLiteral("GET"), nullptr, {}, {}, &status, &error);
        // A response with an error status still yields a body, which is how a caller tells it from
        // a transport failure, where there is none.
        ASSERT_TRUE(body) << c.path;
        if (!c.body.isNull()) {
            EXPECT_EQ(*body, c.body);
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(error.domain, BWAppEngineConnectorErrorDomain);
        EXPECT_EQ(error.code, c.status);
        EXPECT_EQ(error.localizedDescription, QStringLiteral("Got status code %1 for path %2").arg(c.status).arg(path));
    }
    // The first case is the only one whose handler records its path. Had the redirect been
    // followed, the echo at /v1/ok would have replaced it, so "missing" has to stay in the table
    // and ahead of "redirect".
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.path, "/v1/missing"); // the redirect's target was never asked for
}

TEST_F(RestServer, TransportFailuresAndBodiesOverTheCapGiveNoBody)
{
    // The route sends 5000 bytes, five times this cap. The caller gets nothing at all, not the
    // first 1000 bytes, and the status stays as it was.
    connector.setMaximumBodyLength(1000);
    qint64 status = -1;
    BWError error;
    EXPECT_EQ(connector.sendRequestForPath(QStringLiteral("big"), QStringLiteral("GET"), nullptr, {}, {}, &status, &error),
              std::nullopt);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(error.localizedDescription.isEmpty());
    EXPECT_NE(error.domain, BWAppEngineConnectorErrorDomain);

    // The same request succeeds under the default cap, which pins the failure above on the length
    // alone.
    connector.setMaximumBodyLength(kBWURLSessionDefaultMaximumDataLength);
    EXPECT_EQ(connector.sendGetRequestForPath(QStringLiteral("big"), &error)->size(), 5000);

    // With the server stopped, the saved address has no listener, so the connection itself fails
    // and the error carries the transport domain.
    const QUrl base = connector.baseURL();
    server.stop();
    EXPECT_EQ(connector.sendGetRequestForPath(QStringLiteral("ok"), &error), std::nullopt);
    EXPECT_EQ(error.domain, QString::fromLatin1(kURLTransportErrorDomain));
    EXPECT_FALSE(bw::url::isReachable(base.resolved(QUrl("ok"))));
}

TEST_F(RestServer, Reachability)
{
    // Getting an answer is not enough to be reachable: 404 and the unfollowed 302 both count as
    // no, and so does a URL with the ftp scheme.
    EXPECT_TRUE(bw::url::isReachable(QUrl(server.baseUrl() + QStringLiteral("/v1/ok"))));
    EXPECT_FALSE(bw::url::isReachable(QUrl(server.baseUrl() + QStringLiteral("/v1/missing"))));
    EXPECT_FALSE(bw::url::isReachable(QUrl(server.baseUrl() + QStringLiteral("/v1/redirect"))));
    EXPECT_FALSE(bw::url::isReachable(QUrl(QStringLiteral("ftp://127.0.0.1/"))));
}

TEST_F(RestServer, ServerReadsBothFormsAsSent)
{
    const QUrl url(server.baseUrl() + QStringLiteral("/form"));
    // The blob holds CR LF and two dashes, which is how a multipart delimiter begins, then a NUL
    // and a byte that is not valid UTF-8. The explicit length of 6 is needed because a C string
    // would end at the NUL.
    const QMap<QString, QVariant> multipart{{QStringLiteral("blob"), QByteArray("\r\n--\x00\xff", 6)},
                                            {QStringLiteral("name"), QStringLiteral("Zo\u00eb")}};
    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(bw::urlrequest::requestWithURL(url, multipart),
                                                                     nullptr, true);
    ASSERT_FALSE(result.receivedError()) << result.receivedError()->localizedDescription.toStdString();
    EXPECT_EQ(result.response()->statusCode, 200);
    {
        // The lock lives in its own block so that it is released before the next request. The form
        // handler takes the same mutex, and the synchronous call waits for that handler, so
        // holding it longer would deadlock.
        std::lock_guard lock(seen.mutex);
        EXPECT_EQ(form, (std::multimap<std::string, std::string>{{"blob", std::string("\r\n--\x00\xff", 6)},
                                                                 {"name", "Zo\xc3\xab"}}));
    }

    // Each of these characters has a meaning in an encoded form: a bare & would start a new field,
    // = would end the name, and + would be read as a blank. They survive only if name and value
    // are both escaped.
    const QMap<QString, QVariant> encoded{{QStringLiteral("a&b=c"), QStringLiteral("1+1 = 2 & #3")}};
    result = BWURLSession::sendSynchronousRequest(bw::urlrequest::requestWithURLString(url.toString(), encoded), nullptr,
                                                  true);
    ASSERT_FALSE(result.receivedError());
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(form, (std::multimap<std::string, std::string>{{"a&b=c", "1+1 = 2 & #3"}}));
}
