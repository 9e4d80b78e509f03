// The rules behind the download-range sheet, the refund sheet and the send-money window, without a
// window: amounts typed in a locale, the range answers, the refund request, the fee table, receiver
// completion and resolution, and the mass-payment record.
#include "app/sendmoney/QVMassPayFees.h"
#include "app/sendmoney/QVPayeeSearch.h"
#include "app/sendmoney/QVSendPaymentForm.h"
#include "app/sheets/QVDelegateSheetServices.h"
#include "app/sheets/QVDownloadRange.h"
#include "app/sheets/QVMoneyAmountInput.h"
#include "app/sheets/QVRefundRequest.h"

#include "platform/Log.h"
#include "store/entities/CurrencyValues.h"
#include "store/entities/QVEntities.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/PersistentStore.h"
#include "store/preferences/QVPreferencesManager.h"
#include "sync/QVMassPayInfo.h"
#include "sync/QVPayPalRefundTransactionOperation.h"
#include "tests/support/platform/ScopedLocale.h"
#include "tests/support/sync/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <QtCore/QLocale>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

// Swaps the process-wide default QLocale for one scope. The destructor puts the old one back, so a
// test that leaves early through an ASSERT does not hand its locale on to the next test.
class DefaultLocale {
public:
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // setDefault replaces it. The member initializer runs ahead of the body and ensures that
    // order.
    explicit DefaultLocale(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// At namespace scope these outlive the case tables, which hold pointers to them. The Arabic and
// Persian locales are here for the rows typed in digits other than ASCII ones.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kFrench(QLocale::French, QLocale::France);
const QLocale kSpanish(QLocale::Spanish, QLocale::Spain);
const QLocale kEgyptian(QLocale::Arabic, QLocale::Egypt);
const QLocale kPersian(QLocale::Persian, QLocale::Iran);

} // namespace

// A row ends in one of two ways: an amount with an empty error, or no amount with a message that
// says why. Both halves are checked, so a parser that returned an amount together with a complaint
// would fail.
TEST(MoneyAmountInput, ReadsLocaleNumbersAndRefusesWhatIsNoUsableAmount)
{
    struct Case {
        const QLocale* locale;
        const char* text;
        const char* currency;
        // nullopt marks a refused text and also selects which check on the message runs in the
        // loop.
        std::optional<double> amount;
        const char* error; // part of the message when refused
    };
    // Two rules need a second look. Decimals count by value and by number: yen take "5.00" and
    // "1500.0" because nothing but zeros follows the point, yet refuse "1.000", which could mean a
    // thousand. The digit limit includes the currency's cents even when none are typed:
    // 9999999999999.99 has 13 + 2 = 15 digits and passes, while 10000000000000 in USD has 14 + 2 =
    // 16 and is refused. Yen have no cents, so all 15 digits may stand before the point.
    const Case cases[] = {
        {&kEnglish, "12.50", "USD", 12.5, ""},
        {&kEnglish, " 1,000.50 ", "USD", 1000.5, ""},
        {&kEnglish, "0.01", "USD", 0.01, ""},
        {&kEnglish, "5.00", "JPY", 5.0, ""},
        {&kEnglish, "1500", "JPY", 1500.0, ""},
        {&kEnglish, ".5", "EUR", 0.5, ""},
        {&kEnglish, "16777217.01", "USD", 16777217.01, ""}, // beyond single precision
        {&kGerman, "1.000,50", "EUR", 1000.5, ""},
        {&kGerman, "12,5", "EUR", 12.5, ""},
        {&kFrench, "1\u202f000,25", "EUR", 1000.25, ""},
        {&kGerman, "1,000.50", "EUR", std::nullopt, "is not an amount"},
        {&kEnglish, "1e9", "USD", std::nullopt, "is not an amount"},
        {&kEnglish, "12abc", "USD", std::nullopt, "is not an amount"},
        {&kEnglish, "1.2.3", "USD", std::nullopt, "is not an amount"},
        {&kEnglish, "1,,000", "USD", std::nullopt, "is not an amount"},
        {&kEnglish, "nan", "USD", std::nullopt, "is not an amount"},
        {&kEnglish, "inf", "USD", std::nullopt, "is not an amount"},
        {&kEnglish, "-", "USD", std::nullopt, "is not an amount"},
        {&kEnglish, "", "USD", std::nullopt, "Please enter an amount"},
        {&kEnglish, "-5", "USD", std::nullopt, "must not be negative"},
        {&kEnglish, "0", "USD", std::nullopt, "more than zero"},
        {&kEnglish, "0.00", "USD", std::nullopt, "more than zero"},
        {&kEnglish, "12.345", "JPY", std::nullopt, "have no decimals"},
        {&kEnglish, "1500.75", "JPY", std::nullopt, "have no decimals"},
        {&kEnglish, "0.5", "JPY", std::nullopt, "have no decimals"},
        {&kEnglish, "12.345", "USD", std::nullopt, "at most 2 decimals"},
        {&kEnglish, "99999999999999999999", "USD", std::nullopt, "is not an amount"},
        // Three decimals are a thousands group to many: "1.000" is never read as 1.
        {&kEnglish, "1.000", "USD", std::nullopt, "at most 2 decimals"},
        {&kEnglish, "12.500", "USD", std::nullopt, "at most 2 decimals"},
        {&kEnglish, "1.000", "JPY", std::nullopt, "have no decimals"},
        {&kGerman, "1,000", "EUR", std::nullopt, "at most 2 decimals"},
        {&kEnglish, "1500.0", "JPY", 1500.0, ""},
        // Only what is sent exactly: beyond 15 digits the cents would change on the way.
        {&kEnglish, "9999999999999.99", "USD", 9999999999999.99, ""},
        {&kEnglish, "99999999999999.99", "USD", std::nullopt, "too many digits"},
        {&kEnglish, "10000000000000", "USD", std::nullopt, "too many digits"},
        {&kEnglish, "999999999999999", "JPY", 999999999999999.0, ""},
        // Digits of one kind: ASCII, Arabic-Indic or the locale's own; a Bengali 4 looks like an 8.
        {&kEgyptian, "\u0661\u066c\u0662\u0663\u0664\u066b\u0665", "EUR", 1234.5, ""},
        {&kPersian, "\u06f1\u06f2\u066b\u06f5", "EUR", 12.5, ""},
        {&kEnglish, "1\u0662", "USD", std::nullopt, "is not an amount"},
        {&kEnglish, "\u09ea00", "USD", std::nullopt, "is not an amount"},
        {&kEnglish, "1\u09ea0", "USD", std::nullopt, "is not an amount"},
    };
    for (const Case& c : cases) {
        const auto result = QVMoneyAmountInput::parse(QString::fromUtf8(c.text), QString::fromLatin1(c.currency), *c.locale);
        SCOPED_TRACE(testing::Message() << c.locale->name().toStdString() << " \"" << c.text << "\" " << c.currency);
        // Compares two optionals: an unexpected amount, a missing amount and a different amount
        // all fail here. The comparison is exact, with no tolerance, so the parser must return the
        // very double that the literal gives.
        EXPECT_EQ(result.amount, c.amount);
        if (c.amount)
            EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        else
            EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.error))) << result.error.toStdString();
    }
}

