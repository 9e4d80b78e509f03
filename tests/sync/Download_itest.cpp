// A download end to end: credentials from the real Secret Service, the operations over real HTTP on
// 127.0.0.1 against the fake PayPal service, the handlers applying the results on the main thread
// into a real store file, the progress manager ending the download and the store saved.
#include "sync/QVDownloadScheduler.h"
#include "sync/QVOperationManager.h"
#include "sync/QVOperationResultHandlers.h"
#include "sync/QVPayPalGetTransactionDetailOperation.h"
#include "sync/QVPayPalMassPayOperation.h"
#include "sync/QVPayPalRefundTransactionOperation.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "sync/QVProgressManager.h"

#include "platform/Keychain.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "store/credentials/QVAccountManager.h"
#include "store/delegate/QVAppNotifications.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalPaymentItemInfo.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/preferences/QVPreferencesManager.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/Sqlite.h"
#include "store/userdata/QVUserDataBackup.h"
#include "tests/support/soap/FakePayPalService.h"
#include "tests/support/sync/NotificationRecorder.h"
#include "tests/support/sync/QuorvelTestStore.h"
#include "tests/support/sync/RecordingAppDelegate.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <map>

using namespace quorvel::test;
using store::Timestamp;
using testsupport::FakePayPalService;
using testsupport::FakeTransaction;
using testsupport::microsecondsOf;

namespace {

// Times here are whole microseconds, so an offset in seconds is multiplied by this.
constexpr qint64 kSecond = 1'000'000;

// What a test needs to know about one account after makeAccount has set it up on the fake service
// and in the keyring. ids keeps the order of creation, so ids[i] is the transaction made with
// index i: ids[0] is the newest payment and ids[11] the first refund.
struct AccountData {
    QString uniqueID;
    QString username;
    QString password;
    QString palID;
    QStringList ids;
};

class Download : public ::testing::Test {
protected:
    // Wires the fake service, the environment, the delegate and the handlers together. The
    // environment is filled before startHandlers, which builds the scheduler from it. When the
    // keyring variable is missing the test is skipped, but GoogleTest still runs TearDown, which
    // then meets an empty account list and null pointers.
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QUORVEL_SECRET_SERVICE_AVAILABLE"))
            GTEST_SKIP() << "needs the throw-away keyring of scripts/with-test-keyring.sh";
        platform::Keychain::install(nullptr);
        platform::resetMainThreadPostingForTests();
        // The service reads the member now at each call, and so does env.now below. A test that
        // assigns now therefore moves both clocks together.
        paypal.setClock([this] { return now; });
        accounts = {makeAccount(QStringLiteral("shop"), QStringLiteral("EUR")),
                    makeAccount(QStringLiteral("outlet"), QStringLiteral("USD"))};
        ASSERT_TRUE(paypal.start());

        // The context is looked up at each call instead of being held as a pointer, because the
        // tests reopen the store between downloads.
        env.context = [this] { return db.context.get(); };
        env.delegate = &delegate;
        env.preferences = &preferences;
        env.factory = &factory;
        env.apiURL = [this](bool) { return paypal.apiURL(); };
        env.now = [this] { return Timestamp{now}; };
        env.applicationIsActive = [] { return false; };
        factory.setUserDataBackup(&backup);
        QVAppDelegateServices::setCurrent(&delegate);
        startHandlers();
        delegate.setProgressManager(std::make_shared<QVProgressManager>(
            &delegate, QVOperationManager::sharedQVOperationManager().monitor(), env.now));
        // Both account records are named and saved here, so a test body starts with nothing
        // pending in the context and a later hasChanges tells only of the download.
        for (const AccountData& a : accounts) {
            auto account = QVPayPalAccount::accountWithUniqueID(a.uniqueID, *db.context);
            ASSERT_TRUE(account);
            account.value()->setName(a.username);
        }
        ASSERT_TRUE(db.context->save());
    }

    // The credentials sit in the Secret Service, which outlives the test process, so each
    // account's entry has to be removed by hand. The handlers go before the scheduler because they
    // were built on a reference to it.
    void TearDown() override
    {
        for (const AccountData& a : accounts)
            QVAccountManager::sharedQVAccountManager().removePaypalAPICredentialsForUniqueID(a.uniqueID);
        handlers.reset();
        scheduler.reset();
        delegate.setProgressManager(nullptr);
    }

