// The blocking HTTP client against a real server on 127.0.0.1: what goes out, what comes back,
// redirects, file downloads and answers that break off or grow too large.
#include "soap/BWURLSession.h"
#include "tests/support/soap/LoopbackHttpServer.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using testsupport::LoopbackHttpServer;

namespace {

// Handlers run on the server's threads. What they record is read by the test thread, which has to
// hold the mutex for lastRequest and cookiesSeen just as they do.
class URLSessionTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& s = server.server();
        s.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            lastRequest = req;
            // The query picks the status: "/echo?status=404" answers 404, and a path without the
            // parameter gives an empty value and so 200. The check for empty is needed because
            // std::stoi throws on an empty string.
            res.status = std::stoi(req.get_param_value("status").empty() ? "200" : req.get_param_value("status"));
            res.set_content("echo:" + req.body, "text/plain");
        });
        s.Put("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            lastRequest = req;
            res.set_content("put:" + req.body, "text/plain");
        });
        s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/target");
            // The redirect has a body of its own, so a test can tell by "moved" or "target" which
            // answer it received.
            res.set_content("moved", "text/plain");
        });
        s.Get("/target", [this](const httplib::Request&, httplib::Response& res) {
            ++targetHits;
            res.set_content("target", "text/plain");
        });
        s.Get("/cookie", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // A request without the header records an empty string, so the vector holds one entry
            // for each call, with or without a cookie.
            cookiesSeen.push_back(req.get_header_value("Cookie"));
            // Path=/ makes the cookie valid for the whole server; a client that kept it would send
            // it back on the next call to this path.
            res.set_header("Set-Cookie", "session=abc; Path=/");
            res.set_content("cookie", "text/plain");
        });
        s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            // Promises 1000 bytes, sends 100 and closes the connection.
            res.set_content_provider(1000, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write(std::string(100, 'x').data(), 100);
                // Returning false before the promised length is reached makes the server drop the
                // connection.
                return false;
            });
        });
        s.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t offset, httplib::DataSink& sink) {
                                                 static const std::string block(64 * 1024, 'z');
                                                 // Chunked, so the client learns no length in advance
                                                 // and has to count for itself. The bound ends the
                                                 // answer even for a client that reads on: the block
                                                 // at offset 64 MiB is still written, as the
                                                 // comparison is strict, and the next call finishes
                                                 // after 1025 blocks.
                                                 if (offset > 64u * 1024 * 1024 || server.isStopping()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sink.write(block.data(), block.size());
                                             });
        });
        s.Get("/announced-huge", [this](const httplib::Request&, httplib::Response& res) {
            // The cast comes first so that the product, 107374182400, is computed in size_t; in
            // int it would overflow. This length is announced in the header, unlike that of
            // /endless.
            res.set_content_provider(size_t(100) * 1024 * 1024 * 1024, "application/octet-stream",
                                     [this](size_t, size_t, httplib::DataSink& sink) {
                                         static const std::string block(64 * 1024, 'h');
                                         return !server.isStopping() && sink.write(block.data(), block.size());
                                     });
        });
        ASSERT_TRUE(server.start());
    }

    URLRequest request(const QString& path, const QByteArray& method = "GET", const QByteArray& body = {}) const
    {
        URLRequest r;
        r.url = QUrl(server.baseUrl() + path);
        r.httpMethod = method;
        r.httpBody = body;
        return r;
    }

    LoopbackHttpServer server;
    std::mutex mutex;
    httplib::Request lastRequest;
    std::vector<std::string> cookiesSeen;
    std::atomic<int> targetHits{0};
};

// An HTTP error status is an answer like any other: 404 and 500 come back without an error, with
// response and body. It is up to the caller to look at statusCode.
TEST_F(URLSessionTransfer, PostsBodyAndHeaderFieldsAndReturnsAnyStatusAsSuccess)
{
    for (int status : {200, 404, 500}) {
        // The body holds the two UTF-8 bytes of one accented letter, to show that it travels byte
        // for byte. The second escape ends where it should because "<" is no hexadecimal digit.
        URLRequest r = request(QStringLiteral("/echo?status=%1").arg(status), "POST", "<x>\xc3\xa9</x>");
        r.headerFields = {{"Content-Type", "text/xml; charset=\"utf-8\""}, {"Username", "merchant"}};

        BWURLSessionResult result = BWURLSession::sendSynchronousRequest(r, nullptr, true);

        EXPECT_FALSE(result.receivedError().has_value()) << status;
        ASSERT_TRUE(result.response().has_value());
        EXPECT_EQ(result.response()->statusCode, status);
        // Asked for in lower case although the server writes Content-Type, so the lookup must
        // ignore case.
        EXPECT_EQ(result.response()->value("content-type"), "text/plain");
        EXPECT_EQ(result.receivedData(), QByteArray("echo:<x>\xc3\xa9</x>"));
        // Locked inside the loop body on purpose of scope: the guard is released before the next
        // round sends its request, whose handler needs the same mutex. Held across rounds, it
        // would block that handler while this thread waits for the answer.
        std::lock_guard lock(mutex);
        EXPECT_EQ(lastRequest.get_header_value("Content-Type"), "text/xml; charset=\"utf-8\"");
        EXPECT_EQ(lastRequest.get_header_value("Username"), "merchant");
        // libcurl can add an Expect header to a POST by itself and then wait for the server's
        // go-ahead before sending the body; none may show up here.
        EXPECT_FALSE(lastRequest.has_header("Expect"));
    }
}

