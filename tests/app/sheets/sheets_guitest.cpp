// The download-range sheet, the refund sheet and the send-money window driven as a user would, on the
// offscreen platform; refunds and payments go to the fake PayPal service over 127.0.0.1.
#include "app/sendmoney/QVSendPaymentWindowController.h"
#include "app/sheets/QVRangeChooserWindowController.h"
#include "app/sheets/QVRefundWindowController.h"
#include "app/sheets/QVSheetCommands.h"

#include "store/entities/QVLocaleFormatting.h"
#include "store/preferences/QVPreferencesManager.h"
#include "sync/QVPayPalMassPayOperation.h"
#include "sync/QVPayPalRefundTransactionOperation.h"
#include "tests/support/app/SheetTestSupport.h"
#include "tests/support/platform/Screenshot.h"
#include "tests/support/sync/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

using quorvel::test::spinFor;
using quorvel::test::spinUntil;
using sheettest::alertTitles;

namespace {

// Timestamps here count microseconds, so an hour is 3600 × 1,000,000 = 3,600,000,000. That is past
// the 32-bit range, which is why the product starts from a long long.
constexpr qint64 kHour = 3600LL * 1'000'000;

// Swaps the process-wide default locale for the length of a scope and puts the former one back on
// leaving it. Scopes may nest, as when a test installs a German locale inside the fixture's
// English one, because each object remembers what it found and locals are destroyed in reverse
// order.
class DefaultLocale {
public:
    // The member is initialised before the constructor body runs, so QLocale() still yields the
    // old default here. Saving it after setDefault would record the new locale and the destructor
    // would restore nothing.
    explicit DefaultLocale(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// Replaces the field's text through key events rather than setText, so the form reacts to edits as
// it does for a user and passes through the intermediate texts as well.
void typeInto(QLineEdit* field, const QString& text)
{
    // Backspace deletes the whole selection, so the two steps empty the field whatever it held.
    // Without them "12.5" typed after "12.345" would be appended to the old amount.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // keyClicks types only Latin-1; other characters arrive as the text of a key without a code.
    for (const QChar c : text) {
        // Plain ASCII goes out as ordinary keys; a digit such as U+0661 takes the other branch and
        // carries its text in the event. The loop walks UTF-16 units, so a character outside the
        // basic plane would be split into two events.
        if (c.unicode() < 0x7f)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Gives each test a visible parent window and one account to send from. The fake service, the
// recorded alerts and the recorded downloads come from the SheetFixture base and keep accumulating
// during a test, so later checks in a test have to count what earlier steps left there.
class Sheets : public ::testing::Test, public sheettest::SheetFixture {
protected:
    // Runs after the members are built, so the US English locale is already the default when the
    // window is shown and the account is added.
    void SetUp() override
    {
        mainWindow.setWindowTitle(QStringLiteral("Quorvel"));
        mainWindow.resize(900, 600);
        mainWindow.show();
        shop = addAccount(QStringLiteral("ACC-SHOP"), QStringLiteral("Shop"), QStringLiteral("shop_api1.example.com"));
    }

    QMainWindow mainWindow;
    std::shared_ptr<QVPayPalAccount> shop;
    // Pins number parsing and texts such as "€12.50" to US English, whatever the machine running
    // the tests is set to. Tests that need another locale nest a second DefaultLocale inside this
    // one.
    DefaultLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
};

} // namespace

// Download range

TEST_F(Sheets, RangeSheetRemembersTheDatesAndAnswersEachChoice)
{
    // The shared manager outlives the sheets below, so it shows what a sheet stored after that
    // sheet is gone.
    QVPreferencesManager& preferences = QVPreferencesManager::sharedQVPreferencesManager();
    {
        // The block destroys the first sheet before the later ones are built, so those can get
        // their dates from the stored preferences and not from a living sheet.
        QVRangeChooserWindowController sheet;
        // Nothing stored: 91 days ago and today.
        EXPECT_EQ(sheet.startDateEdit()->date(), QDate::currentDate().addDays(-91));
        EXPECT_EQ(sheet.endDateEdit()->date(), QDate::currentDate());
        // Stays empty until the sheet calls back, which lets the checks tell "not answered" from
        // an answer whose fields are empty.
        std::optional<QVDownloadRangeAnswer> answer;
        sheet.beginSheetForParentWindow(&mainWindow, [&](const QVDownloadRangeAnswer& a) { answer = a; });
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
        sheet.selectTag(kQVDownloadRangeBetweenDates);
        sheet.startDateEdit()->setDate(QDate(2024, 2, 1));
        sheet.endDateEdit()->setDate(QDate(2024, 2, 29));
        sheet.selectedAccountsCheckBox()->setChecked(true);
        testsupport::saveScreenshot(&sheet, QStringLiteral("download-range-sheet"));
        QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->returnCode, 1);
        EXPECT_EQ(answer->startDate, store::Timestamp{QDate(2024, 2, 1).startOfDay().toMSecsSinceEpoch() * 1000});
        // The last day counts in full: choosing 29 February answers midnight at the start of 1
        // March, local time. Qt gives milliseconds, hence the factor 1000 to reach microseconds.
        EXPECT_EQ(answer->endDate, store::Timestamp{QDate(2024, 3, 1).startOfDay().toMSecsSinceEpoch() * 1000});
        EXPECT_FALSE(answer->sinceLastDownload);
        EXPECT_TRUE(answer->selectedAccountsOnly);
        EXPECT_FALSE(sheet.isVisible());
    }
    EXPECT_EQ(preferences.updateStartDate(), store::Timestamp{QDate(2024, 2, 1).startOfDay().toMSecsSinceEpoch() * 1000});
    EXPECT_TRUE(preferences.doUpdateForSelectedAccountOnly());

    // The next sheets start from the stored choices, the same two days however often they are confirmed.
    for (int again = 0; again < 3; ++again) {
        // Puts the round into a failure message. The rounds matter because the answered end lies
        // one day after the date shown: a sheet that stored that end and showed it unchanged would
        // creep from 29 February to 1 March and on by a day with each confirmation.
        SCOPED_TRACE(again);
        QVRangeChooserWindowController sheet;
        EXPECT_EQ(sheet.startDateEdit()->date(), QDate(2024, 2, 1));
        EXPECT_EQ(sheet.endDateEdit()->date(), QDate(2024, 2, 29));
        EXPECT_TRUE(sheet.selectedAccountsCheckBox()->isChecked());
        std::optional<QVDownloadRangeAnswer> answer;
        sheet.beginSheetForParentWindow(&mainWindow, [&](const QVDownloadRangeAnswer& a) { answer = a; });
        sheet.selectTag(kQVDownloadRangeBetweenDates);
        sheet.handleOk();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->endDate, store::Timestamp{QDate(2024, 3, 1).startOfDay().toMSecsSinceEpoch() * 1000});
    }

    // "Since the last download" answers no dates.
    QVRangeChooserWindowController sheet;
    std::optional<QVDownloadRangeAnswer> answer;
    sheet.beginSheetForParentWindow(&mainWindow, [&](const QVDownloadRangeAnswer& a) { answer = a; });
    sheet.selectTag(kQVDownloadRangeSinceLastDownload);
    // The earlier sheets stored this choice as checked, so clearing it shows that a false is
    // written back too and not just a true.
    sheet.selectedAccountsCheckBox()->setChecked(false);
    sheet.handleOk();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->sinceLastDownload);
    // Both ends must be missing, even though dates are still stored from the earlier sheets; the
    // flag alone tells the receiver what to download.
    EXPECT_FALSE(answer->startDate || answer->endDate);
    EXPECT_FALSE(answer->selectedAccountsOnly);
    EXPECT_FALSE(preferences.doUpdateForSelectedAccountOnly());
}

TEST_F(Sheets, RangeSheetShowsTheCalendarOnlyForTwoDatesAndCancels)
{
    QVRangeChooserWindowController sheet;
    // A list instead of an optional, so that a sheet answering twice for one Escape would be
    // noticed by the size check below.
    std::vector<QVDownloadRangeAnswer> answers;
    sheet.beginSheetForParentWindow(&mainWindow, [&](const QVDownloadRangeAnswer& a) { answers.push_back(a); });
    sheet.selectTag(kQVDownloadRangeBetweenDates);
    // Lets the event loop run so that the layout has settled before the height and position are
    // taken as the reference for the comparison below.
    spinFor(20);
    const int open = sheet.height();
    const int top = sheet.geometry().top();
    EXPECT_TRUE(sheet.calendarView()->isVisible());
    sheet.selectTag(kQVDownloadRangeWeek);
    spinFor(20);
    EXPECT_FALSE(sheet.calendarView()->isVisible());
    // Hiding the calendar has to shrink the sheet from the bottom: the height drops while the top
    // edge stays where it was.
    EXPECT_LT(sheet.height(), open);
    EXPECT_EQ(sheet.geometry().top(), top);
    EXPECT_EQ(sheet.currentRangeDescription(),
              QStringLiteral("Quorvel will download all transactions that are younger than one week."));
    sheet.selectTag(kQVDownloadRangeAll);
    testsupport::saveScreenshot(&sheet, QStringLiteral("download-range-sheet-all"));
    // Escape counts as Cancel. Although a range has been chosen by then, the answer has return
    // code 0 and no start date, so a caller cannot take it for a request to download.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].returnCode, 0);
    EXPECT_FALSE(answers[0].startDate);
}

TEST_F(Sheets, RangeCommandHandsTheAnswerToTheScheduling)
{
    // Opens the sheet through the application's command instead of constructing it, so the answer
    // travels the command's own path and ends up in services.ranges.
    QVRangeChooserWindowController* sheet = app::beginDownloadRangeSheet(&mainWindow);
    ASSERT_TRUE(sheet);
    sheet->selectTag(kQVDownloadRangeAll);
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    ASSERT_EQ(services.ranges.size(), 1u);
    // The choice of everything is expressed as a range that starts at the oldest supported date
    // and has no end, not as a range with both ends missing.
    EXPECT_EQ(services.ranges[0].startDate, QVPreferencesManager::oldestSupportedDate());
    EXPECT_FALSE(services.ranges[0].endDate);
}

// Refund

TEST_F(Sheets, PartialRefundSendsTheAmountAndMemoAndDownloadsTwice)
{
    // Two days back keeps the two expected downloads apart. The one around the payment ends 36
    // hours ago, the one around the present starts 12 hours ago, so neither could pass for the
    // other.
    const store::Timestamp paid{store::Timestamp::now().microseconds - 48 * kHour};
    auto transaction = addTransaction(shop, QStringLiteral("5TX11111AA222222B"), 40.0, QStringLiteral("EUR"),
                                      QStringLiteral("Completed"), paid);
    QVRefundWindowController* sheet = app::beginRefundSheet(&mainWindow, transaction);
    ASSERT_TRUE(sheet);
    // The sheet may be deleted once it closes, so after the refund it is reached through this
    // pointer, which turns null by itself, and no longer through the raw one.
    QPointer<QVRefundWindowController> alive(sheet);
    EXPECT_TRUE(sheet->canChooseFull());
    EXPECT_TRUE(sheet->fullRefundButton()->isChecked());
    // With a full refund selected there is no amount to enter; the field opens up when the partial
    // choice is clicked, which is why the click comes before any typing.
    EXPECT_FALSE(sheet->amountField()->isEnabled());

    QTest::mouseClick(sheet->partialRefundButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->refundTypeTag(), 1);
    // Three decimals are one too many for euros. The amount is refused under the field rather than
    // rounded to 12.35 or cut to 12.34.
    typeInto(sheet->amountField(), QStringLiteral("12.345"));
    EXPECT_FALSE(sheet->okButton()->isEnabled());
    EXPECT_EQ(sheet->messageLabel()->text(), QStringLiteral("Amounts in EUR have at most 2 decimals."));
    testsupport::saveScreenshot(sheet, QStringLiteral("refund-sheet-invalid-amount"));
    typeInto(sheet->amountField(), QStringLiteral("12.5"));
    // The memo mixes an ampersand, tags, quotes and "]]>", all of which have a meaning in XML. It
    // must reach the service character for character, so the request has to escape it.
    const QString memo = QStringLiteral("Sorry & thanks <b>\"really\"</b> ]]> done");
    sheet->memoField()->setPlainText(memo);
    EXPECT_TRUE(sheet->okButton()->isEnabled());
    EXPECT_FALSE(sheet->messageLabel()->isVisible());
    testsupport::saveScreenshot(sheet, QStringLiteral("refund-sheet"));

    // Set up before the click, so that an outcome posted early cannot be missed.
    quorvel::test::NotificationRecorder outcomes({kQVRefundTransactionSuccessNotification, kQVRefundTransactionFailNotification});
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    // The confirmation has been shown and accepted by the time the click returns, which is why the
    // running state can be checked straight after it. The typed 12.5 is shown with the two
    // decimals of the currency.
    EXPECT_EQ(alertTitles(*alerts), QStringList{QStringLiteral("Are you sure you want to refund €12.50?")});
    EXPECT_TRUE(sheet->isRunningOperation());
    EXPECT_FALSE(sheet->okButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return outcomes.recorded().size() == 1; }));
    // The recorder may hear of the outcome before the sheet has finished with it, so the loop runs
    // on a little before the closing and the downloads are checked. A second outcome would also
    // turn up here.
    spinFor(10);
    EXPECT_EQ(outcomes.count(kQVRefundTransactionSuccessNotification), 1);

    const auto refunds = paypal.refunds();
    // Stops the test if the count is wrong, because the lines below index the first element.
    ASSERT_EQ(refunds.size(), 1);
    EXPECT_EQ(refunds[0].transactionID, QStringLiteral("5TX11111AA222222B"));
    EXPECT_EQ(refunds[0].refundType, QStringLiteral("Partial"));
    // The refund amount is padded with blanks on the left to six characters, so 12.50 gets one
    // leading space. Mass payments send the same amount without padding.
    EXPECT_EQ(refunds[0].amountText, QStringLiteral(" 12.50"));
    EXPECT_EQ(refunds[0].currencyID, QStringLiteral("EUR"));
    EXPECT_EQ(refunds[0].memo, memo);
    // The memo compared above has already been decoded by the service; the raw request body shows
    // that it really travelled escaped.
    const QByteArray body = paypal.calls().back().body;
    EXPECT_TRUE(body.contains("Sorry &amp; thanks &lt;b&gt;")) << body.constData();

    // Closed without another alert; the account's transactions around the payment and around now.
    EXPECT_EQ(alerts->shown().size(), 1u);
    EXPECT_FALSE(alive && alive->isVisible());
    ASSERT_EQ(services.downloads.size(), 2u);
    EXPECT_EQ(services.downloads[0].accountID, QStringLiteral("ACC-SHOP"));
    // The first download spans 12 hours on either side of the payment, a full day that should take
    // in the original transaction.
    EXPECT_EQ(services.downloads[0].start.microseconds, paid.microseconds - 12 * kHour);
    EXPECT_EQ(services.downloads[0].end->microseconds, paid.microseconds + 12 * kHour);
    const qint64 now = store::Timestamp::now().microseconds;
    // The sheet read the clock a little earlier than this test does, so the times are compared
    // with a tolerance of 60e6 microseconds, one minute. Values of this size still fit a double
    // exactly.
    EXPECT_NEAR(double(services.downloads[1].start.microseconds), double(now - 12 * kHour), 60e6);
    EXPECT_NEAR(double(services.downloads[1].end->microseconds), double(now + 12 * kHour), 60e6);
}