    // 240 transactions over two days, four sharing each second, every 12th a refund of the one before.
    AccountData makeAccount(const QString& name, const QString& currency)
    {
        AccountData a;
        // A fresh identifier for each run keeps keyring entries and account records of different
        // tests apart.
        a.uniqueID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        a.username = name + QStringLiteral("_api1.example.com");
        a.password = QStringLiteral("PW-") + name;
        a.palID = QStringLiteral("PAL") + name.toUpper();
        testsupport::FakePayPalAccount account;
        account.username = a.username;
        account.password = a.password;
        account.signature = QStringLiteral("SIG-") + name;
        account.palID = a.palID;
        // With 100 results to a page, the 240 transactions of an account need at least three
        // search answers, so each full download goes through the paging.
        account.pageSize = 100;
        account.balances = {{currency, QStringLiteral("1,234.56")}, {QStringLiteral("GBP"), QStringLiteral("7.00")}};
        paypal.addAccount(account);
        for (int i = 0; i < 240; ++i) {
            // The first two letters of the name keep the accounts' ids distinct: index 7 gives
            // SH00007 for "shop" and OU00007 for "outlet".
            const QString id = QStringLiteral("%1%2").arg(name.left(2).toUpper()).arg(i, 5, 10, QLatin1Char('0'));
            // The division is on integers: indexes 0 to 3 fall on newest itself, 4 to 7 ten
            // minutes earlier, and 236 to 239 lie 59 * 600 = 35,400 seconds back, at 08:10 of the
            // same day. Equal times make the download tell transactions apart by id, not by time.
            const qint64 time = newest - qint64(i / 4) * 600 * kSecond;
            // The amount varies with the index: 57 gives 10 + 7 and 57, so "17.57", and 105 gives
            // "15.05".
            FakeTransaction t = FakeTransaction::example(id, time, QStringLiteral("%1.%2").arg(10 + i % 50).arg(i % 100, 2, 10, QLatin1Char('0')), currency);
            t.receiverID = a.palID;
            // Indexes 11, 23 and so on up to 239 become refunds, 20 for each account. The id of
            // the current index is appended only at the end of the loop body, so ids.last() is
            // still the payment before it: 11 refunds 10. Both fall in the same group of four and
            // share their time.
            if (i % 12 == 11) {
                t.type = QStringLiteral("Refund");
                t.transactionType = QStringLiteral("refund");
                t.parentTransactionID = a.ids.last();
                t.grossAmount.value = QStringLiteral("-5.00");
                // The account's own PayPal id moves from the receiver to the payer, which is what
                // makes a refund outgoing. With its items cleared, the tests expect an item count
                // of 0 for it and 2 for a payment.
                t.receiverID.clear();
                t.payerID = a.palID;
                t.items.clear();
            }
            paypal.addTransaction(a.username, t);
            a.ids.append(id);
        }
        const bool stored = QVAccountManager::sharedQVAccountManager().setPaypalAPICredentials(
            {{kQVAccountUsernameKey, a.username},
             {kQVAccountPasswordKey, a.password},
             {kQVAccountSignatureKey, account.signature},
             {kQVAccountAccountnameKey, name},
             {kQVAccountIsSandboxKey, false}},
            a.uniqueID);
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(stored);
        return a;
    }

    // Scheduler and handlers over env (again, after a test changed it).
    void startHandlers()
    {
        // The old handlers hold a reference to the old scheduler, so they have to be gone before
        // the next line replaces it. The new handlers start with default settings, so a batch size
        // must be set after this call.
        handlers.reset();
        scheduler = std::make_unique<QVDownloadScheduler>(env);
        handlers = std::make_unique<QVOperationResultHandlers>(*scheduler);
        handlers->registerForOperationNotifications();
    }

    // Looks the account up in the present context at each call. Tests call it again after a reopen
    // instead of keeping the pointer; a failed lookup gives null.
    std::shared_ptr<QVPayPalAccount> account(int index)
    {
        auto a = QVPayPalAccount::accountWithUniqueID(accounts[index].uniqueID, *db.context);
        return a ? a.value() : nullptr;
    }

    // Downloads both accounts over the dataset's days and waits for the end of the download.
    void downloadAll()
    {
        // All four requests are started before the wait, so that they count as one download with
        // one end. Waiting inside the loop would make it two downloads.
        for (int i = 0; i < int(accounts.size()); ++i) {
            scheduler->updateBalanceForAccount(account(i));
            scheduler->updateTransactionsForAccount(account(i), Timestamp{start}, Timestamp{end});
        }
        waitForTheEnd();
    }

