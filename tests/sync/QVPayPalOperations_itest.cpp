// The operations against the fake PayPal service over real HTTP on 127.0.0.1.
#include "sync/QVGetPayPalBalanceOperation.h"
#include "sync/QVOperationManager.h"
#include "sync/QVOperationQueueMonitor.h"
#include "sync/QVPayPalGetTransactionDetailOperation.h"
#include "sync/QVPayPalMassPayOperation.h"
#include "sync/QVPayPalRefundTransactionOperation.h"
#include "sync/QVPayPalTransactionSearchOperation.h"

#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "tests/support/soap/FakePayPalService.h"
#include "tests/support/soap/LoopbackHttpServer.h"
#include "tests/support/sync/NotificationRecorder.h"
#include "tests/support/sync/OperationRunner.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>
#include <QtCore/QThread>

#include <set>

using namespace quorvel::test;
using testsupport::FakePayPalService;
using testsupport::FakeTransaction;
using testsupport::microsecondsOf;

namespace {

// These three credentials are registered for the fake account in SetUp() and sent by connection().
// A test that wants a refusal passes another password to connection() and leaves the other two
// alone.
const QString kUser = QStringLiteral("merchant_api1.example.com");
const QString kPassword = QStringLiteral("QFLIEU2QOZ3WHF7A");
const QString kSignature = QStringLiteral("A-IzJhZZjhg29XQ2qnhapuwxIDzyAZQ92FRP5dqBzVesOkzbdUONzmOU");

// Times in this file are qint64 microseconds. The constant has to be 64 bits wide, because
// products such as 3600 * kSecond come to 3,600,000,000, which a 32-bit int cannot hold.
const qint64 kSecond = 1'000'000;
// This is the window search() asks for, the month of January 2024. The transactions these tests
// add are all dated inside it, so an ID missing from a result points to the paging and not to the
// date range.
const BWDate kStart{microsecondsOf(2024, 1, 1)};
const BWDate kEnd{microsecondsOf(2024, 2, 1)};

// Wraps a connection and lets a test act at the start of a call (on the calling thread).
class HookedConnection : public QVPayPalConnection {
public:
    HookedConnection(std::shared_ptr<QVPayPalConnection> inner, std::function<void(int call)> beforeCall)
        : m_inner(std::move(inner)), m_beforeCall(std::move(beforeCall))
    {
    }
    QString username() const override { return m_inner->username(); }
    QString password() const override { return m_inner->password(); }
    // The hook runs to its end before the request is passed on, so whatever it does, such as
    // cancelling the operation, is done while this call is still about to leave. Calls are
    // numbered from 0, so a hook that tests for 1 acts on the second request. The call is
    // forwarded in any case: the hook can't stop it.
    QByteArray sendRequest(const BWGeneratedObject& request) override
    {
        m_beforeCall(m_calls++);
        return m_inner->sendRequest(request);
    }

private:
    std::shared_ptr<QVPayPalConnection> m_inner;
    std::function<void(int)> m_beforeCall;
    // The counter is atomic because the detail operation sends requests from several threads at
    // once, and each must get its own number. The hook has no such protection and may run on
    // several threads at the same time.
    std::atomic<int> m_calls{0};
};

// The list is taken by value, so the caller's own list keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Flattens the result pages of the recorded search notifications into one list, in the order they
// arrived. Duplicates are kept on purpose: a result posted twice makes the list longer than the
// expected one, which a set would hide. The recorder must have been created with the search
// results notification among its names.
QStringList postedSearchIDs(const NotificationRecorder& recorder)
{
    QStringList ids;
    for (const auto& n : recorder.named(kQVGetPayPalTransactionSearchResultsReceivedNotification)) {
        for (const auto& r : n.userInfo.value(kQVTransactionSearchResultsKey).value<QVSearchResultList>())
            ids.append(r->transactionID());
    }
    return ids;
}

} // namespace