TEST_F(Sheets, RefundOfATransactionNoLongerRefundableShowsPayPalsExplanation)
{
    // The status already says Refunded, yet the sheet lets the request go out and leaves the
    // refusal to the service. That makes this the way to get an explanation back from PayPal.
    auto transaction = addTransaction(shop, QStringLiteral("9RF00000AA000000C"), 25.0, QStringLiteral("EUR"),
                                      QStringLiteral("Refunded"), store::Timestamp::now());
    std::optional<int> result;
    // Built directly instead of through the command, so the test receives the result code itself
    // and the sheet stays valid on the stack after it closes.
    QVRefundWindowController sheet(transaction, services.connectionForAccount(shop->uniqueID()), shop->uniqueID());
    sheet.beginSheetForParentWindow(&mainWindow, [&](int code) { result = code; });
    QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    // A refused refund ends with the same code as Cancel, 0. The callback alone does not tell the
    // two apart; the second alert does.
    EXPECT_EQ(*result, 0);
    ASSERT_EQ(alerts->shown().size(), 2u);
    EXPECT_EQ(alerts->shown()[0].messageText, QStringLiteral("Are you sure you want to refund the full amount?"));
    EXPECT_EQ(alerts->shown()[1].messageText, QStringLiteral("Couldn't Refund Transaction."));
    EXPECT_EQ(alerts->shown()[1].informativeText,
              QStringLiteral("PayPal responded with the following explanation:\n\nTransaction refused\n\n"
                             "You can not refund this type of transaction"));
    // The service lists the refund although it refused it, so this counts requests received, not
    // refunds carried out.
    EXPECT_EQ(paypal.refunds().size(), 1);
    EXPECT_EQ(paypal.refunds()[0].refundType, QStringLiteral("Full"));
    EXPECT_TRUE(services.downloads.empty());
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(Sheets, RefundSheetRefusalsSendNothing)
{
    // Used by both blocks below. That works because nothing is sent in either of them, so its
    // state does not change in between.
    auto partly = addTransaction(shop, QStringLiteral("7PR00000AA000000D"), 60.0, QStringLiteral("JPY"),
                                 QStringLiteral("Partially-Refunded"), store::Timestamp::now());
    {
        // Partly refunded: only a partial refund; a yen amount with decimals; a memo of 251 characters.
        QVRefundWindowController sheet(partly, services.connectionForAccount(shop->uniqueID()), shop->uniqueID());
        std::optional<int> result;
        sheet.beginSheetForParentWindow(&mainWindow, [&](int code) { result = code; });
        // Once part of the money has gone back, a full refund is no longer on offer, and the sheet
        // starts on the partial choice with the amount field ready for typing.
        EXPECT_FALSE(sheet.canChooseFull());
        EXPECT_FALSE(sheet.fullRefundButton()->isEnabled());
        EXPECT_TRUE(sheet.partialRefundButton()->isChecked());
        typeInto(sheet.amountField(), QStringLiteral("12.5"));
        EXPECT_EQ(sheet.validationMessage(), QStringLiteral("Amounts in JPY have no decimals."));
        EXPECT_FALSE(sheet.okButton()->isEnabled());
        typeInto(sheet.amountField(), QStringLiteral("12"));
        // One character over the limit. Unlike a bad amount, this leaves the OK button enabled and
        // is reported by an alert on the click, in place of the confirmation; the sheet stays open
        // so that the memo can be shortened.
        sheet.memoField()->setPlainText(QString(251, QLatin1Char('x')));
        QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
        EXPECT_EQ(alertTitles(*alerts), QStringList{QStringLiteral("Memo is too long")});
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_FALSE(result);

        // Declining the confirmation closes the sheet as Cancel does.
        sheet.memoField()->setPlainText(QString(250, QLatin1Char('x')));
        // The answer has to be set before the click, because the alert is shown and answered while
        // the click is handled. The result is therefore there at once, without spinning.
        alerts->answerNext({1, false});
        QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, 0);
        EXPECT_EQ(alertTitles(*alerts).last(), QStringLiteral("Are you sure you want to refund ¥12?"));
    }
    {
        // The example database: the confirmation, then the refusal.
        services.exampleDatabase = true;
        QVRefundWindowController sheet(partly, services.connectionForAccount(shop->uniqueID()), shop->uniqueID());
        std::optional<int> result;
        sheet.beginSheetForParentWindow(&mainWindow, [&](int code) { result = code; });
        typeInto(sheet.amountField(), QStringLiteral("5"));
        QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, 0);
        // The alerts pile up over the whole test. The first two titles, the long memo and the ¥12
        // confirmation, belong to the block above, so the comparison starts at index 2.
        EXPECT_EQ(alertTitles(*alerts).mid(2), (QStringList{QStringLiteral("Are you sure you want to refund ¥5?"),
                                                            QStringLiteral("Example Database")}));
    }
    // Gives a request sent by mistake time to arrive; checking at once could find zero calls just
    // because one was still on its way.
    spinFor(50);
    EXPECT_EQ(paypal.callCount(), 0);
}

