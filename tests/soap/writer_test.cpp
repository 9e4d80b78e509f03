// The SOAP and plain XML forms of requests, the PayPal envelope and its masked form for logs.
#include "soap/BWPayPalEnvelope.h"
#include "soap/BWXMLWriter.h"
#include "soap/paypal_types/PayPalOperationTypes.h"

#include <gtest/gtest.h>

namespace {

// The element that the writer puts in front of an object's other content when its last argument
// asks for the version. Held as a QString so that the expected texts can be joined with +.
const QString kVersion = QString::fromLatin1(bw::xml::kVersionElement);

std::shared_ptr<PayPalUserIdPasswordType> credentials(const QString& signature = QStringLiteral("sig"))
{
    auto c = PayPalUserIdPasswordType::userIdPasswordType();
    c->setUsername("user");
    c->setPassword("pass");
    c->setSignature(signature);
    return c;
}

std::shared_ptr<PayPalBasicAmountType> amount(const QString& currency, const QString& value)
{
    auto a = PayPalBasicAmountType::basicAmountType();
    a->setCurrencyID(currency);
    a->setContents(value);
    return a;
}

// Compares the complete envelope, line by line, so that a failure names the line. The breaks are
// part of the expected form: the wrapper, the request and Version share one line, and the closing
// wrapper shares its line with the end of the Body. The final empty entry stands for the line feed
// after the last tag.
TEST(Envelope, GetBalanceBodyLineByLine)
{
    auto request = PayPalGetBalanceRequestType::getBalanceRequestType();
    request->setReturnAllCurrencies("1");
    const QString envelope = bw::paypal::soapRequestWithCredentials(*request, *credentials());
    const QStringList lines = envelope.split(QLatin1Char('\n'));
    const QStringList expectedHead = {
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        R"(<SOAP-ENV:Envelope xmlns:xsd="http://www.w3.org/2001/XMLSchema")",
        R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")",
        R"(xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/")",
        R"(SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/")",
        R"(xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/">)",
        R"(<SOAP-ENV:Header>)",
        R"(<RequesterCredentials xmlns="urn:ebay:api:PayPalAPI" xsi:type="ebl:CustomSecurityHeaderType">)",
        R"(<Credentials xmlns="urn:ebay:apis:eBLBaseComponents" xsi:type="ebl:UserIdPasswordType">)",
        R"(<Username>user</Username>)",
        R"(<Password>pass</Password>)",
        R"(<Signature>sig</Signature>)",
        R"(</Credentials>)",
        R"(</RequesterCredentials>)",
        R"(</SOAP-ENV:Header>)",
        R"(<SOAP-ENV:Body>)",
        R"(<GetBalanceReq xmlns="urn:ebay:api:PayPalAPI"><GetBalanceRequest xmlns="urn:ebay:api:PayPalAPI"><Version xmlns="urn:ebay:apis:eBLBaseComponents" xsi:type="xsd:string">56.0</Version>)",
        R"(<ReturnAllCurrencies type="xs:string">1</ReturnAllCurrencies>)",
        R"(</GetBalanceRequest>)",
        R"(</GetBalanceReq></SOAP-ENV:Body>)",
        R"(</SOAP-ENV:Envelope>)",
        R"()",
    };
    EXPECT_EQ(lines, expectedHead);
}

TEST(Envelope, HeaderLeavesOutEmptySignatureAndSubject)
{
    // A null QString and an empty one are different values in Qt, yet both must leave the element
    // out. The subject is never set here and is left out as well.
    for (const QString& signature : {QString(), QStringLiteral("")}) {
        auto c = credentials(signature);
        const QString header = bw::paypal::soapHeaderForCredentials(*c);
        EXPECT_FALSE(header.contains("Signature"));
        EXPECT_FALSE(header.contains("Subject"));
    }
    auto c = credentials();
    // The ampersand shows that header values are escaped like other text.
    c->setSubject("a&b");
    c->setAppId("app"); // never written
    const QString header = bw::paypal::soapHeaderForCredentials(*c);
    EXPECT_TRUE(header.contains("<Subject>a&amp;b</Subject>\n"));
    EXPECT_FALSE(header.contains("app"));
}

