/*
 * Runs the transaction detail operation against scripted answers and checks its posts, log lines,
 * kept records and number of calls. runFetch passes a list of IDs to the operation, lets a
 * function answer each request by its ID, and records what the operation posts until it has ended.
 * Calls overlap and answers are delivered on the main thread, so tests don't rely on the order of
 * different IDs. The last test builds the same parts by hand because it has to keep the main
 * thread from handling events while calls go on.
 */
#include "sync/QVPayPalGetTransactionDetailOperation.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "tests/support/sync/NotificationRecorder.h"
#include "tests/support/sync/OperationRunner.h"
#include "tests/support/sync/ScriptedPayPalConnection.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

#include <chrono>
#include <thread>

using namespace quorvel::test;

namespace {

// A null ID leaves out the whole record and keeps the ack and the errors, which is how the tests
// build a refusal. The payment type then plays no part.
QByteArray details(const QString& id, const QString& paymentType = QStringLiteral("instant"),
                   const char* ack = "Success", QList<std::pair<QString, QString>> errors = {})
{
    const QString record = QStringLiteral("<PaymentTransactionDetails xmlns=\"urn:ebay:apis:eBLBaseComponents\"><PaymentInfo>"
                                          "<TransactionID>%1</TransactionID><PaymentType>%2</PaymentType>"
                                          "<GrossAmount currencyID=\"EUR\">5.00</GrossAmount></PaymentInfo>"
                                          "</PaymentTransactionDetails>")
                               .arg(id, paymentType);
    return payPalAnswer(QStringLiteral("GetTransactionDetailsResponse"), QString::fromLatin1(ack),
                        id.isNull() ? QString() : record, errors);
}

QString requestedID(const BWGeneratedObject& request)
{
    // The cast is unchecked; it holds because the operation under test asks for transaction
    // details only.
    return static_cast<const PayPalGetTransactionDetailsRequestType&>(request).transactionID();
}

struct Fetch {
    std::shared_ptr<ScriptedPayPalConnection> connection;
    std::shared_ptr<QVPayPalGetTransactionDetailOperation> operation;
    std::unique_ptr<NotificationRecorder> recorder;
};

// Calls can overlap, so answer and onCall may run on several threads at once and must not change
// shared data without a lock.
Fetch runFetch(const QStringList& ids, std::function<QByteArray(const QString& id)> answer,
               std::function<void(QVPayPalGetTransactionDetailOperation&)> onCall = {})
{
    Fetch f;
    // Filled in after the operation has been made from the connection, and before the run, so
    // lock() finds the operation in each call.
    auto weakOp = std::make_shared<std::weak_ptr<QVPayPalGetTransactionDetailOperation>>();
    f.connection = std::make_shared<ScriptedPayPalConnection>([answer, onCall, weakOp](const BWGeneratedObject& r) {
        if (onCall)
            onCall(*weakOp->lock());
        return answer(requestedID(r));
    });
    f.operation = QVGenericPayPalOperation::operationWithConnector<QVPayPalGetTransactionDetailOperation>(
        f.connection, QStringLiteral("acct-1"));
    *weakOp = f.operation;
    // The IDs have to be in place before the run starts, as they decide which calls are made.
    f.operation->setTransactionIDs(ids);
    const auto op = f.operation;
    // The queue monitor's name is listed as well because this operation posts it with itself as
    // the object; the filter would drop a post whose object is the monitor.
    f.recorder = std::make_unique<NotificationRecorder>(
        QStringList{kQVPayPalGetTransactionReceivedNotification, kQVPayPalXMLReceivedNotification,
                    kQVOperationQueueMonitor_changed},
        [op](const platform::Notification& n) { return n.object == op; });
    EXPECT_TRUE(runToEnd(f.operation));
    return f;
}

} // namespace

class QVPayPalGetTransactionDetailOperationTest : public ::testing::Test {
protected:
    ScopedTestDefaults defaults;
};