TEST_F(URLSessionTransfer, OtherMethodsCarryTheirBody)
{
    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(request("/echo", "PUT", "data"), nullptr, true);
    EXPECT_EQ(result.receivedData(), QByteArray("put:data"));
    std::lock_guard lock(mutex);
    EXPECT_EQ(lastRequest.method, "PUT");
}

// Without the fourth argument redirects are not followed, and that is no error: the 302 is
// returned as the response with its Location header and its own body, for the caller to judge.
TEST_F(URLSessionTransfer, RefusedRedirectIsTheOutcomeAndTheTargetGetsNothing)
{
    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(request("/redirect"), nullptr, true);

    EXPECT_FALSE(result.receivedError().has_value());
    ASSERT_TRUE(result.response().has_value());
    EXPECT_EQ(result.response()->statusCode, 302);
    EXPECT_EQ(result.response()->value("Location"), "/target");
    EXPECT_EQ(result.receivedData(), QByteArray("moved"));
    EXPECT_EQ(targetHits.load(), 0);
}

// The Location is relative, so the target has the http scheme of the first request. Even with
// redirects allowed, and on the same server, that step is refused, and here the run ends in an
// error instead of handing back the 302.
TEST_F(URLSessionTransfer, AllowedRedirectStillNeverLeadsToPlainHttp)
{
    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(request("/redirect"), nullptr, true, true);

    ASSERT_TRUE(result.receivedError().has_value());
    EXPECT_FALSE(result.receivedData().has_value());
    EXPECT_EQ(targetHits.load(), 0);
}

TEST_F(URLSessionTransfer, NothingIsKeptBetweenRuns)
{
    BWURLSession::sendSynchronousRequest(request("/cookie"), nullptr, true);
    BWURLSession::sendSynchronousRequest(request("/cookie"), nullptr, true);
    std::lock_guard lock(mutex);
    // Two entries show that both requests arrived, and the empty second one that the cookie set by
    // the first answer was forgotten. A cookie kept between runs would make it "session=abc".
    EXPECT_EQ(cookiesSeen, (std::vector<std::string>{"", ""}));
}

TEST_F(URLSessionTransfer, DownloadsToAFileTheCallerOwns)
{
    BWURLSessionResult result =
        BWURLSession::downloadRequestSynchronously(request("/echo", "POST", "file body"), nullptr, true, false);

    ASSERT_FALSE(result.receivedError().has_value());
    // The body goes either to memory or to a file: a file download leaves receivedData unset and
    // gives the path in receivedFileURL.
    EXPECT_FALSE(result.receivedData().has_value());
    ASSERT_TRUE(result.receivedFileURL().has_value());
    QFile file(*result.receivedFileURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("echo:file body"));
    // The client leaves the file in place after the result is read, so the test has to delete it;
    // QFile::remove closes it first.
    file.remove();
}

TEST_F(URLSessionTransfer, ReportsUploadProgressToTheDelegate)
{
    // Keeps only the latest totals, so the test does not depend on how many calls report the
    // upload. What counts is that the last one names 307200 bytes sent of 307200 expected.
    struct Progress : BWURLSessionDelegate {
        qint64 total = 0;
        qint64 expected = 0;
        void didSendBodyData(qint64, qint64 totalBytesSent, qint64 totalBytesExpectedToSend) override
        {
            total = totalBytesSent;
            expected = totalBytesExpectedToSend;
        }
    } delegate;
    const QByteArray body(300 * 1024, 'u');

    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(request("/echo", "POST", body), &delegate, true);

    ASSERT_FALSE(result.receivedError().has_value());
    EXPECT_EQ(delegate.total, body.size());
    EXPECT_EQ(delegate.expected, body.size());
}

TEST_F(URLSessionTransfer, BrokenOrOversizedAnswersFailWithoutBody)
{
    struct Case {
        const char* path;
        qint64 cap;
    };
    // Three ways to fail: 100 of 1000 promised bytes, a stream without a length that passes its
    // cap of 1 MiB after 16 blocks of 64 KiB, and a length of 100 GiB announced up front. What had
    // arrived by then must not be returned as data.
    for (const Case& c : {Case{"/broken", kBWURLSessionDefaultMaximumDataLength}, Case{"/endless", 1024 * 1024},
                          Case{"/announced-huge", kBWURLSessionDefaultMaximumDataLength}}) {
        // Built by hand and not through a static helper, because the cap has to be set on the
        // session before the run starts.
        BWURLSession session(request(c.path), nullptr, 10, 60, 0, false, true);
        session.setMaximumDataLength(c.cap);

        BWURLSessionResult result = session.synchronouslyDownloadData();

        ASSERT_TRUE(result.receivedError().has_value()) << c.path;
        EXPECT_FALSE(result.receivedData().has_value()) << c.path;
        EXPECT_EQ(session.state(), BWURLSession::Failed) << c.path;
    }
}

TEST(URLSessionConnection, RefusedConnectionFailsWithTransportError)
{
    int port = 0;
    {
        // The inner block ends the server's life before the request is made, so its port is closed
        // again; only the number is carried out.
        LoopbackHttpServer closed; // take a free port, then let it go
        ASSERT_TRUE(closed.start());
        port = closed.port();
    }
    URLRequest r;
    r.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));

    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(r, nullptr, true);

    ASSERT_TRUE(result.receivedError().has_value());
    EXPECT_EQ(result.receivedError()->domain, QString::fromLatin1(kURLTransportErrorDomain));
    EXPECT_FALSE(result.receivedData().has_value());
    // No connection means no status line, so unlike a 404 or 500 there is no response at all.
    EXPECT_FALSE(result.response().has_value());
}

} // namespace
