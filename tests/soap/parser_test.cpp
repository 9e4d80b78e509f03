// Reading SOAP responses into typed objects: mapping, conversions, skipping, faults and bad input.
#include "soap/BWXMLParser.h"
#include "soap/BWXMLWriter.h"
#include "soap/paypal_types/PayPalOperationTypes.h"

#include "platform/Log.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Wraps a body fragment in a complete envelope. The header carries its own Ack with the text
// "Header", so every test that checks ack() also shows that header content does not reach the
// response object. Only the SOAP-ENV prefix is declared, so fragments that use xsi:type also
// depend on the parser accepting an undeclared prefix.
QByteArray soap(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<SOAP-ENV:Header><Ack>Header</Ack></SOAP-ENV:Header>"
           "<SOAP-ENV:Body id=\"_0\">" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Parses a wrapped fragment that is expected to be readable and hands back the typed object. The
// check is EXPECT because an ASSERT macro cannot be used in a function that returns a value, so a
// failure here does not stop the caller: each test must assert the returned pointer before using
// it.
template <class T> std::shared_ptr<T> parsed(const QByteArray& body)
{
    const BWParseResult r = bw::xml::parseSOAPResponse<T>(soap(body));
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    return r.objectAs<T>();
}

// Repeated elements become a list in the order they were read, and each entry owns its own nested
// amounts.
TEST(Parser, SearchResultsInDocumentOrder)
{
    const BWParseResult r = bw::xml::parseSOAPResponse<PayPalTransactionSearchResponseType>(soap(
        "<TransactionSearchResponse xmlns=\"urn:ebay:api:PayPalAPI\">"
        "<Timestamp>2009-08-24T05:38:48Z</Timestamp><Ack>Success</Ack>"
        "<PaymentTransactions><TransactionID>A</TransactionID>"
        "<GrossAmount xsi:type=\"cc:BasicAmountType\" currencyID=\"USD\">12.50</GrossAmount></PaymentTransactions>"
        "<PaymentTransactions><TransactionID>B</TransactionID>"
        "<NetAmount currencyID=\"EUR\">-1,234.00</NetAmount></PaymentTransactions>"
        "</TransactionSearchResponse>"));
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.isFault);
    auto response = r.objectAs<PayPalTransactionSearchResponseType>();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->ack(), "Success");
    EXPECT_EQ(response->timestamp(), BWDate::fromUtc(2009, 8, 24, 5, 38, 48));
    const auto results = response->paymentTransactionss();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0]->transactionID(), "A");
    EXPECT_EQ(results[0]->grossAmount()->currencyID(), "USD");
    EXPECT_EQ(results[0]->grossAmount()->contents(), "12.50");
    EXPECT_EQ(results[1]->transactionID(), "B");
    EXPECT_EQ(results[1]->netAmount()->currencyID(), "EUR");
    // Amounts stay text exactly as sent, sign and thousands separator included; no numeric
    // conversion takes place.
    EXPECT_EQ(results[1]->netAmount()->contents(), "-1,234.00");
    // An element absent from the entry leaves a null pointer, not an empty amount object.
    EXPECT_FALSE(results[1]->grossAmount());
}