TEST_F(Sheets, RefundSheetIgnoresOtherRefundsAndDropsItsOutcomeWhenClosed)
{
    auto transaction = addTransaction(shop, QStringLiteral("3TX00000AA000000E"), 20.0, QStringLiteral("USD"),
                                      QStringLiteral("Completed"), store::Timestamp::now());
    // Holds the answer back long enough for the sheet to be closed and deleted while the refund is
    // under way.
    paypal.setLatency(std::chrono::milliseconds(400));
    // Created on the heap because the test deletes it in the middle of the operation.
    auto* sheet = new QVRefundWindowController(transaction, services.connectionForAccount(shop->uniqueID()),
                                               shop->uniqueID(), &mainWindow);
    std::optional<int> result;
    sheet->beginSheetForParentWindow(&mainWindow, [&](int code) { result = code; });

    // Another refund's outcome is not this sheet's.
    auto other = QVGenericPayPalOperation::operationWithConnector<QVPayPalRefundTransactionOperation>(
        services.connectionForAccount(shop->uniqueID()), shop->uniqueID());
    // Posted before this sheet has started anything, for an operation on the same account and
    // connection. Neither the kind of notification nor the account may be enough for the sheet to
    // take an outcome as its own.
    platform::NotificationCenter::defaultCenter().post(kQVRefundTransactionFailNotification,
                                                       std::static_pointer_cast<QVGenericPayPalOperation>(other));
    EXPECT_FALSE(result);
    EXPECT_TRUE(alerts->shown().empty());

    quorvel::test::NotificationRecorder outcomes({kQVRefundTransactionSuccessNotification});
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    // Waits until the request has reached the service, so that closing the sheet cannot prevent
    // it. The success is accepted as well, so a fast answer does not leave the loop waiting for a
    // state already passed.
    ASSERT_TRUE(spinUntil([&] { return paypal.callCount(QStringLiteral("RefundTransaction")) == 1 || outcomes.count(kQVRefundTransactionSuccessNotification); }, 5000));
    sheet->cancelButtonAction(); // the user closes the sheet while PayPal answers
    // The sheet answers Cancel straight away and does not wait for PayPal. An optional without a
    // value would compare unequal to 0, so this also checks that the callback ran.
    EXPECT_EQ(result, 0);
    // From here on the operation has to live without its sheet: it still posts its success below,
    // and that notification must not reach the deleted object.
    delete sheet;
    ASSERT_TRUE(spinUntil([&] { return outcomes.count(kQVRefundTransactionSuccessNotification) == 1; }));
    spinFor(20);
    // The refund itself went through, but the download that follows a refund is started by way of
    // the sheet, and that is gone.
    EXPECT_TRUE(services.downloads.empty());
    EXPECT_EQ(alerts->shown().size(), 1u); // the confirmation only
    EXPECT_EQ(paypal.refunds().size(), 1);
}

