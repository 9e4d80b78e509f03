// The fake PayPal service that later tests rely on, spoken to over real HTTP with hand-written
// envelopes: credentials, the six operations, scripted faults, call records and TLS.
#include "soap/BWURLSession.h"
#include "tests/support/soap/FakePayPalService.h"
#include "tests/support/soap/FakeSoapXml.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

using namespace testsupport;

namespace {

// The defaults are the ones the fixture registers with the service, so a test only changes the
// part it wants to be wrong. An empty signature means that none is sent.
struct Credentials {
    QString username = QStringLiteral("merchant_api1.example.com");
    QString password = QStringLiteral("PW1234");
    QString signature = QStringLiteral("SIG-abc");
};

QByteArray envelope(const Credentials& c, const QString& operation, const QString& fields)
{
    // Without a signature the whole element is left out, not sent empty, so the service sees a
    // request that has none.
    QString signature = c.signature.isEmpty() ? QString() : QStringLiteral("<Signature>%1</Signature>\n").arg(c.signature);
    // The operation name fills four places, giving for GetBalance a GetBalanceReq around a
    // GetBalanceRequest. The fields go in as raw XML, so callers must escape their own text. All
    // values are replaced in one pass, so a percent sign followed by a digit in the fields is left
    // alone.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<SOAP-ENV:Envelope xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
               "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"\n"
               "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"\n"
               "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
               "<SOAP-ENV:Header>\n<RequesterCredentials xmlns=\"urn:ebay:api:PayPalAPI\" "
               "xsi:type=\"ebl:CustomSecurityHeaderType\">\n<Credentials xmlns=\"urn:ebay:apis:eBLBaseComponents\" "
               "xsi:type=\"ebl:UserIdPasswordType\">\n<Username>%1</Username>\n<Password>%2</Password>\n%3"
               "</Credentials>\n</RequesterCredentials>\n</SOAP-ENV:Header>\n<SOAP-ENV:Body>\n"
               "<%4Req xmlns=\"urn:ebay:api:PayPalAPI\"><%4Request xmlns=\"urn:ebay:api:PayPalAPI\"><Version "
               "xmlns=\"urn:ebay:apis:eBLBaseComponents\" xsi:type=\"xsd:string\">56.0</Version>\n%5</%4Request>\n"
               "</%4Req></SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n")
        .arg(c.username, c.password, signature, operation, fields)
        .toUtf8();
}

