// The fake PayPal tool's service and generated history, spoken to over real https with the
// program's own connector, SOAP parser and search paging: every answer parses, a search walks the
// whole history at the 100-result limit, and refunds and mass payments come back linked.
#include "soap/BWPayPalConnector.h"
#include "soap/BWXMLParser.h"
#include "soap/paypal_types/PayPalOperationTypes.h"
#include "sync/QVTransactionSearchPager.h"
#include "tools/fake-paypal/service/FakePayPalHistory.h"
#include "tools/fake-paypal/service/FakePayPalService.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>

using namespace fakepaypal;

namespace {

// Timestamps here are in microseconds too.
constexpr qint64 kSecond = 1000000;
// A fixed moment instead of the current time, so that the history does not depend on when the test
// runs.
const qint64 kNewest = microsecondsOf(2026, 6, 30, 12);

// 340 transactions per account are more than three pages of 100, which forces a search to page at
// least four times.
FakeHistoryOptions historyOptions(quint32 seed = 5, int transactions = 340)
{
    FakeHistoryOptions options;
    options.seed = seed;
    options.accounts = 2;
    options.transactionsPerAccount = transactions;
    options.newestMicroseconds = kNewest;
    options.days = 60;
    return options;
}

QStringList idsOf(const QList<FakeTransaction>& transactions)
{
    QStringList ids;
    for (const FakeTransaction& t : transactions)
        ids << t.transactionID;
    return ids;
}

TEST(FakePayPalHistory, TheSameSeedGivesTheSameHistoryWithEveryKindLinked)
{
    const QList<FakePayPalAccount> history = generateFakeHistory(historyOptions());
    const QList<FakePayPalAccount> again = generateFakeHistory(historyOptions());
    const QList<FakePayPalAccount> other = generateFakeHistory(historyOptions(6));
    ASSERT_EQ(history.size(), 2);
    // The IDs are compared in list order, so the same seed must also give the same sequence.
    EXPECT_EQ(idsOf(history[0].transactions), idsOf(again[0].transactions));
    EXPECT_EQ(history[0].balances.first().value, again[0].balances.first().value);
    EXPECT_NE(idsOf(history[0].transactions), idsOf(other[0].transactions));
    EXPECT_NE(history[0].palID, history[1].palID);

    for (const FakePayPalAccount& account : history) {
        QSet<QString> types, statuses, currencies, ids;
        // Holds pointers into account.transactions, which is const here and outlives the map.
        QHash<QString, const FakeTransaction*> byID;
        for (const FakeTransaction& t : account.transactions) {
            types << t.type;
            statuses << t.status;
            currencies << t.grossAmount.currencyID;
            byID.insert(t.transactionID, &t);
        }
        // Equal IDs would fall together in the hash and make it smaller than the list.
        EXPECT_EQ(byID.size(), account.transactions.size()) << "transaction IDs are unique";
        for (const char* type : {"Payment", "Refund", "Reversal", "Currency Conversion (credit)",
                                 "Currency Conversion (debit)", "Transfer", "Bill", "Authorization",
                                 "Subscription Creation", "Subscription Cancellation"})
            EXPECT_TRUE(types.contains(QString::fromLatin1(type))) << type;
        // These are the values of status, where the partial refund is written with a space. The
        // field paymentStatus, checked on the parents below, writes it with a hyphen.
        for (const char* status : {"Completed", "Pending", "Refunded", "Partially Refunded", "Reversed"})
            EXPECT_TRUE(statuses.contains(QString::fromLatin1(status))) << status;
        EXPECT_GE(currencies.size(), 3);

        int refunds = 0, massPayments = 0;
        for (const FakeTransaction& t : account.transactions) {
            if (t.type == u"Refund" || t.type == u"Reversal") {
                ++refunds;
                // Gives null for an unknown parent ID, so the assertion has to come before the
                // parent is used.
                const FakeTransaction* parent = byID.value(t.parentTransactionID);
                ASSERT_TRUE(parent) << t.transactionID.toStdString();
                EXPECT_TRUE(parent->paymentStatus == u"Refunded" || parent->paymentStatus == u"Partially-Refunded"
                            || parent->paymentStatus == u"Reversed");
                // Only money the account received is refunded: the parent names the account as
                // receiver, while the refund itself is negative.
                EXPECT_EQ(parent->receiverID, account.palID);
                EXPECT_LE(parent->timestamp, t.timestamp);
                EXPECT_EQ(parent->grossAmount.currencyID, t.grossAmount.currencyID);
                EXPECT_LT(t.grossAmount.value.toDouble(), 0);
            }
            // Mass payments are recognised by transactionType, not by type, and the account is the
            // payer.
            if (t.transactionType == u"mass-pay") {
                ++massPayments;
                EXPECT_EQ(t.payerID, account.palID);
                EXPECT_LT(t.grossAmount.value.toDouble(), 0);
            }
            if (t.type == u"Payment" && t.grossAmount.value.toDouble() > 0)
                EXPECT_EQ(t.receiverID, account.palID);
        }
        // Without these counts the linking checks above would pass on a history that has no
        // refunds or mass payments at all.
        EXPECT_GT(refunds, 0);
        EXPECT_GT(massPayments, 0);
    }
}

class FakePayPalOverHttps : public ::testing::Test {
protected:
    // Starts the service with both accounts and points the connector at it with the first
    // account's credentials, so the tests compare the answers with accounts[0]. If the start
    // fails, the assertion leaves SetUp and the test body does not run.
    void SetUp() override
    {
        accounts = generateFakeHistory(historyOptions());
        for (const FakePayPalAccount& account : accounts)
            paypal.addAccount(account);
        // The service's clock stands one hour after the newest generated transaction and one hour
        // before the end date that search uses, so what a test creates can fall inside a later
        // search.
        paypal.setClock([] { return kNewest + 3600 * kSecond; });
        ASSERT_TRUE(paypal.start());
        connector.setAPIURL(paypal.apiURL());
        connector.setUsername(accounts[0].username);
        connector.setPassword(accounts[0].password);
        connector.setSignature(accounts[0].signature);
        // The connection is real https, so the connector has to be given the service's certificate
        // before the first request.
        connector.setAdditionalTrustedCertificates(paypal.trustedCertificatePem());
        connector.setTimeoutIntervalForRequest(5);
    }

