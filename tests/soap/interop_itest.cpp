// Interop with PayPal's published schema and real messages, through the soap-tool developer tool run
// as a process: every request, with every field set, validates against the schema (xmllint) after the
// known, tolerated differences are normalised away; the real responses parse.
// Where PayPal's material is absent (a bare clone) the tests that need it skip and say why.
#include "tests/support/soap/InteropMaterial.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace {

using testsupport::interopDir;
using testsupport::missingInterop;

struct ProcessRun {
    int exitCode = -1;
    QByteArray out, err;
};

ProcessRun run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ProcessRun r;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = process.exitCode();
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

QString tool()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath("../tools/soap-tool");
}

// Elements that PayPal added to the refund request after the schema version we hold.
const QStringList kNewerThanSchema = {"PayerID",        "InvoiceID",     "ShippingAmount", "TaxAmount",
                                      "RetryUntil",     "RefundSource",  "RefundAdvice",   "MerchantStoreDetails",
                                      "MsgSubID",       "MerchantData",  "RefundItemDetails"};

// Name and user-ID types carry an exact length in the schema where PayPal means a maximum.
const QHash<QString, int> kExactLengths = {{"Salutation", 20}, {"FirstName", 25}, {"MiddleName", 25},
                                           {"LastName", 25},   {"Suffix", 12},    {"ReceiverID", 127}};

// The body element of an envelope, rewritten for the schema:
// - the type="xs:string" attributes dropped and dates written as xs:dateTime (README);
// - the Version child kept on the request element only, and a nested object's element put in its
//   parent's namespace (the wire form gives it its type's namespace; PayPal accepts both);
// - texts of the exact-length types padded to their length;
// - elements newer than the schema dropped.
QByteArray schemaForm(const QByteArray& envelope, QString* error)
{
    QXmlStreamReader reader(envelope);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument();
    struct Open {
        QString childNamespace; // the namespace its unprefixed children are in on the wire
        bool written;
    };
    QList<Open> stack;
    int bodyDepth = -1, skip = 0;
    static const QRegularExpression date("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$");
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (skip > 0) {
                ++skip;
                continue;
            }
            const int depth = int(stack.size());
            if (bodyDepth < 0) {
                if (reader.qualifiedName() == QLatin1String("SOAP-ENV:Body"))
                    bodyDepth = depth + 1;
                stack.append({reader.namespaceUri().toString(), false});
                continue;
            }
            const QString name = reader.name().toString();
            const bool nested = depth > bodyDepth + 1;
            const bool insideRequest = depth > bodyDepth + 2;
            if ((name == QLatin1String("Version") && insideRequest) || kNewerThanSchema.contains(name)) {
                skip = 1;
                continue;
            }
            QString ns = reader.namespaceUri().toString();
            const bool declaresDefault = !reader.namespaceDeclarations().isEmpty();
            if (nested && declaresDefault && name != QLatin1String("Version"))
                ns = stack.last().childNamespace;
            writer.writeStartElement(ns, name);
            if (depth == bodyDepth) {
                writer.writeNamespace("http://www.w3.org/2001/XMLSchema", "xsd");
                writer.writeNamespace("http://www.w3.org/2001/XMLSchema-instance", "xsi");
            }
            for (const QXmlStreamAttribute& a : reader.attributes())
                if (a.qualifiedName() != QLatin1String("type"))
                    writer.writeAttribute(a.namespaceUri().toString(), a.name().toString(), a.value().toString());
            stack.append({reader.namespaceUri().toString(), true});
            text.clear();
        } else if (reader.isCharacters()) {
            if (skip == 0 && !stack.isEmpty() && stack.last().written)
                text += reader.text();
        } else if (reader.isEndElement()) {
            if (skip > 0) {
                --skip;
                continue;
            }
            if (stack.takeLast().written) {
                const int length = kExactLengths.value(reader.name().toString(), 0);
                if (text.size() < length)
                    text = text.leftJustified(length, QLatin1Char('.'));
                if (!text.trimmed().isEmpty())
                    writer.writeCharacters(date.match(text).hasMatch() ? QString(text).replace(' ', 'T') : text);
                writer.writeEndElement();
            }
            text.clear();
        }
    }
    if (reader.hasError() && error)
        *error = reader.errorString();
    writer.writeEndDocument();
    return out;
}

