// The PayPal connector against the fake PayPal service on 127.0.0.1: what goes over the wire, what
// comes back, what is logged, and the calls it refuses to make.
#include "platform/Assert.h"
#include "platform/Log.h"
#include "soap/BWPayPalConnector.h"
#include "soap/BWXMLParser.h"
#include "soap/paypal_types/PayPalOperationTypes.h"
#include "tests/support/soap/FakePayPalService.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

using namespace testsupport;

namespace {

const QString kUser = QStringLiteral("shop_api1.example.com");
const QString kPassword = QStringLiteral("Q7PW-secret");
const QString kSignature = QStringLiteral("AFcWxV21C7fd0v3bYYYRCpSSRl31A-signature");

// gtest builds a new fixture for each test, so the service's call list and counters start at zero
// and a script or setting left by one test does not reach the next.
class PayPalConnector : public ::testing::Test {
protected:
    void SetUp() override { startService(FakePayPalService::Transport::Http); }

    // Replaces service and connector together, so a test can call it again to switch transport.
    // The new connector takes its URL from the new service, and its credentials equal the
    // account's; settings made on the old connector are lost.
    void startService(FakePayPalService::Transport transport)
    {
        paypal = std::make_unique<FakePayPalService>(transport);
        FakePayPalAccount account;
        account.username = kUser;
        account.password = kPassword;
        account.signature = kSignature;
        account.palID = QStringLiteral("PAL-7");
        account.balances = {{QStringLiteral("EUR"), QStringLiteral("12.34")}};
        paypal->addAccount(account);
        // A fatal failure here leaves the function before a connector is made. When that happens
        // in SetUp, gtest skips the test body.
        ASSERT_TRUE(paypal->start());
        connector = std::make_unique<BWPayPalConnector>(paypal->apiURL(), 216);
        connector->setUsername(kUser);
        connector->setPassword(kPassword);
        connector->setSignature(kSignature);
        connector->setTimeoutIntervalForRequest(30);
    }

    // Builds a new request per call and touches no fixture state, which lets the threads of the
    // concurrency test call it at the same time.
    static std::shared_ptr<PayPalGetBalanceRequestType> balanceRequest()
    {
        auto request = PayPalGetBalanceRequestType::create();
        request->setReturnAllCurrencies(QStringLiteral("1"));
        return request;
    }

    // Members are destroyed in reverse order, so the connector goes before the service it talks
    // to.
    std::unique_ptr<FakePayPalService> paypal;
    std::unique_ptr<BWPayPalConnector> connector;
};

TEST_F(PayPalConnector, PostsTheEnvelopeWithCredentialHeadersAndReturnsTheAnswer)
{
    std::optional<QByteArray> data = connector->sendRequest(*balanceRequest());

    ASSERT_TRUE(data.has_value());
    auto response = bw::xml::requestWithSOAPData<PayPalGetBalanceResponseType>(*data);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->ack(), u"Success");
    ASSERT_TRUE(response->balance());
    EXPECT_EQ(response->balance()->contents(), u"12.34");

    // value(0) yields a default call when nothing was recorded, so a request that did not arrive
    // fails the expectations below instead of reading out of range.
    const FakeCall call = paypal->calls().value(0);
    EXPECT_EQ(call.operation, u"GetBalance");
    EXPECT_TRUE(call.authenticated);
    EXPECT_EQ(call.header("Content-Type"), "text/xml; charset=\"utf-8\"");
    EXPECT_EQ(call.header("Username"), kUser.toUtf8());
    EXPECT_EQ(call.header("Password"), kPassword.toUtf8());
    EXPECT_EQ(call.header("Signature"), kSignature.toUtf8());
    // Compares the announced length with the bytes the service really received, not with the text
    // that was sent.
    EXPECT_EQ(call.header("Content-Length"), QByteArray::number(call.body.size()));
    // The signature travels twice, as an HTTP header and inside the SOAP envelope; this is the
    // second place.
    EXPECT_EQ(call.soapSignature, kSignature);
    EXPECT_EQ(call.fields.value(QStringLiteral("ReturnAllCurrencies")), u"1");
}

TEST_F(PayPalConnector, UnsetSignatureSendsNoSignatureHeaderOrLine)
{
    // Account and connector both drop the signature, so the call is still expected to authenticate
    // below.
    paypal->updateAccount(kUser, [](FakePayPalAccount& a) { a.signature.clear(); });
    connector->setSignature(QString());

    std::optional<QByteArray> data = connector->sendRequest(*PayPalGetPalDetailsRequestType::create());

    ASSERT_TRUE(data.has_value());
    const FakeCall call = paypal->calls().value(0);
    EXPECT_TRUE(call.authenticated);
    EXPECT_FALSE(call.hasHeader("Signature"));
    EXPECT_FALSE(call.hasSoapSignature);
    // Searching the raw body for the bare name also catches an empty element, which a check of the
    // value alone would miss.
    EXPECT_FALSE(call.body.contains("Signature"));
}