// Zoned times are converted to UTC, and a time without a zone is taken as UTC already. A date that
// cannot be read costs only its own field: the message is logged and the rest of the response
// survives.
TEST(Parser, DatesWithZonesAndBothSeparators)
{
    struct Case {
        const char* text;
        std::optional<BWDate> date;
        // Null for rows that must convert; the log is then not examined.
        const char* logged;
    };
    // Most rows name the same instant. 07:38:48+02:00 loses two hours and 00:08:48-0530 gains five
    // and a half, both giving 05:38:48 UTC. Fractions are cut, not rounded: 48.750 stays 48. The
    // +01:00 row steps back over midnight into the previous year. The two messages separate text
    // of the right shape that names no real day (30 February) from text that does not have the
    // shape at all, the empty string included.
    const Case cases[] = {
        {"2009-08-24T05:38:48Z", BWDate::fromUtc(2009, 8, 24, 5, 38, 48), nullptr},
        {"2009-08-24 05:38:48", BWDate::fromUtc(2009, 8, 24, 5, 38, 48), nullptr},
        {"2009-08-24T07:38:48+02:00", BWDate::fromUtc(2009, 8, 24, 5, 38, 48), nullptr},
        {"2009-08-24T00:08:48-0530", BWDate::fromUtc(2009, 8, 24, 5, 38, 48), nullptr},
        {"2009-08-24T05:38:48.750Z", BWDate::fromUtc(2009, 8, 24, 5, 38, 48), nullptr},
        {"2009-08-24T06:38:48.5+01", BWDate::fromUtc(2009, 8, 24, 5, 38, 48), nullptr},
        {"2000-01-01T00:30:00+01:00", BWDate::fromUtc(1999, 12, 31, 23, 30, 0), nullptr},
        {"2009-02-30T00:00:00Z", std::nullopt, "Error creating date from 2009-02-30T00:00:00Z"},
        {"24.08.2009", std::nullopt, "Error parsing date 24.08.2009"},
        {"", std::nullopt, "Error parsing date "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new capture for each row, so a message logged by an earlier row cannot satisfy a later
        // one.
        platform::LogCapture log;
        auto r = parsed<PayPalGetBalanceResponseType>(QByteArray("<GetBalanceResponse><BalanceTimeStamp>") + c.text +
                                                      "</BalanceTimeStamp></GetBalanceResponse>");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->balanceTimeStamp(), c.date);
        if (c.logged) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged)));
        }
    }
}

// Ack, Build and CorrelationID are all fields of the response, but here they also appear below an
// undeclared element and must not be picked up from there. The inner Unknown has the same name as
// the outer one, so skipping has to follow depth: stopping at the first closing Unknown tag would
// let the CorrelationID after it through.
TEST(Parser, UndeclaredSubtreesAreSkippedWhole)
{
    auto r = parsed<PayPalGetBalanceResponseType>(
        "<GetBalanceResponse><Unknown><Ack>Inner</Ack><Unknown><Build>x</Build></Unknown>"
        "<CorrelationID>inner</CorrelationID></Unknown>"
        "<Ack>Success</Ack><Balance currencyID=\"USD\"><Nested>9</Nested>5.00</Balance></GetBalanceResponse>");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ack(), "Success");
    EXPECT_TRUE(r->correlationID().isNull());
    EXPECT_TRUE(r->build().isNull());
    // The undeclared child's 9 is dropped, while the text that follows it still counts as the
    // balance's own.
    EXPECT_EQ(r->balance()->contents(), "5.00");
}

TEST(Parser, TextAndCDATAPiecesJoinInOrder)
{
    // The program's own multi-section CDATA (a "]]>" split over two sections) reads back whole.
    auto item = PayPalPaymentTransactionType::paymentTransactionType();
    // The first section ends after "a]]" and the second holds ">b", because a single section
    // cannot contain its own terminator. The expected result also needs the writer to pass this
    // ready-made markup through unescaped.
    item->setGiftMessage("<![CDATA[a]]]]><![CDATA[>b]]>");
    const QByteArray written =
        bw::xml::soapXmlStringWithElementName(*item, "PaymentTransactionDetails", false).toUtf8();
    auto r = parsed<PayPalGetTransactionDetailsResponseType>("<GetTransactionDetailsResponse>" + written +
                                                             "</GetTransactionDetailsResponse>");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->paymentTransactionDetails()->giftMessage(), "a]]>b");

    // Plain text, entities and a CDATA section arrive as separate pieces. They must be appended,
    // not overwrite one another, and the blanks are kept, including the one at the end.
    auto s = parsed<PayPalGetPalDetailsResponseType>(
        "<GetPalDetailsResponse><Pal>Smith &amp; Sons<![CDATA[ <ltd> ]]>&lt;x&gt; </Pal></GetPalDetailsResponse>");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pal(), "Smith & Sons <ltd> <x> ");
}