    void waitForTheEnd()
    {
        // The count is taken on entry, so only an end that comes after this call satisfies the
        // wait. That works because results are applied on the main thread, which is busy here
        // until spinUntil lets it run. A timeout fails the test but returns only from this helper,
        // so the caller carries on to its own checks.
        const int before = ended.count(kQVDatabaseDidChangeNotification);
        ASSERT_TRUE(spinUntil([&] { return ended.count(kQVDatabaseDidChangeNotification) > before; }, 60000));
    }

    std::vector<std::shared_ptr<QVPayPalTransaction>> transactions()
    {
        // The sort by transactionID gives a fixed order, which lets two snapshots be compared line
        // by line.
        auto r = QVPayPalTransaction::transactionsWithPredicate(std::nullopt, {{QStringLiteral("transactionID"), true}},
                                                                *db.context);
        EXPECT_TRUE(r);
        return r ? r.value() : std::vector<std::shared_ptr<QVPayPalTransaction>>{};
    }

    qsizetype count(const char* entity)
    {
        auto r = db.context->count(store::FetchRequest(QString::fromLatin1(entity)));
        // A failed request gives -1, because 0 is a real answer for an empty table.
        return r ? r.value() : -1;
    }

    // Everything a download writes about each transaction, one line per transaction.
    QStringList snapshot()
    {
        // An absent account, date or gross amount becomes an empty field. The payer, receiver,
        // item and additional info records are used unchecked, so each transaction must already
        // have these parts.
        QStringList lines;
        for (const auto& t : transactions()) {
            const auto gross = t->grossAmount();
            lines << QStringList{t->transactionID(), t->account() ? t->account()->uniqueID() : QString(),
                                 t->paymentDate() ? t->paymentDate()->toIsoString() : QString(), t->transactionType(),
                                 t->paymentStatus(), t->direction(), gross ? gross->csvAmount() : QString(),
                                 gross ? gross->currencyID() : QString(), t->payer()->payerEmail(), t->payer()->payerID(),
                                 t->payer()->payerName()->lastName(), t->receiver()->receiverID(),
                                 QString::number(t->paymentItemInfo()->itemCount()), t->paymentItemInfo()->itemNames(),
                                 t->additionalInfo()->searchableNote()}
                         .join(QLatin1Char('|'));
        }
        return lines;
    }

    // The three fixed times nest: newest lies inside the range from start to end, and now starts
    // twelve hours after end. A changed date must keep newest within the range, or the counts of
    // 240 and 480 no longer hold.
    const qint64 newest = microsecondsOf(2024, 3, 9, 18, 0, 0);
    const qint64 start = microsecondsOf(2024, 3, 1);
    const qint64 end = microsecondsOf(2024, 3, 10);
    qint64 now = microsecondsOf(2024, 3, 10, 12, 0, 0);

    FakePayPalService paypal;
    std::vector<AccountData> accounts;
    QuorvelTestStore db;
    QVDownloadEnvironment env;
    RecordingAppDelegate delegate;
    // Declaration order matters from here on: members are initialised from top to bottom, defaults
    // needs the folder's path, and preferences takes the address of defaults.
    QTemporaryDir settingsDir;
    platform::UserDefaults defaults{settingsDir.filePath(QStringLiteral("settings.plist"))};
    QVPreferencesManager preferences{&defaults};
    QVUserDataBackup backup{[this] { return settingsDir.filePath(QStringLiteral("QuorvelUserData.data")); }};
    QVPayPalTransactionFactory factory;
    std::unique_ptr<QVDownloadScheduler> scheduler;
    // Declared after the scheduler and so destroyed before it, which suits the reference the
    // handlers were given.
    std::unique_ptr<QVOperationResultHandlers> handlers;
    // Counts the ends of downloads over the whole life of the fixture. Tests compare with an
    // earlier count, since ends from before may be included.
    NotificationRecorder ended{{kQVDatabaseDidChangeNotification}};
};

} // namespace