// One account with five transactions and a page size of three, so that an open-ended search has
// more results than fit on a page. SetUp fills the service before starting it; the tests then talk
// to it through post or call.
class FakePayPal : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakePayPalAccount account;
        account.username = credentials.username;
        account.password = credentials.password;
        account.signature = credentials.signature;
        account.palID = QStringLiteral("PALID42");
        // The order matters to the balance test, which expects the first entry as the main balance
        // and the second as the second holding. The amounts are texts, including the thousands
        // separator.
        account.balances = {{QStringLiteral("EUR"), QStringLiteral("1,234.56")}, {QStringLiteral("USD"), QStringLiteral("7.50")}};
        account.pageSize = 3;
        paypal.addAccount(account);
        // TX1 to TX5 lie at noon on 1 to 5 March 2024, so the number in an ID is also its day and
        // its age rank.
        for (int day = 1; day <= 5; ++day)
            paypal.addTransaction(account.username,
                                  FakeTransaction::example(QStringLiteral("TX%1").arg(day),
                                                           microsecondsOf(2024, 3, day, 12, 0, 0)));
        ASSERT_TRUE(paypal.start());
    }

    // The HTTP header credentials are passed apart from the body, which carries its own set in the
    // SOAP header, so a test can make the two disagree.
    BWURLSessionResult post(const QByteArray& body, const Credentials& headers, double requestTimeout = 60)
    {
        URLRequest request;
        request.url = QUrl(paypal.apiURL());
        request.httpMethod = "POST";
        request.httpBody = body;
        request.headerFields = {{"Content-Type", "text/xml; charset=\"utf-8\""},
                                {"Username", headers.username.toUtf8()},
                                {"Password", headers.password.toUtf8()}};
        // Leaving the header out altogether is what lets the call record report it as absent.
        if (!headers.signature.isEmpty())
            request.headerFields.append({"Signature", headers.signature.toUtf8()});
        request.additionalTrustedCertificates = paypal.trustedCertificatePem();
        return BWURLSession::sendSynchronousRequest(request, nullptr, requestTimeout, 604800, 0, true);
    }

    // The response element of a successful exchange.
    std::shared_ptr<FakeXmlElement> call(const QString& operation, const QString& fields = QString())
    {
        // Both credential sets are the fixture's valid ones. The result is null when no data
        // arrived, the XML did not parse, or there is no Body or nothing in it; a failure answer
        // still gives an element, so callers look at Ack.
        BWURLSessionResult result = post(envelope(credentials, operation, fields), credentials);
        if (!result.receivedData())
            return nullptr;
        std::shared_ptr<FakeXmlElement> root = parseFakeXml(*result.receivedData());
        const FakeXmlElement* body = root ? root->child(QStringLiteral("Body")) : nullptr;
        if (!body || !body->firstChildElement())
            return nullptr;
        // The element is copied because the parsed tree belongs to root, which is released on
        // return.
        return std::make_shared<FakeXmlElement>(*body->firstChildElement());
    }

    // IDs keep their document order, so comparing the list also checks the sorting.
    static QStringList transactionIDs(const FakeXmlElement& response)
    {
        QStringList ids;
        for (const FakeXmlElement* t : response.childrenNamed(QStringLiteral("PaymentTransactions")))
            ids << t->childText(QStringLiteral("TransactionID"));
        return ids;
    }

    Credentials credentials;
    FakePayPalService paypal;
};

TEST_F(FakePayPal, ChecksCredentialsOfHttpHeaderAndSoapHeader)
{
    Credentials wrong;
    wrong.password = QStringLiteral("nope");
    Credentials unsigned_;
    unsigned_.signature.clear();
    Credentials otherUser;
    otherUser.username = QStringLiteral("someone");
    struct Case {
        const char* name;
        Credentials header;
        Credentials soap;
        const char* ack;
    };
    // The order of the cases is used again below: the call records are read by index, where 0 is
    // the matching case and 3 the one without any signature. The wrong password is tried once in
    // each header, which shows that both are checked.
    for (const Case& c : {Case{"matching", credentials, credentials, "Success"},
                          Case{"wrong http password", wrong, credentials, "Failure"},
                          Case{"wrong soap password", credentials, wrong, "Failure"},
                          Case{"no signature at all", unsigned_, unsigned_, "Failure"},
                          Case{"no soap signature", credentials, unsigned_, "Failure"},
                          Case{"unknown user", otherUser, otherUser, "Failure"}}) {
        BWURLSessionResult result = post(envelope(c.soap, QStringLiteral("GetPalDetails"), QString()), c.header);
        // Refused credentials still produce a regular SOAP answer, not a transport error, so data
        // is required in every case.
        ASSERT_TRUE(result.receivedData().has_value()) << c.name;
        const auto root = parseFakeXml(*result.receivedData());
        const FakeXmlElement* response = root->child(QStringLiteral("Body"))->firstChildElement();
        EXPECT_EQ(response->childText(QStringLiteral("Ack")), QLatin1String(c.ack)) << c.name;
        if (QLatin1String(c.ack) == u"Failure") {
            EXPECT_EQ(response->child(QStringLiteral("Errors"))->childText(QStringLiteral("ErrorCode")), u"10002") << c.name;
        }
    }
    // One call per case, refused ones included, gives six records.
    const QList<FakeCall> calls = paypal.calls();
    ASSERT_EQ(calls.size(), 6);
    EXPECT_TRUE(calls[0].authenticated);
    EXPECT_FALSE(calls[3].hasHeader("Signature"));
    EXPECT_FALSE(calls[3].hasSoapSignature);
    EXPECT_EQ(calls[0].operation, QStringLiteral("GetPalDetails"));
}