TEST_F(PayPalConnector, ContentLengthCountsUtf8Bytes)
{
    QString text = QString(995, u'a') + QString(5, QChar(0x00e9)); // 1000 characters, five of two bytes
    ASSERT_EQ(text.size(), 1000);

    connector->sendRequestString(text);

    const FakeCall call = paypal->calls().value(0);
    // 995 one-byte characters plus 5 times 2 bytes make 1005. A length taken from the string's
    // 1000 characters would cut the last five bytes off the body.
    EXPECT_EQ(call.header("Content-Length"), "1005");
    EXPECT_EQ(call.body.size(), 1005);
}

TEST_F(PayPalConnector, ErrorStatusAndRedirectAnswersAreReturnedAsBytes)
{
    // The two faults are played in order, one per call, so the calls below must keep this order.
    paypal->scriptFaults({{FakeFault::SoapFault500, QString(), 0}, {FakeFault::Redirect, QString(), 0}});

    std::optional<QByteArray> fault = connector->sendRequest(*balanceRequest());
    std::optional<QByteArray> redirect = connector->sendRequest(*balanceRequest());

    ASSERT_TRUE(fault.has_value());
    BWParseResult parsed = bw::xml::parseSOAPResponse<PayPalGetBalanceResponseType>(*fault);
    // A fault still yields a response object, with an empty ack and no balance, so isFault is what
    // tells it from an answer.
    EXPECT_TRUE(parsed.isFault);
    auto response = parsed.objectAs<PayPalGetBalanceResponseType>();
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->ack().isEmpty());
    EXPECT_FALSE(response->balance());
    // An empty optional does not equal a value, so this checks presence and content at once. The
    // redirect's own body comes back because the connector does not follow it.
    EXPECT_EQ(redirect, QByteArray("moved"));
    EXPECT_EQ(paypal->redirectTargetHits(), 0);
}

TEST_F(PayPalConnector, TransportFailuresReturnNothingAndAreLogged)
{
    connector->setTimeoutIntervalForRequest(1); // the stalled call ends after a second without data
    for (FakeFault fault : {FakeFault::Stall, FakeFault::ResetMidAnswer}) {
        // A capture per pass makes each fault produce its own log line; one shared capture would
        // let the first line satisfy the second check.
        platform::LogCapture log;
        paypal->scriptFault({fault, QString(), 0});

        std::optional<QByteArray> data = connector->sendRequest(*balanceRequest());

        EXPECT_FALSE(data.has_value()) << fakeFaultName(fault).toStdString();
        EXPECT_TRUE(log.contains(
            QStringLiteral("-[BWPayPalConnector sendRequestString:verb:] sendSynchronousRequest returned error: ")))
            << fakeFaultName(fault).toStdString();
    }
    // With the service stopped the call fails while connecting, so no answer byte arrives and the
    // logged length is 0.
    paypal->stop();
    platform::LogCapture log;
    EXPECT_FALSE(connector->sendRequest(*balanceRequest()).has_value()); // connection refused
    EXPECT_TRUE(log.contains(QStringLiteral("(data length: 0)")));
}

TEST_F(PayPalConnector, ATricklingServerIsCutOffAtTheTotalLimit)
{
    // Every piece comes well within the idle limit; only the total limit can end the call.
    connector->setTimeoutIntervalForRequest(30);
    EXPECT_EQ(connector->totalTimeoutInterval(), 300.0);
    connector->setTotalTimeoutInterval(1);
    platform::LogCapture log;
    paypal->scriptFault({FakeFault::SlowTrickle, QString(), 150});

    EXPECT_FALSE(connector->sendRequest(*balanceRequest()).has_value());
    EXPECT_TRUE(log.contains(QStringLiteral("-[BWPayPalConnector sendRequestString:verb:] sendSynchronousRequest "
                                            "returned error: Timeout while downloading data.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Request timed out while downloading from %1").arg(paypal->apiURL())));

    // The same trickle within the limit is a normal answer.
    connector->setTotalTimeoutInterval(60);
    // The same kind of fault as above, now under a limit of 60 instead of 1, shows that slowness
    // alone is no failure.
    paypal->scriptFault({FakeFault::SlowTrickle, QString(), 5});
    const std::optional<QByteArray> data = connector->sendRequest(*balanceRequest());
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->contains("GetBalanceResponse"));
}

