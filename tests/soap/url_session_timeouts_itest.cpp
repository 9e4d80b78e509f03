// The blocking HTTP client's time-outs and the ending of a run, against servers on 127.0.0.1 that
// stay silent or answer slowly.
#include "platform/Assert.h"
#include "platform/Log.h"
#include "platform/ProgramEnd.h"
#include "soap/BWURLSession.h"
#include "tests/support/soap/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using testsupport::LoopbackHttpServer;

namespace {

class URLSessionTimeouts : public ::testing::Test {
protected:
    // The handlers are registered before start(), so no request can arrive at a path that is still
    // unknown. Both count the call before they do anything slow, which lets a test wait on calls
    // until its request has really reached the server.
    void SetUp() override
    {
        auto& s = server.server();
        s.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            ++calls;
            // Holds the answer back until the server stops or 120 seconds pass, which is far
            // longer than the 1 second limit of the test that waits for a time-out here.
            server.waitForStop(120s);
            res.set_content("late", "text/plain");
        });
        // A byte every 100 ms, for as long as the client listens.
        s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            ++calls;
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                // Doubles as the pause between two bytes and as the check for the server's stop. A
                // failed write, once the client has gone, returns false and so ends the provider.
                if (server.waitForStop(100ms)) {
                    sink.done();
                    return true;
                }
                return sink.write("t", 1);
            });
        });
        ASSERT_TRUE(server.start());
    }

    URLRequest request(const char* path) const
    {
        URLRequest r;
        r.url = QUrl(server.baseUrl() + QLatin1String(path));
        return r;
    }

    LoopbackHttpServer server;
    // Atomic because the handlers count on the server's threads while the test thread polls it.
    std::atomic<int> calls{0};
};

// The idle limit of 60 seconds and the resource limit of 604800 cannot fire here: a byte comes
// every 100 ms and the test is over long before. That leaves the absolute limit of 5 seconds,
// which reports an error of the client's own domain with code 0 instead of a transport error.
TEST_F(URLSessionTimeouts, AbsoluteTimeoutEndsASlowAnswerWithTheClientError)
{
    platform::LogCapture log;
    // Kept in a variable because the log check below needs the same URL text that the run used.
    const URLRequest r = request("/trickle");
    const auto started = std::chrono::steady_clock::now();

    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(r, nullptr, 60, 604800, 5, true);

    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(result.receivedError().has_value());
    EXPECT_EQ(result.receivedError()->domain, QString::fromLatin1(kBWURLSessionErrorDomain));
    EXPECT_EQ(result.receivedError()->code, 0);
    EXPECT_EQ(result.receivedError()->localizedDescription, QStringLiteral("Timeout while downloading data."));
    EXPECT_FALSE(result.receivedData().has_value());
    EXPECT_TRUE(log.contains(QStringLiteral("Request timed out while downloading from %1").arg(r.url.toString())));
    // Never before the limit; the upper bound is loose so that slow (sanitizer) builds pass, the
    // precise overshoot is measured by the connector benchmark.
    EXPECT_GE(elapsed, 5s);
    EXPECT_LT(elapsed, 15s);
}

// An absolute time-out of 0 sets no such limit, so the 1 second request time-out ends the run,
// with the transport's own error. The single call shows that a time-out is not followed by another
// attempt.
TEST_F(URLSessionTimeouts, SilentServerEndsWithTheTransportTimeout)
{
    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(request("/silent"), nullptr, 1, 604800, 0, true);

    ASSERT_TRUE(result.receivedError().has_value());
    EXPECT_EQ(result.receivedError()->domain, QString::fromLatin1(kURLTransportErrorDomain));
    EXPECT_EQ(result.receivedError()->code, 28); // CURLE_OPERATION_TIMEDOUT
    EXPECT_FALSE(result.receivedData().has_value());
    EXPECT_EQ(calls.load(), 1);
}

// The bytes arrive too often for the 60 second request time-out, so the resource time-out of 1
// second must end the run. It reports the same code 28 as a silent server does.
TEST_F(URLSessionTimeouts, ResourceTimeoutLimitsAnAnswerThatKeepsComing)
{
    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(request("/trickle"), nullptr, 60, 1, 0, true);

    ASSERT_TRUE(result.receivedError().has_value());
    EXPECT_EQ(result.receivedError()->domain, QString::fromLatin1(kURLTransportErrorDomain));
    EXPECT_EQ(result.receivedError()->code, 28);
}

TEST_F(URLSessionTimeouts, ARunningRunRefusesASecondStartAndCanBeEndedFromAnotherThread)
{
    std::vector<platform::AssertionFailure> failures;
    // The handler records the failure so that the refused second start can be examined afterwards.
    // It refers to the local vector and must be put back before that vector goes out of scope.
    auto previous = platform::setAssertionHandler([&](const platform::AssertionFailure& f) { failures.push_back(f); });
    BWURLSession session(request("/silent"), nullptr, 60, 604800, 0, false, true);

    auto running = std::async(std::launch::async, [&] { return session.synchronouslyDownloadData(); });
    // Once the handler has counted the call, the run is known to be in flight, so the state and
    // the second start are checked at a moment when Running is certain.
    while (calls.load() == 0)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(session.state(), BWURLSession::Running);
    EXPECT_FALSE(session.synchronouslyDownloadRequestToFile(false));
    // The state and the error given here become the outcome of the blocked run: the other thread
    // returns from its call with the "cancelled" error.
    session.cancelTaskWithState(BWURLSession::Failed, BWURLSession::clientError(QStringLiteral("cancelled")));
    BWURLSessionResult result = running.get();
    // Restored ahead of the assertions, because a failing ASSERT leaves the function at once and
    // would skip this line.
    platform::setAssertionHandler(previous);

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, QStringLiteral("BWURLSession"));
    EXPECT_EQ(failures[0].message, QStringLiteral("State must be stopped"));
    ASSERT_TRUE(result.receivedError().has_value());
    EXPECT_EQ(result.receivedError()->localizedDescription, QStringLiteral("cancelled"));
    EXPECT_EQ(session.state(), BWURLSession::Failed);
}

TEST_F(URLSessionTimeouts, TheProgramsEndAbandonsTheRunInFlightAndEveryRunAfterIt)
{
    // The answer trickles in for as long as the client listens.
    auto running = std::async(std::launch::async, [&] {
        return BWURLSession::sendSynchronousRequest(request("/trickle"), nullptr, 60, 604800, 0, true);
    });
    while (calls.load() == 0)
        std::this_thread::sleep_for(5ms);
    // The end of the program is a lasting state and no single cancellation: it aborts the run in
    // flight and also the one started afterwards, until the reset below. The reset comes before
    // the result checks so that a failing ASSERT among them cannot carry the state into the next
    // test.
    platform::endProgram();
    ASSERT_EQ(running.wait_for(60s), std::future_status::ready);
    const BWURLSessionResult abandoned = running.get();
    const BWURLSessionResult later = BWURLSession::sendSynchronousRequest(request("/trickle"), nullptr, 60, 604800, 0, true);
    platform::resetProgramEndForTests();

    for (const BWURLSessionResult* result : {&abandoned, &later}) {
        ASSERT_TRUE(result->receivedError().has_value());
        EXPECT_EQ(result->receivedError()->domain, QString::fromLatin1(kURLTransportErrorDomain));
        EXPECT_EQ(result->receivedError()->code, qint64(CURLE_ABORTED_BY_CALLBACK));
        EXPECT_FALSE(result->receivedData().has_value());
    }
    EXPECT_EQ(calls.load(), 1); // the later run never reached the server
}

} // namespace