TEST_F(Download, TwoAccountsLandEveryTransactionOnceWithItsDetails)
{
    // A finished operation of an earlier test may still end its own download now.
    spinFor(1200);
    const int endsBefore = ended.count(kQVDatabaseDidChangeNotification);
    const int hidesBefore = delegate.hideCalls;
    downloadAll();
    // Keeps the event loop running after the end, so that a second end or a second hiding of the
    // progress would show up in the exact counts below.
    spinFor(1200);
    EXPECT_EQ(ended.count(kQVDatabaseDidChangeNotification), endsBefore + 1);
    EXPECT_EQ(delegate.hideCalls, hidesBefore + 1);
    EXPECT_FALSE(delegate.progressState().visible());
    EXPECT_FALSE(delegate.isDownloadingTransaction());
    EXPECT_FALSE(db.context->hasChanges()) << "the finished download is saved";

    const auto all = transactions();
    ASSERT_EQ(all.size(), 480u);
    QSet<QString> seen;
    std::map<QString, int> directions;
    for (const auto& t : all) {
        EXPECT_FALSE(seen.contains(t->transactionID())) << t->transactionID().toStdString();
        seen.insert(t->transactionID());
        ++directions[t->direction()];
        const bool refund = t->transactionType() == QStringLiteral("refund");
        EXPECT_EQ(t->direction(), refund ? QStringLiteral("outgoing") : QStringLiteral("incoming"))
            << t->transactionID().toStdString();
        // The payer id tells whether the detail call's result has arrived; readSavedFile uses the
        // same sign.
        EXPECT_FALSE(t->payer()->payerID().isEmpty()) << "details of " << t->transactionID().toStdString();
        EXPECT_FALSE(t->payer()->payerName()->lastName().isEmpty());
        EXPECT_TRUE(t->grossAmount() && t->feeAmount() && t->netAmount());
        EXPECT_EQ(t->paymentItemInfo()->itemCount(), refund ? 0 : 2) << t->transactionID().toStdString();
        EXPECT_TRUE(t->account());
    }
    for (int i = 0; i < 2; ++i) {
        auto a = account(i);
        EXPECT_EQ(a->transactions().size(), 240u);
        EXPECT_EQ(a->palID(), accounts[size_t(i)].palID);
        EXPECT_EQ(a->balances().size(), 2u);
        // The recorded date is the end of the range that was asked for, not the time of the
        // download, which is twelve hours later.
        EXPECT_EQ(preferences.lastDownloadDateForAccountID(accounts[size_t(i)].uniqueID), Timestamp{end});
    }
    EXPECT_TRUE(delegate.accountsWithCredentialTroubles().isEmpty());
    // An account's search pages went over one kept connection and its detail calls over at most six.
    const int otherCalls = paypal.callCount() - paypal.callCount(QStringLiteral("TransactionSearch"))
        - paypal.callCount(QStringLiteral("GetTransactionDetails"));
    // Each call that is neither a search nor a detail call is allowed a connection of its own.
    // Each account adds one for searching plus its concurrent detail requests; with the six named
    // above that makes 2 * (1 + 6) = 14 on top.
    EXPECT_LE(paypal.connectionCount(),
              otherCalls + 2 * (1 + QVPayPalGetTransactionDetailOperation::kConcurrentRequests));
    // Every payer went to the money receivers once.
    EXPECT_GE(delegate.moneyReceivers().allMoneyReceivers().size(), 2);

    // The store on disk holds it all.
    db.reopen();
    EXPECT_EQ(transactions().size(), 480u);
}

TEST_F(Download, ASecondDownloadChangesNothingAndKeepsANote)
{
    downloadAll();
    // The record counts catch what the snapshot cannot: an update that builds new amount, item or
    // payer records and leaves the old ones behind would show the same values but raise these
    // numbers.
    const qsizetype amounts = count("QVPayPalCurrencyAmount");
    const qsizetype items = count("QVPayPalPaymentItem");
    const qsizetype payers = count("QVPayPalPayer");
    // A note typed before the next download, not yet saved.
    const auto noted = QVPayPalTransaction::transactionWithPaypalTransactionID(accounts[0].ids[3], *db.context).value();
    noted->additionalInfo()->setNote(QVAttributedText{QStringLiteral("call back on Monday"), QString()});
    // Taken after the note is set, so the comparison also covers the pending edit.
    const QStringList before = snapshot();
    const int searchCalls = paypal.callCount(QStringLiteral("TransactionSearch"));

    downloadAll();
    // Proves that the service was asked again; without it the equal snapshots could come from a
    // download that did nothing.
    EXPECT_GT(paypal.callCount(QStringLiteral("TransactionSearch")), searchCalls);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count("QVPayPalCurrencyAmount"), amounts);
    EXPECT_EQ(count("QVPayPalPaymentItem"), items);
    EXPECT_EQ(count("QVPayPalPayer"), payers);
    // Reading from the reopened store shows that the save at the end of the download wrote the
    // pending note as well.
    db.reopen();
    const auto reread = QVPayPalTransaction::transactionWithPaypalTransactionID(accounts[0].ids[3], *db.context).value();
    EXPECT_EQ(reread->additionalInfo()->note()->string, QStringLiteral("call back on Monday"));
}

