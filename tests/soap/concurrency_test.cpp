// Six threads at once: descriptor tables built once and shared, requests written and responses
// parsed in parallel, and a field read while another thread sets it.
#include "soap/BWPayPalEnvelope.h"
#include "soap/BWXMLParser.h"
#include "soap/BWXMLWriter.h"
#include "soap/paypal_types/PayPalOperationTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

// A type that only this test touches, so its table is first asked for by the racing threads.
#define QV_FIELDS_RaceTestType(X)                                                                    \
    X(TEXT, name, Name)                                                                              \
    X(LIST, entriess, Entriess, PayPalTupleType, Entries)                                           \
    X(BOOL, flagRef, FlagRef, flag, Flag)
QV_GENERATED_TYPE(RaceTestType, BWGeneratedObject, raceTestType, QV_FIELDS_RaceTestType)
QV_DEFINE_GENERATED_TYPE(RaceTestType, BWGeneratedObject, QV_FIELDS_RaceTestType, "urn:test", "Race", true, false)

namespace {

constexpr int kThreads = 6;

// Starts kThreads threads that each call work with their own index, and returns after all have
// been joined. The join also makes everything the threads wrote visible to the caller, so results
// can be checked afterwards without locking.
template <class Work> void runTogether(Work work)
{
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Holds each thread until all six have arrived, so thread start-up time does not
            // spread the calls out and hide a race. The latch count has to equal the number of
            // threads started, or the wait would never end.
            start.arrive_and_wait();
            work(i);
        });
    for (std::thread& t : threads)
        t.join();
}

TEST(Concurrency, FirstUsersShareOneTable)
{
    std::array<const BWDescriptorTable*, kThreads> seen{};
    // Each thread writes its own array slot, so the only contention is inside staticType() and
    // parsedProperties().
    runTogether([&](int i) { seen[size_t(i)] = &RaceTestType::staticType().parsedProperties(); });
    for (const BWDescriptorTable* table : seen)
        EXPECT_EQ(table, seen[0]);
    ASSERT_EQ(seen[0]->size(), 3u);
    EXPECT_EQ((*seen[0])[1].xmlName, "Entries");
    EXPECT_TRUE((*seen[0])[2].isBool);
}

TEST(Concurrency, WritingAndParsingFromSixThreads)
{
    // Filled in before the threads start and only read by them, so all six share one credentials
    // object.
    auto credentials = PayPalUserIdPasswordType::userIdPasswordType();
    credentials->setUsername("user");
    credentials->setPassword("pass");
    std::atomic<int> failures{0};
    runTogether([&](int thread) {
        for (int round = 0; round < 50; ++round) {
            auto request = PayPalGetTransactionDetailsRequestType::getTransactionDetailsRequestType();
            // The id is unique per thread and round, for example "T2-7", so text leaking from one
            // thread's request or response into another's shows up as a mismatch.
            const QString id = QStringLiteral("T%1-%2").arg(thread).arg(round);
            request->setTransactionID(id);
            const QString envelope = bw::paypal::soapRequestWithCredentials(*request, *credentials);
            if (!envelope.contains("<TransactionID type=\"xs:string\">" + id + "</TransactionID>"))
                ++failures;
            const QByteArray answer =
                "<SOAP-ENV:Envelope><SOAP-ENV:Body><GetTransactionDetailsResponse><Ack>Success</Ack>"
                "<PaymentTransactionDetails><PaymentInfo><TransactionID>" +
                id.toUtf8() +
                "</TransactionID><GrossAmount currencyID=\"EUR\">1.00</GrossAmount></PaymentInfo>"
                "</PaymentTransactionDetails></GetTransactionDetailsResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
            const BWParseResult r = bw::xml::parseSOAPResponse<PayPalGetTransactionDetailsResponseType>(answer);
            auto response = r.objectAs<PayPalGetTransactionDetailsResponseType>();
            // The order matters: a failed parse or a null response ends the test before the nested
            // details are dereferenced.
            if (!r.ok() || !response || response->paymentTransactionDetails()->paymentInfo()->transactionID() != id)
                ++failures;
        }
    });
    EXPECT_EQ(failures.load(), 0);
}

TEST(Concurrency, FieldsReadWhileAnotherThreadSetsThem)
{
    auto shared = PayPalMassPayRequestType::massPayRequestType();
    const QString values[] = {QStringLiteral("EmailAddress"), QStringLiteral("UserID")};
    std::atomic<int> torn{0};
    runTogether([&](int thread) {
        for (int i = 0; i < 500; ++i) {
            // Thread 0 is the sole writer, while the other five read the same object.
            if (thread == 0) {
                shared->setReceiverType(values[i % 2]);
                shared->addMassPayItem(PayPalMassPayRequestItemType::massPayRequestItemType());
            } else {
                const QString v = shared->receiverType();
                // Null is accepted because a reader can get here before the first set. After that,
                // a value other than the two written counts as torn.
                if (!v.isNull() && v != values[0] && v != values[1])
                    ++torn;
                if (i % 100 == 0)
                    (void)bw::xml::soapXmlStringWithElementName(*shared, QString(), true);
                if (i % 10 == 0)
                    (void)shared->massPayItems().size();
            }
        }
    });
    EXPECT_EQ(torn.load(), 0);
    // One item is added per iteration by one thread, so a lost append would leave fewer than 500.
    EXPECT_EQ(shared->massPayItems().size(), 500);
}

} // namespace