// Each test gets a new fixture and so a fake service of its own, with call counts, refunds and
// scripted faults starting from nothing. A test prepares the service first, then builds an
// operation on connection(), sets up its recorder and only then runs the operation, since posts
// made before the recorder exists would be missed.
class PayPalOperationsOverHttp : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::FakePayPalAccount account;
        account.username = kUser;
        account.password = kPassword;
        account.signature = kSignature;
        account.palID = QStringLiteral("PALID0001");
        // The amounts are texts, thousands comma included. The download test expects "1,234.56"
        // back unchanged as the main balance, and two holdings in all, so the order and number of
        // these entries matter.
        account.balances = {{QStringLiteral("EUR"), QStringLiteral("1,234.56")}, {QStringLiteral("USD"), QStringLiteral("7.00")}};
        paypal.addAccount(account);
        // A fatal failure in SetUp() makes the test body be skipped, so no test goes on to send
        // requests to a service that isn't running.
        ASSERT_TRUE(paypal.start());
    }

    // Every call builds a new connector, so operations made by separate calls don't share one. The
    // version 56 given here appears as "56.0" in the request bodies that the two wire tests
    // compare byte for byte, so changing it means changing those texts too.
    std::shared_ptr<QVPayPalConnection> connection(const QString& password = kPassword)
    {
        auto connector = std::make_shared<BWPayPalConnector>(paypal.apiURL(), 56);
        connector->setUsername(kUser);
        connector->setPassword(password);
        connector->setSignature(kSignature);
        connector->setTimeoutIntervalForRequest(30);
        return std::make_shared<QVPayPalConnectorConnection>(connector);
    }

    // Adds count transactions, newest first from `newest`, `perSecond` of them sharing each second.
    QStringList addTransactions(int count, qint64 newest, int perSecond, qint64 gap = kSecond)
    {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            // The number is padded to five digits so that sorting the IDs as text gives the order
            // of creation: TX00002 comes before TX00010, while TX2 would come after TX10.
            const QString id = QStringLiteral("TX%1").arg(i, 5, 10, QLatin1Char('0'));
            // The integer division puts perSecond neighbours at the same time. With perSecond 3, i
            // = 0, 1, 2 are at newest, i = 3, 4, 5 one gap earlier, and i = 44 falls 14 gaps
            // earlier. perSecond must not be 0. Later indexes are never newer than earlier ones.
            paypal.addTransaction(kUser, FakeTransaction::example(id, newest - qint64(i / perSecond) * gap));
            ids.append(id);
        }
        return ids;
    }

    // Returns the operation ready but not started, so a test can still attach a recorder that
    // filters on it. The caller runs it with runToEnd() or hands it to a QVOperationManager.
    std::shared_ptr<QVPayPalTransactionSearchOperation> search(std::shared_ptr<QVPayPalConnection> c)
    {
        auto op = QVGenericPayPalOperation::operationWithConnector<QVPayPalTransactionSearchOperation>(std::move(c),
                                                                                                      QStringLiteral("acct"));
        op->setStartDate(kStart);
        op->setEndDate(kEnd);
        return op;
    }

    // Changes the account already registered in SetUp(), leaving its credentials and balances
    // alone. Call it before the search starts, so that the first page is already cut at the wanted
    // size.
    void setPageSize(int size, bool warnOnCutPage = false)
    {
        paypal.updateAccount(kUser, [&](testsupport::FakePayPalAccount& a) {
            a.pageSize = size;
            a.warnOnCutPage = warnOnCutPage;
        });
    }

    // Members are built in this order and destroyed in reverse, so the test defaults are in place
    // before the service exists and outlast it.
    ScopedTestDefaults defaults;
    FakePayPalService paypal;
};

// The page size of 5 is no multiple of the 3 results a second, so a page can end in the middle of
// a second. Page one holds the three results of 12:00:00 and two of 11:59:59. A search that went
// on from strictly before the last time it saw would lose the third one of that second.
TEST_F(PayPalOperationsOverHttp, DenseDataWithSmallPagesFindsEveryID)
{
    // Three results a second, five a page, so many pages lie within 300 s of each other; the
    // cut pages warn with 11002, which a page with results does not heed.
    setPageSize(5, true);
    const QStringList ids = addTransactions(45, microsecondsOf(2024, 1, 20, 12), 3);
    auto op = search(connection());
    NotificationRecorder recorder({kQVGetPayPalTransactionSearchResultsReceivedNotification},
                                  [&](const platform::Notification& n) { return n.object == op; });
    ASSERT_TRUE(runToEnd(op));
    EXPECT_TRUE(op->completedSuccessfully());
    // The found IDs are sorted because the search gives no promise of order here; ids needs no
    // sorting, as addTransactions() made it in ascending text order.
    EXPECT_EQ(sorted(op->transactionIDs().value()), ids);
    const QStringList posted = postedSearchIDs(recorder);
    EXPECT_EQ(sorted(posted), ids); // each posted once
    // Nine full pages would hold the 45 results if no two pages overlapped. The strict comparison
    // asks for at least ten calls, so it also proves that the search didn't get everything from a
    // few large pages.
    EXPECT_GT(paypal.callCount(QStringLiteral("TransactionSearch")), 45 / 5);
}

TEST_F(PayPalOperationsOverHttp, ResultsSharingOneSecondAcrossAPageBoundary)
{
    setPageSize(5);
    // Three newer results, then four in one second: the page cuts that second after two of them.
    QStringList ids = addTransactions(3, microsecondsOf(2024, 1, 20, 12), 1, 60 * kSecond);
    const qint64 shared = microsecondsOf(2024, 1, 20, 11);
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("SAME%1").arg(i);
        // The steps of 1000 microseconds put the four at 0, 1, 2 and 3 ms after 11:00:00. They
        // differ in the service's data but lie within the same whole second, so two of them are
        // left for the next page.
        paypal.addTransaction(kUser, FakeTransaction::example(id, shared + i * 1000)); // sub-second apart
        ids.append(id);
    }
    auto op = search(connection());
    ASSERT_TRUE(runToEnd(op));
    EXPECT_TRUE(op->completedSuccessfully());
    // Here the expected list needs sorting as well: the SAME IDs were appended last but come
    // before the TX ones as text.
    EXPECT_EQ(sorted(op->transactionIDs().value()), sorted(ids));
}