// The message under a refused amount shows how amounts are read; typed as shown, it is read.
TEST(MoneyAmountInput, TheExampleInTheMessageIsReadAsItShows)
{
    // The locales differ in their decimal and group separators and in where groups fall, and some
    // have digits of their own. A format that the parser cannot read back would show up in at
    // least one of them.
    for (const char* name : {"en_US", "en_GB", "de_DE", "fr_FR", "fr_CH", "de_CH", "it_CH", "es_ES", "pt_BR", "pt_PT",
                             "nl_NL", "sv_SE", "pl_PL", "ru_RU", "hi_IN", "en_IN", "ja_JP", "zh_CN", "ar_EG", "fa_IR"}) {
        const QLocale locale(QString::fromLatin1(name));
        // Both currencies show the same sample number, rounded to what the currency can hold:
        // 1234567.89 with cents becomes 1234568 in yen.
        for (const auto& [currency, amount] : {std::pair{"EUR", 1234567.89}, std::pair{"JPY", 1234568.0}}) {
            const QString example = QVMoneyAmountInput::example(QString::fromLatin1(currency), locale);
            SCOPED_TRACE(testing::Message() << name << ' ' << currency << " \"" << example.toStdString() << '"');
            // The example must be parsed with the same currency and locale that produced it.
            // "1.234.567,89" is an amount in German but not in English.
            const auto result = QVMoneyAmountInput::parse(example, QString::fromLatin1(currency), locale);
            EXPECT_EQ(result.amount, std::optional<double>(amount)) << result.error.toStdString();
        }
    }
    // The round trip would also succeed for an odd but readable format, so one example is pinned
    // down character by character.
    EXPECT_EQ(QVMoneyAmountInput::example(QStringLiteral("EUR"), kSpanish), QStringLiteral("1.234.567,89"));
}

