/*
 * Runs the balance operation against a scripted connection and checks which notifications, log
 * lines and progress values come out of accepted, refused, unusable and cancelled calls.
 * runBalance ties the parts together: the connection answers from a lambda, the operation is made
 * with that connection, and the recorder is attached before the run starts. GetPalDetails gets the
 * same good answer in each run, so a test varies just the GetBalance answer, the password or what
 * happens during the call.
 */
#include "sync/QVGetPayPalBalanceOperation.h"

#include "platform/Log.h"
#include "tests/support/sync/NotificationRecorder.h"
#include "tests/support/sync/OperationRunner.h"
#include "tests/support/sync/ScriptedPayPalConnection.h"

#include <gtest/gtest.h>

using namespace quorvel::test;

namespace {

// The balance and its time stamp are separate pieces so that a test can send one without the
// other.
const QString kBalance = QStringLiteral("<Balance xmlns=\"urn:ebay:apis:eBLBaseComponents\" currencyID=\"EUR\">12.34</Balance>");
const QString kTimeStamp = QStringLiteral("<BalanceTimeStamp xmlns=\"urn:ebay:apis:eBLBaseComponents\">2009-06-01T11:59:00Z</BalanceTimeStamp>");
const QByteArray kPalDetails = payPalAnswer(QStringLiteral("GetPalDetailsResponse"), QStringLiteral("Success"),
                                            QStringLiteral("<Pal>PAL123</Pal><Locale>de_DE</Locale>"));

// Hands the parts back together, so the checks can still question the connection, the operation
// and the recorder after the run has ended.
struct BalanceRun {
    std::shared_ptr<ScriptedPayPalConnection> connection;
    std::shared_ptr<QVGetPayPalBalanceOperation> operation;
    std::unique_ptr<NotificationRecorder> recorder;
};

// Runs a balance operation whose GetBalance call gets balanceAnswer.
BalanceRun runBalance(const QByteArray& balanceAnswer, const QString& password = QStringLiteral("pw"),
               std::function<void(QVGetPayPalBalanceOperation&)> duringCall = {})
{
    BalanceRun run;
    // The connection must exist before the operation that takes it, yet its lambda needs the
    // operation. The shared slot is filled in once both exist; it holds a weak pointer, so the
    // lambda doesn't keep the operation alive through its own connection.
    auto weakOp = std::make_shared<std::weak_ptr<QVGetPayPalBalanceOperation>>();
    run.connection = std::make_shared<ScriptedPayPalConnection>(
        [weakOp, balanceAnswer, duringCall](const BWGeneratedObject& request) {
            // Calls are told apart by request type and not by order, so any other request gets
            // balanceAnswer.
            if (request.typeInfo().isSubtypeOf(PayPalGetPalDetailsRequestType::staticType()))
                return kPalDetails;
            // Runs before the answer is returned, so the operation meets its effect while the call
            // is still under way.
            if (duringCall)
                duringCall(*weakOp->lock());
            return balanceAnswer;
        },
        QStringLiteral("api_user"), password);
    run.operation = QVGenericPayPalOperation::operationWithConnector<QVGetPayPalBalanceOperation>(run.connection,
                                                                                                QStringLiteral("acct-1"));
    *weakOp = run.operation;
    const auto op = run.operation;
    // The recorder has to exist before runToEnd, or the first posts would be missed. Comparing the
    // object keeps posts of other operations out.
    run.recorder = std::make_unique<NotificationRecorder>(
        QStringList{kQVGetPayPalBalanceReceivedNotification, kQVDetectedCredetialProblemsNotification},
        [op](const platform::Notification& n) { return n.object == op; });
    EXPECT_TRUE(runToEnd(run.operation));
    return run;
}

} // namespace

class QVGetPayPalBalanceOperationTest : public ::testing::Test {
protected:
    ScopedTestDefaults defaults;
};

TEST_F(QVGetPayPalBalanceOperationTest, AcceptedAnswersPostTheBalanceAndKeepThePalID)
{
    struct Case {
        const char* ack;
        QList<std::pair<QString, QString>> errors;
    };
    // The ack alone doesn't decide. "Failure" with 10001 still posts the balance because the
    // answer carries both the balance and its time stamp; the next test adds 10002 to the same
    // content and gets none.
    const Case cases[] = {{"Success", {}}, {"SuccessWithWarning", {{QStringLiteral("11607"), QStringLiteral("Duplicate")}}},
                          {"Failure", {{QStringLiteral("10001"), QStringLiteral("Internal Error")}}}};
    for (const Case& c : cases) {
        const BalanceRun run = runBalance(payPalAnswer(QStringLiteral("GetBalanceResponse"), QString::fromLatin1(c.ack),
                                                kBalance + kTimeStamp, c.errors));
        ASSERT_EQ(run.recorder->names(), QStringList{kQVGetPayPalBalanceReceivedNotification}) << c.ack;
        const auto posted = run.recorder->recorded()[0].notification.userInfo.value(kQVBalanceKey)
                                .value<std::shared_ptr<PayPalGetBalanceResponseType>>();
        ASSERT_TRUE(posted);
        // Compares pointers: the notification carries the very response the operation keeps, not a
        // copy.
        EXPECT_EQ(posted, run.operation->response());
        EXPECT_EQ(posted->balance()->contents(), QStringLiteral("12.34"));
        EXPECT_EQ(run.operation->palID(), QStringLiteral("PAL123"));
        EXPECT_EQ(run.operation->localeID(), QStringLiteral("de_DE"));
        EXPECT_EQ(run.operation->progress(), 1.0);
        EXPECT_TRUE(run.recorder->allOnMainThread());
        // ReturnAllCurrencies is sent.
        EXPECT_TRUE(run.connection->requests().value(0).contains(QStringLiteral("<ReturnAllCurrencies>1</ReturnAllCurrencies>")))
            << run.connection->requests().value(0).toStdString();
    }
}