TEST_F(FakePayPal, SearchAnswersNewestFirstWithinInclusiveDatesAndCutsPages)
{
    // Both bounds fall exactly on a transaction, noon of 2 and of 4 March, so TX2 and TX4 appear
    // only if both ends are inclusive. Three results just fill the page without cutting it.
    auto page = call(QStringLiteral("TransactionSearch"),
                     QStringLiteral("<StartDate>2024-03-02 12:00:00</StartDate><EndDate>2024-03-04 12:00:00</EndDate>"
                                    "<TransactionClass type=\"xs:string\">All</TransactionClass>"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->childText(QStringLiteral("Ack")), u"Success");
    EXPECT_EQ(transactionIDs(*page), (QStringList{"TX4", "TX3", "TX2"}));
    const FakeXmlElement* first = page->child(QStringLiteral("PaymentTransactions"));
    // Requests write the time with a space, while answers use the ISO form with T and Z.
    EXPECT_EQ(first->childText(QStringLiteral("Timestamp")), u"2024-03-04T12:00:00Z");
    EXPECT_EQ(first->child(QStringLiteral("GrossAmount"))->attributes.value(QStringLiteral("currencyID")), u"USD");

    // With no end date all five match, and the page keeps the newest three. By default the cut is
    // silent: Ack is plain Success.
    auto cut = call(QStringLiteral("TransactionSearch"), QStringLiteral("<StartDate>2024-01-01 00:00:00</StartDate>"));
    EXPECT_EQ(transactionIDs(*cut), (QStringList{"TX5", "TX4", "TX3"}));
    EXPECT_EQ(cut->childText(QStringLiteral("Ack")), u"Success");

    // The running service takes the change, so the same search now reports its cut page with a
    // warning while the call still counts as answered.
    paypal.updateAccount(credentials.username, [](FakePayPalAccount& a) { a.warnOnCutPage = true; });
    auto warned = call(QStringLiteral("TransactionSearch"), QStringLiteral("<StartDate>2024-01-01 00:00:00</StartDate>"));
    EXPECT_EQ(warned->childText(QStringLiteral("Ack")), u"SuccessWithWarning");
    EXPECT_EQ(warned->child(QStringLiteral("Errors"))->childText(QStringLiteral("ErrorCode")), u"11002");

    // A search that finds nothing is a success with no transaction elements, not an error.
    auto empty = call(QStringLiteral("TransactionSearch"), QStringLiteral("<StartDate>2025-01-01 00:00:00</StartDate>"));
    EXPECT_EQ(empty->childText(QStringLiteral("Ack")), u"Success");
    EXPECT_TRUE(transactionIDs(*empty).isEmpty());
    // The record keeps the field's text just as it was sent.
    EXPECT_EQ(paypal.calls().last().fields.value(QStringLiteral("StartDate")), u"2025-01-01 00:00:00");
}

TEST_F(FakePayPal, SearchByClassFindsOnlyThatClassAndCutsItsPagesToo)
{
    // Seven in one second of 2024-03-06: four mass payments, two sent, one received; and one of
    // them found only as a refund.
    paypal.updateAccount(credentials.username, [](FakePayPalAccount& a) {
        // The times are one microsecond apart, M0 oldest and M6 newest, so the order is definite
        // although all seven share a second.
        const qint64 second = microsecondsOf(2024, 3, 6, 12, 0, 0);
        for (int i = 0; i < 7; ++i) {
            // M0 to M5 are negative and count as sent; M6 is positive and would count as received
            // but for the class set on it below.
            FakeTransaction t = FakeTransaction::example(QStringLiteral("M%1").arg(i), second + i,
                                                         i < 6 ? QStringLiteral("-5.00") : QStringLiteral("5.00"));
            if (i < 4)
                t.transactionType = QStringLiteral("mass-pay");
            a.transactions.append(t);
        }
        // This must follow the loop, since last() has to be M6. The explicit classes replace those
        // derived from the amount, so M6 is found under Refund and All but not under Received.
        a.transactions.last().searchClasses = {QStringLiteral("Refund")};
        a.warnOnCutPage = true;
    });
    // Start and end are the same second, yet M1 to M6 lie slightly after it begins, so the end
    // bound has to cover the whole second.
    const QString second = QStringLiteral("<StartDate>2024-03-06 12:00:00</StartDate><EndDate>2024-03-06 12:00:00</EndDate>");
    struct Case {
        const char* searchClass;
        QStringList ids;
        bool cut;
    };
    // Seven match All, six match Sent and four match MassPay, all above the page size of three, so
    // each is cut. Mass payments count as sent too, which is why M3 appears in both lists. Refund
    // has one match; Received and Fee have none.
    const Case cases[] = {
        {"All", {"M6", "M5", "M4"}, true},    {"MassPay", {"M3", "M2", "M1"}, true},
        {"Sent", {"M5", "M4", "M3"}, true},   {"Refund", {"M6"}, false},
        {"Received", {}, false},              {"Fee", {}, false},
    };
    for (const Case& c : cases) {
        auto page = call(QStringLiteral("TransactionSearch"),
                         second + QStringLiteral("<TransactionClass type=\"xs:string\">%1</TransactionClass>")
                                      .arg(QLatin1String(c.searchClass)));
        ASSERT_TRUE(page) << c.searchClass;
        // The class has to be applied before the page is cut: the newest three overall are M6, M5
        // and M4, none of them a mass payment, so cutting first would leave MassPay empty.
        EXPECT_EQ(transactionIDs(*page), c.ids) << c.searchClass;
        EXPECT_EQ(page->childText(QStringLiteral("Ack")), QLatin1String(c.cut ? "SuccessWithWarning" : "Success")) << c.searchClass;
    }
}

TEST_F(FakePayPal, DetailsCarryEveryPartOfTheTransaction)
{
    // TX2 was built by FakeTransaction::example, so the values expected here are that function's
    // and change with it.
    auto response = call(QStringLiteral("GetTransactionDetails"), QStringLiteral("<TransactionID>TX2</TransactionID>"));
    ASSERT_TRUE(response);
    const FakeXmlElement* details = response->child(QStringLiteral("PaymentTransactionDetails"));
    ASSERT_TRUE(details);
    const FakeXmlElement* payer = details->child(QStringLiteral("PayerInfo"));
    EXPECT_EQ(payer->child(QStringLiteral("PayerName"))->childText(QStringLiteral("LastName")), u"Buyer");
    // The sharp s comes through only if the answer is encoded and parsed in the same character
    // set.
    EXPECT_EQ(payer->child(QStringLiteral("Address"))->childText(QStringLiteral("Street1")), QStringLiteral("Hauptstraße 1"));
    EXPECT_EQ(details->child(QStringLiteral("PaymentInfo"))->childText(QStringLiteral("PaymentDate")), u"2024-03-02T12:00:00Z");
    const FakeXmlElement* items = details->child(QStringLiteral("PaymentItemInfo"));
    // The ampersand and the less-than sign must be escaped in the answer, or parsing would fail
    // before this point.
    EXPECT_EQ(items->childText(QStringLiteral("Memo")), QStringLiteral("Thanks & greetings <3"));
    EXPECT_EQ(items->child(QStringLiteral("Auction"))->attributes.value(QStringLiteral("multiItem")), u"1");
    const auto paymentItems = items->childrenNamed(QStringLiteral("PaymentItem"));
    ASSERT_EQ(paymentItems.size(), 2);
    // Options are repeated elements whose data sits in attributes, so the value is read from the
    // attribute and not from the text.
    const auto options = paymentItems[0]->childrenNamed(QStringLiteral("Options"));
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[1]->attributes.value(QStringLiteral("value")), u"red");
    EXPECT_EQ(details->childText(QStringLiteral("GiftWrapName")), u"Red ribbon");
    EXPECT_EQ(details->childrenNamed(QStringLiteral("SurveyChoiceSelected")).size(), 2);
    EXPECT_EQ(details->child(QStringLiteral("UserSelectedOptions"))->childText(QStringLiteral("ShippingOptionName")), u"Express");

    // An unknown ID gives a well-formed failure answer, so call returns an element and the error
    // is found inside it.
    auto unknown = call(QStringLiteral("GetTransactionDetails"), QStringLiteral("<TransactionID>NOPE</TransactionID>"));
    EXPECT_EQ(unknown->childText(QStringLiteral("Ack")), u"Failure");
    EXPECT_EQ(unknown->child(QStringLiteral("Errors"))->childText(QStringLiteral("ErrorCode")), u"10004");
}