// An attribute belongs to the object whose element carries it. The 9 on BuyerID, a plain text
// child, and the 8 on the undeclared Other come after the auction's 3 and must not replace it. The
// xsi:type on Subscription is ignored without disturbing its neighbours.
TEST(Parser, AttributesApplyOnlyToTheirOwnObject)
{
    auto r = parsed<PayPalGetTransactionDetailsResponseType>(
        "<GetTransactionDetailsResponse><PaymentTransactionDetails><PaymentItemInfo>"
        "<Auction multiItem=\"3\"><BuyerID multiItem=\"9\">b</BuyerID><Other multiItem=\"8\"/></Auction>"
        "<Subscription reattempt=\"1\" recurring=\"0\" xsi:type=\"x\"><Terms period=\"Month\">"
        "<Amount currencyID=\"GBP\">4</Amount></Terms></Subscription>"
        "</PaymentItemInfo></PaymentTransactionDetails></GetTransactionDetailsResponse>");
    ASSERT_TRUE(r);
    const auto info = r->paymentTransactionDetails()->paymentItemInfo();
    EXPECT_EQ(info->auction()->multiItem(), "3");
    EXPECT_EQ(info->auction()->buyerID(), "b");
    EXPECT_EQ(info->subscription()->reattempt(), "1");
    EXPECT_EQ(info->subscription()->recurring(), "0");
    ASSERT_EQ(info->subscription()->termss().size(), 1);
    EXPECT_EQ(info->subscription()->termss()[0]->period(), "Month");
    EXPECT_EQ(info->subscription()->termss()[0]->amount()->currencyID(), "GBP");

    // A simple child's attribute does not reach the enclosing object.
    auto amountOnly = parsed<PayPalGetBalanceResponseType>(
        "<GetBalanceResponse><Balance><contents currencyID=\"EUR\">1</contents></Balance></GetBalanceResponse>");
    ASSERT_TRUE(amountOnly);
    EXPECT_TRUE(amountOnly->balance()->currencyID().isNull());
}

// Conversion follows the type of the receiving field. An unreadable number or boolean does not
// fail the parse: the field is set to zero or false.
TEST(Parser, NumbersBooleansAndDurations)
{
    platform::LogCapture log;
    auto r = parsed<PayPalGetTransactionDetailsResponseType>(
        "<GetTransactionDetailsResponse><PaymentTransactionDetails><PaymentItemInfo><PaymentItem>"
        "<InvoiceItemDetails><ItemCount>P1DT2H3M4S</ItemCount><TaxRate>7.50</TaxRate><Taxable>YES</Taxable>"
        "<Reimbursable>maybe</Reimbursable></InvoiceItemDetails></PaymentItem></PaymentItemInfo>"
        "<PaymentInfo><PaymentDate>2010-01-02T03:04:05Z</PaymentDate><ShipAmount>2.00</ShipAmount>"
        "<FMFDetails><AcceptFilters><Filters><Id>12</Id><Description>d</Description></Filters>"
        "<Filters><Id>x</Id></Filters></AcceptFilters></FMFDetails></PaymentInfo>"
        "<SurveyChoiceSelected>one</SurveyChoiceSelected><SurveyChoiceSelected>two</SurveyChoiceSelected>"
        "<PayerInfo><EnhancedPayerInfo><Payer>x</Payer></EnhancedPayerInfo></PayerInfo>"
        "</PaymentTransactionDetails></GetTransactionDetailsResponse>");
    ASSERT_TRUE(r);
    const auto details = r->paymentTransactionDetails();
    const auto invoice = details->paymentItemInfo()->paymentItems().value(0)->invoiceItemDetails();
    // One day, two hours, three minutes and four seconds come to 93784 seconds, since a number
    // field takes a duration as its total in seconds.
    EXPECT_EQ(invoice->itemCount(), ((24.0 + 2) * 60 + 3) * 60 + 4);
    EXPECT_EQ(invoice->taxRate(), 7.5);
    EXPECT_TRUE(invoice->taxable());
    // The optional holds false, so an unrecognised word counts as a set field; only the log tells
    // it from a real "false".
    EXPECT_EQ(invoice->reimbursableRef(), false);
    EXPECT_TRUE(log.contains("Could not parse XML bool value maybe"));
    EXPECT_EQ(details->paymentInfo()->paymentDate(), BWDate::fromUtc(2010, 1, 2, 3, 4, 5));
    EXPECT_EQ(details->paymentInfo()->shipAmount(), "2.00");
    const auto filters = details->paymentInfo()->fMFDetails()->acceptFilters()->filterss();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0]->id(), 12);
    // The element is called Description but the property is filterDescription, so the mapping
    // cannot rely on equal names.
    EXPECT_EQ(filters[0]->filterDescription(), "d");
    // Text without any digits reads as zero and still marks the field as set.
    EXPECT_EQ(filters[1]->idRef(), 0);
    EXPECT_EQ(details->surveyChoiceSelecteds(), QStringList({"one", "two"}));
    ASSERT_TRUE(details->payerInfo()->enhancedPayerInfo());
}

