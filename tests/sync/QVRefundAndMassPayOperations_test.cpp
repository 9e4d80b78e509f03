/*
 * Runs refunds and mass payments against scripted answers and checks the requests they build, the
 * notifications they post and the errors they log. The helpers refund() and massPay() set up an
 * operation, a scripted connection turns its request into raw answer bytes, and runToEnd() takes
 * it to its end. A recorder tied to that one operation has to exist before the run, since it
 * collects outcomes as they are posted. Tests that look only at texts or requests pass a null
 * connection and never run the operation. Both outcome tests share one list of unusable answers,
 * each of which must end in a failure without a response.
 */
#include "sync/QVPayPalMassPayOperation.h"
#include "sync/QVPayPalRefundTransactionOperation.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "soap/BWXMLWriter.h"
#include "tests/support/sync/NotificationRecorder.h"
#include "tests/support/sync/OperationRunner.h"
#include "tests/support/sync/ScriptedPayPalConnection.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

using namespace quorvel::test;

namespace {

const QByteArray kRefundSuccess = payPalAnswer(QStringLiteral("RefundTransactionResponse"), QStringLiteral("Success"),
                                               QStringLiteral("<RefundTransactionID>R1</RefundTransactionID>"));
const QByteArray kMassPaySuccess = payPalAnswer(QStringLiteral("MassPayResponse"), QStringLiteral("Success"));

// What every answer that is not a usable answer of the call looks like.
struct BadAnswer {
    const char* what;
    QByteArray data;
};
// Each entry fails in a different place. QByteArrayLiteral takes the length from the literal, so
// the leading zero byte does not end the data. The other call's answer is well formed and says
// Success, so an operation that looked only at that word would wrongly accept it. The nested
// elements are opened 20000 deep and never closed.
std::vector<BadAnswer> badAnswers()
{
    return {
        {"no answer", QByteArray()},
        {"not XML", QByteArrayLiteral("\x00\x01garbage")},
        {"cut off", kRefundSuccess.left(kRefundSuccess.size() / 2)},
        {"fault", soapFault()},
        {"another call's answer", payPalAnswer(QStringLiteral("GetBalanceResponse"), QStringLiteral("Success"))},
        {"hostile nesting", soapAnswer(QStringLiteral("<x>").repeated(20000))},
    };
}

template <class Op>
std::unique_ptr<NotificationRecorder> recorderFor(const std::shared_ptr<Op>& op, const QStringList& names)
{
    // Notifications of other operations are filtered out by comparing the object. The filter holds
    // its own shared pointer, so the operation lives at least as long as its recorder.
    return std::make_unique<NotificationRecorder>(names, [op](const platform::Notification& n) { return n.object == op; });
}

// A partial refund of 5 EUR that tests adjust as needed. The ampersand in the memo is there to
// show that the text is escaped in the XML.
std::shared_ptr<QVPayPalRefundTransactionOperation> refund(std::shared_ptr<QVPayPalConnection> connection)
{
    auto op = QVGenericPayPalOperation::operationWithConnector<QVPayPalRefundTransactionOperation>(std::move(connection),
                                                                                                  QStringLiteral("acct"));
    op->setTransactionID(QStringLiteral("8XY12345AB6789012"));
    op->setDoFullRefund(false);
    op->setRefundAmount(5);
    op->setCurrencyID(QStringLiteral("EUR"));
    op->setMemo(QStringLiteral("Sorry & thanks"));
    return op;
}

std::shared_ptr<QVPayPalMassPayOperation> massPay(std::shared_ptr<QVPayPalConnection> connection)
{
    auto op = QVGenericPayPalOperation::operationWithConnector<QVPayPalMassPayOperation>(std::move(connection),
                                                                                        QStringLiteral("acct"));
    // The info object is shared with the operation, so what is set on it here, or later by a test,
    // goes into the request.
    auto info = op->massPayInfo();
    info->setAmount(12.5);
    info->setCurrencyID(QStringLiteral("EUR"));
    info->setSubject(QStringLiteral("Your payment"));
    info->setMessage(QStringLiteral("Thanks"));
    info->setReceiverEmails({QStringLiteral("a@example.com"), QStringLiteral("b@example.com")});
    return op;
}

// Both outcomes are recorded, so that comparing the list of names also catches a wrong, missing or
// second notification.
const QStringList kRefundOutcomes{kQVRefundTransactionSuccessNotification, kQVRefundTransactionFailNotification};
const QStringList kMassPayOutcomes{kQVMassPaySuccessNotification, kQVMassPayFailNotification};

} // namespace

class QVRefundAndMassPayTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so this is set up before the test body and
    // torn down after it.
    ScopedTestDefaults defaults;
};

TEST_F(QVRefundAndMassPayTest, RefundAmountTexts)
{
    // Six characters at least, padded with blanks; the currency's own decimals, none for the
    // currencies PayPal takes only whole amounts in, as the mass payment sends them too.
    struct Case {
        const char* currency;
        double amount;
        const char* refundSent;
        const char* massPaySent;
    };
    // "5.00" has four characters and gets two blanks in front; "123456.78" has nine and is sent
    // whole, so six is a minimum and not a limit. JPY, HUF and TWD have no decimals, so 5 JPY is a
    // single digit behind five blanks.
    const Case cases[] = {
        {"EUR", 5, "  5.00", "5.00"},
        {"EUR", 1234.5, "1234.50", "1234.50"},
        {"EUR", 7.5, "  7.50", "7.50"},
        {"USD", 1000, "1000.00", "1000.00"},
        {"USD", 0.01, "  0.01", "0.01"},
        {"GBP", 123456.78, "123456.78", "123456.78"},
        {"JPY", 1500, "  1500", "1500"},
        {"JPY", 5, "     5", "5"},
        {"JPY", 123456, "123456", "123456"},
        {"JPY", 1234567, "1234567", "1234567"},
        {"HUF", 1500, "  1500", "1500"},
        {"HUF", 250000, "250000", "250000"},
        {"TWD", 1500, "  1500", "1500"},
        {"TWD", 30, "    30", "30"},
    };
    for (const Case& c : cases) {
        const QString currency = QString::fromLatin1(c.currency);
        SCOPED_TRACE(testing::Message() << c.currency << " " << c.amount);
        EXPECT_EQ(QVPayPalRefundTransactionOperation::amountText(c.amount, currency), QString::fromLatin1(c.refundSent));
        // The same number without the padding, which only the refund adds.
        EXPECT_EQ(QVPayPalMassPayOperation::amountText(c.amount, currency), QString::fromLatin1(c.massPaySent));

        auto op = refund(std::shared_ptr<QVPayPalConnection>());
        op->setCurrencyID(currency);
        op->setRefundAmount(c.amount);
        // Checks the written XML as well as amountText(), because the leading blanks must survive
        // the writer. The text is matched exactly, including the blank the writer puts before the
        // closing bracket.
        const QString request = bw::xml::xmlRequest(*op->refundRequest());
        const QString amount =
            QStringLiteral("<Amount currencyID=\"%1\" >%2</Amount>").arg(currency, QString::fromLatin1(c.refundSent));
        EXPECT_TRUE(request.contains(amount)) << request.toStdString();
    }

    auto op = refund(std::shared_ptr<QVPayPalConnection>());
    const QString partial = bw::xml::xmlRequest(*op->refundRequest());
    EXPECT_TRUE(partial.contains(QStringLiteral("<RefundType>Partial</RefundType>")));
    EXPECT_TRUE(partial.contains(QStringLiteral("<Amount currencyID=\"EUR\" >  5.00</Amount>"))) << partial.toStdString();
    EXPECT_TRUE(partial.contains(QStringLiteral("<Memo>Sorry &amp; thanks</Memo>")));
    // The amount of 5 is still set, but a full refund must not send it: no Amount element may
    // appear at all.
    op->setDoFullRefund(true);
    const QString full = bw::xml::xmlRequest(*op->refundRequest());
    EXPECT_TRUE(full.contains(QStringLiteral("<RefundType>Full</RefundType>")));
    EXPECT_FALSE(full.contains(QStringLiteral("Amount")));
}