TEST_F(FakePayPal, BalanceInEveryCurrencyAndPalDetails)
{
    auto balance = call(QStringLiteral("GetBalance"), QStringLiteral("<ReturnAllCurrencies>1</ReturnAllCurrencies>"));
    ASSERT_TRUE(balance);
    // The main balance is the account's first currency, EUR. It is listed again among the
    // holdings, which therefore number two.
    EXPECT_EQ(balance->childText(QStringLiteral("Balance")), u"1,234.56");
    EXPECT_FALSE(balance->childText(QStringLiteral("BalanceTimeStamp")).isEmpty());
    const auto holdings = balance->childrenNamed(QStringLiteral("BalanceHoldings"));
    ASSERT_EQ(holdings.size(), 2);
    EXPECT_EQ(holdings[1]->attributes.value(QStringLiteral("currencyID")), u"USD");

    auto pal = call(QStringLiteral("GetPalDetails"));
    EXPECT_EQ(pal->childText(QStringLiteral("Pal")), u"PALID42");
    EXPECT_EQ(pal->childText(QStringLiteral("Locale")), u"en_US");
}

TEST_F(FakePayPal, RefundAndMassPayAreRecordedRawAndAddTransactions)
{
    // The clock is fixed before the calls so that the answer's timestamp is known exactly and the
    // new transactions fall inside the search made further down.
    paypal.setClock([] { return microsecondsOf(2024, 3, 10, 9, 0, 0); });
    // The amount has two leading spaces on purpose. The answer gives the cleaned 5.00, while the
    // refund record must keep the text as it was sent.
    auto refund = call(QStringLiteral("RefundTransaction"),
                       QStringLiteral("<TransactionID>TX1</TransactionID><RefundType>Partial</RefundType>"
                                      "<Amount currencyID=\"USD\" xmlns=\"urn:ebay:apis:CoreComponentTypes\">  5.00</Amount>"
                                      "<Memo>sorry &amp; thanks</Memo>"));
    ASSERT_TRUE(refund);
    EXPECT_EQ(refund->childText(QStringLiteral("Ack")), u"Success");
    EXPECT_EQ(refund->childText(QStringLiteral("GrossRefundAmount")), u"5.00");

    // A CDATA section cannot contain its own end mark, so the subject is split over two: the first
    // holds "Your ]]" and the second "> money", which join to "Your ]]> money". The run of spaces
    // in the notes checks that whitespace is not collapsed.
    auto massPay = call(QStringLiteral("MassPay"),
                        QStringLiteral("<EmailSubject><![CDATA[Your ]]]]><![CDATA[> money]]></EmailSubject>"
                                       "<ReceiverType>EmailAddress</ReceiverType>"
                                       "<MassPayItem><ReceiverEmail>a@example.com</ReceiverEmail><Amount currencyID=\"JPY\">1000</Amount>"
                                       "<UniqueId>u1</UniqueId><Note><![CDATA[line one    tabbed]]></Note></MassPayItem>"
                                       "<MassPayItem><ReceiverEmail>b@example.com</ReceiverEmail><Amount currencyID=\"JPY\">1000</Amount>"
                                       "<UniqueId>u2</UniqueId><Note><![CDATA[line one    tabbed]]></Note></MassPayItem>"));
    ASSERT_TRUE(massPay);
    EXPECT_EQ(massPay->childText(QStringLiteral("Ack")), u"Success");
    EXPECT_EQ(massPay->childText(QStringLiteral("Timestamp")), u"2024-03-10T09:00:00Z");

    const QList<FakeRefundRecord> refunds = paypal.refunds();
    ASSERT_EQ(refunds.size(), 1);
    EXPECT_EQ(refunds[0].amountText, u"  5.00");
    EXPECT_EQ(refunds[0].memo, u"sorry & thanks");
    // One MassPay call makes one record, however many items it holds.
    const QList<FakeMassPayRecord> payments = paypal.massPayments();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].emailSubject, u"Your ]]> money");
    ASSERT_EQ(payments[0].items.size(), 2);
    EXPECT_EQ(payments[0].items[1].amountText, u"1000");
    EXPECT_EQ(payments[0].items[1].note, u"line one    tabbed");

    auto search = call(QStringLiteral("TransactionSearch"), QStringLiteral("<StartDate>2024-03-09 00:00:00</StartDate>"));
    // A batch also adds just one transaction, so the search finds two new entries, the refund
    // first.
    ASSERT_EQ(transactionIDs(*search), (QStringList{refunds[0].refundTransactionID, payments[0].transactionID}));
    const auto results = search->childrenNamed(QStringLiteral("PaymentTransactions"));
    // Both took money out of the account, so the gross amounts are negative. The mass payment is
    // the sum of its items: 2 times 1000 gives -2000.00.
    EXPECT_EQ(results[0]->childText(QStringLiteral("GrossAmount")), u"-5.00");
    EXPECT_EQ(results[1]->childText(QStringLiteral("GrossAmount")), u"-2000.00");
    // Index 0 is TX1, the first transaction added in SetUp. Refunding part of it changes the
    // original's status besides adding the refund.
    EXPECT_EQ(paypal.account(credentials.username)->transactions[0].status, u"Partially Refunded");
}