    // Sends a request and parses the answer as the given type. Null means that no data came or
    // that it did not parse. A PayPal answer that reports a failure can still come back as an
    // object, which is why the callers check ack as well.
    template<class Response>
    std::shared_ptr<Response> call(const BWGeneratedObject& request)
    {
        const std::optional<QByteArray> data = connector.sendRequest(request);
        if (!data)
            return nullptr;
        const BWParseResult parsed = bw::xml::parseSOAPResponse<Response>(*data);
        return parsed.ok() ? parsed.template objectAs<Response>() : nullptr;
    }

    // Walks a search the way the program's search operation does; the IDs, and the pages' sizes.
    QStringList search(qint64 start, std::vector<int>* pageSizes)
    {
        // The end date lies two hours after the newest generated transaction, past the service's
        // clock.
        QVTransactionSearchPager pager(start, kNewest + 7200 * kSecond);
        PayPalTransactionSearchRequestType request;
        request.setStartDate(BWDate{start});
        request.setEndDate(BWDate{pager.requestEndDate()});
        // The class stays at All for the whole loop, and below only the end date changes. Unlike
        // the pager's full request, this does not ask a crowded second again per class.
        request.setTransactionClass(QStringLiteral("All"));
        // The limit ends the loop if the paging never finishes.
        for (int page = 0; page < 100; ++page) {
            const auto answer = call<PayPalTransactionSearchResponseType>(request);
            if (!answer) {
                // The ASSERT macros return without a value and cannot be used in a function that
                // returns a list, so the failure is recorded and the loop left by hand.
                ADD_FAILURE() << "a search page did not parse";
                break;
            }
            const auto results = answer->paymentTransactionss();
            pageSizes->push_back(int(results.size()));
            if (results.isEmpty()) {
                // An empty page ends this walk whatever the pager makes of it, and the IDs
                // collected so far are returned.
                pager.takeEmptyPage(answer->ack() == u"Success", !answer->errorss().isEmpty(), QString());
                break;
            }
            std::vector<QVTransactionSearchPager::Entry> entries;
            // A result without a timestamp counts as 0, which lies far before any start date used
            // here and would end the search after this page.
            for (const auto& result : results)
                entries.push_back({result->timestamp() ? result->timestamp()->microseconds : 0, result->transactionID()});
            if (pager.takePage(entries).done)
                break;
            request.setEndDate(BWDate{pager.requestEndDate()});
        }
        return pager.transactionIDs();
    }