TEST_F(Download, RefundAndMassPaymentBringTheirTransactions)
{
    downloadAll();
    // Moves both clocks from noon on the 10th back to 19:00 on the 9th, one hour after the newest
    // transaction and still inside the range used before.
    now = newest + 3600 * kSecond;

    // A full refund of a payment, then its follow-up download.
    const QString refunded = accounts[0].ids[0];
    auto refund = QVGenericPayPalOperation::operationWithConnector<QVPayPalRefundTransactionOperation>(
        scheduler->connectorForCredentials(*scheduler->credentialsForAccount(*account(0))), accounts[0].uniqueID);
    refund->setTransactionID(refunded);
    refund->setDoFullRefund(true);
    NotificationRecorder outcomes({kQVRefundTransactionSuccessNotification, kQVMassPaySuccessNotification});
    // The handler is in place before either operation is queued, so no success can be missed. It
    // starts the follow-up download, and the end of that download is what waitForTheEnd waits for:
    // a refund reaches back to the payment's date, a mass payment passes on the info carried by
    // the notification.
    outcomes.setHandler([&](const platform::Notification& n) {
        if (n.name == kQVRefundTransactionSuccessNotification) {
            const auto original = QVPayPalTransaction::transactionWithPaypalTransactionID(refunded, *db.context).value();
            scheduler->updateTransactionsAfterRefund(account(0), original->paymentDate());
        } else {
            scheduler->updateTransactionsAfterMassPayment(
                account(1), n.userInfo.value(kQVMassPayInfoKey).value<std::shared_ptr<QVMassPayInfo>>());
        }
    });
    QVOperationManager::sharedQVOperationManager().addMultiThreadedPayPalOperation(refund);
    waitForTheEnd();
    ASSERT_EQ(paypal.refunds().size(), 1);
    const QString refundID = paypal.refunds().front().refundTransactionID;
    auto stored = QVPayPalTransaction::transactionWithPaypalTransactionID(refundID, *db.context).value();
    EXPECT_EQ(stored->parentTransactionID(), refunded);
    EXPECT_EQ(stored->direction(), QStringLiteral("outgoing"));
    // The follow-up has to update the payment already stored, not only add the refund.
    EXPECT_EQ(QVPayPalTransaction::transactionWithPaypalTransactionID(refunded, *db.context).value()->paymentStatus(),
              QStringLiteral("Refunded"));

    // A mass payment of 3 x 10.00 USD from the second account: its debit gets the note.
    auto info = std::make_shared<QVMassPayInfo>();
    info->setAmount(10.0);
    info->setCurrencyID(QStringLiteral("USD"));
    info->setSubject(QStringLiteral("Thanks"));
    info->setMessage(QStringLiteral("for your help"));
    info->setReceiverEmails({QStringLiteral("a@example.com"), QStringLiteral("b@example.com"), QStringLiteral("c@example.com")});
    auto massPay = QVGenericPayPalOperation::operationWithConnector<QVPayPalMassPayOperation>(
        scheduler->connectorForCredentials(*scheduler->credentialsForAccount(*account(1))), accounts[1].uniqueID);
    massPay->setMassPayInfo(info);
    QVOperationManager::sharedQVOperationManager().addMultiThreadedPayPalOperation(massPay);
    waitForTheEnd();
    ASSERT_EQ(paypal.massPayments().size(), 1);
    auto debit = QVPayPalTransaction::transactionWithPaypalTransactionID(paypal.massPayments().front().transactionID,
                                                                         *db.context)
                     .value();
    EXPECT_TRUE(debit->additionalInfo()->searchableNote().contains(QStringLiteral("receivers: a@example.com  b@example.com")))
        << debit->additionalInfo()->searchableNote().toStdString();
    EXPECT_EQ(debit->direction(), QStringLiteral("outgoing"));
    // The info was handed to the factory to find its debit; once the debit has its note, none may
    // stay behind to be matched with a later transaction.
    EXPECT_TRUE(factory.massPayInfos().empty());
    EXPECT_EQ(outcomes.count(kQVRefundTransactionSuccessNotification), 1);
}