TEST_F(Sheets, RefundSheetReportsAServiceThatDoesNotAnswer)
{
    auto transaction = addTransaction(shop, QStringLiteral("4TX00000AA000000F"), 20.0, QStringLiteral("USD"),
                                      QStringLiteral("Completed"), store::Timestamp::now());
    // Shortens the wait for an answer to one second, so the timeout comes while spinUntil is still
    // waiting. It is set before the connection for the sheet is requested.
    services.timeoutSeconds = 1;
    // Affects the refund call by name: the service takes the request but leaves it unanswered.
    paypal.scriptFault({testsupport::FakeFault::Stall, QStringLiteral("RefundTransaction")});
    QVRefundWindowController sheet(transaction, services.connectionForAccount(shop->uniqueID()), shop->uniqueID());
    std::optional<int> result;
    sheet.beginSheetForParentWindow(&mainWindow, [&](int code) { result = code; });
    QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(alertTitles(*alerts).last(), QStringLiteral("Couldn't Refund Transaction."));
    // A timeout brings no text from PayPal, so the sheet shows a fixed sentence where a refusal
    // would show the service's own words.
    EXPECT_EQ(alerts->shown().back().informativeText, QStringLiteral("PayPal did not give any explanation."));
    paypal.stop();
}

// Send money

namespace {

// Fills a send-money window the way a user would. The receivers and the subject are typed after
// whatever the fields already hold, which lets a caller keep a completed receiver; the amount and
// the message are replaced.
QVSendPaymentWindowController* fill(QVSendPaymentWindowController* window, const QString& receivers,
                                    const QString& amount, const QString& subject, const QString& message)
{
    QTest::keyClicks(window->receiverTokenField(), receivers);
    // Goes through typeInto rather than keyClicks because amounts may hold digits outside Latin-1,
    // such as full-width ones.
    typeInto(window->amountField(), amount);
    QTest::keyClicks(window->subjectField(), subject);
    window->messageField()->setPlainText(message);
    return window;
}

} // namespace