// Three searches that find nothing end in three different ways. Refused credentials fail with an
// error envelope, a SOAP Fault fails without one, and a lone 11002 warning succeeds without one. A
// caller therefore can't tell success from the absence of an envelope.
TEST_F(PayPalOperationsOverHttp, HowAnEmptyPageEndsTheSearch)
{
    // Refused credentials: PayPal's 10002 on an empty page.
    {
        auto op = search(connection(QStringLiteral("wrong")));
        ASSERT_TRUE(runToEnd(op));
        EXPECT_FALSE(op->completedSuccessfully());
        ASSERT_TRUE(op->errorEnvelope());
        EXPECT_TRUE(op->errorEnvelope()->hasErrorWithCode(QStringLiteral("10002")));
        // transactionIDs() is optional, and this comparison holds only when it has a value. A
        // refused search thus gives an empty list, while a cancelled one gives no value at all, as
        // the cancellation test checks.
        EXPECT_EQ(op->transactionIDs(), QStringList());
    }
    // A SOAP Fault (HTTP 500) in place of the first page.
    {
        // The fault is scripted before the search starts because it has to replace the very first
        // TransactionSearch answer.
        paypal.scriptFault({testsupport::FakeFault::SoapFault500, QStringLiteral("TransactionSearch")});
        auto op = search(connection());
        ASSERT_TRUE(runToEnd(op));
        EXPECT_FALSE(op->completedSuccessfully());
        EXPECT_FALSE(op->errorEnvelope());
    }
    // 11002 on an empty page is a regular end (a server of our own, as the fake sends 11002 only with results).
    {
        testsupport::LoopbackHttpServer server;
        // The pattern matches any path, so each POST gets the same page without results. The
        // handler looks at no credentials, which is why the connector below needs no signature.
        server.server().Post(R"(/.*)", [](const httplib::Request&, httplib::Response& response) {
            const QByteArray body = QByteArrayLiteral(
                "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                "<SOAP-ENV:Body><TransactionSearchResponse xmlns=\"urn:ebay:api:PayPalAPI\">"
                "<Timestamp xmlns=\"urn:ebay:apis:eBLBaseComponents\">2024-02-01T00:00:00Z</Timestamp>"
                "<Ack xmlns=\"urn:ebay:apis:eBLBaseComponents\">Failure</Ack>"
                "<Errors xmlns=\"urn:ebay:apis:eBLBaseComponents\"><ShortMessage>Search warning</ShortMessage>"
                "<LongMessage>The number of results were truncated.</LongMessage><ErrorCode>11002</ErrorCode>"
                "<SeverityCode>Warning</SeverityCode></Errors></TransactionSearchResponse></SOAP-ENV:Body>"
                "</SOAP-ENV:Envelope>");
            response.set_content(body.constData(), std::size_t(body.size()), "text/xml");
        });
        ASSERT_TRUE(server.start());
        auto connector = std::make_shared<BWPayPalConnector>(server.baseUrl() + QStringLiteral("/2.0/"), 56);
        connector->setUsername(kUser);
        connector->setPassword(kPassword);
        auto op = search(std::make_shared<QVPayPalConnectorConnection>(connector));
        ASSERT_TRUE(runToEnd(op));
        // The answer's Ack says Failure, yet the search counts as successful: for an empty page
        // the operation goes by the error code 11002, not by the Ack. The warning isn't kept as an
        // error envelope either.
        EXPECT_TRUE(op->completedSuccessfully());
        EXPECT_FALSE(op->errorEnvelope());
    }
}

TEST_F(PayPalOperationsOverHttp, AnAnswerOverTheSizeLimitIsUnreadableAndOneUnderItIsUsed)
{
    const QStringList ids = addTransactions(3, microsecondsOf(2024, 1, 20), 1);
    constexpr qint64 kLimit = kBWPayPalConnectorMaximumAnswerLength;
    // Builds a new operation with a new connection for each call, so no state from an earlier
    // round reaches the next one.
    const auto detailsOf = [&](const QStringList& wanted) {
        auto op = QVGenericPayPalOperation::operationWithConnector<QVPayPalGetTransactionDetailOperation>(
            connection(), QStringLiteral("acct"));
        op->setTransactionIDs(wanted);
        return op;
    };
    // The limit has to hold in both forms of an HTTP answer: when the length is announced in
    // advance, and when the body is streamed and its size shows only as the bytes arrive. Each
    // form is tried with a search and with a detail fetch.
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "streamed" : "announced");
        paypal.scriptFault({testsupport::FakeFault::Oversized, QStringLiteral("TransactionSearch"), 0, 4 * kLimit, chunked});
        auto op = search(connection());
        ASSERT_TRUE(runToEnd(op));
        EXPECT_FALSE(op->completedSuccessfully());
        EXPECT_EQ(op->downloadFailure(), QVDownloadFailure::ofKind(QVDownloadFailure::Kind::Unreadable));

        paypal.scriptFault({testsupport::FakeFault::Oversized, QStringLiteral("GetTransactionDetails"), 0, 4 * kLimit, chunked});
        auto details = detailsOf(ids);
        ASSERT_TRUE(runToEnd(details));
        EXPECT_EQ(details->downloadFailure(), QVDownloadFailure::ofKind(QVDownloadFailure::Kind::Unreadable));
        // Only one of the three detail answers is oversized. It is recorded as the download
        // failure, but the other two transactions are still kept, so one unreadable answer doesn't
        // spoil the whole fetch.
        EXPECT_EQ(details->transactions().size(), ids.size() - 1);
    }
    // Just under the limit the answer is read and used like any other.
    paypal.scriptFault({testsupport::FakeFault::Oversized, QStringLiteral("TransactionSearch"), 0, kLimit - 1, true});
    auto op = search(connection());
    ASSERT_TRUE(runToEnd(op));
    EXPECT_TRUE(op->completedSuccessfully());
    EXPECT_EQ(sorted(op->transactionIDs().value()), sorted(ids));
    EXPECT_FALSE(op->downloadFailure());
    // This answer is scripted at exactly kLimit and must be accepted, so the limit itself is still
    // allowed. Together with the search above, both forms of answer are tried at the edge, one
    // byte below the limit and right on it.
    paypal.scriptFault({testsupport::FakeFault::Oversized, QStringLiteral("GetTransactionDetails"), 0, kLimit, false});
    // One ID means one call, so the scripted answer is surely the one whose transaction is counted
    // below.
    auto details = detailsOf(ids.mid(0, 1));
    ASSERT_TRUE(runToEnd(details));
    EXPECT_EQ(details->transactions().size(), 1);
    EXPECT_FALSE(details->downloadFailure());
}