TEST_F(QVGetPayPalBalanceOperationTest, RefusedCredentialsAreReportedOnceAndLogged)
{
    platform::LogCapture log;
    // The answer holds a complete balance, so only the error codes can be the reason that it isn't
    // posted. With two errors in it, the single expected name also shows that the report isn't
    // repeated for each error.
    const BalanceRun run = runBalance(payPalAnswer(QStringLiteral("GetBalanceResponse"), QStringLiteral("Failure"),
                                            kBalance + kTimeStamp,
                                            {{QStringLiteral("10002"), QStringLiteral("Security header is not valid")},
                                             {QStringLiteral("10001"), QStringLiteral("Internal Error")}}));
    EXPECT_EQ(run.recorder->names(), QStringList{kQVDetectedCredetialProblemsNotification});
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Wrong credentials? QVGetPayPalBalanceOperation ERROR: [10002] Security header is not valid (short 10002)")));
    EXPECT_TRUE(log.contains(QStringLiteral("QVGetPayPalBalanceOperation ERROR: [10001] Internal Error (short 10001)")));
    // The "Wrong credentials?" prefix is chosen for each error by itself: 10002 gets it, 10001 in
    // the same answer is logged without it.
    EXPECT_FALSE(log.contains(QStringLiteral("Wrong credentials? QVGetPayPalBalanceOperation ERROR: [10001]")));
    // The pal details are still asked for.
    EXPECT_EQ(run.connection->callCount(), 2);
    EXPECT_EQ(run.operation->palID(), QStringLiteral("PAL123"));
}

TEST_F(QVGetPayPalBalanceOperationTest, AnswersWithoutABalancePostNothing)
{
    struct Case {
        const char* what;
        QByteArray answer;
    };
    // Each answer fails at a different point. The first is accepted but lacks the time stamp, and
    // the last is well formed with a full balance but has the type of another response.
    const Case cases[] = {
        {"no time stamp", payPalAnswer(QStringLiteral("GetBalanceResponse"), QStringLiteral("Success"), kBalance)},
        {"no answer", QByteArray()},
        {"not XML", QByteArrayLiteral("<html>Bad gateway")},
        {"fault", soapFault()},
        {"another call's answer", payPalAnswer(QStringLiteral("MassPayResponse"), QStringLiteral("Success"), kBalance + kTimeStamp)},
    };
    for (const Case& c : cases) {
        const BalanceRun run = runBalance(c.answer);
        EXPECT_TRUE(run.recorder->recorded().empty()) << c.what;
        // A useless answer still brings the progress to its end, unlike a cancellation, which
        // leaves it at 0.0.
        EXPECT_EQ(run.operation->progress(), 1.0) << c.what;
    }
}

TEST_F(QVGetPayPalBalanceOperationTest, MissingPasswordReportsCredentialsWithoutACall)
{
    platform::LogCapture log;
    // The null password stops the operation before its first call, so the empty answer is never
    // asked for.
    const BalanceRun run = runBalance(QByteArray(), QString());
    EXPECT_EQ(run.recorder->names(), QStringList{kQVDetectedCredetialProblemsNotification});
    EXPECT_EQ(run.connection->callCount(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("no password and/or no username for connector")));
}

TEST_F(QVGetPayPalBalanceOperationTest, CancelledDuringTheCallPostsNothingMore)
{
    // The answer itself would be accepted, so the silence can come only from the cancellation made
    // inside the first call.
    const BalanceRun run = runBalance(payPalAnswer(QStringLiteral("GetBalanceResponse"), QStringLiteral("Success"), kBalance + kTimeStamp),
                               QStringLiteral("pw"), [](QVGetPayPalBalanceOperation& op) { op.cancel(); });
    EXPECT_TRUE(run.recorder->recorded().empty());
    EXPECT_EQ(run.connection->callCount(), 1); // no GetPalDetails after the cancellation
    EXPECT_EQ(run.operation->progress(), 0.0);
}