TEST_F(FakePayPal, ScriptedFaultsAnswerOneCallEach)
{
    const QByteArray request = envelope(credentials, QStringLiteral("GetPalDetails"), QString());
    // When a transport error is expected there is no response to look at, so status and
    // bodyIsEnvelope are not read for those cases.
    struct Case {
        FakeFault fault;
        bool transportError;
        int status;
        bool bodyIsEnvelope;
    };
    for (const Case& c : {Case{FakeFault::EmptyBody, false, 200, false}, Case{FakeFault::NonXml, false, 200, false},
                          Case{FakeFault::SoapFault500, false, 500, true}, Case{FakeFault::Redirect, false, 302, false},
                          Case{FakeFault::Latency, false, 200, true}, Case{FakeFault::SlowTrickle, false, 200, true},
                          Case{FakeFault::ResetMidAnswer, true, 0, false}, Case{FakeFault::Stall, true, 0, false}}) {
        // Two entries for the two calls of each pass: the first meets the fault and the second is
        // answered normally, which shows that a fault does not outlast its call.
        paypal.scriptFaults({{c.fault, QString(), 1}, {FakeFault::None, QString(), 0}});
        const QString name = fakeFaultName(c.fault);

        // Only the stall waits out its (short) request time-out.
        BWURLSessionResult faulty = post(request, credentials, c.fault == FakeFault::Stall ? 1 : 30);
        BWURLSessionResult next = post(request, credentials, 30);

        EXPECT_EQ(faulty.receivedError().has_value(), c.transportError) << name.toStdString();
        // Without this check the lines below would read a response that a reset or stalled call
        // never delivered. Latency and the slow trickle only delay the answer, so they still end
        // with status 200 and a whole envelope.
        if (!c.transportError) {
            EXPECT_EQ(faulty.response()->statusCode, c.status) << name.toStdString();
            EXPECT_EQ(faulty.receivedData()->startsWith("<?xml"), c.bodyIsEnvelope) << name.toStdString();
        }
        // The faulty call is the last but one, because the normal one follows it. It is recorded
        // with its fault even if the client received nothing usable.
        EXPECT_EQ(paypal.calls().at(paypal.callCount() - 2).fault, name);
        ASSERT_TRUE(next.receivedData().has_value()) << name.toStdString();
        EXPECT_TRUE(next.receivedData()->contains("<Pal xsi:type=\"xs:string\">PALID42</Pal>")) << name.toStdString();
    }
    // The 302 was handed back to the caller as it was; had the client followed it, the target
    // would have counted a hit.
    EXPECT_EQ(paypal.redirectTargetHits(), 0);
}