TEST_F(PayPalOperationsOverHttp, AtMostSixDetailCallsInFlight)
{
    const QStringList ids = addTransactions(30, microsecondsOf(2024, 1, 20), 1);
    // The delay keeps calls open long enough to overlap. Without it a call could end before the
    // next one starts, and the peak might stay below six even with six callers at work.
    paypal.setLatency(std::chrono::milliseconds(100));
    auto op = QVGenericPayPalOperation::operationWithConnector<QVPayPalGetTransactionDetailOperation>(connection(),
                                                                                                     QStringLiteral("acct"));
    op->setTransactionIDs(ids);
    NotificationRecorder recorder({kQVPayPalGetTransactionReceivedNotification, kQVPayPalXMLReceivedNotification},
                                  [&](const platform::Notification& n) { return n.object == op; });
    // The main thread applies slowly; the waiting posts hold the workers, never more calls.
    recorder.setHandler([](const platform::Notification&) { QThread::msleep(5); });
    paypal.resetPeakCallsInFlight();
    ASSERT_TRUE(runToEnd(op));
    // The equality tests both directions: a seventh call at once would break the limit, and a peak
    // below six would mean the callers don't really work in parallel. The thirty IDs then take
    // about five rounds of calls.
    EXPECT_EQ(paypal.peakCallsInFlight(), 6);
    EXPECT_EQ(paypal.callCount(QStringLiteral("GetTransactionDetails")), 30);
    // Each of the six callers kept its connection.
    EXPECT_EQ(paypal.connectionCount(), 6);
    EXPECT_EQ(recorder.count(kQVPayPalGetTransactionReceivedNotification), 30);
    EXPECT_EQ(op->transactions().size(), 30);
}