// Durations and numbers keep the usual conversion rules; a value too large for its field is a
// conversion error that leaves the field unset, never a wrapped or saturated number.
TEST(Parser, NumbersAndDurationsAgainstTheirFieldsRange)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    struct Case {
        const char* text;
        // Doubles near this limit are 1024 or more apart, so 9223372036854775807.0 is stored as
        // 9223372036854775808.0. Only the integer column can tell the largest valid value from the
        // first one beyond it.
        std::optional<double> itemCount; // a double field
        std::optional<qint64> id;        // a 64-bit integer field
        // True when either field rejects the text. 1e309 logs because of the double, although the
        // integer field accepts it as 1.
        bool logged;                     // the out-of-range line
    };
    // Integer reading stops at the first character that does not fit, so -7.5 gives -7 and 1e308
    // gives 1. A duration must fit 64-bit seconds for both fields: 153722867280912930 minutes make
    // 9223372036854775800 seconds, 7 below the maximum, and one minute more is refused even for
    // the double. One minute plus the maximum number of seconds fails as well, although each part
    // fits alone. A double too small to represent, 1e-400, becomes 0 and is no error.
    const Case cases[] = {
        {"P1DT2H3M4S", 93784.0, 93784, false},
        {"P-1DT0H0M1S", -86399.0, -86399, false},
        {"P0DT0H0M 5S", 5.0, 5, false},
        {"P1DT2H", 0.0, 0, false}, // not the pattern: the text's scalar reading
        {"12", 12.0, 12, false},
        {" -7.5", -7.5, -7, false},
        {"9223372036854775807", 9223372036854775807.0, kMax, false},
        {"-9223372036854775808", -9223372036854775808.0, kMin, false},
        {"P0DT0H0M9223372036854775807S", 9223372036854775807.0, kMax, false},
        {"P0DT0H0M-9223372036854775808S", -9223372036854775808.0, kMin, false},
        {"P0DT0H153722867280912930M0S", 9223372036854775800.0, 9223372036854775800, false},
        {"1e308", 1e308, 1, false},
        {"1e-400", 0.0, 1, false},
        {"P999999999999999999DT0H0M0S", std::nullopt, std::nullopt, true},
        {"P-999999999999999999DT0H0M0S", std::nullopt, std::nullopt, true},
        {"P0DT0H153722867280912931M0S", std::nullopt, std::nullopt, true},
        {"P0DT0H1M9223372036854775807S", std::nullopt, std::nullopt, true},
        {"P0DT0H0M99999999999999999999S", std::nullopt, std::nullopt, true},
        {"9223372036854775808", 9223372036854775808.0, std::nullopt, true},
        {"-9223372036854775809", -9223372036854775809.0, std::nullopt, true},
        {"1e309", std::nullopt, 1, true},
        {"-0.5e99999999999999999999", std::nullopt, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platform::LogCapture log;
        // The same text goes into a double and an integer field of one document, so both readings
        // are compared under one log capture.
        auto r = parsed<PayPalGetTransactionDetailsResponseType>(
            QByteArray("<GetTransactionDetailsResponse><PaymentTransactionDetails><PaymentItemInfo><PaymentItem>"
                       "<InvoiceItemDetails><ItemCount>") +
            c.text +
            "</ItemCount></InvoiceItemDetails></PaymentItem></PaymentItemInfo><PaymentInfo><FMFDetails>"
            "<AcceptFilters><Filters><Id>" +
            c.text + "</Id></Filters></AcceptFilters></FMFDetails></PaymentInfo>"
                     "</PaymentTransactionDetails></GetTransactionDetailsResponse>");
        ASSERT_TRUE(r);
        const auto details = r->paymentTransactionDetails();
        // The Ref getter exposes the optional, which keeps an unset field distinct from a stored
        // zero.
        EXPECT_EQ(details->paymentItemInfo()->paymentItems().value(0)->invoiceItemDetails()->itemCountRef(),
                  c.itemCount);
        EXPECT_EQ(details->paymentInfo()->fMFDetails()->acceptFilters()->filterss().value(0)->idRef(), c.id);
        // Compared in both directions: rows that convert must also leave this message out of the
        // log.
        EXPECT_EQ(log.contains(QStringLiteral("Could not convert XML number value %1").arg(c.text)), c.logged);
    }
}