TEST_F(Download, RefusedCredentialsMarkTheAccount)
{
    // Only the service's side changes. The keyring keeps the old password, so the calls of the
    // second account are refused while those of the first go through.
    paypal.updateAccount(accounts[1].username, [](testsupport::FakePayPalAccount& a) { a.password = QStringLiteral("changed"); });
    downloadAll();
    EXPECT_EQ(delegate.accountsWithCredentialTroubles(), QSet<QString>{accounts[1].uniqueID});
    EXPECT_GE(delegate.outlineReloads, 1);
    EXPECT_EQ(account(0)->transactions().size(), 240u);
    EXPECT_EQ(account(1)->transactions().size(), 0u);
    // No date is recorded for the refused account, so the range does not count as downloaded.
    EXPECT_FALSE(preferences.lastDownloadDateForAccountID(accounts[1].uniqueID));

    // Fixed on PayPal's side: the next balance answer clears the mark.
    paypal.updateAccount(accounts[1].username, [&](testsupport::FakePayPalAccount& a) { a.password = accounts[1].password; });
    // A balance request alone is enough to clear the mark; no transactions are fetched for it.
    scheduler->updateBalanceForAccount(account(1));
    waitForTheEnd();
    EXPECT_TRUE(delegate.accountsWithCredentialTroubles().isEmpty());
}

TEST_F(Download, CancelledOrQuitMidwayLeavesWholeTransactions)
{
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "cancel");
        // The delay keeps requests under way when the fortieth detail arrives, so the cancel meets
        // unfinished work.
        paypal.setLatency(std::chrono::milliseconds(5));
        int details = 0;
        NotificationRecorder received({kQVPayPalGetTransactionReceivedNotification});
        received.setHandler([&](const platform::Notification&) {
            // The test for equality makes the cancel happen once, although more details may still
            // arrive afterwards. In the quit round the posts waiting for the main thread are
            // released too.
            if (++details == 40) {
                scheduler->cancelAllDownloads();
                if (quit)
                    platform::releaseWaitingPosts();
            }
        });
        // A cancelled download has to announce its end as well, or this wait would run out.
        downloadAll();
        // The end may be announced while operations are still winding down. The queue must be
        // empty before the posting state is reset and the store is examined.
        ASSERT_TRUE(spinUntil([] { return QVOperationManager::sharedQVOperationManager().operationQueue()->operationCount() == 0; }));
        platform::resetMainThreadPostingForTests();
        paypal.setLatency(std::chrono::milliseconds(0));
        ASSERT_TRUE(db.context->save());
        db.reopen();
        const auto all = transactions();
        // Forty details had arrived before the cancel, each for a transaction already found, so
        // this is a lower bound; the searches may have brought more.
        EXPECT_GE(all.size(), 40u);
        QSet<QString> seen;
        for (const auto& t : all) {
            EXPECT_FALSE(seen.contains(t->transactionID()));
            seen.insert(t->transactionID());
            ASSERT_TRUE(t->payer() && t->payer()->payerName() && t->payer()->address() && t->receiver()
                        && t->additionalInfo() && t->paymentItemInfo() && t->giftInfo() && t->survey()
                        && t->userSelectedOption())
                << t->transactionID().toStdString();
            EXPECT_TRUE(t->grossAmount()) << t->transactionID().toStdString();
        }
        // Nothing hangs loose in the file.
        EXPECT_EQ(count("QVPayPalPayer"), qsizetype(all.size()));
        EXPECT_EQ(count("QVAdditionalTransactionInfo"), qsizetype(all.size()));
        factory.setMassPayInfos({});
        ASSERT_TRUE(db.context->save());
        // Start over for the second round.
        for (const auto& t : all)
            ASSERT_TRUE(db.context->deleteObject(t));
        // Transactions left from the first round would satisfy the bound of 40 by themselves, so
        // the deletion is saved before the next round begins. The account records stay.
        ASSERT_TRUE(db.context->save());
        db.reopen();
    }
}