TEST(Envelope, MaskedFormIsWrittenWithMaskedCredentials)
{
    auto c = credentials();
    // These characters are escaped when written, so the password appears in the envelope as
    // p&lt;w&gt;d&amp;x. Masking that searched for the raw password in the finished text would
    // miss it, which is why the checks look for the escaped form.
    c->setPassword("p<w>d&x");
    auto request = PayPalGetTransactionDetailsRequestType::getTransactionDetailsRequestType();
    request->setTransactionID("9XY");
    const QString masked = bw::paypal::maskedSoapRequestWithCredentials(*request, *c);
    EXPECT_TRUE(masked.contains("<Username>user</Username>\n<Password>...</Password>\n<Signature>...</Signature>\n"));
    EXPECT_FALSE(masked.contains("sig<"));
    EXPECT_FALSE(masked.contains("p&lt;w"));
    // The masked envelope differs from the real one only in those two lines.
    QString real = bw::paypal::soapRequestWithCredentials(*request, *c);
    real.replace("<Password>p&lt;w&gt;d&amp;x</Password>", "<Password>...</Password>");
    real.replace("<Signature>sig</Signature>", "<Signature>...</Signature>");
    EXPECT_EQ(masked, real);
    EXPECT_EQ(c->password(), "p<w>d&x"); // the caller's credentials are untouched
    // Without a signature the masked form has none either.
    EXPECT_FALSE(bw::paypal::maskedSoapRequestWithCredentials(*request, *credentials("")).contains("Signature"));
}

TEST(Envelope, EmptyRequestsAndWrapperNames)
{
    auto pal = PayPalGetPalDetailsRequestType::getPalDetailsRequestType();
    // A null element name makes the request use its own. With no fields set, Version is the only
    // child.
    EXPECT_EQ(bw::xml::soapXmlStringWithElementName(*pal, QString(), true),
              R"(<GetPalDetailsRequest xmlns="urn:ebay:api:PayPalAPI">)" + kVersion + "\n</GetPalDetailsRequest>\n");
    EXPECT_TRUE(bw::paypal::soapRequestWithCredentials(*pal, *credentials())
                    .contains(R"(<GetPalDetailsReq xmlns="urn:ebay:api:PayPalAPI"><GetPalDetailsRequest )"));
    EXPECT_EQ(bw::paypal::wrapperElementName("TransactionSearchRequest"), "TransactionSearchReq");
    // Both occurrences of "Request" disappear and a single "Req" is added, so the result is
    // neither "RequestReq" nor "ReqReq". A name without "Request" in it stays as it is.
    EXPECT_EQ(bw::paypal::wrapperElementName("RequestRequest"), "Req");
    EXPECT_EQ(bw::paypal::wrapperElementName("Other"), "Other");
    EXPECT_EQ(bw::paypal::wrapperElementName(""), "");
    // Without header, wrapper and Version.
    const QString bare = bw::paypal::soapRequest(*pal);
    EXPECT_TRUE(bare.endsWith("<SOAP-ENV:Body>\n<GetPalDetailsRequest xmlns=\"urn:ebay:api:PayPalAPI\">\n"
                              "</GetPalDetailsRequest>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n"));
}

TEST(Writer, TransactionSearchAsTheSearchFillsIt)
{
    auto request = PayPalTransactionSearchRequestType::transactionSearchRequestType();
    request->setStartDate(*BWDate::fromUtc(2024, 3, 1, 8, 5, 9));
    // One microsecond short of the next second. The expected text still ends in 00:00:00, so the
    // fraction is cut off and not rounded up to 00:00:01.
    request->setEndDate(BWDate{BWDate::fromUtc(2024, 3, 2, 0, 0, 0)->microseconds + 999999});
    request->setTransactionClass("All");
    EXPECT_EQ(bw::xml::soapXmlStringWithElementName(*request, QString(), true),
              R"(<TransactionSearchRequest xmlns="urn:ebay:api:PayPalAPI">)" + kVersion + "\n"
              "<StartDate>2024-03-01 08:05:09</StartDate>\n"
              "<EndDate>2024-03-02 00:00:00</EndDate>\n"
              "<TransactionClass type=\"xs:string\">All</TransactionClass>\n"
              "</TransactionSearchRequest>\n");
}