TEST_F(PayPalConnector, AnAnswerOverTheLimitIsRefusedUnreadAndOneUpToTheLimitIsRead)
{
    // The cases are built from the connector's own constant, so they move along when the limit is
    // changed.
    constexpr qint64 kLimit = kBWPayPalConnectorMaximumAnswerLength;
    constexpr qint64 kHuge = 256LL * 1024 * 1024;
    // An announced length can be refused from the header, before the body is read. A streamed
    // answer shows its size only as bytes arrive, so its bound is looser: a quarter of 256 MiB,
    // which is 64 MiB.
    struct Case {
        const char* name;
        qint64 bytes;
        bool chunked;   // no Content-Length: only the bytes received tell
        bool read;
        // The service could write less than this before the client let go (what the system
        // buffers on both ends included); 0: not looked at.
        qint64 sentBelow;
    } cases[] = {
        {"announced far above the limit", kHuge, false, false, kLimit},
        {"streamed far above the limit", kHuge, true, false, kHuge / 4},
        {"announced one byte above", kLimit + 1, false, false, kLimit},
        {"streamed one byte above", kLimit + 1, true, false, 0},
        {"announced exactly the limit", kLimit, false, true, 0},
        {"streamed just under the limit", kLimit - 1, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The service's byte counter runs on through the cases, so each one looks at the
        // difference from its own start.
        const qint64 sentBefore = paypal->oversizedBytesSent();
        paypal->scriptFault({FakeFault::Oversized, QString(), 0, c.bytes, c.chunked});
        platform::LogCapture log;
        // A new outcome per case keeps flags set by an earlier refusal from showing up in a later
        // one.
        BWPayPalCallOutcome outcome;

        const std::optional<QByteArray> data = connector->sendRequest(*balanceRequest(), &outcome);

        if (c.sentBelow > 0)
            EXPECT_LT(paypal->oversizedBytesSent() - sentBefore, c.sentBelow);
        if (c.read) {
            ASSERT_TRUE(data.has_value());
            // The full size must come back, so an answer cut silently at the limit would fail
            // here.
            EXPECT_EQ(data->size(), c.bytes);
            EXPECT_FALSE(outcome.tooLarge);
            EXPECT_FALSE(outcome.error);
            // The blanks after the envelope are still a document that parses.
            const BWParseResult parsed = bw::xml::parseSOAPResponse<PayPalGetBalanceResponseType>(*data);
            const auto answer = parsed.objectAs<PayPalGetBalanceResponseType>();
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->ack(), u"Success");
        } else {
            EXPECT_FALSE(data.has_value());
            // The refusal has its own flag beside the general error, so a caller can tell it from
            // a timeout, which must stay unset.
            EXPECT_TRUE(outcome.tooLarge);
            EXPECT_TRUE(outcome.error);
            EXPECT_FALSE(outcome.timedOut);
            EXPECT_TRUE(log.contains(QStringLiteral("sendSynchronousRequest returned error")));
        }
    }
    // The connection that was cut does not stand in the way of the next call.
    const std::optional<QByteArray> next = connector->sendRequest(*balanceRequest());
    ASSERT_TRUE(next.has_value());
    EXPECT_TRUE(next->contains("GetBalanceResponse"));
}

TEST_F(PayPalConnector, LoggingShowsRequestAndAnswerButNeverTheSecrets)
{
    platform::LogCapture quiet;
    ASSERT_TRUE(connector->sendRequest(*balanceRequest()).has_value());
    // Logging has not been switched on yet, and a call that succeeds then writes no line at all.
    EXPECT_TRUE(quiet.lines().isEmpty());

    connector->setLoggingEnabled(true);
    platform::LogCapture log;
    ASSERT_TRUE(connector->sendRequest(*balanceRequest()).has_value());
    // Sends hand-written text, so the masking is also tested on a string that was not built from a
    // request object.
    ASSERT_TRUE(connector->sendRequestString(QStringLiteral("<Password>%1</Password><Signature>%2</Signature>")
                                                 .arg(kPassword, kSignature))
                    .has_value());

    const QString all = log.lines().join(u'\n');
    // Masking replaces the content and keeps the element, so the log still shows that a password
    // was sent. The user name below is left readable.
    EXPECT_TRUE(all.contains(QStringLiteral("<Password>...</Password>")));
    EXPECT_TRUE(all.contains(QStringLiteral("<Signature>...</Signature>")));
    EXPECT_TRUE(all.contains(QStringLiteral("<Username>%1</Username>").arg(kUser)));
    EXPECT_TRUE(all.contains(QStringLiteral("<GetBalanceResponse")));
    EXPECT_FALSE(all.contains(kPassword));
    EXPECT_FALSE(all.contains(kSignature));
}

