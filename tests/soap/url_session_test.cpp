// Requests the client refuses before anything goes on the wire.
#include "soap/BWURLSession.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Cases about the URL or the method leave headerName empty, and the test then adds no header field
// at all.
struct RefusedCase {
    const char* name;
    QString url;
    QByteArray method;
    QByteArray headerName;
    QByteArray headerValue;
};

class RefusedRequest : public ::testing::TestWithParam<RefusedCase> {};

// A refused request has to look different from an answered one: an error of the transport domain,
// neither data nor response, and the state Failed.
TEST_P(RefusedRequest, FailsWithATransportErrorAndNoBody)
{
    const RefusedCase& c = GetParam();
    URLRequest request;
    request.url = QUrl(c.url);
    request.httpMethod = c.method;
    if (!c.headerName.isEmpty())
        request.headerFields.append({c.headerName, c.headerValue});

    BWURLSession session(request, nullptr, 1, 1, 1, false, true);
    BWURLSessionResult result = session.synchronouslyDownloadData();

    // Has to be fatal, since the next line dereferences the error.
    ASSERT_TRUE(result.receivedError().has_value());
    EXPECT_EQ(result.receivedError()->domain, QString::fromLatin1(kURLTransportErrorDomain));
    EXPECT_FALSE(result.receivedData().has_value());
    EXPECT_FALSE(result.response().has_value());
    EXPECT_EQ(session.state(), BWURLSession::Failed);
}

// The value with a NUL byte passes its length of 3, because a QByteArray made from the bare
// literal would end at the NUL and hold just "a". The lambda makes the case name a part of the
// test name, so these names must be unique and use letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    BWURLSession, RefusedRequest,
    ::testing::Values(RefusedCase{"empty_url", "", "GET", {}, {}},
                      RefusedCase{"no_host", "http:///path", "GET", {}, {}},
                      RefusedCase{"ftp_scheme", "ftp://127.0.0.1/file", "GET", {}, {}},
                      RefusedCase{"file_scheme", "file:///etc/passwd", "GET", {}, {}},
                      RefusedCase{"header_with_line_feed", "http://127.0.0.1:9/", "POST", "Password",
                                  "secret\r\nX-Injected: 1"},
                      RefusedCase{"header_with_nul", "http://127.0.0.1:9/", "POST", "Username",
                                  QByteArray("a\0b", 3)},
                      RefusedCase{"header_name_with_colon", "http://127.0.0.1:9/", "GET", "A:B", "x"},
                      RefusedCase{"method_with_blank", "http://127.0.0.1:9/", "GET / HTTP/1.0\r\n", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A time-out of 0 or less is the platform's default, never no limit.
TEST(BWURLSessionTimeouts, ZeroOrLessMeansThePlatformDefault)
{
    // 604800 seconds are 7 days. NaN is listed because it compares false with every number, so a
    // plain test for given <= 0 would not catch it; 0.5 shows that a positive fraction is kept as
    // it is.
    const struct {
        double given, request, resource;
    } cases[] = {{0, 60, 604800}, {-1, 60, 604800}, {std::nan(""), 60, 604800}, {0.5, 0.5, 0.5}, {90, 90, 90}};
    for (const auto& c : cases) {
        EXPECT_EQ(BWURLSession::effectiveTimeoutForRequest(c.given), c.request) << c.given;
        EXPECT_EQ(BWURLSession::effectiveTimeoutForResource(c.given), c.resource) << c.given;
    }
}

} // namespace