// NUL characters are not legal XML, so they have to be gone before the document is read. Removal
// must work before the XML declaration, inside text, for adjacent bytes and after the last tag.
TEST(Parser, NulBytesAreRemoved)
{
    const QByteArray doc = soap("<GetPalDetailsResponse><Pal>ab</Pal></GetPalDetailsResponse>");
    // Points between the a and the b, so the inserted bytes split the value itself.
    const qsizetype middle = doc.indexOf("ab") + 1;
    const QByteArray variants[] = {
        QByteArray(1, '\0') + doc,
        doc.left(middle) + QByteArray(1, '\0') + doc.mid(middle),
        doc.left(middle) + QByteArray(2, '\0') + doc.mid(middle),
        doc + QByteArray(1, '\0'),
    };
    for (const QByteArray& data : variants) {
        const BWParseResult r = bw::xml::parseSOAPResponse<PayPalGetPalDetailsResponseType>(data);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.objectAs<PayPalGetPalDetailsResponseType>()->pal(), "ab");
    }
    // The length is passed explicitly because a plain literal would end at its first NUL.
    EXPECT_EQ(bw::xml::dataByRemovingNilCharacters(QByteArray("a\0\0b\0", 5)), QByteArray("ab"));
    const QByteArray clean("abc");
    // Equal pointers show that data without NULs comes back sharing its buffer instead of being
    // copied.
    EXPECT_EQ(bw::xml::dataByRemovingNilCharacters(clean).constData(), clean.constData());
}

// A fault is a well-formed answer, so error stays empty and isFault carries the news. The response
// object exists but is blank: the Ack inside detail must not make a failed call look successful.
// Callers therefore have to test ok(), not just the object.
TEST(Parser, FaultIsReportedAndFillsNothing)
{
    const BWParseResult r = bw::xml::parseSOAPResponse<PayPalRefundTransactionResponseType>(
        soap("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Internal &amp; error"
             "</faultstring><detail><Ack>Success</Ack></detail></SOAP-ENV:Fault>"));
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(r.isFault);
    EXPECT_FALSE(r.foundResponseElement);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.faultCode, "SOAP-ENV:Server");
    EXPECT_EQ(r.faultString, "Internal & error");
    auto response = r.objectAs<PayPalRefundTransactionResponseType>();
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->ack().isNull());
    EXPECT_TRUE(response->errorss().isEmpty());
}