TEST_F(PayPalConnector, RefusesUnsafeCredentialsAndEndpointsBeforeSending)
{
    struct Case {
        const char* name;
        QString username, password, signature, url;
    };
    const QString url = paypal->apiURL();
    for (const Case& c : {Case{"line feed in password", kUser, kPassword + "\nX-Evil: 1", kSignature, url},
                          Case{"carriage return in signature", kUser, kPassword, kSignature + "\r", url},
                          Case{"tab in user name", kUser + "\t", kPassword, kSignature, url},
                          Case{"plain http elsewhere", kUser, kPassword, kSignature, "http://192.0.2.1/2.0/"},
                          Case{"no url", kUser, kPassword, kSignature, "not a url"},
                          Case{"other scheme", kUser, kPassword, kSignature, "ftp://127.0.0.1/2.0/"}}) {
        platform::LogCapture log;
        // All four values are set on every pass, since the one connector would otherwise keep the
        // bad value of the case before.
        connector->setUsername(c.username);
        connector->setPassword(c.password);
        connector->setSignature(c.signature);
        connector->setAPIURL(c.url);

        EXPECT_FALSE(connector->sendRequest(*balanceRequest()).has_value()) << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("sendSynchronousRequest returned error"))) << c.name;
        // The spoiled password begins with the real one, so this search finds either in the log.
        EXPECT_FALSE(log.lines().join(u'\n').contains(kPassword)) << c.name;
    }
    EXPECT_EQ(paypal->callCount(), 0);
}

TEST_F(PayPalConnector, MissingCredentialsOrRequestTextAreBrokenPreconditions)
{
    std::vector<QString> messages;
    // Records the failed assertions in place of the handler set before. The lambda refers to the
    // local vector, so the old handler must be back before this test ends.
    auto previous = platform::setAssertionHandler([&](const platform::AssertionFailure& f) { messages.push_back(f.message); });
    connector->setPassword(QString());
    EXPECT_FALSE(connector->sendRequest(*balanceRequest()).has_value());
    // The password is still unset here, yet the message expected is the one about the user name:
    // that check comes first.
    connector->setUsername(QString());
    EXPECT_FALSE(connector->sendRequest(*balanceRequest()).has_value());
    // With both credentials unset too, the missing text is what gets reported. Three calls give
    // exactly three messages, so each call stops at its first failed check.
    EXPECT_FALSE(connector->sendRequestString(QString()).has_value());
    // This line is reached even after a failed check, because the checks above are EXPECT and do
    // not leave the test.
    platform::setAssertionHandler(previous);

    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("cannot add nil password to request"),
                                              QStringLiteral("cannot add nil username to request"),
                                              QStringLiteral("cannot send nil request string")}));
    EXPECT_EQ(paypal->callCount(), 0);
}

TEST_F(PayPalConnector, SeveralThreadsSendThroughOneConnector)
{
    // The delay holds each answer back long enough for the six calls to overlap.
    paypal->setLatency(std::chrono::milliseconds(200));
    std::vector<std::future<std::optional<QByteArray>>> calls;
    // The async policy forces a thread per call; by default the library may defer the work until
    // get() and run the calls one after another.
    for (int i = 0; i < 6; ++i)
        calls.push_back(std::async(std::launch::async, [this] { return connector->sendRequest(*balanceRequest()); }));
    for (auto& call : calls)
        EXPECT_TRUE(call.get().has_value());
    // A lock held in the connector for the length of a call would bring this peak down to 1.
    EXPECT_EQ(paypal->peakCallsInFlight(), 6);
}

TEST_F(PayPalConnector, OverTlsOnlyTheTrustedTestCAIsAccepted)
{
    // SetUp has already started a plain HTTP service; this puts a TLS one and a new connector in
    // its place.
    startService(FakePayPalService::Transport::Https);

    EXPECT_FALSE(connector->sendRequest(*balanceRequest()).has_value());
    // The connection fails at the certificate, before any HTTP request is sent, so the service has
    // no call to count.
    EXPECT_EQ(paypal->callCount(), 0);

    // Adding the certificate to the same connector is the only change between the refused call and
    // the accepted one.
    connector->setAdditionalTrustedCertificates(paypal->trustedCertificatePem());
    EXPECT_TRUE(connector->sendRequest(*balanceRequest()).has_value());
    EXPECT_EQ(paypal->callCount(), 1);
}

} // namespace
