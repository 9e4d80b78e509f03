/*
 * Runs a PayPal transaction search against a scripted connection and checks the requests it sends,
 * the notifications it posts and the outcome it leaves. Test data flows from result() through
 * page() into runSearch(), which answers the n-th call with the n-th page and returns the
 * connection, operation and recorder together for inspection. Two tests build their own connection
 * instead, because they need an unset end date or an answer that never changes. Many expectations
 * follow from how the search moves its end date backwards from page to page, so the timestamps in
 * the pages and those in the requests have to be changed together.
 */
#include "sync/QVPayPalTransactionSearchOperation.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "sync/QVTransactionSearchPager.h"
#include "tests/support/sync/NotificationRecorder.h"
#include "tests/support/sync/OperationRunner.h"
#include "tests/support/sync/ScriptedPayPalConnection.h"

#include <gtest/gtest.h>

using namespace quorvel::test;

namespace {

// fromUtc gives an optional, dereferenced here because the date is fixed and valid. Together with
// kEnd this is a window of exactly one day, and the scripted timestamps lie inside it.
const BWDate kStart = *BWDate::fromUtc(2009, 6, 1, 0, 0, 0);
const BWDate kEnd = *BWDate::fromUtc(2009, 6, 2, 0, 0, 0);

QString result(const char* timestamp, const char* id)
{
    // The arguments are only viewed by QLatin1String, but arg() builds a new string, so callers
    // may pass pointers into temporaries.
    return QStringLiteral("<PaymentTransactions xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Timestamp>%1</Timestamp>"
                          "<Timezone>GMT</Timezone><Type>Payment</Type><TransactionID>%2</TransactionID>"
                          "<Status>Completed</Status><GrossAmount currencyID=\"EUR\">1.00</GrossAmount>"
                          "</PaymentTransactions>")
        .arg(QLatin1String(timestamp), QLatin1String(id));
}

// An empty results string makes a page without transactions, which is how most scripts here end a
// search. The ack and the errors are independent, so a Failure without any error can be built too.
QByteArray page(const QString& results, const char* ack = "Success", QList<std::pair<QString, QString>> errors = {})
{
    return payPalAnswer(QStringLiteral("TransactionSearchResponse"), QString::fromLatin1(ack), results, errors);
}

// Keeps all three objects alive after the run, so a test can still query them once runSearch() has
// returned.
struct Search {
    std::shared_ptr<ScriptedPayPalConnection> connection;
    std::shared_ptr<QVPayPalTransactionSearchOperation> operation;
    std::unique_ptr<NotificationRecorder> recorder;

    // The IDs of every posted result, in posting order.
    QStringList postedIDs() const
    {
        // Duplicates are kept on purpose: an ID posted twice shows up twice and fails the
        // comparison in the test.
        QStringList ids;
        for (const auto& n : recorder->named(kQVGetPayPalTransactionSearchResultsReceivedNotification)) {
            for (const auto& r : n.userInfo.value(kQVTransactionSearchResultsKey).value<QVSearchResultList>())
                ids.append(r->transactionID());
        }
        return ids;
    }
};

// Runs a search whose pages are the given answers, one per call; calls past the script get no data.
Search runSearch(QList<QByteArray> pages, std::function<void(QVPayPalTransactionSearchOperation&, int)> onCall = {},
                 const QString& password = QStringLiteral("pw"))
{
    Search s;
    // The connection has to exist before the operation, so its handler gets an empty slot that is
    // filled once the operation is made. The slot is weak so that the handler does not itself keep
    // the operation alive.
    auto weakOp = std::make_shared<std::weak_ptr<QVPayPalTransactionSearchOperation>>();
    // Shared rather than captured by value, so the handler can increment it without being mutable
    // and copies of the handler go on with the same count.
    auto calls = std::make_shared<int>(0);
    s.connection = std::make_shared<ScriptedPayPalConnection>(
        [pages, onCall, weakOp, calls](const BWGeneratedObject&) {
            const int call = (*calls)++;
            // Runs before the answer is handed back, so a callback can act on the operation while
            // that call is still in progress.
            if (onCall)
                onCall(*weakOp->lock(), call);
            // value() gives an empty QByteArray past the end of the list, where at() would assert.
            // A search that asks once too often therefore sees a failed call.
            return pages.value(call);
        },
        QStringLiteral("api_user"), password);
    s.operation = QVGenericPayPalOperation::operationWithConnector<QVPayPalTransactionSearchOperation>(
        s.connection, QStringLiteral("acct-1"));
    *weakOp = s.operation;
    s.operation->setStartDate(kStart);
    s.operation->setEndDate(kEnd);
    const auto op = s.operation;
    // Created before the run so that the first progress notification is caught too. The filter
    // accepts only notifications whose object is this operation, and its captured copy keeps the
    // operation alive along with the filter.
    s.recorder = std::make_unique<NotificationRecorder>(
        QStringList{kQVGenericPayPalOperationNotification_progressChanged,
                    kQVGetPayPalTransactionSearchResultsReceivedNotification},
        [op](const platform::Notification& n) { return n.object == op; });
    // ASSERT_TRUE cannot be used here, because it returns without a value and this function
    // returns a Search.
    EXPECT_TRUE(runToEnd(s.operation));
    return s;
}

// Lets a test compare IDs without depending on the order in which the operation lists them.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class QVPayPalTransactionSearchOperationTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so this object's lifetime spans exactly one
    // test.
    ScopedTestDefaults defaults;
};