TEST_F(QVPayPalGetTransactionDetailOperationTest, AcceptedAnswersArePostedAndKept)
{
    const QStringList ids{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")};
    const Fetch f = runFetch(ids, [](const QString& id) { return details(id); });
    EXPECT_EQ(f.connection->callCount(), 3);
    EXPECT_EQ(f.recorder->count(kQVPayPalGetTransactionReceivedNotification), 3);
    EXPECT_EQ(f.recorder->count(kQVOperationQueueMonitor_changed), 3);
    EXPECT_EQ(f.recorder->count(kQVPayPalXMLReceivedNotification), 0);
    EXPECT_TRUE(f.recorder->allOnMainThread());
    QStringList received;
    for (const auto& n : f.recorder->named(kQVPayPalGetTransactionReceivedNotification)) {
        // A missing entry or one of another type gives a null pointer here, which the next check
        // catches before it is used.
        const auto t = n.userInfo.value(kQVTransactionKey).value<std::shared_ptr<PayPalPaymentTransactionType>>();
        ASSERT_TRUE(t);
        received.append(t->paymentInfo()->transactionID());
        EXPECT_FALSE(n.userInfo.contains(kQVXMLKey)); // only while "debug" is on
    }
    // Each result's progress post carries the same record and follows it.
    const auto& all = f.recorder->recorded();
    // For each progress post, looks for an earlier result post with equal user info. An order such
    // as result 1, result 2, progress 1, progress 2 passes, while progress 1 ahead of result 1
    // fails.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].notification.name != kQVOperationQueueMonitor_changed)
            continue;
        bool preceded = false;
        for (std::size_t j = 0; j < i; ++j)
            preceded = preceded || (all[j].notification.name == kQVPayPalGetTransactionReceivedNotification
                                    && all[j].notification.userInfo == all[i].notification.userInfo);
        EXPECT_TRUE(preceded) << i;
    }
    // The calls overlap, so records may arrive in any order; sorted, they can be compared with
    // ids, which is already in order.
    received.sort();
    EXPECT_EQ(received, ids);
    EXPECT_EQ(f.operation->transactions().size(), 3);
    EXPECT_FALSE(f.operation->errorEnvelope());
}

TEST_F(QVPayPalGetTransactionDetailOperationTest, RefusedAnswersAreCountedAndRecorded)
{
    platform::LogCapture log;
    // Three kinds of refusal: an error code that stays out of the log, one that is logged, and a
    // SOAP fault without any PayPal error in it.
    const Fetch f = runFetch({QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")}, [](const QString& id) {
        if (id == QStringLiteral("T1"))
            return details(QString(), {}, "Failure", {{QStringLiteral("10004"), QStringLiteral("Invalid transaction ID")}});
        if (id == QStringLiteral("T2"))
            return details(QString(), {}, "Failure", {{QStringLiteral("10007"), QStringLiteral("Permission denied")}});
        return soapFault();
    });
    EXPECT_EQ(f.recorder->count(kQVPayPalXMLReceivedNotification), 3);
    EXPECT_EQ(f.recorder->count(kQVPayPalGetTransactionReceivedNotification), 0);
    EXPECT_EQ(f.recorder->count(kQVOperationQueueMonitor_changed), 3);
    for (const auto& n : f.recorder->named(kQVPayPalXMLReceivedNotification)) {
        // Without this key a post counts as one completed transaction, so three refusals complete
        // three IDs.
        EXPECT_FALSE(n.userInfo.contains(kQVDontCountAsCompletedKey));
        EXPECT_FALSE(n.userInfo.contains(kQVXMLKey));
    }
    // There is no record to pass on, so the progress post has empty user info, but it is still
    // sent once for each ID.
    for (const auto& n : f.recorder->named(kQVOperationQueueMonitor_changed))
        EXPECT_TRUE(n.userInfo.isEmpty());
    // 10004 is left out of the log, though its answer is posted like the other two.
    EXPECT_FALSE(log.contains(QStringLiteral("error: (10004)")));
    EXPECT_TRUE(log.contains(QStringLiteral("error: (10007) short 10007 [T2] Permission denied")));
    // The fault brings neither code nor message, so they print as (null). T3 can still be named
    // because the ID comes from the request.
    EXPECT_TRUE(log.contains(QStringLiteral("error: ((null)) (null) [T3] (null)")));
    ASSERT_TRUE(f.operation->errorEnvelope());
    EXPECT_EQ(f.operation->errorEnvelope()->operation(), QStringLiteral("Downloading PayPal Transactions"));
    EXPECT_TRUE(f.operation->transactions().isEmpty());
}

TEST_F(QVPayPalGetTransactionDetailOperationTest, MismatchedIDPostsTheTextThenTheRecord)
{
    // Whatever is asked for, the answer describes another transaction. The operation reports the
    // mismatch and still passes the record on.
    const Fetch f = runFetch({QStringLiteral("ASKED")}, [](const QString&) { return details(QStringLiteral("OTHER")); });
    ASSERT_EQ(f.recorder->names(), (QStringList{kQVPayPalXMLReceivedNotification, kQVPayPalGetTransactionReceivedNotification,
                                                kQVOperationQueueMonitor_changed}));
    const QVariantMap info = f.recorder->recorded()[0].notification.userInfo;
    EXPECT_EQ(info.value(kQVTransactionIDKey).toString(), QStringLiteral("ASKED"));
    EXPECT_EQ(info.value(kQVXMLKey).toString(),
              QStringLiteral("transactionID mismatch when doing GetTransactionDetails! -- requested: ASKED - received: OTHER"));
    // One ID gives two posts here. The mark on the text keeps a receiver from counting both, so
    // the single request adds one completion and not two.
    EXPECT_EQ(info.value(kQVDontCountAsCompletedKey), QVariant(true));
}