TEST_F(Sheets, SendMoneyPaysEveryReceiverOnceAndDownloadsTheSender)
{
    // Three known receivers, the last without a name. They feed the completion and let a typed
    // name stand for an address.
    services.receivers = {{QStringLiteral("Ada Buyer"), QStringLiteral("ada@example.com")},
                          {QStringLiteral("Bert Supplier"), QStringLiteral("bert@example.org")},
                          {QString(), QStringLiteral("carla@example.net")}};
    // Without an account given, the window picks the sender itself; the shop is the one account
    // there is. After a successful payment the window destroys itself, hence the guarded pointer
    // next to it.
    QVSendPaymentWindowController* window = app::openSendMoneyWindow(nullptr);
    QPointer<QVSendPaymentWindowController> alive(window);
    EXPECT_TRUE(QVSendPaymentWindowController::visibleControllers().contains(window));
    EXPECT_EQ(window->selectedSenderAccount(), shop);
    EXPECT_EQ(window->selectedCurrencyCode(), QStringLiteral("EUR"));
    EXPECT_EQ(window->currencyPopup()->currentText(), QStringLiteral("Euro"));
    EXPECT_FALSE(window->sendToolbarItem()->isEnabled());

    // Completion from the known receivers, for the token being typed.
    window->receiverTokenField()->setFocus();
    // The lower-case "ber" finds "Bert Supplier", so case does not matter, and neither of the
    // other two receivers is offered.
    QTest::keyClicks(window->receiverTokenField(), QStringLiteral("ber"));
    EXPECT_EQ(window->completionsForCurrentToken(), QStringList{QStringLiteral("Bert Supplier <bert@example.org>")});
    // Emits the signal that choosing an entry in the popup would cause. The handler replaces the
    // half-typed "ber" and adds a comma and a space, so the next receiver can be typed straight
    // on.
    emit window->receiverCompleter()->activated(QStringLiteral("Bert Supplier <bert@example.org>"));
    EXPECT_EQ(window->receiverTokenField()->text(), QStringLiteral("Bert Supplier <bert@example.org>, "));
    const QString note = QStringLiteral("Line one\nline\ttwo & <three> ]]> end");
    fill(window, QStringLiteral("Ada Buyer, new.person@example.com, ada@example.com"), QStringLiteral("12.5"),
         QStringLiteral("Your share & more"), note);
    EXPECT_EQ(window->feeEstimateString(), QStringLiteral("fee estimate: €0.25"));
    EXPECT_TRUE(window->sendToolbarItem()->isEnabled()) << window->validationMessage().toStdString();
    testsupport::saveScreenshot(window, QStringLiteral("send-money-window"));

    quorvel::test::NotificationRecorder outcomes({kQVMassPaySuccessNotification, kQVMassPayFailNotification});
    window->sendToolbarItem()->trigger();
    ASSERT_GE(alerts->shown().size(), 1u);
    // The amount is what one receiver gets, not the sum: three receivers at 12.50 make 37.50 in
    // total, while the question names €12.50.
    EXPECT_EQ(alerts->shown()[0].messageText, QStringLiteral("Are you sure you want to send €12.50 to 3 receivers?"));
    // Lists resolved addresses instead of the names typed, in the order entered and without the
    // duplicate, so the user confirms exactly where the money goes.
    EXPECT_EQ(alerts->shown()[0].informativeText,
              QStringLiteral("€12.50 will be send to:\n\nbert@example.org\nada@example.com\nnew.person@example.com\n\n"
                             "This cannot be undone."));
    EXPECT_EQ(alerts->shown()[0].buttonTitles, (QStringList{QStringLiteral("Send Money"), QStringLiteral("Cancel")}));
    // The confirmation has been accepted and the payment is under way; the disabled toolbar item
    // keeps it from being started again.
    EXPECT_TRUE(alive && alive->isOperationRunning());
    EXPECT_FALSE(window->sendToolbarItem()->isEnabled());
    window->sendToolbarItem()->trigger(); // a second click while running sends nothing
    ASSERT_TRUE(spinUntil([&] { return outcomes.recorded().size() == 1; }));
    spinFor(20);
    EXPECT_EQ(outcomes.count(kQVMassPaySuccessNotification), 1);

    const auto payments = paypal.massPayments();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].username, QStringLiteral("shop_api1.example.com"));
    EXPECT_EQ(payments[0].emailSubject, QStringLiteral("Your share & more"));
    ASSERT_EQ(payments[0].items.size(), 3);
    QStringList emails;
    for (const auto& item : payments[0].items) {
        emails << item.receiverEmail;
        EXPECT_EQ(item.amountText, QStringLiteral("12.50"));
        EXPECT_EQ(item.currencyID, QStringLiteral("EUR"));
        // Line breaks and tabs do not reach PayPal as such: the newline became one space and the
        // tab four. The markup characters come back unchanged, "]]>" included.
        EXPECT_EQ(item.note, QStringLiteral("Line one line    two & <three> ]]> end"));
        EXPECT_EQ(item.uniqueId.size(), 28);
    }
    EXPECT_EQ(emails, (QStringList{QStringLiteral("bert@example.org"), QStringLiteral("ada@example.com"),
                                   QStringLiteral("new.person@example.com")}));

    // After a success the payment is handed on with its receivers and the time of PayPal's answer,
    // which the check for a timestamp relies on.
    ASSERT_EQ(services.massPayInfos.size(), 1u);
    EXPECT_EQ(services.massPayInfos[0]->receiverEmails(), emails);
    EXPECT_TRUE(services.massPayInfos[0]->responseTimestamp());
    ASSERT_EQ(services.downloads.size(), 1u);
    EXPECT_EQ(services.downloads[0].accountID, QStringLiteral("ACC-SHOP"));
    // The start depends on the moment of the payment, so just the width is compared: one day, as
    // with the downloads after a refund.
    EXPECT_EQ(services.downloads[0].end->microseconds - services.downloads[0].start.microseconds, 24 * kHour);
    EXPECT_EQ(alerts->shown().back().messageText, QStringLiteral("PayPal sent the money successfully."));
    // Closing happens through the event loop and not inside the notification, so the test has to
    // spin until the pointer turns null.
    ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }, 2000)) << "the window closes after a success";
    EXPECT_TRUE(QVSendPaymentWindowController::visibleControllers().isEmpty());
}