TEST(Interop, EveryRequestValidatesAgainstPayPalsSchema)
{
    if (const std::string missing = missingInterop("paypal-schema-v60/PayPalAPI.xsd"); !missing.empty())
        GTEST_SKIP() << missing;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList operations = {"TransactionSearch", "GetTransactionDetails", "GetBalance",
                                    "GetPalDetails",     "RefundTransaction",     "MassPay"};
    for (const QString& operation : operations) {
        SCOPED_TRACE(operation.toStdString());
        const ProcessRun envelope = run(tool(), {"envelope", operation});
        ASSERT_EQ(envelope.exitCode, 0) << envelope.err.toStdString();
        QString error;
        const QByteArray body = schemaForm(envelope.out, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(body.contains(operation.toUtf8() + "Req"));
        const QString path = dir.filePath(operation + ".xml");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        const ProcessRun lint =
            run("xmllint", {"--noout", "--schema", interopDir() + "/paypal-schema-v60/PayPalAPI.xsd", path});
        EXPECT_EQ(lint.exitCode, 0) << lint.err.toStdString() << "\n" << body.toStdString();
    }
}

TEST(Interop, RealResponsesParse)
{
    if (const std::string missing = missingInterop("paypal-samples"); !missing.empty())
        GTEST_SKIP() << missing;
    struct Case {
        const char* type;
        const char* file;
        int exitCode;
        QStringList lines;
    };
    const QString samples = interopDir() + "/paypal-samples/";
    const Case cases[] = {
        {"GetBalanceResponse", "GetBalance_response_blog2008.xml", 0,
         {"Timestamp = 2008-02-06 00:29:17 UTC", "Ack = Success", "Balance.currencyID = USD",
          "Balance.contents = 1234.56", "BalanceTimeStamp = 2008-02-06 00:29:17 UTC"}},
        {"PayPalRefundTransactionResponseType", "Error10002_DoDirectPaymentResponse_activemerchant.xml", 1,
         {"Ack = Failure", "Errors[0].ErrorCode = 10002",
          "Errors[0].ShortMessage = Authentication/Authorization Failed"}},
        {"MassPayResponse", "MultipleErrors_SetExpressCheckoutResponse_activemerchant.xml", 1,
         {"Errors[0].ErrorCode = 10736", "Errors[1].ErrorCode = 10002", "Errors[1].SeverityCode = Error"}},
        {"GetTransactionDetailsResponse", "SuccessWithWarning_DoReauthorizationResponse_activemerchant.xml", 1,
         {"Ack = SuccessWithWarning", "Build = 1.0006"}},
        {"TransactionSearchResponse", "SOAPFault_Server_timeout_activemerchant.xml", 2, {}},
        {"GetPalDetailsResponse", "GetBalance_request_blog2008.xml", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ProcessRun r = run(tool(), {"parse", c.type, samples + c.file});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : c.lines)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << r.out.toStdString();
        if (c.exitCode == 2) {
            EXPECT_TRUE(lines.isEmpty());
            EXPECT_TRUE(r.err.contains("SOAP-ENV:Server: Internal error")) << r.err.toStdString();
        }
    }
}

// Needs nothing from outside the repository.
TEST(SoapToolParse, UnreadableDocumentsFail)
{
    QTemporaryDir dir;
    QFile broken(dir.filePath("broken.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<SOAP-ENV:Envelope><SOAP-ENV:Body><GetBalanceResponse>");
    broken.close();
    const ProcessRun r = run(tool(), {"parse", "GetBalanceResponse", broken.fileName()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(run(tool(), {"parse", "GetBalanceResponse", dir.filePath("missing.xml")}).exitCode, 1);
}

} // namespace