    // The fixture keeps its own list of the generated accounts as the expected values. The
    // connector is declared last and so is destroyed before the service it talks to.
    QList<FakePayPalAccount> accounts;
    FakePayPalService paypal{FakePayPalService::Transport::Https};
    BWPayPalConnector connector{QString(), 56};
};

TEST_F(FakePayPalOverHttps, ASearchPagesThroughTheWholeHistoryAtTheHundredResultLimit)
{
    std::vector<int> pageSizes;

    // Starts 90 days back, while the history is generated for 60, so no transaction lies before
    // the start date.
    const QStringList found = search(kNewest - 90LL * 86400 * kSecond, &pageSizes);

    QStringList expected = idsOf(accounts[0].transactions);
    // The pager lists IDs in the order first seen, which need not be the order of the history, so
    // both sides are sorted. Comparing whole lists also catches an ID returned twice.
    QStringList sorted = found;
    std::sort(expected.begin(), expected.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    // 340 results need four pages at least. There may be more, since the step forward after new
    // IDs makes pages overlap.
    ASSERT_GE(pageSizes.size(), 4u);
    EXPECT_EQ(pageSizes[0], 100) << "a page holds at most 100 results";
    for (int size : pageSizes)
        EXPECT_LE(size, 100);
}

TEST_F(FakePayPalOverHttps, DetailsBalanceRefundAndMassPaymentParseAndLink)
{
    const FakePayPalAccount& account = accounts[0];

    auto balanceRequest = PayPalGetBalanceRequestType::create();
    balanceRequest->setReturnAllCurrencies(QStringLiteral("1"));
    const auto balance = call<PayPalGetBalanceResponseType>(*balanceRequest);
    ASSERT_TRUE(balance && balance->balance());
    EXPECT_EQ(balance->ack(), u"Success");
    // The amount is compared as text, so a change of format on the way through the XML would show.
    EXPECT_EQ(balance->balance()->contents(), account.balances.first().value);
    EXPECT_EQ(balance->balanceHoldingss().size(), account.balances.size());
    const auto pal = call<PayPalGetPalDetailsResponseType>(*PayPalGetPalDetailsRequestType::create());
    ASSERT_TRUE(pal);
    EXPECT_EQ(pal->pal(), account.palID);

    // One transaction of every type: its details parse and name it, with its parent for refunds.
    QSet<QString> typesSeen;
    // Asks for the details of the first transaction of each type and skips the rest, which covers
    // the types without sending 340 requests.
    for (const FakeTransaction& t : account.transactions) {
        if (typesSeen.contains(t.type))
            continue;
        typesSeen << t.type;
        auto request = PayPalGetTransactionDetailsRequestType::create();
        request->setTransactionID(t.transactionID);
        const auto details = call<PayPalGetTransactionDetailsResponseType>(*request);
        ASSERT_TRUE(details && details->paymentTransactionDetails()) << t.type.toStdString();
        const auto info = details->paymentTransactionDetails()->paymentInfo();
        ASSERT_TRUE(info) << t.type.toStdString();
        EXPECT_EQ(info->transactionID(), t.transactionID);
        // Compared for every type asked, so a transaction without a parent must also come back
        // without one.
        EXPECT_EQ(info->parentTransactionID(), t.parentTransactionID);
        EXPECT_EQ(info->grossAmount() ? info->grossAmount()->contents() : QString(), t.grossAmount.value);
    }

    const FakeTransaction* payment = nullptr;
    // There is no break, so the last match in the list is the one refunded. It has to be a
    // completed payment the account received, since its status is expected to change below.
    for (const FakeTransaction& t : account.transactions) {
        if (t.type == u"Payment" && t.status == u"Completed" && t.receiverID == account.palID)
            payment = &t;
    }
    ASSERT_TRUE(payment);
    auto refundRequest = PayPalRefundTransactionRequestType::create();
    refundRequest->setTransactionID(payment->transactionID);
    refundRequest->setRefundType(QStringLiteral("Partial"));
    auto amount = PayPalBasicAmountType::create();
    amount->setCurrencyID(payment->grossAmount.currencyID);
    // A small part of the payment, so that it ends up partially refunded and not refunded in full.
    amount->setContents(QStringLiteral("1.00"));
    refundRequest->setAmount(amount);
    const auto refund = call<PayPalRefundTransactionResponseType>(*refundRequest);
    ASSERT_TRUE(refund);
    EXPECT_EQ(refund->ack(), u"Success");
    ASSERT_FALSE(refund->refundTransactionID().isEmpty());

    auto massPay = PayPalMassPayRequestType::create();
    massPay->setEmailSubject(QStringLiteral("Thanks"));
    massPay->setReceiverType(QStringLiteral("EmailAddress"));
    QList<std::shared_ptr<PayPalMassPayRequestItemType>> items;
    // Two receivers at 2.50 each: the account must see a single debit of -5.00, which is checked
    // at the end.
    for (const char* receiver : {"one@example.com", "two@example.com"}) {
        auto item = PayPalMassPayRequestItemType::create();
        item->setReceiverEmail(QString::fromLatin1(receiver));
        auto each = PayPalBasicAmountType::create();
        each->setCurrencyID(QStringLiteral("USD"));
        each->setContents(QStringLiteral("2.50"));
        item->setAmount(each);
        items.append(item);
    }
    massPay->setMassPayItems(items);
    const auto massPayAnswer = call<PayPalMassPayResponseType>(*massPay);
    ASSERT_TRUE(massPayAnswer);
    EXPECT_EQ(massPayAnswer->ack(), u"Success");

    // The next search brings both: the refund linked to its payment, the debit of both receivers.
    std::vector<int> pageSizes;
    // Starts at the newest generated transaction, so the result can hold older items besides the
    // two new ones. That is why the checks below ask for containment and not for equal lists.
    const QStringList found = search(kNewest, &pageSizes);
    ASSERT_EQ(paypal.massPayments().size(), 1);
    EXPECT_TRUE(found.contains(refund->refundTransactionID()));
    EXPECT_TRUE(found.contains(paypal.massPayments().first().transactionID));
    auto detailsRequest = PayPalGetTransactionDetailsRequestType::create();
    detailsRequest->setTransactionID(refund->refundTransactionID());
    const auto refundDetails = call<PayPalGetTransactionDetailsResponseType>(*detailsRequest);
    ASSERT_TRUE(refundDetails && refundDetails->paymentTransactionDetails());
    EXPECT_EQ(refundDetails->paymentTransactionDetails()->paymentInfo()->parentTransactionID(), payment->transactionID);
    // The changed status is read back from the service. The payment pointer refers to the
    // fixture's own list and keeps showing the state from before the refund.
    detailsRequest->setTransactionID(payment->transactionID);
    const auto paymentDetails = call<PayPalGetTransactionDetailsResponseType>(*detailsRequest);
    ASSERT_TRUE(paymentDetails && paymentDetails->paymentTransactionDetails());
    EXPECT_EQ(paymentDetails->paymentTransactionDetails()->paymentInfo()->paymentStatus(), u"Partially-Refunded");
    detailsRequest->setTransactionID(paypal.massPayments().first().transactionID);
    const auto debit = call<PayPalGetTransactionDetailsResponseType>(*detailsRequest);
    ASSERT_TRUE(debit && debit->paymentTransactionDetails());
    EXPECT_EQ(debit->paymentTransactionDetails()->paymentInfo()->grossAmount()->contents(), u"-5.00");
}

TEST_F(FakePayPalOverHttps, FailureSwitchesAnswerAsAskedUntilRecovered)
{
    // A stalled request has to run into the timeout, and it is sent twice, so a short one keeps
    // the test quick.
    connector.setTimeoutIntervalForRequest(1);
    struct Case {
        FakeFault fault;
        bool anyBytes;       // the transport hands back an answer
        QString errorCode;   // of a parsed PayPal failure
    } cases[] = {
        {FakeFault::InvalidCredentials, true, QStringLiteral("10002")},
        {FakeFault::Http500, true, QString()},
        {FakeFault::SoapFault500, true, QString()},
        {FakeFault::NonXml, true, QString()},
        {FakeFault::Stall, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fakeFaultName(c.fault).toStdString());
        paypal.setStandingFault(FakeScriptedFault{c.fault, QString(), 0});
        // Sent twice to show that a standing fault is not used up by the first request.
        for (int i = 0; i < 2; ++i) {
            const std::optional<QByteArray> data = connector.sendRequest(*PayPalGetBalanceRequestType::create());
            ASSERT_EQ(data.has_value(), c.anyBytes);
            if (!data)
                continue;
            const BWParseResult parsed = bw::xml::parseSOAPResponse<PayPalGetBalanceResponseType>(*data);
            const auto answer = parsed.objectAs<PayPalGetBalanceResponseType>();
            // The faults show in different places: the parse can fail, the answer can be a SOAP
            // fault, the object can be absent, or it can be there with the ack Failure. One of
            // these is enough.
            const bool failure = !parsed.ok() || parsed.isFault || !answer || answer->ack() == u"Failure";
            EXPECT_TRUE(failure);
            if (!c.errorCode.isEmpty()) {
                ASSERT_TRUE(answer && !answer->errorss().isEmpty());
                EXPECT_EQ(answer->errorss().first()->errorCode(), c.errorCode);
            }
        }
        // The fault has to be cleared before the next row, and the request that follows shows that
        // the same connector works again after each kind of failure.
        paypal.setStandingFault(std::nullopt);
        const auto recovered = call<PayPalGetBalanceResponseType>(*PayPalGetBalanceRequestType::create());
        ASSERT_TRUE(recovered);
        EXPECT_EQ(recovered->ack(), u"Success");
    }
    // None of the failing or recovered balance requests may have left a refund behind in the
    // service.
    EXPECT_TRUE(paypal.refunds().isEmpty());
}

} // namespace