TEST_F(Sheets, SendMoneyRefusesBadInputBeforeAnythingIsSent)
{
    services.receivers = {{QStringLiteral("Ada Buyer"), QStringLiteral("ada@example.com")}};
    // One window serves the whole table, so a message left over from one row must give way to that
    // of the next.
    QVSendPaymentWindowController* window = app::openSendMoneyWindow(shop);
    // The locale is stored by value because it decides how a row is read: the same characters can
    // be an amount in one locale and not in another.
    struct Case {
        QLocale locale;
        const char* currency;
        const char* receivers;
        const char* amount;
        const char* message;
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // In German the comma marks decimals and the dot groups digits, so "1,000.50" has them the
    // wrong way round. Exponents are refused although a number parser would take them. The last
    // two rows have a good amount and fail on the receivers: an unknown name, and a list of
    // nothing but separators.
    const Case cases[] = {
        {german, "EUR", "ada@example.com", "1,000.50", "\"1,000.50\" is not an amount."},
        {english, "USD", "ada@example.com", "1e9", "\"1e9\" is not an amount."},
        {english, "USD", "ada@example.com", "-5", "The amount must not be negative."},
        {english, "USD", "ada@example.com", "0", "The amount must be more than zero."},
        {english, "USD", "ada@example.com", "0.009", "Amounts in USD have at most 2 decimals."},
        {english, "JPY", "ada@example.com", "12.345", "Amounts in JPY have no decimals."},
        {english, "JPY", "ada@example.com", "1500.75", "Amounts in JPY have no decimals."},
        {english, "USD", "ada@example.com, Bob", "5", "\"Bob\" is neither an e-mail address nor a known receiver."},
        {english, "USD", "  ,  ", "5", "Please enter at least one receiver."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // Installed before the amount is typed and removed at the end of the round, so that no row
        // is read in the locale of the one before.
        DefaultLocale locale(c.locale);
        window->receiverTokenField()->setText(QString::fromUtf8(c.receivers));
        // The window selects currencies by their displayed name, such as "Euro", so the code has
        // to be translated first.
        window->setSelectedCurrency(QVSendPaymentForm::currencyNameForCode(QString::fromLatin1(c.currency)));
        typeInto(window->amountField(), QString::fromUtf8(c.amount));
        EXPECT_EQ(window->messageLabel()->text(), QString::fromUtf8(c.message));
        EXPECT_TRUE(window->messageLabel()->isVisible());
        EXPECT_FALSE(window->sendToolbarItem()->isEnabled());
        // Calls the action directly, past the disabled toolbar item, so the window has to refuse
        // by itself. The full list of alert titles checked further down shows that none of these
        // rows got as far as a confirmation.
        window->sendAction();
        if (QString::fromUtf8(c.receivers).contains(QStringLiteral("Bob")))
            testsupport::saveScreenshot(window, QStringLiteral("send-money-window-invalid-receiver"));
    }
    // 1,000 yen in a German locale is fine; the example database refuses after the confirmation.
    {
        DefaultLocale locale(german);
        window->setSelectedCurrency(QVSendPaymentForm::currencyNameForCode(QStringLiteral("JPY")));
        window->receiverTokenField()->setText(QStringLiteral("ada@example.com"));
        // Here the dot groups digits, which makes this one thousand. In US English the same text
        // would be 1 with three decimals.
        typeInto(window->amountField(), QStringLiteral("1.000"));
        EXPECT_TRUE(window->sendToolbarItem()->isEnabled()) << window->validationMessage().toStdString();
        services.exampleDatabase = true;
        window->sendAction();
        // The place of the currency sign and the spacing depend on the locale, so the expected
        // text comes from the formatter. The next check then fixes the grouping separately, so a
        // wrong format could not agree with itself unnoticed.
        const QString yen = qv::format::currencyString(1000, QStringLiteral("JPY"));
        EXPECT_TRUE(yen.startsWith(QStringLiteral("1.000")));
        EXPECT_EQ(alertTitles(*alerts), (QStringList{QStringLiteral("Are you sure you want to send %1 to ada@example.com?").arg(yen),
                                                     QStringLiteral("Example Database")}));
        EXPECT_FALSE(window->isOperationRunning());
        // Declining the confirmation changes nothing.
        services.exampleDatabase = false;
        // Queued for the next alert, so it has to come before the action. With the example
        // database switched off again, this refusal is the one thing that stops the payment.
        alerts->answerNext({1, false});
        window->sendAction();
        EXPECT_FALSE(window->isOperationRunning());
        EXPECT_TRUE(window->isVisible());
    }
    spinFor(50);
    EXPECT_EQ(paypal.callCount(), 0);
    window->close();
}

// Amounts typed in a locale: read exactly, or refused under the field before anything is sent.
TEST_F(Sheets, TypedAmountsReachPayPalExactlyOrAreRefused)
{
    // A row with a null refundSent is expected to be refused; it then has no mass payment amount
    // either, and message holds the expected words. In the other rows message is null. The loop
    // chooses its branch by refundSent alone.
    struct Case {
        const char* locale;
        const char* currency;
        // UTF-8 text, which may hold digits and separators from outside ASCII; it is decoded with
        // fromUtf8 before it is typed.
        const char* typed;
        // Padded on the left to at least six characters: 12.50 becomes " 12.50" and 1500 becomes "
        // 1500", while 1234.56 already has seven and stays as it is.
        const char* refundSent;  // the Amount of RefundTransaction; nullptr when refused
        const char* massPaySent; // each MassPay item's amount
        const char* message;     // part of the message under the field when refused
    };
    const char* misplaced = "digits are grouped in the wrong place";
    // Grouping marks must stand where the locale puts them: "1,50" in US English is refused, being
    // neither 150 nor 1.50 beyond doubt. The reading is lenient where nothing can be mistaken:
    // missing grouping, outer blanks, a plus sign, digits of other scripts, a plain space in
    // French, a straight apostrophe in Swiss German and Western grouping in Hindi all pass. "12,"
    // is 12.00 in German, whereas "12." fails because the dot is the grouping mark there.
    const Case cases[] = {
        {"en_US", "USD", "1,234.56", "1234.56", "1234.56", nullptr},
        {"en_US", "USD", "1234.56", "1234.56", "1234.56", nullptr},
        {"en_US", "USD", "12.5", " 12.50", "12.50", nullptr},
        {"en_US", "USD", "1,234,567.89", "1234567.89", "1234567.89", nullptr},
        {"en_US", "USD", "1,50", nullptr, nullptr, "Amounts are read like 1,234,567.89."},
        {"en_US", "USD", "1,5,0", nullptr, nullptr, misplaced},
        {"en_US", "USD", "1,2345", nullptr, nullptr, misplaced},
        {"en_US", "USD", "1234,567", nullptr, nullptr, misplaced},
        {"en_US", "USD", "0,500", nullptr, nullptr, misplaced},
        {"en_US", "USD", "1,000,", nullptr, nullptr, misplaced},
        {"en_US", "USD", "  12.50  ", " 12.50", "12.50", nullptr},
        {"en_US", "USD", "+12.50", " 12.50", "12.50", nullptr},
        {"en_US", "USD", "$12.50", nullptr, nullptr, "without a currency symbol"},
        {"en_US", "USD", "12.50 USD", nullptr, nullptr, "is not an amount"},
        {"en_US", "USD", "\u0661\u0662.\u0665\u0660", " 12.50", "12.50", nullptr},
        {"en_US", "USD", "\uff11\uff0c\uff12\uff13\uff14\uff0e\uff15", "1234.50", "1234.50", nullptr},
        {"en_US", "USD", "1.5e3", nullptr, nullptr, "is not an amount"},
        {"en_US", "USD", "-12.50", nullptr, nullptr, "must not be negative"},
        {"en_US", "USD", "0", nullptr, nullptr, "more than zero"},
        {"en_US", "USD", "12.505", nullptr, nullptr, "at most 2 decimals"},
        {"en_US", "USD", "1.000", nullptr, nullptr, "at most 2 decimals"},
        {"de_DE", "EUR", "1.234,56", "1234.56", "1234.56", nullptr},
        {"de_DE", "EUR", "1234,56", "1234.56", "1234.56", nullptr},
        {"de_DE", "EUR", "12,50", " 12.50", "12.50", nullptr},
        {"de_DE", "EUR", "1.234.567,89", "1234567.89", "1234567.89", nullptr},
        {"de_DE", "EUR", "12.5", nullptr, nullptr, "Amounts are read like 1.234.567,89."},
        {"de_DE", "EUR", "12.50", nullptr, nullptr, misplaced},
        {"de_DE", "EUR", "12,50 \u20ac", nullptr, nullptr, "without a currency symbol"},
        {"de_DE", "EUR", "12,", " 12.00", "12.00", nullptr},
        {"de_DE", "EUR", "12.", nullptr, nullptr, misplaced},
        {"fr_FR", "EUR", "1\u202f234,56", "1234.56", "1234.56", nullptr},
        {"fr_FR", "EUR", "1\u00a0234,56", "1234.56", "1234.56", nullptr},
        {"fr_FR", "EUR", "1 234 567,89", "1234567.89", "1234567.89", nullptr},
        {"fr_FR", "EUR", "12,5", " 12.50", "12.50", nullptr},
        {"fr_FR", "EUR", "12 50", nullptr, nullptr, "Amounts are read like 1\u202f234\u202f567,89."},
        {"fr_FR", "EUR", "1.234,56", nullptr, nullptr, "is not an amount"},
        {"de_CH", "CHF", "1'234.50", "1234.50", "1234.50", nullptr},
        {"de_CH", "CHF", "1\u2019234.50", "1234.50", "1234.50", nullptr},
        {"de_CH", "CHF", "1234.5", "1234.50", "1234.50", nullptr},
        {"de_CH", "CHF", "12'50", nullptr, nullptr, "Amounts are read like 1\u2019234\u2019567.89."},
        {"hi_IN", "USD", "12,34,567.89", "1234567.89", "1234567.89", nullptr},
        {"hi_IN", "USD", "1,234,567.89", "1234567.89", "1234567.89", nullptr},
        {"hi_IN", "USD", "12,345.5", "12345.50", "12345.50", nullptr},
        {"hi_IN", "USD", "1,23,4567", nullptr, nullptr, "Amounts are read like 12,34,567.89."},
        {"hi_IN", "USD", "123,45.60", nullptr, nullptr, misplaced},
        {"hi_IN", "USD", "12,50", nullptr, nullptr, misplaced},
        {"ja_JP", "JPY", "1,500", "  1500", "1500", nullptr},
        {"ja_JP", "JPY", "1500", "  1500", "1500", nullptr},
        {"ja_JP", "JPY", "\uff11\uff0c\uff15\uff10\uff10", "  1500", "1500", nullptr},
        {"ja_JP", "JPY", "1,50", nullptr, nullptr, "Amounts are read like 1,234,568."},
        {"ja_JP", "JPY", "1500.5", nullptr, nullptr, "have no decimals"},
        {"ja_JP", "JPY", "1.000", nullptr, nullptr, "have no decimals"},
        {"ja_JP", "JPY", "\uffe51500", nullptr, nullptr, "without a currency symbol"},
    };
    services.receivers = {{QStringLiteral("Ada Buyer"), QStringLiteral("ada@example.com")}};
    // One transaction per currency, shared by the rows. Its 9,000,000 covers the largest amount,
    // 1,234,567.89, even with the three times that one is refunded in dollars, about 3.7 million
    // together.
    QMap<QString, std::shared_ptr<QVPayPalTransaction>> toRefund;
    for (const Case& c : cases) {
        const QString currency = QString::fromLatin1(c.currency);
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(testing::Message() << c.locale << " \"" << c.typed << "\"");
        DefaultLocale locale{QLocale(QString::fromLatin1(c.locale))};
        if (!toRefund.contains(currency))
            toRefund.insert(currency, addTransaction(shop, QStringLiteral("5TX%1000AA222222B").arg(currency), 9e6, currency,
                                                     QStringLiteral("Completed"), store::Timestamp::now()));
        // The service keeps its records across the rows, so each round compares with the counts it
        // started from.
        const qsizetype refundsBefore = paypal.refunds().size();
        const qsizetype paymentsBefore = paypal.massPayments().size();

        QVRefundWindowController sheet(toRefund.value(currency), services.connectionForAccount(shop->uniqueID()),
                                       shop->uniqueID());
        std::optional<int> closed;
        sheet.beginSheetForParentWindow(&mainWindow, [&](int code) { closed = code; });
        // The amount field is disabled while a full refund is selected, so the partial choice has
        // to come before the typing.
        QTest::mouseClick(sheet.partialRefundButton(), Qt::LeftButton);
        typeInto(sheet.amountField(), typed);

        // The same text goes into the refund sheet and into this window, which checks that both
        // forms read an amount alike.
        QVSendPaymentWindowController* window = app::openSendMoneyWindow(shop);
        QPointer<QVSendPaymentWindowController> alive(window);
        // Chosen before the amount is typed, because the number of decimals allowed depends on it:
        // "1500.5" is refused in yen for having any.
        window->setSelectedCurrency(QVSendPaymentForm::currencyNameForCode(currency));
        fill(window, QStringLiteral("ada@example.com"), typed, QStringLiteral("Thanks"), QString());

        if (!c.refundSent) {
            EXPECT_TRUE(sheet.messageLabel()->text().contains(QString::fromUtf8(c.message)))
                << sheet.messageLabel()->text().toStdString();
            EXPECT_FALSE(sheet.okButton()->isEnabled());
            // Both forms must give the same reason word for word, not just refuse alike.
            EXPECT_EQ(window->messageLabel()->text(), sheet.messageLabel()->text());
            EXPECT_FALSE(window->sendToolbarItem()->isEnabled());
            // Tries to send all the same: once through the disabled button, once by calling the
            // action behind the toolbar item.
            QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
            window->sendAction();
            sheet.cancelButtonAction();
            window->close();
            spinFor(20);
            EXPECT_EQ(paypal.refunds().size(), refundsBefore);
            EXPECT_EQ(paypal.massPayments().size(), paymentsBefore);
            continue;
        }
        EXPECT_TRUE(sheet.validationMessage().isEmpty()) << sheet.validationMessage().toStdString();
        QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
        // Waits for the refund to finish before the payment starts, so the two do not overlap. As
        // an ASSERT, a timeout here ends the whole table and not just this row.
        ASSERT_TRUE(spinUntil([&] { return closed.has_value(); }));
        const auto refunds = paypal.refunds();
        ASSERT_EQ(refunds.size(), refundsBefore + 1);
        EXPECT_EQ(refunds.back().amountText, QString::fromLatin1(c.refundSent));
        EXPECT_EQ(refunds.back().currencyID, currency);

        EXPECT_TRUE(window->sendToolbarItem()->isEnabled()) << window->validationMessage().toStdString();
        window->sendToolbarItem()->trigger();
        // Waits for the window to be gone as well as for the payment, so that it is not still
        // open, with its outcome pending, when the next row begins.
        ASSERT_TRUE(spinUntil([&] { return paypal.massPayments().size() == paymentsBefore + 1 && alive.isNull(); }));
        const auto payments = paypal.massPayments();
        ASSERT_EQ(payments.back().items.size(), 1);
        EXPECT_EQ(payments.back().items[0].amountText, QString::fromLatin1(c.massPaySent));
        EXPECT_EQ(payments.back().items[0].currencyID, currency);
    }
}

TEST_F(Sheets, EachSendMoneyWindowGetsOnlyTheOutcomeOfItsOwnPayment)
{
    auto refused = addAccount(QStringLiteral("ACC-OLD"), QStringLiteral("Old shop"), QStringLiteral("old_api1.example.com"),
                              QStringLiteral("USD"));
    // Overwrites the stored password after the account has been added, so the login of this one
    // account is refused while the shop's still works.
    services.credentials[QStringLiteral("ACC-OLD")][1] = QStringLiteral("wrong password");
    // Keeps both payments under way at the same time; otherwise the first could be over before the
    // second starts and their outcomes could not be mixed up.
    paypal.setLatency(std::chrono::milliseconds(200));

    QVSendPaymentWindowController* failing = app::openSendMoneyWindow(refused);
    QVSendPaymentWindowController* working = app::openSendMoneyWindow(shop);
    QPointer<QVSendPaymentWindowController> failingAlive(failing), workingAlive(working);
    EXPECT_EQ(QVSendPaymentWindowController::visibleControllers().size(), 2);
    EXPECT_EQ(failing->selectedCurrencyCode(), QStringLiteral("USD"));
    fill(failing, QStringLiteral("ada@example.com"), QStringLiteral("5"), QStringLiteral("A"), QStringLiteral("a"));
    fill(working, QStringLiteral("bert@example.org"), QStringLiteral("7"), QStringLiteral("B"), QStringLiteral("b"));
    failing->sendToolbarItem()->trigger();
    working->sendToolbarItem()->trigger();
    // Waits for two different endings: the refused window stops running but stays, while the
    // successful one disappears.
    ASSERT_TRUE(spinUntil([&] { return !failing->isOperationRunning() && workingAlive.isNull(); }));

    // The refused one stays open and can be sent again; the other closed after its success.
    ASSERT_TRUE(failingAlive);
    EXPECT_TRUE(failing->isVisible());
    EXPECT_TRUE(failing->sendToolbarItem()->isEnabled());
    // Looks for the titles anywhere in the list, since nothing fixes which of the two answers
    // arrives first.
    EXPECT_TRUE(alertTitles(*alerts).contains(QStringLiteral("The transaction failed.")));
    EXPECT_TRUE(alertTitles(*alerts).contains(QStringLiteral("PayPal sent the money successfully.")));
    for (const auto& alert : alerts->shown()) {
        if (alert.messageText == QStringLiteral("The transaction failed.")) {
            // The rest of the text is PayPal's own and is left open; the check covers the
            // introduction before it.
            EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral("PayPal responded with the following explanation:\n\n")))
                << alert.informativeText.toStdString();
        }
    }
    // Just the successful payment is recorded and followed by a download. Had the refused window
    // reacted to the other's success, there would be two entries here.
    ASSERT_EQ(services.massPayInfos.size(), 1u);
    EXPECT_EQ(services.massPayInfos[0]->receiverEmails(), QStringList{QStringLiteral("bert@example.org")});
    ASSERT_EQ(services.downloads.size(), 1u);
    EXPECT_EQ(services.downloads[0].accountID, QStringLiteral("ACC-SHOP"));
    EXPECT_EQ(paypal.massPayments().size(), 1) << "the refused login reaches no payment";
    failing->close();
}