TEST_F(QVRefundAndMassPayTest, RefundOutcomes)
{
    struct Case {
        const char* what;
        QByteArray answer;
        QString outcome;
        // Tells an answer that was read but reports an error from one that could not be read. Both
        // fail, but only the first has a response to pass on.
        bool hasResponse;
    };
    std::vector<Case> cases{
        {"success", kRefundSuccess, kQVRefundTransactionSuccessNotification, true},
        {"warning without errors", payPalAnswer(QStringLiteral("RefundTransactionResponse"), QStringLiteral("SuccessWithWarning")),
         kQVRefundTransactionSuccessNotification, true},
        {"refused credentials",
         payPalAnswer(QStringLiteral("RefundTransactionResponse"), QStringLiteral("Failure"), {},
                      {{QStringLiteral("10002"), QStringLiteral("Security header is not valid")}}),
         kQVRefundTransactionFailNotification, true},
        {"other error",
         payPalAnswer(QStringLiteral("RefundTransactionResponse"), QStringLiteral("Failure"), {},
                      {{QStringLiteral("10009"), QStringLiteral("The partial refund amount must be less")}}),
         kQVRefundTransactionFailNotification, true},
    };
    for (const BadAnswer& bad : badAnswers())
        cases.push_back({bad.what, bad.data, kQVRefundTransactionFailNotification, false});
    for (const Case& c : cases) {
        // The answer is captured by reference, which works because the operation runs to its end
        // within this turn of the loop.
        auto connection = std::make_shared<ScriptedPayPalConnection>([&](const BWGeneratedObject&) { return c.answer; });
        auto op = refund(connection);
        auto recorder = recorderFor(op, kRefundOutcomes);
        ASSERT_TRUE(runToEnd(op));
        // Compares with a list of one, so exactly one outcome was posted. It has to be an ASSERT,
        // since the next line reads the first entry.
        ASSERT_EQ(recorder->names(), QStringList{c.outcome}) << c.what;
        const QVariantMap info = recorder->recorded()[0].notification.userInfo;
        EXPECT_EQ(info.contains(kQVResponseKey), c.hasResponse) << c.what;
        if (c.hasResponse) {
            // Shared pointers compare by address: the notification carries the operation's own
            // response object and not a copy.
            EXPECT_EQ(info.value(kQVResponseKey).value<std::shared_ptr<PayPalRefundTransactionResponseType>>(), op->response());
        }
        // A failed refund is finished too, so its progress must also reach 1.0.
        EXPECT_EQ(op->progress(), 1.0) << c.what;
    }
}

TEST_F(QVRefundAndMassPayTest, RefundLogsErrorsWithTheCredentialHint)
{
    // Has to exist before the operation runs, since it is what the log line is later looked up in.
    platform::LogCapture log;
    auto connection = std::make_shared<ScriptedPayPalConnection>([](const BWGeneratedObject&) {
        return payPalAnswer(QStringLiteral("RefundTransactionResponse"), QStringLiteral("Failure"), {},
                            {{QStringLiteral("10002"), QStringLiteral("Security header is not valid")}});
    });
    ASSERT_TRUE(runToEnd(refund(connection)));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Wrong credentials? QVPayPalRefundTransactionOperation ERROR: [10002] Security header is not valid (short 10002)")));
}

TEST_F(QVRefundAndMassPayTest, CancelledAfterTheCallPostsNothing)
{
    // Declared before the connection because the script refers to it, but assigned only
    // afterwards. The script first runs in runToEnd(), when the pointer is set.
    std::shared_ptr<QVPayPalRefundTransactionOperation> refundOp;
    auto refundConnection = std::make_shared<ScriptedPayPalConnection>([&](const BWGeneratedObject&) {
        // Cancels while the call is under way and still returns a success, so the operation has to
        // notice the cancellation after the answer has arrived.
        refundOp->cancel();
        return kRefundSuccess;
    });
    refundOp = refund(refundConnection);
    auto refundRecorder = recorderFor(refundOp, kRefundOutcomes);
    // A cancelled operation still has to reach its end; it only keeps quiet about the outcome.
    ASSERT_TRUE(runToEnd(refundOp));
    EXPECT_TRUE(refundRecorder->recorded().empty());

    std::shared_ptr<QVPayPalMassPayOperation> payOp;
    auto payConnection = std::make_shared<ScriptedPayPalConnection>([&](const BWGeneratedObject&) {
        payOp->cancel();
        return kMassPaySuccess;
    });
    payOp = massPay(payConnection);
    auto payRecorder = recorderFor(payOp, kMassPayOutcomes);
    ASSERT_TRUE(runToEnd(payOp));
    EXPECT_TRUE(payRecorder->recorded().empty());
    refundOp.reset();
    payOp.reset();
}