TEST_F(PayPalOperationsOverHttp, ADownloadPostsEverythingOnTheMainThreadInOrder)
{
    // Eleven transactions are added below, so pages of four make the search take several calls and
    // post its results in several parts.
    setPageSize(4);
    // One hour between neighbours puts the ten from midnight on 20 January back to 15:00 on the
    // 19th. NODETAILS on 2 January is then the oldest and is found last.
    QStringList ids = addTransactions(10, microsecondsOf(2024, 1, 20), 1, 3600 * kSecond);
    FakeTransaction noDetails = FakeTransaction::example(QStringLiteral("NODETAILS"), microsecondsOf(2024, 1, 2));
    noDetails.hasDetails = false; // answered with 10004
    paypal.addTransaction(kUser, noDetails);
    ids.append(QStringLiteral("NODETAILS"));

    // The limit is stored before the manager is built from the same defaults.
    platform::UserDefaults::standardUserDefaults().setInteger(QStringLiteral("maxConcurrentOperations"), 4);
    QVOperationManager manager(platform::UserDefaults::standardUserDefaults());
    auto balance = QVGenericPayPalOperation::operationWithConnector<QVGetPayPalBalanceOperation>(connection(),
                                                                                               QStringLiteral("acct"));
    auto searchOp = search(connection());
    std::shared_ptr<QVPayPalGetTransactionDetailOperation> detail;
    // The recorder's filter reads this set, and the handler adds to it, without a lock. That
    // relies on deliveries coming on the main thread, which the test checks below. Plain pointers
    // are enough, since the operations and the manager outlive their use here.
    std::set<const void*> ours{balance.get(), searchOp.get(), manager.monitor().get()};

    NotificationRecorder recorder(
        {kQVGenericPayPalOperationNotification_started, kQVGenericPayPalOperationNotification_ended,
         kQVGenericPayPalOperationNotification_changed, kQVGenericPayPalOperationNotification_progressChanged,
         kQVGetPayPalTransactionSearchResultsReceivedNotification, kQVGetPayPalBalanceReceivedNotification,
         kQVDetectedCredetialProblemsNotification, kQVPayPalGetTransactionReceivedNotification,
         kQVPayPalXMLReceivedNotification, kQVOperationQueueMonitor_changed},
        [&](const platform::Notification& n) { return ours.count(n.object.get()) > 0; });
    // What the application does when a search ends: fetch the details of what it found.
    recorder.setHandler([&](const platform::Notification& n) {
        if (n.name == kQVGenericPayPalOperationNotification_ended && n.object == searchOp) {
            detail = QVGenericPayPalOperation::operationWithConnector<QVPayPalGetTransactionDetailOperation>(
                connection(), QStringLiteral("acct"));
            detail->setTransactionIDs(searchOp->transactionIDs().value());
            // The new operation has to be in the set before the manager gets it; otherwise its
            // started post could arrive while the filter still turns it away, and the check on the
            // first name would fail.
            ours.insert(detail.get());
            manager.addMultiThreadedPayPalOperation(detail);
        }
    });
    manager.addMultiThreadedPayPalOperation(balance);
    manager.addMultiThreadedPayPalOperation(searchOp);

    // Counts the changed posts that the monitor itself sent about one operation. The object has to
    // be compared too, because the detail operation posts the same notification name with itself
    // as the object, once per transaction, and those must not be counted.
    auto monitorPostsFor = [&](const std::shared_ptr<QVGenericPayPalOperation>& op) {
        int count = 0;
        for (const auto& n : recorder.named(kQVOperationQueueMonitor_changed))
            count += n.object == manager.monitor() && QVGenericPayPalOperation::fromUserInfo(n.userInfo) == op;
        return count;
    };
    // detail stays null until the end of the search has been handled, so it is tested first; the
    // second condition then waits for the last of the three operations to be reported.
    ASSERT_TRUE(spinUntil([&] { return detail && monitorPostsFor(detail) == 1; }, 60000));
    EXPECT_TRUE(recorder.allOnMainThread());
    EXPECT_EQ(monitorPostsFor(balance), 1);
    EXPECT_EQ(monitorPostsFor(searchOp), 1);

    // Per operation: started first, ended after all its results.
    auto namesOf = [&](const void* op) {
        QStringList names;
        for (const auto& r : recorder.recorded()) {
            if (r.notification.object.get() == op)
                names.append(r.notification.name);
        }
        return names;
    };
    EXPECT_EQ(namesOf(balance.get()),
              (QStringList{kQVGenericPayPalOperationNotification_started, kQVGenericPayPalOperationNotification_changed,
                           kQVGetPayPalBalanceReceivedNotification, kQVGenericPayPalOperationNotification_ended}));
    const auto balanceInfo = recorder.named(kQVGetPayPalBalanceReceivedNotification).at(0).userInfo;
    const auto answer = balanceInfo.value(kQVBalanceKey).value<std::shared_ptr<PayPalGetBalanceResponseType>>();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->balance()->contents(), QStringLiteral("1,234.56"));
    EXPECT_EQ(answer->balanceHoldingss().size(), 2);
    EXPECT_EQ(balance->palID(), QStringLiteral("PALID0001"));

    const QStringList searchNames = namesOf(searchOp.get());
    EXPECT_EQ(searchNames.first(), kQVGenericPayPalOperationNotification_started);
    EXPECT_EQ(searchNames.last(), kQVGenericPayPalOperationNotification_ended);
    // Each search call, whatever its page held, is expected to give one progress post, so the
    // count is taken from the service and not fixed to a number of pages.
    EXPECT_EQ(searchNames.count(kQVGenericPayPalOperationNotification_progressChanged),
              paypal.callCount(QStringLiteral("TransactionSearch")));
    EXPECT_EQ(sorted(postedSearchIDs(recorder)), sorted(ids));
    EXPECT_TRUE(searchOp->completedSuccessfully());

    const QStringList detailNames = namesOf(detail.get());
    EXPECT_EQ(detailNames.first(), kQVGenericPayPalOperationNotification_started);
    EXPECT_EQ(detailNames.last(), kQVGenericPayPalOperationNotification_ended);
    EXPECT_EQ(detailNames.count(kQVPayPalGetTransactionReceivedNotification), 10);
    EXPECT_EQ(detailNames.count(kQVPayPalXMLReceivedNotification), 1);
    // Ten transactions with details and one refused make eleven: progress is posted once per ID,
    // whether or not it brought a record.
    EXPECT_EQ(detailNames.count(kQVOperationQueueMonitor_changed), 11);
    const auto refused = recorder.named(kQVPayPalXMLReceivedNotification).at(0).userInfo;
    // The whole map is compared, so a refused transaction must be reported with its ID and nothing
    // else.
    EXPECT_EQ(refused, (QVariantMap{{kQVTransactionIDKey, QStringLiteral("NODETAILS")}}));
    for (const auto& n : recorder.named(kQVPayPalGetTransactionReceivedNotification)) {
        const auto t = n.userInfo.value(kQVTransactionKey).value<std::shared_ptr<PayPalPaymentTransactionType>>();
        ASSERT_TRUE(t && t->paymentInfo());
        EXPECT_TRUE(ids.contains(t->paymentInfo()->transactionID()));
        EXPECT_EQ(t->payerInfo()->payerName()->firstName(), QStringLiteral("Ada"));
    }
    // The refusal of a single transaction stays available on the operation after it ends, next to
    // the ten records that did arrive.
    ASSERT_TRUE(detail->errorEnvelope());
    EXPECT_TRUE(detail->errorEnvelope()->hasErrorWithCode(QStringLiteral("10004")));
}