// Version goes into the request and into each nested item, but an amount written under the name
// Amount is excepted. The exception hangs on the element name and not on the type: the same type
// written as ShippingAmount gets the child, directly in front of its value.
TEST(Writer, MassPayItemsCarryVersionButAmountsDoNot)
{
    auto request = PayPalMassPayRequestType::massPayRequestType();
    request->setReceiverType("EmailAddress");
    auto item = PayPalMassPayRequestItemType::massPayRequestItemType();
    item->setReceiverEmail("a@example.com");
    item->setAmount(amount("EUR", "12.50"));
    request->addMassPayItem(item);
    const QString xml = bw::xml::soapXmlStringWithElementName(*request, QString(), true);
    EXPECT_TRUE(xml.contains("<MassPayItem xmlns=\"urn:ebay:api:PayPalAPI\">" + kVersion + "\n"
                             "<ReceiverEmail type=\"xs:string\">a@example.com</ReceiverEmail>\n"
                             "<Amount currencyID=\"EUR\" xmlns=\"urn:ebay:apis:CoreComponentTypes\">12.50</Amount>\n"
                             "</MassPayItem>\n"));
    // The space after the name limits the count to opening tags: one for the request and one for
    // its item.
    EXPECT_EQ(xml.count("<Version "), 2);

    // Another amount element name does get the Version child.
    auto refund = PayPalRefundTransactionRequestType::refundTransactionRequestType();
    refund->setShippingAmount(amount("USD", "1"));
    EXPECT_TRUE(bw::xml::soapXmlStringWithElementName(*refund, QString(), true)
                    .contains("<ShippingAmount currencyID=\"USD\" xmlns=\"urn:ebay:apis:CoreComponentTypes\">" +
                              kVersion + "1</ShippingAmount>\n"));
}

TEST(Writer, NumbersBooleansAndUnsetValues)
{
    auto refund = PayPalRefundTransactionRequestType::refundTransactionRequestType();
    // A number or boolean that is 0 or false is treated as not set and left out, so false cannot
    // be told from missing in the output. True is written as 1.
    refund->setRefundAdvice(false);
    auto item = PayPalInvoiceItemType::invoiceItemType();
    item->setItemCount(0);
    // Set before Taxable but expected after it: the order of the elements is fixed by the type and
    // not by the order of the setter calls.
    item->setTaxRate(7.5);
    item->setTaxable(true);
    item->setReimbursable(false);
    refund->addRefundItemDetails(item);
    // An amount object with nothing in it is still written: without a currency the attribute is
    // dropped, and the missing contents become 0.
    auto unsetAmount = PayPalBasicAmountType::basicAmountType();
    refund->setAmount(unsetAmount);
    const QString xml = bw::xml::soapXmlStringWithElementName(*refund, QString(), false);
    EXPECT_FALSE(xml.contains("RefundAdvice"));
    EXPECT_FALSE(xml.contains("ItemCount"));
    EXPECT_FALSE(xml.contains("Reimbursable"));
    EXPECT_TRUE(xml.contains("<Taxable>1</Taxable>\n<TaxRate>7.5</TaxRate>\n"));
    EXPECT_TRUE(xml.contains("<Amount xmlns=\"urn:ebay:apis:CoreComponentTypes\">0</Amount>\n"));
    refund->setRefundAdvice(true);
    EXPECT_TRUE(bw::xml::soapXmlStringWithElementName(*refund, QString(), false)
                    .contains("<RefundAdvice>1</RefundAdvice>\n"));

    // Whole doubles lose their decimal point, a million is written without an exponent, the sign
    // of negative zero is dropped, and 0.1 appears in its short form, not with the digits of its
    // binary value.
    EXPECT_EQ(bw::xml::numberText(2.0), "2");
    EXPECT_EQ(bw::xml::numberText(1e6), "1000000");
    EXPECT_EQ(bw::xml::numberText(-0.0), "0");
    EXPECT_EQ(bw::xml::numberText(qint64(-42)), "-42");
    EXPECT_EQ(bw::xml::numberText(0.1), "0.1");
}