// Covers the answer for OK, the answer for Cancel and the sentence shown for a choice. The current
// time is passed in as a fixed value, so the expected start dates can be computed exactly.
TEST(DownloadRange, EachTagAnswersItsRangeAndSentence)
{
    // Timestamps count microseconds, so this is 1,700,000,000 seconds.
    const store::Timestamp now{1'700'000'000'000'000};
    const store::Timestamp pickStart{1'600'000'000'000'000};
    const store::Timestamp pickEnd{1'500'000'000'000'000}; // before the start: passed on unchanged
    // One second in microseconds; the offsets below are written in seconds and multiplied by it.
    const qint64 s = 1'000'000;
    struct Case {
        int tag;
        std::optional<store::Timestamp> start, end;
        bool sinceLast;
        const char* sentence;
    };
    // The spans are fixed numbers of seconds, not calendar steps: 604800 is 7 days, 2678400 is 31
    // days and 31536000 is 365 days. These choices leave the end open. Tag 5 is the one that uses
    // the picked dates, and tag 6 sets no date at all, just the flag. Tag 9 is not a real choice:
    // it falls back to the 31-day start and has no sentence.
    const Case cases[] = {
        {0, QVPreferencesManager::oldestSupportedDate(), std::nullopt, false, "all transactions available"},
        {1, store::Timestamp{now.microseconds - 86400 * s}, std::nullopt, false, "younger than one day"},
        {2, store::Timestamp{now.microseconds - 604800 * s}, std::nullopt, false, "younger than one week"},
        {3, store::Timestamp{now.microseconds - 2678400 * s}, std::nullopt, false, "younger than one month"},
        {4, store::Timestamp{now.microseconds - 31536000 * s}, std::nullopt, false, "younger than one year"},
        {5, pickStart, pickEnd, false, "between the dates below"},
        {6, std::nullopt, std::nullopt, true, "since the last download"},
        {9, store::Timestamp{now.microseconds - 2678400 * s}, std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // The picked dates are handed in for every tag, which shows that tags other than 5 ignore
        // them. The final true has to come back as selectedAccountsOnly.
        const QVDownloadRangeAnswer answer = QVDownloadRange::answerForOk(c.tag, now, pickStart, pickEnd, true);
        EXPECT_EQ(answer.returnCode, 1);
        EXPECT_EQ(answer.startDate, c.start);
        EXPECT_EQ(answer.endDate, c.end);
        EXPECT_EQ(answer.sinceLastDownload, c.sinceLast);
        EXPECT_TRUE(answer.selectedAccountsOnly);
        const QString sentence = QVDownloadRange::descriptionForTag(c.tag);
        // Needed beside the contains check below, because every string contains the empty string.
        // Without it the row for tag 9 would accept any sentence.
        EXPECT_EQ(sentence.isEmpty(), *c.sentence == 0);
        EXPECT_TRUE(sentence.contains(QString::fromLatin1(c.sentence)));
    }
    EXPECT_EQ(QVDownloadRange::descriptionForTag(0),
              QStringLiteral("Quorvel will download all transactions available. This may take a long time."));
    // Cancel gives return code 0 and no range: neither date is set and the since-last flag is off,
    // so nothing in the answer could be taken for a download request.
    const QVDownloadRangeAnswer cancelled = QVDownloadRange::answerForCancel(false);
    EXPECT_EQ(cancelled.returnCode, 0);
    EXPECT_FALSE(cancelled.startDate || cancelled.endDate || cancelled.sinceLastDownload);
    // The suggested start lies 7862400 seconds back, which is 91 days.
    EXPECT_EQ(QVDownloadRange::defaultStartDate(now).microseconds, now.microseconds - 7862400 * s);
    // Seven choices match the tags 0 to 6 in the table above.
    EXPECT_EQ(QVDownloadRange::choices().size(), 7);
}

// Follows one request object through its states: full refund, partial refund with a bad and then a
// good amount, and a memo at and past its limit. Later steps build on the fields set earlier, so
// their order matters.
TEST(RefundRequest, TypeAmountMemoConfirmationAndOperation)
{
    // The request is given no locale, so it reads "5.5" and writes "€5.50" by the default one. On
    // a machine set to German the expected texts would differ.
    DefaultLocale english(kEnglish);
    // A full refund can be chosen for a completed transaction but not once part of it has been
    // refunded.
    EXPECT_TRUE(QVRefundRequest::canChooseFull(QStringLiteral("Completed")));
    EXPECT_FALSE(QVRefundRequest::canChooseFull(QStringLiteral("Partially-Refunded")));

    // The refund type is not set here. The confirmation and operation below show that a new
    // request means the full amount.
    QVRefundRequest request;
    request.transactionID = QStringLiteral("8AB12345CD678901E");
    request.accountID = QStringLiteral("ACCOUNT-1");
    request.currencyID = QStringLiteral("EUR");
    // The memo is full of characters that are special in XML. It must reach the operation exactly
    // as typed, so no escaping may take place at this stage.
    request.memo = QStringLiteral("Thanks & sorry <again> ]]>");
    EXPECT_EQ(request.confirmationTitle(), QStringLiteral("Are you sure you want to refund the full amount?"));
    auto full = request.makeOperation(nullptr);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->doFullRefund());
    EXPECT_EQ(full->transactionID(), request.transactionID);
    EXPECT_EQ(full->memo(), request.memo);
    EXPECT_EQ(full->accountID(), request.accountID);

    // From here on the amount string counts. It was empty during the full refund and did not stop
    // that one.
    request.refundTypeTag = QVRefundRequest::Partial;
    request.refundAmountString = QStringLiteral("0");
    EXPECT_TRUE(request.validationMessage().contains(QStringLiteral("more than zero")));
    // makeOperation runs the check itself and returns null, so a caller that skips
    // validationMessage still cannot get an operation for a zero amount.
    EXPECT_FALSE(request.makeOperation(nullptr)) << "an amount of 0 is never sent";
    request.refundAmountString = QStringLiteral("5.5");
    EXPECT_TRUE(request.validationMessage().isEmpty());
    EXPECT_EQ(request.confirmationTitle(), QStringLiteral("Are you sure you want to refund €5.50?"));
    auto partial = request.makeOperation(nullptr);
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->doFullRefund());
    EXPECT_DOUBLE_EQ(partial->refundAmount(), 5.5);
    EXPECT_EQ(partial->currencyID(), QStringLiteral("EUR"));

    // 250 characters are still allowed and the 251st is too many, so both sides of the limit are
    // tested.
    request.memo = QString(250, QLatin1Char('m'));
    EXPECT_FALSE(request.memoIsTooLong());
    request.memo += QLatin1Char('m');
    EXPECT_TRUE(request.memoIsTooLong());
    // The amount is still the valid 5.5, so the amount check alone stays quiet. The overall check
    // adds the memo rule, and its message states the actual length.
    EXPECT_TRUE(request.amountValidationMessage().isEmpty());
    EXPECT_TRUE(request.validationMessage().contains(QStringLiteral("251")));

    // Twelve hours in microseconds. A follow-up range reaches this far to both sides of a date:
    // with dates at 10 and 100 units the ranges are 9 to 11 and 99 to 101.
    const qint64 h12 = 43200LL * 1'000'000;
    const auto ranges = QVRefundRequest::followUpRanges(store::Timestamp{10 * h12}, store::Timestamp{100 * h12});
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], std::make_pair(store::Timestamp{9 * h12}, store::Timestamp{11 * h12}));
    EXPECT_EQ(ranges[1], std::make_pair(store::Timestamp{99 * h12}, store::Timestamp{101 * h12}));
    // A missing first date drops its range and leaves the other one, instead of producing a range
    // around nothing.
    EXPECT_EQ(QVRefundRequest::followUpRanges(std::nullopt, store::Timestamp{100 * h12}).size(), 1u);
}

