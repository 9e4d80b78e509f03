// The fake PayPal service's answers against PayPal's published schema and captured messages: every
// successful answer over a generated history validates (xmllint) once the differences the live
// service shows too are normalised away, and failure answers have the captured answers' shape.
#include "soap/BWPayPalConnector.h"
#include "soap/paypal_types/PayPalOperationTypes.h"
#include "tools/fake-paypal/service/FakePayPalHistory.h"
#include "tools/fake-paypal/service/FakePayPalService.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

using namespace fakepaypal;

namespace {

// The directory comes in as a macro joined by literal concatenation, so the build must define
// QUORVEL_SHARED_DIR as a quoted string.
const QString kInterop = QStringLiteral(QUORVEL_SHARED_DIR "/interop");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Elements PayPal added after the schema version we hold.
const QStringList kNewerThanSchema = {"UserSelectedOptions", "GiftMessage",     "GiftReceipt",  "GiftWrapName",
                                      "GiftWrapAmount",      "BuyerEmailOptIn", "SurveyQuestion", "SurveyChoiceSelected",
                                      "EbayItemTxnId",       "TotalRefundedAmount", "RefundInfo"};
// Name and ID types carry an exact length in the schema where PayPal means a maximum.
const QHash<QString, int> kExactLengths = {{"Salutation", 20}, {"FirstName", 25},   {"MiddleName", 25}, {"LastName", 25},
                                           {"Suffix", 12},     {"ReceiverID", 127}, {"PayerID", 127}};

// The answer's body element as a document of its own: xsi attributes dropped, exact-length texts
// padded, newer elements left out.
QByteArray bodyForSchema(const QByteArray& envelope)
{
    // Everything outside Body is read but not written, since xmllint gets only the payload. With
    // Envelope at depth 1 and Body at depth 2, the first element copied is the response at depth
    // 3.
    QXmlStreamReader reader(envelope);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument();
    int depth = 0, bodyDepth = -1, skip = 0;
    QString current; // the innermost element written
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            // Once a newer element opens, skip counts it and all its descendants, so their text is
            // dropped too and copying resumes only when the matching end tag brings skip back to
            // 0. Names are compared only inside Body.
            if (skip > 0 || (bodyDepth >= 0 && kNewerThanSchema.contains(reader.name().toString()))) {
                ++skip;
                continue;
            }
            if (bodyDepth < 0) {
                if (reader.name() == QLatin1String("Body"))
                    bodyDepth = depth;
                continue;
            }
            current = reader.name().toString();
            writer.writeStartElement(reader.namespaceUri().toString(), current);
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                // The values of xsi:type use prefixes such as xs, whose declarations are not
                // carried over because the writer makes its own, so keeping these attributes would
                // leave dangling prefixes.
                if (a.namespaceUri() != kXsi)
                    writer.writeAttribute(a.name().toString(), a.value().toString());
            }
        } else if (reader.isCharacters() && skip == 0 && bodyDepth >= 0 && depth > bodyDepth) {
            const QString text = reader.text().toString();
            const int length = kExactLengths.value(current, 0);
            // A three-letter FirstName gets 22 dots to reach 25. Unlisted elements have length 0
            // and stay as they are. Longer text is not cut, so a value over the maximum still
            // fails validation. Whitespace passes unpadded because current still names the last
            // opened element after that element has closed.
            writer.writeCharacters(text.trimmed().isEmpty() ? text : text.leftJustified(length, u'.'));
        } else if (reader.isEndElement()) {
            --depth;
            if (skip > 0) {
                --skip;
                continue;
            }
            // depth is already lowered here, so the response's end tag arrives with depth equal to
            // bodyDepth and is written, while those of Body and Envelope fall below it and are
            // not.
            if (bodyDepth >= 0 && depth >= bodyDepth)
                writer.writeEndElement();
        }
    }
    writer.writeEndDocument();
    return out;
}

// Each test gets its own service, started over HTTPS with one generated account, and a connector
// holding that account's credentials. The account member stays as the test's local copy, from
// which it picks transaction IDs to ask for.
class FakePayPalSchema : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a wrong folder shows up as
        // this message and not as a long list of xmllint errors.
        ASSERT_TRUE(QFile::exists(kInterop + QStringLiteral("/paypal-schema-v60/PayPalAPI.xsd")))
            << "set QUORVEL_SHARED_DIR to the folder holding interop/";
        FakeHistoryOptions options;
        // Seed, size and newest date are fixed, so the generated input does not depend on the day
        // the test runs.
        options.seed = 11;
        options.transactionsPerAccount = 260;
        options.newestMicroseconds = microsecondsOf(2026, 5, 1);
        account = generateFakeHistory(options).first();
        paypal.addAccount(account);
        // The URL and certificate are read only after a successful start; a failed one ends SetUp
        // before the connector is configured.
        ASSERT_TRUE(paypal.start());
        connector.setAPIURL(paypal.apiURL());
        connector.setUsername(account.username);
        connector.setPassword(account.password);
        connector.setSignature(account.signature);
        connector.setAdditionalTrustedCertificates(paypal.trustedCertificatePem());
    }

    QByteArray send(const BWGeneratedObject& request)
    {
        const std::optional<QByteArray> answer = connector.sendRequest(request);
        // Fatal assertions need a void function, so a missing answer is recorded as a failure here
        // and an empty array is returned.
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(QByteArray());
    }

    // Writes each answer's body for the schema and validates them all in one xmllint run.
    void expectValid(const QList<QByteArray>& answers)
    {
        QTemporaryDir folder;
        QStringList arguments = {"--noout", "--schema", kInterop + "/paypal-schema-v60/PayPalAPI.xsd"};
        for (qsizetype i = 0; i < answers.size(); ++i) {
            const QString path = folder.filePath(QStringLiteral("answer%1.xml").arg(i));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The file object goes out of scope at the end of each pass, which flushes and closes
            // it before xmllint reads it. The folder lives until this method returns, after the
            // process has ended.
            file.write(bodyForSchema(answers[i]));
            arguments << path;
        }
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), arguments);
        // Five minutes at most. The wait also returns false when xmllint could not be started, so
        // a missing tool fails the test here.
        ASSERT_TRUE(lint.waitForFinished(300000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().right(4000).toStdString();
    }

    FakePayPalAccount account;
    FakePayPalService paypal{FakePayPalService::Transport::Https};
    BWPayPalConnector connector{QString(), 56};
};