TEST(Writer, EscapingAndTheCDATAException)
{
    struct Case {
        QString text;
        QString written;
    };
    // Holds three characters that XML 1.0 does not allow, U+0001, U+FFFE and a surrogate without
    // its partner, and a tab, which it does; only the tab survives. The literal is split after
    // \xD800 because the "d" that follows is a hexadecimal digit and would be read as part of the
    // escape.
    const QString forbidden = QString::fromUtf16(u"a\u0001b\uFFFEc\xD800" u"d\u0009");
    // Text made up of complete CDATA sections is written raw, and stray "]]" before or after them
    // does not change that. Any other text outside a section, or a section that is never closed,
    // ends the exception for the whole value, which is then escaped from start to end. Forbidden
    // characters are removed inside sections too, while a valid surrogate pair is kept.
    const Case cases[] = {
        {"Tom & <Jerry>", "Tom &amp; &lt;Jerry&gt;"},
        {"\"quoted\"", "\"quoted\""},
        {"<![CDATA[a<b]]>", "<![CDATA[a<b]]>"},
        {"<![CDATA[x]]]]><![CDATA[>y]]>", "<![CDATA[x]]]]><![CDATA[>y]]>"},
        {"]]<![CDATA[note]]>", "]]<![CDATA[note]]>"},
        {"<![CDATA[a]]>]]", "<![CDATA[a]]>]]"},
        {"]]", "]]"},                                       // no section at all
        {"<![CDATA[a]]> & b", "&lt;![CDATA[a]]&gt; &amp; b"}, // text outside the sections
        {"<![CDATA[unterminated", "&lt;![CDATA[unterminated"},
        {"x<![CDATA[a]]>", "x&lt;![CDATA[a]]&gt;"},
        {"]]>", "]]&gt;"},
        {forbidden, "abcd\t"},
        {"<![CDATA[\u0001]]>", "<![CDATA[]]>"},
        {QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"\U0001F600")},
    };
    for (const Case& c : cases) {
        // Names the text of the current case in a failure, since the loop would otherwise report
        // the same line for each.
        SCOPED_TRACE(c.text.toStdString());
        auto item = PayPalMassPayRequestItemType::massPayRequestItemType();
        item->setNote(c.text);
        const QString xml = bw::xml::soapXmlStringWithElementName(*item, "MassPayItem", false);
        EXPECT_TRUE(xml.contains("<Note type=\"xs:string\">" + c.written + "</Note>\n")) << xml.toStdString();
    }
    // Attribute values are always escaped, quotes included.
    auto a = amount("<![CDATA[x]]>\"", "1");
    EXPECT_TRUE(bw::xml::soapXmlStringWithElementName(*a, "Amount", false)
                    .startsWith("<Amount currencyID=\"&lt;![CDATA[x]]&gt;&quot;\" xmlns="));
}

TEST(Writer, PlainFormForLogs)
{
    auto request = PayPalRefundTransactionRequestType::refundTransactionRequestType();
    request->setTransactionID("T1");
    request->setAmount(amount("EUR", "3"));
    request->setRetryUntil(*BWDate::fromUtc(2024, 1, 2, 3, 4, 5));
    // Unlike the SOAP form, this one has no type attributes, no Version and no namespace on the
    // nested amount. The space before the closing bracket of Amount is part of the expected
    // output.
    EXPECT_EQ(bw::xml::xmlRequest(*request),
              "<?xml version='1.0' encoding='utf-8'?>\n"
              "<RefundTransactionRequest xmlns=\"urn:ebay:api:PayPalAPI\">\n"
              "<TransactionID>T1</TransactionID>\n"
              "<Amount currencyID=\"EUR\" >3</Amount>\n"
              "<RetryUntil>2024-01-02 03:04:05</RetryUntil>\n"
              "</RefundTransactionRequest>\n");
    // An amount has no element name of its own, so with a null name it is written as "?", where
    // the requests fall back on theirs. The last argument adds the namespace in this form, not a
    // Version child.
    EXPECT_EQ(bw::xml::xmlStringWithElementName(*request->amount(), QString(), true),
              "<? currencyID=\"EUR\" xmlns=\"urn:ebay:apis:CoreComponentTypes\">3</?>\n");
}

// BWDate counts microseconds from 1970. One microsecond before that point belongs to the second
// 23:59:59 of the day before, so negative values must be rounded down; plain integer division
// rounds towards zero and would give 1970-01-01 00:00:00.
TEST(Writer, DatesAreWholeSecondsInUtc)
{
    EXPECT_EQ(bw::date::wireText(BWDate{0}), "1970-01-01 00:00:00");
    EXPECT_EQ(bw::date::wireText(BWDate{-1}), "1969-12-31 23:59:59");
    EXPECT_EQ(bw::date::wireText(*BWDate::fromUtc(1999, 12, 31, 0, 0, 0)), "1999-12-31 00:00:00");
    EXPECT_EQ(bw::date::wireText(*BWDate::fromUtc(2024, 2, 29, 23, 59, 59)), "2024-02-29 23:59:59");
}

} // namespace