TEST_F(QVPayPalTransactionSearchOperationTest, WalksPagesAndPostsOnlyNewResults)
{
    // B is repeated on the second page and the third page brings nothing new, which covers both
    // ways of moving the end date. The empty fourth page ends the search.
    const Search s = runSearch({
        page(result("2009-06-01T20:00:00Z", "A") + result("2009-06-01T18:00:00Z", "B")),
        page(result("2009-06-01T18:00:00Z", "B") + result("2009-06-01T10:00:00Z", "C")),
        page(result("2009-06-01T18:00:00Z", "B") + result("2009-06-01T10:00:00Z", "C")),
        page(QString()),
    });
    // Has to be an ASSERT, since the lines below index the requests up to 3.
    ASSERT_EQ(s.connection->callCount(), 4);
    const QStringList requests = s.connection->requests();
    EXPECT_TRUE(requests[0].contains(QStringLiteral("<StartDate>2009-06-01 00:00:00</StartDate>")));
    EXPECT_TRUE(requests[0].contains(QStringLiteral("<EndDate>2009-06-02 00:00:00</EndDate>")));
    EXPECT_TRUE(requests[0].contains(QStringLiteral("<TransactionClass>All</TransactionClass>")));
    // Back to the oldest result, then 300 s later because the page brought new IDs.
    EXPECT_TRUE(requests[1].contains(QStringLiteral("<EndDate>2009-06-01 18:05:00</EndDate>")));
    EXPECT_TRUE(requests[2].contains(QStringLiteral("<EndDate>2009-06-01 10:05:00</EndDate>")));
    // A page of known IDs moves the end date without the step.
    EXPECT_TRUE(requests[3].contains(QStringLiteral("<EndDate>2009-06-01 10:00:00</EndDate>")));

    EXPECT_EQ(s.postedIDs(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // Each of the four pages posts progress, but results follow only for the two pages with new
    // IDs: A and B on the first, C on the second.
    EXPECT_EQ(s.recorder->names(),
              (QStringList{kQVGenericPayPalOperationNotification_progressChanged,
                           kQVGetPayPalTransactionSearchResultsReceivedNotification,
                           kQVGenericPayPalOperationNotification_progressChanged,
                           kQVGetPayPalTransactionSearchResultsReceivedNotification,
                           kQVGenericPayPalOperationNotification_progressChanged,
                           kQVGenericPayPalOperationNotification_progressChanged}));
    EXPECT_TRUE(s.recorder->allOnMainThread());
    EXPECT_TRUE(s.operation->completedSuccessfully());
    EXPECT_EQ(sorted(s.operation->transactionIDs().value()),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // This is the end date of the fourth and last request, not the kEnd the search was given.
    EXPECT_EQ(s.operation->lastUsedEndDate(), BWDate::fromUtc(2009, 6, 1, 10, 0, 0));
}

TEST_F(QVPayPalTransactionSearchOperationTest, HowASearchEnds)
{
    // One row is one search with a single answer. The envelope and the failure reason are separate
    // columns because a search can fail with a reason but without an envelope, as when no answer
    // arrives.
    struct Case {
        const char* what;
        QByteArray answer;
        bool success;
        const char* envelopeCode; // nullptr: no envelope
        const char* logLine;
        const char* failureReason; // what the user is told; nullptr: nothing failed
    };
    const char* unreadable = "PayPal's answer could not be read";
    const Case cases[] = {
        {"empty page Success", page(QString()), true, nullptr, nullptr, nullptr},
        {"empty page 11002", page(QString(), "Failure", {{QStringLiteral("11002"), QStringLiteral("too many")}}), true,
         nullptr, "ignoring PayPal error 11002", nullptr},
        {"empty page 10002", page(QString(), "Failure", {{QStringLiteral("10002"), QStringLiteral("refused")}}), false,
         "10002", nullptr, "PayPal refused the request: short 10002"},
        {"empty page 10007", page(QString(), "Failure", {{QStringLiteral("10007"), QStringLiteral("denied")}}), false,
         "10007", nullptr, "PayPal refused the request: short 10007"},
        {"empty page Failure without errors", page(QString(), "Failure"), false, nullptr, nullptr,
         "PayPal refused the request"},
        {"no answer", QByteArray(), false, nullptr, "could not get a response for request: \n",
         "PayPal could not be reached"},
        {"cut off", page(result("2009-06-01T20:00:00Z", "A")).left(200), false, nullptr, nullptr, unreadable},
        {"fault", soapFault(), false, nullptr, nullptr, unreadable},
        {"another call's answer", payPalAnswer(QStringLiteral("GetBalanceResponse"), QStringLiteral("Success")), false,
         nullptr, nullptr, unreadable},
        {"deeply nested", soapAnswer(QStringLiteral("<a>").repeated(5000)), false, nullptr, nullptr, unreadable},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each case has its own capture and a line logged by an
        // earlier case cannot satisfy a later one.
        platform::LogCapture log;
        const Search s = runSearch({c.answer});
        // One call in every case: an empty page ends the search, and a failed call is not
        // repeated.
        EXPECT_EQ(s.connection->callCount(), 1) << c.what;
        EXPECT_EQ(s.operation->completedSuccessfully(), c.success) << c.what;
        // Even a failed search leaves a list, here an empty one. The ASSERT protects the
        // dereference on the next line.
        ASSERT_TRUE(s.operation->transactionIDs()) << c.what;
        EXPECT_TRUE(s.operation->transactionIDs()->isEmpty()) << c.what;
        EXPECT_EQ(s.operation->errorEnvelope().has_value(), c.envelopeCode != nullptr) << c.what;
        if (c.envelopeCode) {
            EXPECT_TRUE(s.operation->errorEnvelope()->hasErrorWithCode(QLatin1String(c.envelopeCode)));
            EXPECT_EQ(s.operation->errorEnvelope()->operation(), QStringLiteral("Searching for PayPal Transactions"));
        }
        if (c.logLine) {
            EXPECT_TRUE(log.contains(QLatin1String(c.logLine))) << c.what;
        }
        const std::optional<QVDownloadFailure> failure = s.operation->downloadFailure();
        // fromUtf8 turns nullptr into a null QString, which equals the QString() used when there
        // is no failure, so rows without a reason need no branch.
        EXPECT_EQ(failure ? failure->reason() : QString(), QString::fromUtf8(c.failureReason)) << c.what;
    }
}

TEST_F(QVPayPalTransactionSearchOperationTest, FailedPageKeepsTheIDsFoundSoFar)
{
    // The empty second answer stands for a call that got no data. It fails the search, yet A from
    // the first page stays in the list.
    const Search s = runSearch({page(result("2009-06-01T20:00:00Z", "A")), QByteArray()});
    EXPECT_FALSE(s.operation->completedSuccessfully());
    EXPECT_EQ(s.operation->transactionIDs(), QStringList{QStringLiteral("A")});
}

TEST_F(QVPayPalTransactionSearchOperationTest, UnreadableAnswersAreLoggedMaskedOnlyWhenAsked)
{
    const QByteArray garbage = QByteArrayLiteral("<html>502 Bad Gateway</html>");
    {
        // The inner scope ends this capture before the second run starts. This run must come
        // first, while the setting has not been turned on.
        platform::LogCapture log;
        runSearch({garbage});
        EXPECT_FALSE(log.contains(QStringLiteral("failed request: ")));
    }
    platform::UserDefaults::standardUserDefaults().setBool(QStringLiteral("logFailedOperations"), true);
    platform::LogCapture log;
    runSearch({garbage});
    QString request;
    for (const QString& line : log.lines()) {
        if (line.contains(QStringLiteral("failed request: ")))
            request = line;
    }
    ASSERT_FALSE(request.isEmpty());
    EXPECT_TRUE(request.contains(QStringLiteral("api_user")));
    // The opening tag is matched without its closing bracket, so attributes on it do not matter.
    // The dots before the end tag show that the value was masked rather than the element dropped.
    EXPECT_TRUE(request.contains(QStringLiteral("<Password")) && request.contains(QStringLiteral("...</Password>")));
    EXPECT_FALSE(request.contains(QStringLiteral("pw<"))) << request.toStdString();
    // The request has to fit on one log line, or the search by prefix above would find only its
    // beginning.
    EXPECT_FALSE(request.contains(QLatin1Char('\n')));
    EXPECT_TRUE(log.contains(QStringLiteral("failed response: <html>502 Bad Gateway</html>")));
}

TEST_F(QVPayPalTransactionSearchOperationTest, CancellationBetweenPagesLeavesNoOutcome)
{
    const Search s = runSearch(
        {page(result("2009-06-01T20:00:00Z", "A")), page(result("2009-06-01T19:00:00Z", "B")),
         page(result("2009-06-01T18:00:00Z", "C"))},
        [](QVPayPalTransactionSearchOperation& op, int call) {
            // Calls count from 0, so this cancels during the second call. The page with B is still
            // returned, but B is not posted and the third page is never requested.
            if (call == 1)
                op.cancel();
        });
    EXPECT_EQ(s.connection->callCount(), 2);
    EXPECT_EQ(s.postedIDs(), QStringList{QStringLiteral("A")});
    // A cancelled search has no list at all, although A was already posted. This differs from a
    // failed search, which keeps what it found.
    EXPECT_FALSE(s.operation->transactionIDs());
    EXPECT_FALSE(s.operation->completedSuccessfully());
}

TEST_F(QVPayPalTransactionSearchOperationTest, MissingCredentialsStopBeforeTheCall)
{
    platform::LogCapture log;
    const Search s = runSearch({page(result("2009-06-01T20:00:00Z", "A"))}, {}, QString());
    EXPECT_EQ(s.connection->callCount(), 0);
    // The list stays unset because the search never started, whereas a call that was made and
    // failed leaves an empty list.
    EXPECT_FALSE(s.operation->transactionIDs());
    EXPECT_TRUE(log.contains(QStringLiteral("no password and/or no username for connector")));
}

TEST_F(QVPayPalTransactionSearchOperationTest, NoEndDateMeansNow)
{
    auto connection = std::make_shared<ScriptedPayPalConnection>([](const BWGeneratedObject&) { return page(QString()); });
    auto op = QVGenericPayPalOperation::operationWithConnector<QVPayPalTransactionSearchOperation>(connection,
                                                                                                  QStringLiteral("a"));
    op->setStartDate(kStart);
    // Taken before the run, as the operation fills in its end date while running. The check is
    // "not earlier" rather than equal because the clock may tick in between.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(runToEnd(op));
    ASSERT_TRUE(op->endDate());
    EXPECT_GE(op->endDate()->seconds(), before);
    // The only page is empty, so the end date is never moved and the last one used is still the
    // one filled in.
    EXPECT_EQ(op->lastUsedEndDate(), op->endDate());
}

TEST_F(QVPayPalTransactionSearchOperationTest, ACutPageInOneSecondIsAskedAgainPerClassThenBelowIt)
{
    // A page with this warning is cut short. As all its results share one second, moving the end
    // date back to the oldest result could not reach the rest of that second.
    const auto warning = QList<std::pair<QString, QString>>{{QStringLiteral("11002"), QStringLiteral("truncated")}};
    const QString crowded = result("2009-06-01T12:00:00Z", "A") + result("2009-06-01T12:00:00Z", "B") +
                            result("2009-06-01T12:00:00Z", "C");
    QList<QByteArray> pages{page(crowded, "SuccessWithWarning", warning)};
    const qsizetype classes = QVTransactionSearchPager::splitClasses().size();
    // One answer per split class, in the order the classes are asked. The script needs at least
    // two classes, as D appears only in the second one.
    for (qsizetype i = 0; i < classes; ++i) {
        // The second class lists one more of that second, and is cut too.
        pages.append(i == 1 ? page(result("2009-06-01T12:00:00Z", "D") + result("2009-06-01T12:00:00Z", "A"),
                                   "SuccessWithWarning", warning)
                            : page(QString()));
    }
    pages.append(page(result("2009-06-01T08:00:00Z", "E")));
    pages.append(page(QString()));
    const Search s = runSearch(pages);

    // One cut page, one call per class, then the page with E and the empty page: 1 + classes + 2.
    ASSERT_EQ(s.connection->callCount(), classes + 3);
    const QStringList requests = s.connection->requests();
    for (qsizetype i = 1; i <= classes; ++i) {
        EXPECT_TRUE(requests[i].contains(QStringLiteral("<StartDate>2009-06-01 12:00:00</StartDate>")));
        EXPECT_TRUE(requests[i].contains(QStringLiteral("<EndDate>2009-06-01 12:00:00</EndDate>")));
        EXPECT_TRUE(requests[i].contains(QStringLiteral("<TransactionClass>%1</TransactionClass>")
                                             .arg(QVTransactionSearchPager::splitClasses().at(i - 1))));
    }
    // Below the second, never back above it.
    EXPECT_TRUE(requests[classes + 1].contains(QStringLiteral("<StartDate>2009-06-01 00:00:00</StartDate>")));
    // One second before the crowded one, without the 300 s step, which would lead back into it.
    // The step applies again afterwards: E at 08:00:00 gives 08:05:00 in the next request.
    EXPECT_TRUE(requests[classes + 1].contains(QStringLiteral("<EndDate>2009-06-01 11:59:59</EndDate>")));
    EXPECT_TRUE(requests[classes + 1].contains(QStringLiteral("<TransactionClass>All</TransactionClass>")));
    EXPECT_TRUE(requests[classes + 2].contains(QStringLiteral("<EndDate>2009-06-01 08:05:00</EndDate>")));

    EXPECT_EQ(s.postedIDs(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                          QStringLiteral("D"), QStringLiteral("E")}));
    // The search counts as successful and still reports a download failure, so checking success
    // alone would miss the second that could not be listed in full.
    EXPECT_TRUE(s.operation->completedSuccessfully());
    const std::vector<QVUnreachedSecond> unreached = s.operation->unreachedSeconds();
    ASSERT_EQ(unreached.size(), 1u);
    EXPECT_EQ(unreached.front().second, *BWDate::fromUtc(2009, 6, 1, 12, 0, 0));
    // Distinct IDs are counted over all requests for that second: A, B and C from the first page
    // plus D from the second class. The repeated A adds nothing.
    EXPECT_EQ(unreached.front().listed, 4);
    const std::optional<QVDownloadFailure> failure = s.operation->downloadFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, QVDownloadFailure::ofUnreachedSecond(unreached.front().second.microseconds, 4));
}

TEST_F(QVPayPalTransactionSearchOperationTest, TheSameFullPageAgainEndsTheSearchAsFailedWithoutLoopingOrLosingIt)
{
    QString full;
    for (int i = 0; i < 100; ++i) {
        const QByteArray id = "T" + QByteArray::number(i);
        // Two results share each minute: T0 and T1 are at 20:59, T98 and T99 at 20:10. The oldest
        // result is thus well inside the window.
        full += result(QStringLiteral("2009-06-01T20:%1:00Z").arg(59 - i / 2, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                       id.constData());
    }
    // Whatever is asked.
    auto connection = std::make_shared<ScriptedPayPalConnection>([&](const BWGeneratedObject&) { return page(full); });
    auto op = QVGenericPayPalOperation::operationWithConnector<QVPayPalTransactionSearchOperation>(connection,
                                                                                                  QStringLiteral("a"));
    op->setStartDate(kStart);
    op->setEndDate(kEnd);
    ASSERT_TRUE(runToEnd(op));
    // By the stepping seen in the first test, the end date could go to 20:15 and then, with no new
    // IDs, to 20:10. After that the same page cannot move it any further, so three calls are
    // enough to notice.
    EXPECT_LE(connection->callCount(), 3);
    EXPECT_FALSE(op->completedSuccessfully());
    // All 100 IDs survive the failure, each counted once however often the page came back.
    EXPECT_EQ(op->transactionIDs().value_or(QStringList()).size(), 100);
    const std::optional<QVDownloadFailure> failure = op->downloadFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, QVDownloadFailure::Kind::PagesRepeated);
}