TEST_F(Sheets, SendMoneyWindowClosedWhilePayingDropsTheOutcome)
{
    // Leaves time to close the window before the answer comes.
    paypal.setLatency(std::chrono::milliseconds(300));
    QVSendPaymentWindowController* window = app::openSendMoneyWindow(shop);
    QPointer<QVSendPaymentWindowController> alive(window);
    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many << QStringLiteral("payee%1@example.com").arg(i);
    // Set in one go, as the list runs to almost 22,000 characters that would otherwise be typed
    // key by key.
    window->receiverTokenField()->setText(many.join(QStringLiteral(", ")));
    typeInto(window->amountField(), QStringLiteral("1"));
    // 10,000 characters and the "]]>" make 10,003, the length checked at the end: the message must
    // arrive uncut and with its closing characters intact.
    window->messageField()->setPlainText(QString(10000, QLatin1Char('n')) + QStringLiteral("]]>"));
    quorvel::test::NotificationRecorder outcomes({kQVMassPaySuccessNotification, kQVMassPayFailNotification});
    window->sendToolbarItem()->trigger();
    // The confirmation spells out the first 25 addresses and sums up the rest, 1000 - 25 = 975,
    // which keeps the alert at a readable size.
    EXPECT_TRUE(alerts->shown()[0].informativeText.contains(QStringLiteral("and 975 more")));
    // Closing does not stop the payment. The window is destroyed first, and the operation then
    // finishes and posts its outcome without it.
    window->close();
    ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }, 2000));
    ASSERT_TRUE(spinUntil([&] { return outcomes.recorded().size() == 1; }));
    spinFor(20);
    EXPECT_EQ(alerts->shown().size(), 1u);
    // The money was sent, as the checks below show, but with the window gone nothing records the
    // payment, asks for a download or shows a second alert.
    EXPECT_TRUE(services.massPayInfos.empty());
    EXPECT_TRUE(services.downloads.empty());
    const auto payments = paypal.massPayments();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].items.size(), 1000);
    EXPECT_EQ(payments[0].items[0].note.size(), 10003);
}