TEST_F(FakePayPalSchema, EverySuccessfulAnswerValidates)
{
    QList<QByteArray> answers;
    auto balance = PayPalGetBalanceRequestType::create();
    balance->setReturnAllCurrencies(QStringLiteral("1"));
    answers << send(*balance) << send(*PayPalGetPalDetailsRequestType::create());

    auto search = PayPalTransactionSearchRequestType::create();
    search->setStartDate(BWDate{microsecondsOf(2020, 1, 1)});
    answers << send(*search);
    // Every transaction's details: each kind, status and currency the history holds.
    for (const FakeTransaction& t : account.transactions) {
        auto details = PayPalGetTransactionDetailsRequestType::create();
        details->setTransactionID(t.transactionID);
        answers << send(*details);
    }

    // The loop has no break, so the last match wins: a completed payment received by this account.
    // The pointer refers into account.transactions and stays valid only while that list is
    // unchanged.
    const FakeTransaction* payment = nullptr;
    for (const FakeTransaction& t : account.transactions) {
        if (t.type == u"Payment" && t.status == u"Completed" && t.receiverID == account.palID)
            payment = &t;
    }
    ASSERT_TRUE(payment);
    auto refund = PayPalRefundTransactionRequestType::create();
    refund->setTransactionID(payment->transactionID);
    refund->setRefundType(QStringLiteral("Full"));
    answers << send(*refund);
    auto massPay = PayPalMassPayRequestType::create();
    auto item = PayPalMassPayRequestItemType::create();
    item->setReceiverEmail(QStringLiteral("someone@example.com"));
    auto amount = PayPalBasicAmountType::create();
    amount->setCurrencyID(QStringLiteral("USD"));
    amount->setContents(QStringLiteral("3.00"));
    item->setAmount(amount);
    massPay->setMassPayItems({item});
    answers << send(*massPay);

    // A failure answer can be valid against the schema as well, so success is checked separately.
    // The closing tag in the pattern also rules out SuccessWithWarning.
    for (const QByteArray& answer : answers)
        ASSERT_TRUE(answer.contains("<Ack xmlns=\"urn:ebay:apis:eBLBaseComponents\">Success</Ack>")) << answer.left(3000).toStdString();
    expectValid(answers);
}

// The elements of an answer's body, in document order, as "depth:namespace:name".
QStringList shape(const QByteArray& envelope)
{
    QXmlStreamReader reader(envelope);
    QStringList names;
    int depth = 0, bodyDepth = -1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            // The response element itself is left out, so answers to different operations can be
            // compared. With Body at depth 2, an Ack at depth 4 is listed as
            // "2:urn:ebay:apis:eBLBaseComponents:Ack". Text and attributes play no part.
            if (bodyDepth >= 0 && depth > bodyDepth + 1)
                names << QStringLiteral("%1:%2:%3").arg(depth - bodyDepth).arg(reader.namespaceUri(), reader.name());
            if (reader.name() == QLatin1String("Body"))
                bodyDepth = depth;
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    return names;
}

QByteArray sample(const char* name)
{
    // An unreadable sample gives an empty shape, which then differs from that of any answer with
    // content.
    QFile file(kInterop + QStringLiteral("/paypal-samples/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(FakePayPalSchema, FailureAnswersHaveTheCapturedShape)
{
    paypal.setStandingFault(FakeScriptedFault{FakeFault::InvalidCredentials, QString(), 0});
    const QByteArray refused = send(*PayPalGetBalanceRequestType::create());
    // The second standing fault takes the place of the first, so the same request now gets a SOAP
    // fault.
    paypal.setStandingFault(FakeScriptedFault{FakeFault::SoapFault500, QString(), 0});
    const QByteArray fault = send(*PayPalGetBalanceRequestType::create());

    // The sample answers a different operation, which is fine because shape omits the response
    // element's name. The error code is text, which shape ignores, so it needs the check that
    // follows.
    EXPECT_EQ(shape(refused), shape(sample("Error10002_DoDirectPaymentResponse_activemerchant.xml")));
    EXPECT_TRUE(refused.contains("<ErrorCode xsi:type=\"xs:token\">10002</ErrorCode>"));
    EXPECT_EQ(shape(fault), shape(sample("SOAPFault_Server_timeout_activemerchant.xml")));
}

} // namespace