// The warning stands first in the list, so taking simply the first entry would fail. The chosen
// error shows its short text, a blank line and then its long text.
TEST(RefundRequest, FailureShowsTheFirstErrorOfSeverityError)
{
    auto response = PayPalRefundTransactionResponseType::create();
    auto warning = PayPalErrorType::create();
    warning->setSeverityCode(QStringLiteral("Warning"));
    warning->setShortMessage(QStringLiteral("Just a warning"));
    auto error = PayPalErrorType::create();
    error->setSeverityCode(QStringLiteral("Error"));
    error->setShortMessage(QStringLiteral("Transaction refused"));
    error->setLongMessage(QStringLiteral("This transaction cannot be refunded any more."));
    response->setErrorss({warning, error});
    EXPECT_EQ(QVRefundRequest::failureMessage(response),
              QStringLiteral("PayPal responded with the following explanation:\n\nTransaction refused\n\n"
                             "This transaction cannot be refunded any more."));
    // With warnings alone there is nothing to explain the refusal, so the answer reads the same as
    // a missing response. A null response is valid input here.
    response->setErrorss({warning});
    EXPECT_EQ(QVRefundRequest::failureMessage(response), QStringLiteral("PayPal did not give any explanation."));
    EXPECT_EQ(QVRefundRequest::failureMessage(nullptr), QStringLiteral("PayPal did not give any explanation."));
}