TEST_F(PayPalOperationsOverHttp, RefundRequestOnTheWire)
{
    paypal.addTransaction(kUser, FakeTransaction::example(QStringLiteral("9AB12345CD6789012"), microsecondsOf(2024, 1, 5),
                                                          QStringLiteral("20.00"), QStringLiteral("EUR")));
    auto op = QVGenericPayPalOperation::operationWithConnector<QVPayPalRefundTransactionOperation>(connection(),
                                                                                                  QStringLiteral("acct"));
    op->setTransactionID(QStringLiteral("9AB12345CD6789012"));
    // Five of the 20.00 makes this a partial refund, which the expected body shows as RefundType
    // Partial. The amount goes out with two decimals, padded with spaces to six characters: "
    // 5.00".
    op->setRefundAmount(5);
    op->setCurrencyID(QStringLiteral("EUR"));
    op->setMemo(QStringLiteral("Sorry <for> the delay & thanks"));
    NotificationRecorder recorder({kQVRefundTransactionSuccessNotification, kQVRefundTransactionFailNotification});
    ASSERT_TRUE(runToEnd(op));
    EXPECT_EQ(recorder.names(), QStringList{kQVRefundTransactionSuccessNotification});

    const auto calls = paypal.calls();
    ASSERT_EQ(calls.size(), 1);
    const QByteArray body = calls[0].body;
    const qsizetype from = body.indexOf("<SOAP-ENV:Body>");
    const qsizetype to = body.indexOf("</SOAP-ENV:Body>");
    ASSERT_TRUE(from >= 0 && to > from) << body.constData();
    // The 16 is the length of the closing Body tag, so the slice includes both tags. The
    // comparison is byte for byte, with line breaks, attribute order and escaping as they go out.
    // The credentials are not in this slice and are checked through the parsed call below.
    EXPECT_EQ(body.mid(from, to - from + 16), QByteArray(R"(<SOAP-ENV:Body>
<RefundTransactionReq xmlns="urn:ebay:api:PayPalAPI"><RefundTransactionRequest xmlns="urn:ebay:api:PayPalAPI"><Version xmlns="urn:ebay:apis:eBLBaseComponents" xsi:type="xsd:string">56.0</Version>
<TransactionID type="xs:string">9AB12345CD6789012</TransactionID>
<RefundType type="xs:string">Partial</RefundType>
<Amount currencyID="EUR" xmlns="urn:ebay:apis:CoreComponentTypes">  5.00</Amount>
<Memo type="xs:string">Sorry &lt;for&gt; the delay &amp; thanks</Memo>
</RefundTransactionRequest>
</RefundTransactionReq></SOAP-ENV:Body>)"))
        << body.constData();
    EXPECT_EQ(calls[0].soapUsername, kUser);
    EXPECT_EQ(calls[0].soapPassword, kPassword);
    ASSERT_EQ(paypal.refunds().size(), 1);
    EXPECT_EQ(paypal.refunds()[0].amountText, QStringLiteral("  5.00"));
    // The memo comes back with its plain characters, which shows that the escaped text in the body
    // is decoded to exactly what was set.
    EXPECT_EQ(paypal.refunds()[0].memo, QStringLiteral("Sorry <for> the delay & thanks"));
}

TEST_F(PayPalOperationsOverHttp, MassPayRequestOnTheWire)
{
    auto op = QVGenericPayPalOperation::operationWithConnector<QVPayPalMassPayOperation>(connection(), QStringLiteral("acct"));
    // The operation owns this object and hands out a shared pointer, so the setters below change
    // what will be sent. The success notification carries the very same object, by then with the
    // time of the answer filled in.
    auto info = op->massPayInfo();
    info->setAmount(1000);
    info->setCurrencyID(QStringLiteral("JPY"));
    info->setSubject(QStringLiteral("Your share"));
    // The message holds the characters that need care. Carriage return and line feed become one
    // space each and the tab becomes four, giving "Thanks,  see    you". The "]]>" would end a
    // CDATA section early, so the text is split around it.
    info->setMessage(QStringLiteral("Thanks,\r\nsee\tyou ]]> soon"));
    info->setReceiverEmails({QStringLiteral("a@example.com"), QStringLiteral("b@example.com")});
    info->setUniqueID(QStringLiteral("ORDER-1"));
    NotificationRecorder recorder({kQVMassPaySuccessNotification, kQVMassPayFailNotification});
    ASSERT_TRUE(runToEnd(op));
    ASSERT_EQ(recorder.names(), QStringList{kQVMassPaySuccessNotification});
    EXPECT_EQ(recorder.recorded()[0].notification.userInfo.value(kQVMassPayInfoKey).value<std::shared_ptr<QVMassPayInfo>>(),
              info);
    EXPECT_TRUE(info->responseTimestamp());

    const QByteArray body = paypal.calls().at(0).body;
    const qsizetype from = body.indexOf("<SOAP-ENV:Body>");
    const qsizetype to = body.indexOf("</SOAP-ENV:Body>");
    ASSERT_TRUE(from >= 0 && to > from) << body.constData();
    // Two receivers give two MassPayItem blocks with the same amount, ID and note. JPY is written
    // without decimals, "1000", unlike the 5.00 of the EUR refund. In the note the first CDATA
    // section closes, "]]" follows as plain text and a new section opens with ">", which a parser
    // joins back to "]]>".
    EXPECT_EQ(body.mid(from, to - from + 16), QByteArray(R"(<SOAP-ENV:Body>
<MassPayReq xmlns="urn:ebay:api:PayPalAPI"><MassPayRequest xmlns="urn:ebay:api:PayPalAPI"><Version xmlns="urn:ebay:apis:eBLBaseComponents" xsi:type="xsd:string">56.0</Version>
<EmailSubject type="xs:string"><![CDATA[Your share]]></EmailSubject>
<ReceiverType type="xs:string">EmailAddress</ReceiverType>
<MassPayItem xmlns="urn:ebay:api:PayPalAPI"><Version xmlns="urn:ebay:apis:eBLBaseComponents" xsi:type="xsd:string">56.0</Version>
<ReceiverEmail type="xs:string">a@example.com</ReceiverEmail>
<Amount currencyID="JPY" xmlns="urn:ebay:apis:CoreComponentTypes">1000</Amount>
<UniqueId type="xs:string">ORDER-1</UniqueId>
<Note type="xs:string"><![CDATA[Thanks,  see    you ]]>]]<![CDATA[> soon]]></Note>
</MassPayItem>
<MassPayItem xmlns="urn:ebay:api:PayPalAPI"><Version xmlns="urn:ebay:apis:eBLBaseComponents" xsi:type="xsd:string">56.0</Version>
<ReceiverEmail type="xs:string">b@example.com</ReceiverEmail>
<Amount currencyID="JPY" xmlns="urn:ebay:apis:CoreComponentTypes">1000</Amount>
<UniqueId type="xs:string">ORDER-1</UniqueId>
<Note type="xs:string"><![CDATA[Thanks,  see    you ]]>]]<![CDATA[> soon]]></Note>
</MassPayItem>
</MassPayRequest>
</MassPayReq></SOAP-ENV:Body>)"))
        << body.constData();
    ASSERT_EQ(paypal.massPayments().size(), 1);
    EXPECT_EQ(paypal.massPayments()[0].items.at(0).note, QStringLiteral("Thanks,  see    you ]]> soon"));
}