namespace {

// What a store file holds after a crash right after one of the saves of a download.
struct SavedFile {
    qsizetype transactions = 0;
    QSet<QString> ids;
    QSet<QString> detailed; // transactions whose detail record is in
    // One text for each problem found; an empty list means that the file is whole. Problems are
    // gathered, not asserted, so the caller decides how to report them.
    QStringList faults;
};

// Reads a copy through a store and context of its own, so nothing pending in the test's context
// can hide a gap in the file. If the copy cannot be opened or read, the result has one fault and
// no transactions.
SavedFile readSavedFile(const QString& path)
{
    SavedFile file;
    auto opened = store::PersistentStore::open(path, qv::quorvelModel());
    if (!opened) {
        file.faults << opened.error().message;
        return file;
    }
    store::ManagedObjectContext context(opened.value());
    auto all = QVPayPalTransaction::transactionsWithPredicate(std::nullopt, {}, context);
    if (!all) {
        file.faults << all.error().message;
        return file;
    }
    file.transactions = qsizetype(all.value().size());
    for (const auto& t : all.value()) {
        const QString id = t->transactionID();
        file.ids.insert(id);
        // The order of the checks matters: payer() is tested before anything is asked of it. A
        // transaction that lacks a part is left by the continue before the code below uses those
        // parts, so its id is in ids but never in detailed.
        if (!(t->payer() && t->payer()->payerName() && t->payer()->address() && t->receiver() && t->additionalInfo()
              && t->paymentItemInfo() && t->giftInfo() && t->survey() && t->userSelectedOption() && t->grossAmount()
              && t->account())) {
            file.faults << id + QStringLiteral(" lacks a part");
            continue;
        }
        // An empty payer id means that only the search result was saved so far. That is a valid
        // state between saves, not a fault.
        if (t->payer()->payerID().isEmpty())
            continue;
        file.detailed.insert(id);
        // A detail record is in whole or not at all.
        const bool refund = t->transactionType() == QStringLiteral("refund");
        if (t->paymentItemInfo()->itemCount() != (refund ? 0 : 2) || t->payer()->payerName()->lastName().isEmpty())
            file.faults << id + QStringLiteral(" has part of its details");
    }
    for (const char* entity : {"QVPayPalPayer", "QVAdditionalTransactionInfo", "QVPayPalPaymentItemInfo"}) {
        auto n = context.count(store::FetchRequest(QString::fromLatin1(entity)));
        // Each transaction owns exactly one record of these three kinds, so a higher count means
        // orphans and a lower one missing parts. A failed count is reported as -1.
        if (!n || n.value() != file.transactions)
            file.faults << QStringLiteral("%1 records of %2 hang loose").arg(n ? n.value() : -1).arg(QString::fromLatin1(entity));
    }
    return file;
}

} // namespace

// The download saves every few records while results arrive. A crash right after any of those saves
// leaves a file of whole transactions (each with all its parts, a detail record in whole or not at
// all), holding everything an earlier save held; and the save at the end has only the last few left.
TEST_F(Download, SavesWhileResultsArriveLeaveWholeTransactionsAfterACrash)
{
    QTemporaryDir crashes;
    QStringList copies;
    // Replaces the environment's save with one that also copies the file. It is set before
    // startHandlers, so the new scheduler is built with it.
    env.save = [&] {
        const bool saved = bool(db.context->save());
        // The file as a crash right now would leave it.
        const QString copy = crashes.filePath(QStringLiteral("after-save-%1.data").arg(copies.size()));
        EXPECT_TRUE(QFile::copy(db.path, copy));
        copies << copy;
        return saved;
    };
    startHandlers();
    handlers->setSaveBatchRecords(70);
    downloadAll();

    // Two accounts of 240: searched and detailed, a save every 70 records, and the one at the end.
    ASSERT_GE(copies.size(), 6);
    // Starts empty, so the first copy passes both comparisons; after the loop it holds the last
    // copy, which the totals below rely on.
    SavedFile before;
    for (const QString& copy : copies) {
        SCOPED_TRACE(copy.toStdString());
        const SavedFile file = readSavedFile(copy);
        EXPECT_TRUE(file.faults.isEmpty()) << file.faults.mid(0, 5).join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(file.ids.contains(before.ids)) << "a later save lost transactions";
        EXPECT_TRUE(file.detailed.contains(before.detailed)) << "a later save lost details";
        before = file;
    }
    EXPECT_GT(readSavedFile(copies[1]).transactions, 0) << "nothing was saved before the end";
    // The copy before the last must hold at least 480 - 70 = 410 detailed transactions, so that
    // less than one batch or exactly one is left for the final save.
    EXPECT_GE(readSavedFile(copies[copies.size() - 2]).detailed.size(), 480 - 70) << "more than a batch waited for the end";
    EXPECT_EQ(before.transactions, 480);
    EXPECT_EQ(before.detailed.size(), 480);
    EXPECT_FALSE(db.context->hasChanges());
}