// The fee is the amount times a percentage, capped at the currency's maximum. A currency's own
// percentage replaces the general one, but the maximum has no general fallback.
TEST(MassPayFees, EstimateFromTheTableAndFromTheResource)
{
    DefaultLocale english(kEnglish);
    // USD has no percentage of its own and uses the general 0.02: 10 gives 0.20, while 100 would
    // give 2.00 and is cut to 1.00. EUR uses its own 0.03, so 10 gives 0.30, below the cap of
    // 0.85. GBP has a percentage but no maximum and therefore no fee.
    const QVMassPayFees fees(QVariantMap{
        {QStringLiteral("percent"), 0.02},
        {QStringLiteral("USD"), QVariantMap{{QStringLiteral("max"), 1.0}}},
        {QStringLiteral("EUR"), QVariantMap{{QStringLiteral("max"), 0.85}, {QStringLiteral("percent"), 0.03}}},
        {QStringLiteral("GBP"), QVariantMap{{QStringLiteral("percent"), 0.03}}},
    });
    EXPECT_EQ(fees.feeFor(10.0, QStringLiteral("USD")), 0.2);
    EXPECT_EQ(fees.feeFor(100.0, QStringLiteral("USD")), 1.0);
    EXPECT_EQ(fees.feeFor(50.0, QStringLiteral("USD")), 1.0); // equal: the product
    // The product of binary fractions need not be exactly 0.3, hence the tolerant comparison. It
    // takes plain doubles, so the optional is dereferenced.
    EXPECT_DOUBLE_EQ(*fees.feeFor(10.0, QStringLiteral("EUR")), 0.3);
    EXPECT_FALSE(fees.feeFor(10.0, QStringLiteral("GBP"))) << "no max";
    EXPECT_FALSE(fees.feeFor(10.0, QStringLiteral("CHF"))) << "no entry";
    EXPECT_EQ(fees.feeEstimateString(10.0, QStringLiteral("USD")), QStringLiteral("fee estimate: $0.20"));
    // 0.0005 times 0.02 is 0.00001, far less than a cent. The text is then empty, which keeps it
    // apart from the message for a currency that cannot be estimated.
    EXPECT_EQ(fees.feeEstimateString(0.0005, QStringLiteral("USD")), QString());
    EXPECT_EQ(fees.feeEstimateString(10.0, QStringLiteral("CHF")), QStringLiteral("cannot estimate fees for this currency."));

    const QVMassPayFees shipped = QVMassPayFees::fromFile(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/MassPayFees.plist"));
    // Ties the shipped table to the list of supported currencies: adding a currency without a
    // usable fee entry fails here and names the code.
    for (const QString& code : qv::currency::supportedCurrencies().keys())
        EXPECT_TRUE(shipped.feeFor(1000.0, code)) << code.toStdString();
    EXPECT_EQ(shipped.feeFor(10.0, QStringLiteral("USD")), 0.2);
    EXPECT_EQ(shipped.feeFor(1000.0, QStringLiteral("USD")), 1.0);

    // The capture has to exist before the table is loaded, since the message is logged during
    // loading.
    platform::LogCapture log;
    // A file that cannot be loaded still gives a usable object. It has no fees, so a caller gets
    // the "cannot estimate" text and needs no separate error path.
    const QVMassPayFees missing = QVMassPayFees::fromFile(QStringLiteral("/nonexistent/MassPayFees.plist"));
    EXPECT_TRUE(log.contains(QStringLiteral("couldn't load fee estimation parameters")));
    EXPECT_EQ(missing.feeEstimateString(10.0, QStringLiteral("USD")), QStringLiteral("cannot estimate fees for this currency."));
}

// The shipped fee table read in the user's session, the amount typed as that user types it, the
// estimate shown in that user's form.
TEST(MassPayFees, EstimateIsRightInEveryLocale)
{
    struct Case {
        const char* locale;
        const char* currency;
        const char* typed;
        const char* estimate;
    };
    // The fee is the same in every locale and just its form changes. In EUR, 7.50 times 0.02 is
    // 0.15, and 100 would give 2.00 but stops at 0.85. In USD, 1234.56 would give about 24.69 and
    // stops at 1.00. In JPY, 1500 gives 30, shown without decimals. Separators, the no-break space
    // before the symbol and the symbol itself follow the locale: yen appear as ¥, as JPY in French
    // and as the full-width sign in Japanese.
    const Case cases[] = {
        {"en_US", "EUR", "7.50", "fee estimate: \u20ac0.15"},
        {"en_US", "EUR", "100", "fee estimate: \u20ac0.85"},
        {"en_US", "USD", "1,234.56", "fee estimate: $1.00"},
        {"en_US", "JPY", "1,500", "fee estimate: \u00a530"},
        {"de_DE", "EUR", "7,50", "fee estimate: 0,15\u00a0\u20ac"},
        {"de_DE", "EUR", "100", "fee estimate: 0,85\u00a0\u20ac"},
        {"de_DE", "USD", "1.234,56", "fee estimate: 1,00\u00a0$"},
        {"de_DE", "JPY", "1.500", "fee estimate: 30\u00a0\u00a5"},
        {"fr_FR", "EUR", "7,50", "fee estimate: 0,15\u00a0\u20ac"},
        {"fr_FR", "EUR", "100", "fee estimate: 0,85\u00a0\u20ac"},
        {"fr_FR", "USD", "1\u202f234,56", "fee estimate: 1,00\u00a0$US"},
        {"fr_FR", "JPY", "1500", "fee estimate: 30\u00a0JPY"},
        {"ja_JP", "EUR", "7.50", "fee estimate: \u20ac0.15"},
        {"ja_JP", "EUR", "100", "fee estimate: \u20ac0.85"},
        {"ja_JP", "USD", "1,234.56", "fee estimate: $1.00"},
        {"ja_JP", "JPY", "1,500", "fee estimate: \uffe530"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.currency << " " << c.typed);
        // Must come before the table is loaded and the form is used, so that reading the file,
        // reading the typed amount and writing the estimate all happen under the same locale.
        const testsupport::ScopedLocale locale{QString::fromLatin1(c.locale)};
        // Without the C locale in place the row would pass without testing number reading under
        // that locale, so the test stops instead.
        ASSERT_TRUE(locale.cLocaleSet()) << "the build compiles the test locales into test-locales/";
        const QVMassPayFees fees = QVMassPayFees::fromFile(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/MassPayFees.plist"));
        QVSendPaymentForm form;
        form.currencyCode = QString::fromLatin1(c.currency);
        form.amountString = QString::fromUtf8(c.typed);
        EXPECT_EQ(form.feeEstimateString(fees), QString::fromUtf8(c.estimate));
    }
}

// A table that cannot tell gives no estimate rather than a wrong one, in every locale.
TEST(MassPayFees, DamagedTableOrUnknownCurrencyGivesNoEstimate)
{
    // Builds a property list with a sound USD entry beside the EUR entry under test. USD has no
    // percentage of its own, so it also shows whether the general one was usable.
    const auto table = [](const QByteArray& eurEntry, const QByteArray& topPercent = "<real>0.02</real>") {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>percent</key>" + topPercent
            + "<key>USD</key><dict><key>max</key><real>1.00</real></dict><key>EUR</key><dict>" + eurEntry
            + "</dict></dict></plist>";
    };
    const QString cannot = QStringLiteral("cannot estimate fees for this currency.");
    struct Case {
        const char* what;
        QByteArray plist;
        const char* currency;
        // Says how far the damage spreads. OnlyThisCurrency leaves USD working. EveryCurrency
        // loads the file but takes the estimate from USD too. WholeTableRefused means the file as
        // a whole is rejected and a message is logged.
        enum { OnlyThisCurrency, EveryCurrency, WholeTableRefused } reach;
    };
    // The type of a value matters as well as its content: a maximum stored as text is refused even
    // when it reads 0.85, but it spoils just its own entry. A malformed real, by contrast, makes
    // the whole file unreadable. The row for a non-dictionary entry swaps out the exact text that
    // an empty EUR entry produces, so it depends on the markup built above.
    const Case cases[] = {
        {"no max", table("<key>percent</key><real>0.03</real>"), "EUR", Case::OnlyThisCurrency},
        {"max as text", table("<key>max</key><string>0.85</string>"), "EUR", Case::OnlyThisCurrency},
        {"max as text in a comma locale's form", table("<key>max</key><string>0,85</string>"), "EUR", Case::OnlyThisCurrency},
        {"max as a boolean", table("<key>max</key><true/>"), "EUR", Case::OnlyThisCurrency},
        {"negative max", table("<key>max</key><real>-0.85</real>"), "EUR", Case::OnlyThisCurrency},
        {"percent as text", table("<key>max</key><real>0.85</real><key>percent</key><string>2%</string>"), "EUR", Case::OnlyThisCurrency},
        {"entry not a dictionary", table("").replace("<key>EUR</key><dict></dict>", "<key>EUR</key><real>0.85</real>"), "EUR", Case::OnlyThisCurrency},
        {"no percent anywhere", table("<key>max</key><real>0.85</real>", "<string>none</string>"), "EUR", Case::EveryCurrency},
        {"real in a comma locale's form", table("<key>max</key><real>0,85</real>"), "EUR", Case::WholeTableRefused},
        {"real that is no number", table("<key>max</key><real>n/a</real>"), "EUR", Case::WholeTableRefused},
        {"currency not in the table", table("<key>max</key><real>0.85</real>"), "CHF", Case::OnlyThisCurrency},
        {"a code of no currency", table("<key>max</key><real>0.85</real>"), "XYZ", Case::OnlyThisCurrency},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // German and French write a decimal comma, so "0,85" looks like a number there. It must be
    // refused all the same, because the file format does not change with the user's locale.
    for (const char* name : {"en_US", "de_DE", "fr_FR", "ja_JP"}) {
        const testsupport::ScopedLocale locale{QString::fromLatin1(name)};
        ASSERT_TRUE(locale.cLocaleSet());
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << name << ": " << c.what);
            const QString path = dir.filePath(QStringLiteral("MassPayFees.plist"));
            QFile file(path);
            // The rows share one path, and truncating removes what a longer table before this one
            // left behind.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.plist);
            // Closing writes out the buffered bytes; loading the file before that could see an
            // empty or partial table.
            file.close();
            // A new capture for each row, so that a message from an earlier refused table is not
            // counted for this one.
            platform::LogCapture log;
            const QVMassPayFees fees = QVMassPayFees::fromFile(path);
            EXPECT_FALSE(fees.feeFor(100.0, QString::fromLatin1(c.currency)));
            EXPECT_EQ(fees.feeEstimateString(100.0, QString::fromLatin1(c.currency)), cannot);
            // USD is the control: 10 must still give a fee exactly when the damage is limited to
            // the tested currency.
            EXPECT_EQ(fees.feeFor(10.0, QStringLiteral("USD")).has_value(), c.reach == Case::OnlyThisCurrency);
            EXPECT_EQ(log.contains(QStringLiteral("couldn't load fee estimation parameters")),
                      c.reach == Case::WholeTableRefused);
        }
    }
}

// Completion is generous and may offer several receivers, while resolution decides who gets paid
// and accepts nothing ambiguous. The same list serves both.
TEST(PayeeSearch, CompletesByWordsAndResolvesOnlyAddresses)
{
    // The list holds the awkward entries: two people with the same name, an address without a name
    // and a name without an address.
    const QVPayeeSearch search({{QStringLiteral("Renée Fischer"), QStringLiteral("renee@example.com")},
                                {QStringLiteral("Bob Stone"), QStringLiteral("bob@example.org")},
                                {QString(), QStringLiteral("shop@example.net")},
                                {QStringLiteral("Bob Stone"), QStringLiteral("bob.stone@example.com")},
                                {QStringLiteral("No Address"), QString()}});
    // Reduces the matches to their addresses and keeps their order, so that both can be compared
    // at once.
    const auto names = [&](const QString& text) {
        QStringList list;
        for (const auto& r : search.receiversForSubstring(text))
            list << r.email;
        return list;
    };
    // An empty text offers the whole list, including the entry without an address. Blanks alone
    // are a search without words and match nothing.
    EXPECT_EQ(names(QString()).size(), 5);
    EXPECT_EQ(names(QStringLiteral("   ")), QStringList());
    EXPECT_EQ(names(QStringLiteral("RENEE")), QStringList{QStringLiteral("renee@example.com")});
    // One matching word is enough: "fisch" finds the first receiver by name and "shop" the other
    // by address. The order of the results does not follow the order of the words.
    EXPECT_EQ(names(QStringLiteral("shop fisch")),
              (QStringList{QStringLiteral("renee@example.com"), QStringLiteral("shop@example.net")}));

    EXPECT_EQ(QVPayeeSearch::displayName({QStringLiteral("A"), QStringLiteral("a@example.com")}), QStringLiteral("A <a@example.com>"));
    EXPECT_EQ(QVPayeeSearch::displayName({QString(), QStringLiteral("a@example.com")}), QStringLiteral("a@example.com"));

    struct Case {
        const char* token;
        const char* email; // empty: refused
    };
    const Case cases[] = {
        {"Renée Fischer <renee@example.com>", "renee@example.com"},
        {"renee fischer", "renee@example.com"},     // a unique name
        {"Bob Stone", ""},                          // two receivers have it
        {"Bob <bob@example.org>", "bob@example.org"},
        {"<new@example.com>", "new@example.com"},
        {"new.person+tag@example.co.uk", "new.person+tag@example.co.uk"},
        {"SHOP@EXAMPLE.NET", "shop@example.net"},
        {"bob", ""},                                // part of a name is no receiver
        {"not an address", ""},
        {"user@localhost", ""},
        {"a@b@example.com", ""},
        {"No Address", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const auto resolved = search.resolve(QString::fromUtf8(c.token));
        // The two results are checked separately; in the second case an unresolved token becomes
        // an empty string, so a failure is reported without dereferencing an empty optional.
        if (*c.email == 0)
            EXPECT_FALSE(resolved);
        else
            EXPECT_EQ(resolved ? resolved->email : QString(), QString::fromUtf8(c.email));
    }

    // Commas and semicolons both separate, and the blank piece between them is skipped without
    // being reported. Of the four real pieces, two name the same address and count once, "bob" is
    // refused and the last is accepted, which leaves two receivers and one refusal.
    const auto all = search.resolveAll(QStringLiteral("renee@example.com, Renée Fischer <renee@example.com>; bob; ,x@example.com"));
    // Has to stop the test on a mismatch, because the next check reads the second element.
    ASSERT_EQ(all.receivers.size(), 2) << "the same address is paid once";
    EXPECT_EQ(all.receivers[1].email, QStringLiteral("x@example.com"));
    EXPECT_EQ(all.refused, QStringList{QStringLiteral("bob")});

    // A thousand different addresses must all survive, so removing duplicates may not drop any and
    // there is no cap on the list.
    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many << QStringLiteral("payee%1@example.com").arg(i);
    EXPECT_EQ(search.resolveAll(many.join(QStringLiteral(", "))).receivers.size(), 1000);
}

// Fills in one form step by step. The validation reports one problem at a time, in the order
// currency, amount, receivers, so each correction brings out the next message.
TEST(SendPaymentForm, CurrenciesValidationConfirmationAndRecord)
{
    // The form takes no locale either; the amounts typed and the texts expected below are in
    // American notation.
    DefaultLocale english(kEnglish);
    const QStringList names = QVSendPaymentForm::supportedCurrencyNames();
    EXPECT_EQ(names.size(), 25);
    // The order ignores case, so the comparison here has to do the same; a plain comparison would
    // put capitals first.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
    // Names are what the user picks and codes are what is sent, so going from code to name and
    // back must return the same code.
    EXPECT_EQ(QVSendPaymentForm::currencyCodeForName(QVSendPaymentForm::currencyNameForCode(QStringLiteral("JPY"))),
              QStringLiteral("JPY"));
    EXPECT_EQ(QVSendPaymentForm::preselectedCurrencyCode(QStringLiteral("EUR")), QStringLiteral("EUR"));
    // An unknown or empty code falls back to USD, so the preselection is always a supported
    // currency.
    EXPECT_EQ(QVSendPaymentForm::preselectedCurrencyCode(QStringLiteral("XYZ")), QStringLiteral("USD"));
    EXPECT_EQ(QVSendPaymentForm::preselectedCurrencyCode(QString()), QStringLiteral("USD"));

    const QVPayeeSearch search({{QStringLiteral("Ann"), QStringLiteral("ann@example.com")}});
    QVSendPaymentForm form;
    EXPECT_TRUE(form.validationMessage(search).contains(QStringLiteral("choose a currency")));
    form.currencyCode = QStringLiteral("JPY");
    form.amountString = QStringLiteral("1500.75");
    EXPECT_TRUE(form.validationMessage(search).contains(QStringLiteral("no decimals")));
    form.amountString = QStringLiteral("1000");
    EXPECT_TRUE(form.validationMessage(search).contains(QStringLiteral("at least one receiver")));
    // "Ann" is a known receiver and resolves, so the message quotes just the piece that could not
    // be used.
    form.receiversText = QStringLiteral("Ann, somebody");
    EXPECT_EQ(form.validationMessage(search),
              QStringLiteral("\"somebody\" is neither an e-mail address nor a known receiver."));
    // One bad receiver blocks the whole payment; it is not sent to the others alone.
    EXPECT_FALSE(form.makeMassPayInfo(search));

    form.receiversText = QStringLiteral("Ann");
    EXPECT_TRUE(form.validationMessage(search).isEmpty());
    // The confirmation works on receivers that are already resolved, so it shows the real address
    // and not the typed name. A single receiver is named in the title, which leaves just the
    // warning for the body.
    auto [title, message] = form.confirmation(form.receivers(search).receivers);
    EXPECT_EQ(title, QStringLiteral("Are you sure you want to send ¥1,000 to ann@example.com?"));
    EXPECT_EQ(message, QStringLiteral("This cannot be undone."));

    form.currencyCode = QStringLiteral("EUR");
    form.amountString = QStringLiteral("12.5");
    form.subject = QStringLiteral("Thanks");
    // Line breaks, a tab and characters special in XML have to arrive unchanged in the record made
    // below.
    form.message = QStringLiteral("Line\nwith\ttab ]]> & <b>");
    form.receiversText = QStringLiteral("Ann, b@example.com, c@example.com");
    // With several receivers the title gives their number and the body lists the addresses. The
    // amount is shown with the currency's full decimals, so 12.5 becomes €12.50.
    std::tie(title, message) = form.confirmation(form.receivers(search).receivers);
    EXPECT_EQ(title, QStringLiteral("Are you sure you want to send €12.50 to 3 receivers?"));
    EXPECT_EQ(message, QStringLiteral("€12.50 will be send to:\n\nann@example.com\nb@example.com\nc@example.com\n\n"
                                      "This cannot be undone."));
    const auto info = form.makeMassPayInfo(search);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->amount(), 12.5);
    EXPECT_EQ(info->currencyID(), QStringLiteral("EUR"));
    EXPECT_EQ(info->subject(), form.subject);
    EXPECT_EQ(info->message(), form.message);
    // The record holds addresses in the order typed, with "Ann" replaced by the address found for
    // that name.
    EXPECT_EQ(info->receiverEmails(),
              (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("b@example.com"), QStringLiteral("c@example.com")}));
    // 12.5 times 0.02 is 0.25, which stays under the cap of 0.85.
    EXPECT_EQ(form.feeEstimateString(QVMassPayFees(QVariantMap{{QStringLiteral("EUR"), QVariantMap{{QStringLiteral("max"), 0.85}, {QStringLiteral("percent"), 0.02}}}})),
              QStringLiteral("fee estimate: €0.25"));

    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many << QStringLiteral("p%1@example.com").arg(i);
    // Joined without a space, as the comma alone is enough to separate receivers.
    form.receiversText = many.join(QLatin1Char(','));
    std::tie(title, message) = form.confirmation(form.receivers(search).receivers);
    EXPECT_TRUE(title.contains(QStringLiteral("1000 receivers")));
    // The body lists the first part and sums up the rest: 1000 less 975 leaves 25 addresses shown.
    // The limit on line breaks keeps the message short enough for a dialog however many receivers
    // there are.
    EXPECT_TRUE(message.contains(QStringLiteral("and 975 more")));
    EXPECT_LT(message.count(QLatin1Char('\n')), 40);
}