TEST_F(PayPalOperationsOverHttp, RefundOrPaymentAnsweredWithAFaultFails)
{
    // Faults are scripted by the name of the call, so both can be set up ahead and each one meets
    // its own operation.
    paypal.scriptFault({testsupport::FakeFault::SoapFault500, QStringLiteral("RefundTransaction")});
    paypal.scriptFault({testsupport::FakeFault::NonXml, QStringLiteral("MassPay")});
    auto refundOp = QVGenericPayPalOperation::operationWithConnector<QVPayPalRefundTransactionOperation>(
        connection(), QStringLiteral("acct"));
    refundOp->setTransactionID(QStringLiteral("X"));
    refundOp->setDoFullRefund(true);
    auto payOp = QVGenericPayPalOperation::operationWithConnector<QVPayPalMassPayOperation>(connection(), QStringLiteral("acct"));
    payOp->massPayInfo()->setAmount(1);
    payOp->massPayInfo()->setCurrencyID(QStringLiteral("EUR"));
    payOp->massPayInfo()->setReceiverEmails({QStringLiteral("a@example.com")});
    NotificationRecorder recorder({kQVRefundTransactionSuccessNotification, kQVRefundTransactionFailNotification,
                                   kQVMassPaySuccessNotification, kQVMassPayFailNotification});
    ASSERT_TRUE(runToEnd(refundOp));
    ASSERT_TRUE(runToEnd(payOp));
    // The operations run one after the other, which fixes the order of the two posts. An answer
    // with HTTP 500 and one that isn't XML end alike: one fail notification, no success, and no
    // response object in its user info.
    EXPECT_EQ(recorder.names(), (QStringList{kQVRefundTransactionFailNotification, kQVMassPayFailNotification}));
    EXPECT_FALSE(recorder.recorded()[0].notification.userInfo.contains(kQVResponseKey));
    EXPECT_FALSE(recorder.recorded()[1].notification.userInfo.contains(kQVMassPayResponseKey));
}

