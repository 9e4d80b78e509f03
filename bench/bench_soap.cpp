// The SOAP parser against expat merely tokenising the same bytes (baseline, same run), and the
// request writer's rate. Ratio to report: typed parse bytes/s divided by the tokeniser's bytes/s.
#include "soap/BWPayPalEnvelope.h"
#include "soap/BWXMLParser.h"
#include "soap/BWXMLWriter.h"
#include "soap/paypal_types/PayPalOperationTypes.h"

#include <benchmark/benchmark.h>
#include <expat.h>

namespace {

// Every field set, lists with two items: the fullest answer PayPal can give.
void fillEveryField(BWGeneratedObject& object, int depth = 0)
{
    // Walks the type's own field descriptors, so a field added to a type is filled without a
    // change here as long as its kind is handled below.
    for (const BWPropertyDescriptor& d : object.parsedProperties()) {
        switch (d.kind) {
        case BWFieldKind::Text:
        case BWFieldKind::TextList:
            // A repeated text field gets one value. A single one gets an ampersand, which has to
            // be escaped in XML and so gives the parser an entity to decode; "contents" gets a
            // number with a thousands comma instead.
            if (d.multi)
                object.appendText(d.slot, QStringLiteral("Value of ") + d.xmlName);
            else
                object.setFieldValue(d.slot, d.xmlName == QLatin1String("contents") ? QStringLiteral("1,234.56")
                                                                                    : QStringLiteral("Value & ") + d.xmlName);
            break;
        case BWFieldKind::Date:
            // A fixed moment keeps the document the same from run to run.
            object.setFieldValue(d.slot, *BWDate::fromUtc(2024, 3, 1, 8, 5, 9));
            break;
        case BWFieldKind::Double:
            object.setFieldValue(d.slot, 2.5);
            break;
        case BWFieldKind::Bool:
            object.setFieldValue(d.slot, true);
            break;
        case BWFieldKind::Int64:
            object.setFieldValue(d.slot, qint64(7));
            break;
        case BWFieldKind::Object: {
            // The child is filled completely before it is attached. Recursion ends at types
            // without object fields, so a type that contains itself, directly or through others,
            // must not be passed in.
            BWObjectPtr child = d.objectType->create();
            fillEveryField(*child, depth + 1);
            object.setFieldValue(d.slot, child);
            break;
        }
        case BWFieldKind::ObjectList:
            // Two items make the parser append to a list that already has an entry, not just start
            // one.
            for (int i = 0; i < 2; ++i) {
                BWObjectPtr item = d.objectType->create();
                fillEveryField(*item, depth + 1);
                object.appendObject(d.slot, item);
            }
            break;
        }
    }
}

QByteArray envelope(const QString& body)
{
    // The body goes in as it stands, so it must already be well-formed, escaped XML.
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>" +
            body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n")
        .toUtf8();
}

QByteArray searchResponse()
{
    auto response = PayPalTransactionSearchResponseType::transactionSearchResponseType();
    response->setAck("Success");
    response->setTimestamp(*BWDate::fromUtc(2024, 3, 1, 8, 5, 9));
    // Only the acknowledgement and timestamp are set on the response itself; the bulk comes from
    // 100 identical, completely filled results.
    for (int i = 0; i < 100; ++i) {
        auto result = PayPalPaymentTransactionSearchResultType::paymentTransactionSearchResultType();
        fillEveryField(*result);
        response->addPaymentTransactions(result);
    }
    return envelope(bw::xml::xmlStringWithElementName(*response, QString(), true));
}

QByteArray detailsResponse()
{
    auto response = PayPalGetTransactionDetailsResponseType::getTransactionDetailsResponseType();
    // Here the response itself is filled, so everything reachable from it appears in this single
    // large answer.
    fillEveryField(*response);
    return envelope(bw::xml::xmlStringWithElementName(*response, QString(), true));
}

void tokenise(benchmark::State& state, const QByteArray& data)
{
    for (auto _ : state) {
        // A parser that has been given its final chunk can't take another document without a
        // reset, so each pass creates and frees its own, and that cost is part of the baseline. No
        // handlers are set, so expat only scans the text.
        XML_Parser p = XML_ParserCreate(nullptr);
        const XML_Status status = XML_Parse(p, data.constData(), int(data.size()), XML_TRUE);
        benchmark::DoNotOptimize(status);
        XML_ParserFree(p);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

template <class T> void typedParse(benchmark::State& state, const QByteArray& data)
{
    for (auto _ : state) {
        // The parsed object tree is built and destroyed within the pass, so the time covers both.
        const BWParseResult r = bw::xml::parseSOAPResponse<T>(data);
        if (!r.ok())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(r.object.get());
    }
    // Counts the same input bytes as tokenise, which is what makes the two rates divisible.
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

// The document is built before the timed loop starts, and the temporary lives until tokenise
// returns. Its typed partner builds its own from the same function, so both read equal bytes.
void BM_Search100_ExpatTokenise(benchmark::State& state) { tokenise(state, searchResponse()); }
void BM_Search100_TypedParse(benchmark::State& state)
{
    typedParse<PayPalTransactionSearchResponseType>(state, searchResponse());
}
void BM_DetailsFull_ExpatTokenise(benchmark::State& state) { tokenise(state, detailsResponse()); }
void BM_DetailsFull_TypedParse(benchmark::State& state)
{
    typedParse<PayPalGetTransactionDetailsResponseType>(state, detailsResponse());
}

void BM_WriteRequests(benchmark::State& state)
{
    // The credentials and both requests are set up once, so the loop times only writing the XML
    // and converting it to UTF-8.
    auto credentials = PayPalUserIdPasswordType::userIdPasswordType();
    credentials->setUsername("user");
    credentials->setPassword("pass");
    credentials->setSignature("signature");
    auto search = PayPalTransactionSearchRequestType::transactionSearchRequestType();
    search->setStartDate(*BWDate::fromUtc(2024, 3, 1, 8, 5, 9));
    search->setEndDate(*BWDate::fromUtc(2024, 3, 2, 8, 5, 9));
    search->setTransactionClass("All");
    auto details = PayPalGetTransactionDetailsRequestType::getTransactionDetailsRequestType();
    details->setTransactionID("9XY12345AB678901C");
    for (auto _ : state) {
        benchmark::DoNotOptimize(bw::paypal::soapRequestWithCredentials(*search, *credentials).toUtf8());
        benchmark::DoNotOptimize(bw::paypal::soapRequestWithCredentials(*details, *credentials).toUtf8());
    }
    // Each pass writes two requests, a search and a details request, so 1000 passes count as 2000
    // items.
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}

} // namespace

// Each tokeniser run is registered just before its typed partner. No ratio is printed: divide the
// pair's bytes per second, so 50 MB/s typed against 200 MB/s tokenised gives 0.25.
BENCHMARK(BM_Search100_ExpatTokenise);
BENCHMARK(BM_Search100_TypedParse);
BENCHMARK(BM_DetailsFull_ExpatTokenise);
BENCHMARK(BM_DetailsFull_TypedParse);
BENCHMARK(BM_WriteRequests);
BENCHMARK_MAIN();