TEST_F(Sheets, SendMoneyReportsAServiceThatDoesNotAnswer)
{
    // Set before the window is opened, so that the wait for PayPal ends after one second.
    services.timeoutSeconds = 1;
    paypal.scriptFault({testsupport::FakeFault::Stall, QStringLiteral("MassPay")});
    QVSendPaymentWindowController* window = app::openSendMoneyWindow(shop);
    // Subject and message are left empty, which the form accepts; receivers and amount are enough
    // to send.
    fill(window, QStringLiteral("ada@example.com"), QStringLiteral("3"), QString(), QString());
    window->sendToolbarItem()->trigger();
    ASSERT_TRUE(spinUntil([&] { return !window->isOperationRunning(); }));
    EXPECT_EQ(alertTitles(*alerts).last(), QStringLiteral("The transaction failed."));
    // With no answer there is nothing to quote, so the text ends after the introduction. The
    // refund sheet differs here and has a sentence of its own for this case.
    EXPECT_EQ(alerts->shown().back().informativeText, QStringLiteral("PayPal responded with the following explanation:\n\n"));
    EXPECT_TRUE(window->isVisible());
    // A timeout leaves the window and its contents in place, ready to be sent again, unlike a
    // success, which closes it.
    EXPECT_TRUE(window->sendToolbarItem()->isEnabled());
    window->close();
    paypal.stop();
}