TEST_F(QVRefundAndMassPayTest, MassPayRequestItems)
{
    auto op = massPay(std::shared_ptr<QVPayPalConnection>());
    op->massPayInfo()->setAmount(1000);
    op->massPayInfo()->setCurrencyID(QStringLiteral("JPY"));
    // The list is changed in place, so this third address joins the two from massPay() and the
    // request must have three items.
    op->massPayInfo()->receiverEmails().append(QStringLiteral("c@example.com"));
    const auto request = op->massPayRequest();
    ASSERT_EQ(request->massPayItems().size(), 3);
    // As a set it drops duplicates, so three entries at the end prove that each item got an ID of
    // its own.
    QSet<QString> uniqueIDs;
    for (const auto& item : request->massPayItems()) {
        EXPECT_EQ(item->amount()->contents(), QStringLiteral("1000"));
        EXPECT_EQ(item->amount()->currencyID(), QStringLiteral("JPY"));
        EXPECT_EQ(item->uniqueId().size(), 28);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F-]{28}$")).match(item->uniqueId()).hasMatch());
        uniqueIDs.insert(item->uniqueId());
    }
    EXPECT_EQ(uniqueIDs.size(), 3);
    // The items keep the order of the addresses, so the one added last comes third.
    EXPECT_EQ(request->massPayItems()[2]->receiverEmail(), QStringLiteral("c@example.com"));
    EXPECT_EQ(request->receiverType(), QStringLiteral("EmailAddress"));

    EXPECT_EQ(QVPayPalMassPayOperation::amountText(12.5, QStringLiteral("EUR")), QStringLiteral("12.50"));
    EXPECT_EQ(QVPayPalMassPayOperation::amountText(1500.4, QStringLiteral("HUF")), QStringLiteral("1500"));
    // An ID set on the info replaces the generated ones and is used unchanged, so all items then
    // share it.
    op->massPayInfo()->setUniqueID(QStringLiteral("fixed-id"));
    for (const auto& item : op->massPayRequest()->massPayItems())
        EXPECT_EQ(item->uniqueId(), QStringLiteral("fixed-id"));
}