// A save that fails while results arrive writes nothing of its batch, keeps what earlier saves wrote,
// keeps the records pending, and no further batch is tried; the save at the end writes them all.
TEST_F(Download, AFailedSaveWhileResultsArriveWritesNothingOfItsBatch)
{
    // The store refuses new transactions while the flag is set, as a full disk would.
    ASSERT_TRUE(db.store->database().exec(QStringLiteral("CREATE TABLE qv_refuse (refuse INTEGER)")));
    ASSERT_TRUE(db.store->database().exec(QStringLiteral("INSERT INTO qv_refuse VALUES (0)")));
    // The trigger fires on inserts only, so updates of stored transactions would still pass. In
    // SQLite, ABORT undoes just the failing statement and leaves the transaction open, so the rows
    // written before it disappear only if the store's save rolls back. That is what the comparison
    // of saves 1 and 2 checks.
    ASSERT_TRUE(db.store->database().exec(QStringLiteral(
        "CREATE TRIGGER qv_refuse_insert BEFORE INSERT ON \"QVPayPalTransaction\" "
        "WHEN (SELECT refuse FROM qv_refuse) BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    QTemporaryDir crashes;
    // The outcome of one call of env.save: whether it succeeded, whether changes were still
    // pending right after, and what the file held at that moment.
    struct Save {
        bool saved;
        bool pendingAfter;
        SavedFile file;
    };
    std::vector<Save> saves;
    QString error;
    env.save = [&] {
        // Two saves have been recorded by then, so the third call is the one refused.
        const bool refuse = saves.size() == 2;
        EXPECT_TRUE(db.store->database().exec(QStringLiteral("UPDATE qv_refuse SET refuse = %1").arg(refuse ? 1 : 0)));
        const store::Result<void> saved = db.context->save();
        if (!saved)
            error = saved.error().message;
        // Cleared at once, so the only thing that can hold back a later batch is the handlers' own
        // decision after the failure.
        EXPECT_TRUE(db.store->database().exec(QStringLiteral("UPDATE qv_refuse SET refuse = 0")));
        const QString copy = crashes.filePath(QStringLiteral("after-save-%1.data").arg(saves.size()));
        EXPECT_TRUE(QFile::copy(db.path, copy));
        saves.push_back({saved.ok(), db.context->hasChanges(), readSavedFile(copy)});
        return saved.ok();
    };
    startHandlers();
    handlers->setSaveBatchRecords(70);
    downloadAll();

    // The records of the refused batch and those that came after it all wait for the fourth save.
    // A retry during the download would raise the count above four.
    ASSERT_EQ(saves.size(), 4u) << "two saves, the refused one, none after it but the one at the end";
    EXPECT_TRUE(saves[0].saved && saves[1].saved && saves[3].saved);
    EXPECT_FALSE(saves[2].saved);
    // The message needs both halves: the store's own wording and the reason SQLite gave through
    // the trigger.
    EXPECT_TRUE(error.contains(QStringLiteral("could not be saved"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("disk is full"))) << error.toStdString();
    EXPECT_TRUE(saves[2].pendingAfter);
    EXPECT_EQ(saves[2].file.ids, saves[1].file.ids) << "the refused save wrote part of its batch";
    EXPECT_TRUE(saves[2].file.faults.isEmpty()) << saves[2].file.faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(saves[1].file.transactions, 0);
    // The last save brings in the refused batch too: all 480 transactions with their details, so
    // the failure lost nothing.
    EXPECT_EQ(saves[3].file.transactions, 480);
    EXPECT_EQ(saves[3].file.detailed.size(), 480);
    EXPECT_TRUE(saves[3].file.faults.isEmpty()) << saves[3].file.faults.mid(0, 5).join(QLatin1Char('\n')).toStdString();
}