TEST_F(FakePayPal, FaultsCanWaitForTheirOperation)
{
    // The fault names an operation, so it must leave the GetPalDetails call alone, hit the first
    // GetBalance and be used up by the second. The order of the three calls is the test.
    paypal.scriptFault({FakeFault::EmptyBody, QStringLiteral("GetBalance"), 0});
    EXPECT_TRUE(call(QStringLiteral("GetPalDetails")));
    // The empty body gives call nothing to parse, so it returns null.
    EXPECT_FALSE(call(QStringLiteral("GetBalance")));
    EXPECT_TRUE(call(QStringLiteral("GetBalance")));
}

TEST_F(FakePayPal, CountsThePeakOfCallsInFlight)
{
    // The delay keeps each call open long enough for all six to overlap; with immediate answers
    // the first could finish before the last began.
    paypal.setLatency(std::chrono::milliseconds(300));
    const QByteArray request = envelope(credentials, QStringLiteral("GetPalDetails"), QString());
    std::vector<std::future<BWURLSessionResult>> running;
    // The async policy forces a thread per call. A deferred one would run only inside get(), one
    // after another, and the peak would be 1.
    for (int i = 0; i < 6; ++i)
        running.push_back(std::async(std::launch::async, [&] { return post(request, credentials); }));
    // Waiting for all six makes the counts below final, and it keeps request alive while the
    // threads still use it by reference.
    for (auto& r : running)
        EXPECT_TRUE(r.get().receivedData().has_value());
    EXPECT_EQ(paypal.peakCallsInFlight(), 6);
    EXPECT_EQ(paypal.callCount(QStringLiteral("GetPalDetails")), 6);
}