TEST_F(QVRefundAndMassPayTest, UserTextBecomesOneLineOfCDATA)
{
    struct Case {
        const char* text;
        const char* prepared;
    };
    // Carriage return and line feed become one blank each and a tab becomes four. A CDATA section
    // can't contain its own end mark, so "x]]>y" is split: the first section closes after x, the
    // two brackets stand outside, and a second section starts with the ">". The texts "]]" and ""
    // come back as they were, without a section.
    const Case cases[] = {
        {"Thanks\r\nfor\tall", "<![CDATA[Thanks  for    all]]>"},
        {"x]]>y", "<![CDATA[x]]>]]<![CDATA[>y]]>"},
        {"]]", "]]"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVPayPalMassPayOperation::prepareUserEnteredString(QString::fromLatin1(c.text)), QLatin1String(c.prepared))
            << c.text;
    auto op = massPay(std::shared_ptr<QVPayPalConnection>());
    // Takes the same rules through a whole request: the prepared text has to reach the Note
    // element without its CDATA marks being escaped, and the line feed has to be a blank by then.
    op->massPayInfo()->setMessage(QStringLiteral("a]]>b\nc"));
    const QString xml = bw::xml::xmlRequest(*op->massPayRequest());
    EXPECT_TRUE(xml.contains(QStringLiteral("<Note><![CDATA[a]]>]]<![CDATA[>b c]]></Note>"))) << xml.toStdString();
}

TEST_F(QVRefundAndMassPayTest, MassPayOutcomes)
{
    struct Case {
        const char* what;
        QByteArray answer;
        QString outcome;
        bool hasResponse;
    };
    std::vector<Case> cases{
        {"success", kMassPaySuccess, kQVMassPaySuccessNotification, true},
        {"refused credentials",
         payPalAnswer(QStringLiteral("MassPayResponse"), QStringLiteral("Failure"), {},
                      {{QStringLiteral("10002"), QStringLiteral("Security header is not valid")}},
                      QStringLiteral("2009-06-03T04:05:06Z")),
         kQVMassPayFailNotification, true},
    };
    // The same unusable answers as for the refund. The one that was cut off comes from a refund's
    // answer, but it has to fail here as well.
    for (const BadAnswer& bad : badAnswers())
        cases.push_back({bad.what, bad.data, kQVMassPayFailNotification, false});
    for (const Case& c : cases) {
        auto connection = std::make_shared<ScriptedPayPalConnection>([&](const BWGeneratedObject&) { return c.answer; });
        auto op = massPay(connection);
        auto recorder = recorderFor(op, kMassPayOutcomes);
        ASSERT_TRUE(runToEnd(op));
        ASSERT_EQ(recorder->names(), QStringList{c.outcome}) << c.what;
        const QVariantMap info = recorder->recorded()[0].notification.userInfo;
        // The info goes out with success and failure alike, so a receiver can tell which payment
        // is meant even when there is no response.
        EXPECT_EQ(info.value(kQVMassPayInfoKey).value<std::shared_ptr<QVMassPayInfo>>(), op->massPayInfo()) << c.what;
        EXPECT_EQ(info.contains(kQVMassPayResponseKey), c.hasResponse) << c.what;
        // The time is taken from the answer, so it stays unset when the answer could not be read.
        EXPECT_EQ(op->massPayInfo()->responseTimestamp().has_value(), c.hasResponse) << c.what;
    }
}

TEST_F(QVRefundAndMassPayTest, MassPayErrorsAreLoggedAndRecorded)
{
    platform::LogCapture log;
    auto connection = std::make_shared<ScriptedPayPalConnection>([](const BWGeneratedObject&) {
        // Two errors in one answer, of which only the first concerns the credentials, to show that
        // each is logged on its own and with its own wording.
        return payPalAnswer(QStringLiteral("MassPayResponse"), QStringLiteral("Failure"), {},
                            {{QStringLiteral("10002"), QStringLiteral("Security header is not valid")},
                             {QStringLiteral("10321"), QStringLiteral("Insufficient funds")}},
                            QStringLiteral("2009-06-03T04:05:06Z"));
    });
    auto op = massPay(connection);
    ASSERT_TRUE(runToEnd(op));
    // Code 10002 gets the question about credentials in front, while 10321 below gets the general
    // wording.
    EXPECT_TRUE(log.contains(QStringLiteral("Wrong credentials? mass pay ERROR: [10002] Security header is not valid (short 10002)")));
    EXPECT_TRUE(log.contains(QStringLiteral("mass pay ERROR from eBay: [10321] Insufficient funds (short 10321)")));
    // After a failure the log also holds the request, so that it can be compared with the errors.
    EXPECT_TRUE(log.contains(QStringLiteral("faulty request: ")));
    // Stops the test here when there is no envelope, since the next line dereferences it.
    ASSERT_TRUE(op->errorEnvelope());
    EXPECT_EQ(op->errorEnvelope()->errors().size(), 2u);
    EXPECT_EQ(op->massPayInfo()->responseTimestamp(), BWDate::fromUtc(2009, 6, 3, 4, 5, 6));
    // description() writes the label in exactly this spelling, so the two have to be changed
    // together.
    EXPECT_TRUE(op->massPayInfo()->description().contains(QStringLiteral("resposeTimestamp: 2009-06-03 04:05:06 +0000")));
}

TEST_F(QVRefundAndMassPayTest, MassPayWithoutReceiversIsABrokenPrecondition)
{
    std::vector<platform::AssertionFailure> failures;
    // Collects the failed assertion in place of the usual handling, so the run goes on and its
    // effects can be checked. The earlier handler is kept to be put back.
    auto previous = platform::setAssertionHandler([&](const platform::AssertionFailure& f) { failures.push_back(f); });
    auto connection = std::make_shared<ScriptedPayPalConnection>([](const BWGeneratedObject&) { return kMassPaySuccess; });
    auto op = massPay(connection);
    op->massPayInfo()->setReceiverEmails({});
    auto recorder = recorderFor(op, kMassPayOutcomes);
    ASSERT_TRUE(runToEnd(op));
    // Put back before the checks below, any of which may leave the test early.
    platform::setAssertionHandler(previous);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].message, QStringLiteral("no receiver email address(es)"));
    // The empty list is noticed before the request goes out, so the success that the script would
    // give is never asked for.
    EXPECT_EQ(connection->callCount(), 0);
    // Neither outcome is posted, not even the failure: a broken precondition shows only as an
    // assertion.
    EXPECT_TRUE(recorder->recorded().empty());
}