// Unlike the refund message, this one joins all errors and needs no severity code, since none is
// set here. A blank line follows each text, the last one included. A null response leaves just the
// heading.
TEST(SendPaymentForm, FailureListsEveryErrorOfTheAnswer)
{
    auto response = PayPalMassPayResponseType::create();
    auto first = PayPalErrorType::create();
    first->setShortMessage(QStringLiteral("Short 1"));
    first->setLongMessage(QStringLiteral("Long 1"));
    auto second = PayPalErrorType::create();
    second->setShortMessage(QStringLiteral("Short 2"));
    second->setLongMessage(QStringLiteral("Long 2"));
    response->setErrorss({first, second});
    EXPECT_EQ(QVSendPaymentForm::failureMessage(response),
              QStringLiteral("PayPal responded with the following explanation:\n\nShort 1\n\nLong 1\n\nShort 2\n\nLong 2\n\n"));
    EXPECT_EQ(QVSendPaymentForm::failureMessage(nullptr), QStringLiteral("PayPal responded with the following explanation:\n\n"));
}

// The selection narrows the active accounts but cannot add to them, and an empty selection is no
// restriction.
TEST(DelegateSheetServices, RangeDownloadsCoverTheSelectedActiveAccountsWhenAsked)
{
    // Declared before the store and the context so that it is destroyed after them; the folder has
    // to exist while the store file is open.
    QTemporaryDir dir;
    auto opened = store::PersistentStore::open(dir.filePath(QStringLiteral("Quorvel.data")), qv::quorvelModel());
    ASSERT_TRUE(opened);
    store::ManagedObjectContext context(opened.value());
    std::vector<std::shared_ptr<QVPayPalAccount>> active;
    for (const char* id : {"A", "B", "C"}) {
        active.push_back(context.insertNewObject<QVPayPalAccount>());
        active.back()->setUniqueID(QString::fromLatin1(id));
    }
    // Joins the IDs in the order returned, so one comparison covers both which accounts were
    // chosen and their order.
    const auto ids = [](const std::vector<std::shared_ptr<QVPayPalAccount>>& accounts) {
        QStringList list;
        for (const auto& a : accounts)
            list << a->uniqueID();
        return list.join(QLatin1Char(' '));
    };
    // Deliberately in another order than the active accounts and with an ID that none of them has.
    // The result "A C" shows that the order of the active accounts is kept and the unknown ID is
    // dropped.
    const QStringList selected{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("GONE")};
    EXPECT_EQ(ids(QVDelegateSheetServices::accountsForRange(active, selected, true)), QStringLiteral("A C"));
    // Without the flag the selection is ignored and all active accounts are covered.
    EXPECT_EQ(ids(QVDelegateSheetServices::accountsForRange(active, selected, false)), QStringLiteral("A B C"));
    // With the flag set but nothing selected, all accounts are covered too, so the request does
    // not turn into a download for no account.
    EXPECT_EQ(ids(QVDelegateSheetServices::accountsForRange(active, {}, true)), QStringLiteral("A B C"));
}