// It does not use the fixture because that one's service is built without the TLS transport; this
// one sets up its own account and request.
TEST(FakePayPalTls, AnswersOverTlsWithTheTestCA)
{
    FakePayPalService paypal(FakePayPalService::Transport::Https);
    Credentials c;
    FakePayPalAccount account;
    account.username = c.username;
    account.password = c.password;
    account.signature = c.signature;
    account.palID = QStringLiteral("PAL9");
    paypal.addAccount(account);
    ASSERT_TRUE(paypal.start());
    // The scheme is checked first, so that a service falling back to plain HTTP could not pass the
    // test.
    ASSERT_TRUE(paypal.apiURL().startsWith(u"https://127.0.0.1:"));
    URLRequest request;
    request.url = QUrl(paypal.apiURL());
    request.httpMethod = "POST";
    request.httpBody = envelope(c, QStringLiteral("GetPalDetails"), QString());
    request.headerFields = {{"Username", c.username.toUtf8()}, {"Password", c.password.toUtf8()},
                            {"Signature", c.signature.toUtf8()}};
    // The test certificate is trusted for this request only, through the request itself, so
    // nothing needs installing on the machine.
    request.additionalTrustedCertificates = paypal.trustedCertificatePem();

    BWURLSessionResult result = BWURLSession::sendSynchronousRequest(request, nullptr, true);

    ASSERT_TRUE(result.receivedData().has_value());
    // The ID is set on the account and is not part of the request, so finding it shows that the
    // credentials were accepted and the answer was decrypted, not merely that something came back.
    EXPECT_TRUE(result.receivedData()->contains("PAL9"));
}

} // namespace