TEST_F(PayPalOperationsOverHttp, CancellationBetweenCallsPostsNothingFurther)
{
    setPageSize(3);
    const QStringList ids = addTransactions(12, microsecondsOf(2024, 1, 20), 1, 3600 * kSecond);
    // The search is cancelled while its second page is on its way: that call completes, nothing follows.
    std::shared_ptr<QVPayPalTransactionSearchOperation> op;
    // op is declared before it is assigned because the hook refers to it by reference; by the time
    // the hook runs, the assignment is done. Call 1 is the second request, so the first of the
    // four pages is handled normally.
    op = search(std::make_shared<HookedConnection>(connection(), [&](int call) {
        if (call == 1)
            op->cancel();
    }));
    NotificationRecorder recorder({kQVGetPayPalTransactionSearchResultsReceivedNotification,
                                   kQVGenericPayPalOperationNotification_progressChanged,
                                   kQVGenericPayPalOperationNotification_ended},
                                  [&](const platform::Notification& n) { return n.object == op; });
    ASSERT_TRUE(runToEnd(op));
    EXPECT_EQ(paypal.callCount(QStringLiteral("TransactionSearch")), 2);
    // The second page still reports its progress but its results are not posted, and the ended
    // post comes even after a cancel, so a listener waiting for the end isn't left hanging.
    EXPECT_EQ(recorder.names(),
              (QStringList{kQVGenericPayPalOperationNotification_progressChanged,
                           kQVGetPayPalTransactionSearchResultsReceivedNotification,
                           kQVGenericPayPalOperationNotification_progressChanged,
                           kQVGenericPayPalOperationNotification_ended}));
    // A cancelled search gives no list at all, so the IDs of the first page can't be mistaken for
    // a complete result.
    EXPECT_FALSE(op->transactionIDs());
    EXPECT_FALSE(op->completedSuccessfully());

    // The detail fetch cancelled at its first call finishes the calls under way, makes no more and
    // posts nothing.
    std::shared_ptr<QVPayPalGetTransactionDetailOperation> detail;
    detail = QVGenericPayPalOperation::operationWithConnector<QVPayPalGetTransactionDetailOperation>(
        std::make_shared<HookedConnection>(connection(), [&](int) { detail->cancel(); }), QStringLiteral("acct"));
    detail->setTransactionIDs(ids);
    NotificationRecorder detailRecorder({kQVPayPalGetTransactionReceivedNotification, kQVPayPalXMLReceivedNotification,
                                         kQVOperationQueueMonitor_changed},
                                        [&](const platform::Notification& n) { return n.object == detail; });
    ASSERT_TRUE(runToEnd(detail));
    EXPECT_GE(paypal.callCount(QStringLiteral("GetTransactionDetails")), 1);
    // Other callers may have sent their first request before the cancel took effect, so the count
    // isn't fixed at one. It can't pass the number of parallel callers, because none may start a
    // second request.
    EXPECT_LE(paypal.callCount(QStringLiteral("GetTransactionDetails")),
              QVPayPalGetTransactionDetailOperation::kConcurrentRequests);
    EXPECT_TRUE(detailRecorder.recorded().empty());
    op.reset();
    detail.reset();
}

TEST_F(PayPalOperationsOverHttp, QuittingMidDownloadDoesNotDeadlock)
{
    const QStringList ids = addTransactions(40, microsecondsOf(2024, 1, 20), 1);
    paypal.setLatency(std::chrono::milliseconds(20));
    bool firstHandled = false;
    {
        // The manager, the operation and the recorder live in this inner block, so they are gone
        // before main-thread posting is switched back on at the end of the test.
        QVOperationManager manager(platform::UserDefaults::standardUserDefaults());
        auto detail = QVGenericPayPalOperation::operationWithConnector<QVPayPalGetTransactionDetailOperation>(
            connection(), QStringLiteral("acct"));
        detail->setTransactionIDs(ids);
        NotificationRecorder recorder({kQVPayPalGetTransactionReceivedNotification},
                                      [&](const platform::Notification& n) { return n.object == detail; });
        // The main thread is slow with the first record, so the other workers' answers queue up
        // behind it, the later ones blocked in waiting posts. None is delivered after the quit.
        recorder.setHandler([&](const platform::Notification&) {
            if (!firstHandled)
                QThread::msleep(300);
            // The flag is set after the sleep, so the wait below ends only when the first record
            // is completely handled and the other workers have had 300 ms to pile up behind it.
            firstHandled = true;
        });
        manager.addMultiThreadedPayPalOperation(detail);
        ASSERT_TRUE(spinUntil([&] { return firstHandled; }));
        // The number is read and not assumed to be 1, as more than one record may have been
        // delivered by the time the wait returns.
        const int deliveredBeforeQuit = recorder.count(kQVPayPalGetTransactionReceivedNotification);

        // What quitting does: release the waiting posters, cancel, wait for the queue.
        platform::releaseWaitingPosts();
        manager.operationQueue()->cancelAllOperations();
        manager.operationQueue()->waitUntilAllOperationsAreFinished();
        EXPECT_TRUE(detail->isFinished());
        // Runs whatever is still queued for the main thread, so a record delivered late would show
        // in the count that follows.
        drainMainThread();
        EXPECT_EQ(recorder.count(kQVPayPalGetTransactionReceivedNotification), deliveredBeforeQuit);
    }
    // The release acts on the whole process, so it is undone here for the tests that run after
    // this one.
    platform::resetMainThreadPostingForTests();
    EXPECT_TRUE(firstHandled);
}