TEST_F(QVPayPalGetTransactionDetailOperationTest, UnusableAnswersPostNothing)
{
    struct Case {
        const char* what;
        QByteArray answer;
        const char* logLine;
    };
    // The first answer is well formed and accepted but has a payment type that isn't handled. The
    // others fail earlier: nothing came back, the text doesn't parse, or it parses as the response
    // to another call. The huge one opens 100,000 elements without closing them, so the parser has
    // to give up by itself instead of running out of stack.
    const Case cases[] = {
        {"payment type none", details(QStringLiteral("T1"), QStringLiteral("none")), "unhandled paymentType type none for transaction T1"},
        {"no answer", QByteArray(), "Could not get a response for request: \n"},
        {"not XML", QByteArrayLiteral("Service Unavailable"), "Failed to repair GetTransactionDetail response"},
        {"cut off", details(QStringLiteral("T1")).left(150), "Failed to repair GetTransactionDetail response"},
        {"another call's answer", payPalAnswer(QStringLiteral("GetBalanceResponse"), QStringLiteral("Success")),
         "Failed to repair GetTransactionDetail response"},
        {"huge nesting", soapAnswer(QStringLiteral("<x>").repeated(100000)), "Failed to repair GetTransactionDetail response"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a line logged by one can't satisfy the check of the
        // next.
        platform::LogCapture log;
        const Fetch f = runFetch({QStringLiteral("T1")}, [&](const QString&) { return c.answer; });
        EXPECT_TRUE(f.recorder->recorded().empty()) << c.what;
        EXPECT_TRUE(log.contains(QLatin1String(c.logLine))) << c.what;
        // "Tried to repair" is the line of a repair that worked, as the next test shows, so it
        // must not appear beside a failed one.
        EXPECT_FALSE(log.contains(QStringLiteral("Tried to repair"))) << c.what;
    }
}

TEST_F(QVPayPalGetTransactionDetailOperationTest, SubstituteCharactersAreRepaired)
{
    QByteArray broken = details(QStringLiteral("T1"));
    // XML 1.0 doesn't allow the control character 0x1A, so the text can't be parsed until it is
    // taken out, which restores the tag name. The escape ends at the T because T is no hex digit;
    // a letter from A to F there would be read as part of the number.
    broken.replace("<PaymentType>", "<Payment\x1AType>");
    platform::LogCapture log;
    const Fetch f = runFetch({QStringLiteral("T1")}, [&](const QString&) { return broken; });
    EXPECT_TRUE(log.contains(QStringLiteral("Tried to repair GetTransactionDetail response")));
    EXPECT_EQ(f.recorder->count(kQVPayPalGetTransactionReceivedNotification), 1);
    // An intact answer has nothing to repair and gives null, so a result means that the text was
    // changed.
    EXPECT_EQ(QVPayPalGetTransactionDetailOperation::tryToRepairDetailResponseFromData(details(QStringLiteral("T1"))),
              nullptr);
}

TEST_F(QVPayPalGetTransactionDetailOperationTest, DebugAddsTheAnswerText)
{
    // Has to be set before the run, since it decides whether the posts carry the answer's text.
    platform::UserDefaults::standardUserDefaults().setBool(QStringLiteral("debug"), true);
    platform::LogCapture log;
    const QByteArray answer = details(QStringLiteral("T1"));
    const Fetch f = runFetch({QStringLiteral("T1")}, [&](const QString&) { return answer; });
    ASSERT_EQ(f.recorder->count(kQVPayPalGetTransactionReceivedNotification), 1);
    // The text is passed on whole, as it was received, not written anew from the parsed record.
    EXPECT_EQ(f.recorder->named(kQVPayPalGetTransactionReceivedNotification)[0].userInfo.value(kQVXMLKey).toString(),
              QString::fromUtf8(answer));
    EXPECT_FALSE(log.contains(QStringLiteral("no response!")));

    platform::LogCapture shortLog;
    // This answer is valid XML but holds no response at all, and with "debug" on that draws a log
    // line which the full answer above doesn't.
    runFetch({QStringLiteral("T1")}, [](const QString&) { return QByteArrayLiteral("<a/>"); });
    EXPECT_TRUE(shortLog.contains(QStringLiteral("no response!")));
}

// A cancelled fetch makes no further calls (only those already under way finish) and posts nothing:
// otherwise a quit during a large download would wait for every remaining call.
TEST_F(QVPayPalGetTransactionDetailOperationTest, CancellationStopsTheCallsAndPostsNothing)
{
    const QStringList ids{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("T4"),
                          QStringLiteral("T5"), QStringLiteral("T6"), QStringLiteral("T7"), QStringLiteral("T8")};
    // The first call to be answered cancels the operation, though its own answer is good.
    const Fetch f = runFetch(ids, [](const QString& id) { return details(id); },
                             [](QVPayPalGetTransactionDetailOperation& op) { op.cancel(); });
    EXPECT_GE(f.connection->callCount(), 1);
    // Calls that had started before the cancellation still come in, so the count isn't fixed: at
    // least the one that cancelled, at most one for each request that may run at once.
    EXPECT_LE(f.connection->callCount(), QVPayPalGetTransactionDetailOperation::kConcurrentRequests);
    EXPECT_TRUE(f.recorder->recorded().empty());
}

TEST_F(QVPayPalGetTransactionDetailOperationTest, NoIDsNoCall)
{
    // runFetch also checks that the run ends, so an empty list must finish by itself and not wait
    // for an answer.
    const Fetch f = runFetch({}, [](const QString& id) { return details(id); });
    EXPECT_EQ(f.connection->callCount(), 0);
    EXPECT_TRUE(f.recorder->recorded().empty());
}

// The calls go on while the main thread has not yet applied the answers (waiting for each one put the
// main thread's turn into every call's time, and a save of the store there into many), but only up to
// a bounded backlog: once that many answers are undelivered, each further answer waits for its delivery.
TEST_F(QVPayPalGetTransactionDetailOperationTest, CallsGoOnWhileTheMainThreadIsBusyUpToABoundedBacklog)
{
    constexpr int width = QVPayPalGetTransactionDetailOperation::kConcurrentRequests;
    constexpr int backlog = QVPayPalGetTransactionDetailOperation::kUndeliveredAnswers;
    QStringList ids;
    // Five more rounds of IDs than the backlog holds. With fewer, the calls could stop because the
    // IDs ran out, and the upper limit below would prove nothing.
    for (int i = 0; i < backlog + 5 * width; ++i)
        ids.append(QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')));
    auto connection = std::make_shared<ScriptedPayPalConnection>(
        [](const BWGeneratedObject& r) { return details(requestedID(r)); });
    const auto op = QVGenericPayPalOperation::operationWithConnector<QVPayPalGetTransactionDetailOperation>(
        connection, QStringLiteral("acct-1"));
    op->setTransactionIDs(ids);
    NotificationRecorder recorder({kQVPayPalGetTransactionReceivedNotification},
                                  [op](const platform::Notification& n) { return n.object == op; });
    // The operation needs a thread other than this one, which is about to be blocked on purpose.
    platform::OperationQueue queue(1);
    queue.addOperation(op);

    // The main thread handles no event here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Sleeps instead of spinning, because a spin would deliver answers and empty the backlog. The
    // loop also ends at the deadline, so the check after it tells whether the calls really went
    // past the backlog.
    while (connection->callCount() <= backlog && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(connection->callCount(), backlog);
    // Leaves time for calls beyond the limit to show up; checked at once, the count could pass
    // merely because they hadn't been made yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Once the backlog is full, each request slot can still fetch one answer and then waits with
    // it. With a backlog of 10 and a width of 4, say, calls stop at 14 of the 30 IDs.
    EXPECT_LE(connection->callCount(), backlog + width);
    // The answers are there but undelivered, as the main thread has handled no event so far.
    EXPECT_EQ(recorder.count(kQVPayPalGetTransactionReceivedNotification), 0);

    // Spinning lets the main thread take the answers, which frees the waiting calls and lets the
    // rest of the IDs through.
    ASSERT_TRUE(spinUntil([&] { return op->isFinished(); }, 60000));
    queue.waitUntilAllOperationsAreFinished();
    // The operation may be finished while its last posts still wait for the main thread, so they
    // are delivered before the records are collected.
    drainMainThread();
    QStringList received;
    for (const auto& n : recorder.named(kQVPayPalGetTransactionReceivedNotification))
        received.append(n.userInfo.value(kQVTransactionKey).value<std::shared_ptr<PayPalPaymentTransactionType>>()
                            ->paymentInfo()
                            ->transactionID());
    // The numbers in the IDs are padded to four digits, so sorting as text gives the order in
    // which they were made: T0009 comes before T0010, where T9 would come after T10.
    received.sort();
    EXPECT_EQ(received, ids);
    EXPECT_TRUE(recorder.allOnMainThread());
    // The waiting neither lost a call nor repeated one: there is exactly one for each ID.
    EXPECT_EQ(connection->callCount(), ids.size());
}