TEST(Parser, AnotherOperationsAnswerIsNotTheExpectedOne)
{
    // The first body element is read into the requested type even though its name is wrong, which
    // keeps a shared Ack and Errors available for reporting. foundResponseElement stays false, and
    // that alone makes ok() false here.
    const BWParseResult r = bw::xml::parseSOAPResponse<PayPalMassPayResponseType>(
        soap("<RefundTransactionResponse><Ack>Failure</Ack><Errors><ErrorCode>10002</ErrorCode></Errors>"
             "<RefundTransactionID>X</RefundTransactionID></RefundTransactionResponse>"
             "<MassPayResponse><Ack>Success</Ack></MassPayResponse>"));
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_FALSE(r.foundResponseElement);
    EXPECT_FALSE(r.ok());
    auto response = r.objectAs<PayPalMassPayResponseType>();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->ack(), "Failure"); // the second body element is not read
    EXPECT_EQ(response->errorss().value(0)->errorCode(), "10002");

    // An empty body is no parse error either: the object is created, but no response element was
    // found. The comment after the envelope is allowed, unlike a second root element.
    const BWParseResult empty =
        bw::xml::parseSOAPResponse<PayPalMassPayResponseType>(soap("") + "<!-- -->");
    EXPECT_TRUE(empty.error.isEmpty());
    EXPECT_FALSE(empty.foundResponseElement);
    ASSERT_TRUE(empty.object);

    const BWParseResult success = bw::xml::parseSOAPResponse<PayPalMassPayResponseType>(
        soap("<MassPayResponse><Ack>Success</Ack></MassPayResponse>"));
    EXPECT_TRUE(success.ok());
    // Goes through the whole property table to show that reading Ack marks that one slot and no
    // other.
    const auto& table = success.object->parsedProperties();
    for (const BWPropertyDescriptor& d : table)
        EXPECT_EQ(success.object->isFieldSet(d.slot), d.name == "ack") << d.name.toStdString();
}

// A document that fails anywhere yields no object at all, never a partly filled one, and the
// reason goes both into the result and to the log.
TEST(Parser, BadInputGivesNoObjectAndAnError)
{
    const QByteArray good = soap("<GetBalanceResponse><Ack>Success</Ack></GetBalanceResponse>");
    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep += "<Unknown>";
    // Cutting the last three bytes damages only the envelope's closing tag, after the complete
    // response has been read, and must still withhold the object. Documents with a DOCTYPE are
    // expected to fail too, whether it defines nested entities or names an external file, and so
    // is a second root after a good envelope.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("   "),
        QByteArray("not xml at all"),
        QByteArray("<html><body><p>502 Bad Gateway</html>"),
        good.left(good.size() / 2),
        good.left(good.size() - 3),
        QByteArray("<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
                   "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><a>&lol2;</a>"),
        QByteArray("<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>"),
        soap("<GetBalanceResponse><Ack>&undefined;</Ack></GetBalanceResponse>"),
        soap("<GetBalanceResponse>" + deep + "</GetBalanceResponse>"),
        good + "<trailing/>",
    };
    for (const QByteArray& data : cases) {
        SCOPED_TRACE(data.left(80).toStdString());
        platform::LogCapture log;
        const BWParseResult r = bw::xml::parseSOAPResponse<PayPalGetBalanceResponseType>(data);
        EXPECT_FALSE(r.object);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(log.contains("parser found error: "));
        // The shortcut that returns just the object must come back empty for the same input.
        EXPECT_FALSE(bw::xml::requestWithSOAPData<PayPalGetBalanceResponseType>(data));
    }
}

// Reads a document without an envelope. The type is passed as a runtime value instead of a
// template argument, and the root element itself fills the object.
TEST(Parser, PlainDocuments)
{
    const BWParseResult r = bw::xml::parseXMLDocument(
        PayPalRefundTransactionRequestType::staticType(),
        "<RefundTransactionRequest xmlns=\"urn:ebay:api:PayPalAPI\"><TransactionID>T1</TransactionID>"
        "<Amount currencyID=\"EUR\">3</Amount><RetryUntil>2024-01-02 03:04:05</RetryUntil>"
        "</RefundTransactionRequest>");
    EXPECT_TRUE(r.ok());
    auto request = r.objectAs<PayPalRefundTransactionRequestType>();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->transactionID(), "T1");
    EXPECT_EQ(request->amount()->contents(), "3");
    // The form with a blank and no zone is read as UTC in requests as well.
    EXPECT_EQ(request->retryUntil(), BWDate::fromUtc(2024, 1, 2, 3, 4, 5));
    EXPECT_FALSE(bw::xml::parseXMLDocument(PayPalTupleType::staticType(), QByteArray()).object);
}

} // namespace
