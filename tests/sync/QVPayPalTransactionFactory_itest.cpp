// The transaction factory over a real store file: search results and detail records create or
// update one transaction per PayPal ID with every sub-object, the address repair, the sign rule,
// items replaced, the note restored from the user-data backup and mass payments recognised.
#include "sync/QVPayPalTransactionFactory.h"

#include "platform/Log.h"
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalCurrencyAmount.h"
#include "store/entities/QVPayPalGiftInfo.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalPaymentItemInfo.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/userdata/QVUserDataBackup.h"
#include "tests/support/soap/FakePayPalService.h"
#include "tests/support/sync/QuorvelTestStore.h"
#include "tests/support/sync/RecordingAppDelegate.h"

#include <gtest/gtest.h>

#include <QtCore/QLocale>

using namespace quorvel::test;
using store::Timestamp;

namespace {

// The value stays a text, sign included, as in a PayPal answer; turning it into a number is left
// to the factory under test.
std::shared_ptr<PayPalBasicAmountType> amount(const QString& value, const QString& currency = QStringLiteral("USD"))
{
    auto a = PayPalBasicAmountType::create();
    a->setContents(value);
    a->setCurrencyID(currency);
    return a;
}

std::shared_ptr<PayPalPaymentTransactionSearchResultType> searchResult(const QString& id, qint64 micros,
                                                                     const QString& gross = QStringLiteral("10.00"),
                                                                     const QString& type = QStringLiteral("Payment"),
                                                                     const QString& currency = QStringLiteral("USD"))
{
    auto r = PayPalPaymentTransactionSearchResultType::create();
    r->setTransactionID(id);
    r->setTimestamp(BWDate{micros});
    r->setType(type);
    r->setStatus(QStringLiteral("Completed"));
    r->setPayer(QStringLiteral("buyer@example.com"));
    r->setPayerDisplayName(QStringLiteral("Bea Buyer"));
    r->setGrossAmount(amount(gross, currency));
    r->setFeeAmount(amount(QStringLiteral("-0.59"), currency));
    r->setNetAmount(amount(QStringLiteral("9.41"), currency));
    return r;
}

// Builds a detail record for a payment to the shop. Unlike the search result it has a positive fee
// and carries no net amount, so after both are applied the net still comes from the search result
// while gross and fee come from here.
std::shared_ptr<PayPalPaymentTransactionType> detailRecord(const QString& id, qint64 micros)
{
    auto record = PayPalPaymentTransactionType::create();
    auto info = PayPalPaymentInfoType::create();
    info->setTransactionID(id);
    info->setPaymentDate(BWDate{micros});
    info->setTransactionType(QStringLiteral("web_accept"));
    info->setPaymentType(QStringLiteral("instant"));
    info->setPaymentStatus(QStringLiteral("Completed"));
    info->setGrossAmount(amount(QStringLiteral("12.50")));
    info->setFeeAmount(amount(QStringLiteral("0.66")));
    info->setTaxAmount(amount(QStringLiteral("1.00")));
    info->setExchangeRate(QStringLiteral("1.25"));
    // The trailing word is deliberate: the number at the start has to be read as 4.95 and the rest
    // ignored. The insurance amount is left out and is expected to read as 0.0.
    info->setShipAmount(QStringLiteral("4.95 extra"));
    record->setPaymentInfo(info);
    auto payer = PayPalPayerInfoType::create();
    payer->setPayer(QStringLiteral("buyer@example.com"));
    payer->setPayerID(QStringLiteral("PAYERID1"));
    auto name = PayPalPersonNameType::create();
    name->setFirstName(QStringLiteral("Bea"));
    name->setLastName(QStringLiteral("Buyer"));
    payer->setPayerName(name);
    auto address = PayPalAddressType::create();
    // These are the UTF-8 bytes of a u with umlaut, C3 BC, each read as a character of its own.
    // The street below has C3 BF, a pair the factory's table doesn't hold, so it has to come
    // through unchanged.
    address->setName(QStringLiteral("M\u00C3\u00BCller"));
    address->setStreet1(QStringLiteral("Stra\u00C3\u00BFe 1"));
    address->setCountry(QStringLiteral("DE"));
    payer->setAddress(address);
    record->setPayerInfo(payer);
    auto receiver = PayPalReceiverInfoType::create();
    receiver->setReceiver(QStringLiteral("shop@example.com"));
    receiver->setReceiverID(QStringLiteral("PALSHOP"));
    record->setReceiverInfo(receiver);
    auto items = PayPalPaymentItemInfoType::create();
    auto shirt = PayPalPaymentItemType::create();
    shirt->setName(QStringLiteral("Shirt"));
    shirt->setQuantity(QStringLiteral("1"));
    shirt->setAmount(amount(QStringLiteral("12.50")));
    // The order of the pairs matters, as the stored options text joins them one after the other:
    // "Size = L;Colour = red;".
    for (auto [n, v] : {std::pair{"Size", "L"}, std::pair{"Colour", "red"}}) {
        auto option = PayPalOptionType::create();
        option->setName(QString::fromLatin1(n));
        option->setValue(QString::fromLatin1(v));
        shirt->addOptions(option);
    }
    items->addPaymentItem(shirt);
    // The factory has to drop an item like this, so the record lists two items but only the shirt
    // may be stored.
    items->addPaymentItem(PayPalPaymentItemType::create()); // name, quantity and number all empty
    record->setPaymentItemInfo(items);
    return record;
}

class TransactionFactory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory gets a pointer to the backup. The backup is declared before the factory
        // below and so is destroyed after it, which keeps the pointer valid for the factory's
        // whole life.
        factory.setUserDataBackup(&backup);
        auto made = QVPayPalAccount::accountWithUniqueID(QStringLiteral("ACCOUNT-1"), context());
        ASSERT_TRUE(made);
        account = made.value();
        // The name is in mixed case so that the sign rule can be tried with a payer address that
        // differs from it only in case. The PAL ID below is the receiver ID that detailRecord()
        // uses.
        account->setName(QStringLiteral("Shop@Example.com"));
        account->setPalID(QStringLiteral("PALSHOP"));
    }

    // Looks the context up on every call and keeps no reference, since tests call db.reopen() and
    // have to work with the current context after that.
    store::ManagedObjectContext& context() { return *db.context; }

    // No predicate means every transaction in the store. If the fetch fails, the test is marked as
    // failed and an empty list is returned, so the caller can go on without handling the error.
    std::vector<std::shared_ptr<QVPayPalTransaction>> all()
    {
        auto r = QVPayPalTransaction::transactionsWithPredicate(std::nullopt, context());
        EXPECT_TRUE(r);
        return r ? r.value() : std::vector<std::shared_ptr<QVPayPalTransaction>>{};
    }

    QuorvelTestStore db;
    RecordingAppDelegate delegate;
    QTemporaryDir backupDir;
    // The path comes from a function that refers to this fixture, so backupDir has to be declared
    // before the backup and outlive it.
    QVUserDataBackup backup{[this] { return backupDir.filePath(QStringLiteral("QuorvelUserData.data")); }};
    QVPayPalTransactionFactory factory;
    std::shared_ptr<QVPayPalAccount> account;
    // Tests that look at dates build on this time. Its month is "03", its quarter "q1" and its
    // year 2024, which the stale month test expects to find again.
    const qint64 noon = testsupport::microsecondsOf(2024, 3, 1, 12, 0, 0);
};

} // namespace

TEST_F(TransactionFactory, SearchResultMakesACompleteTransaction)
{
    auto t = factory.addOrUpdateTransactionWithTransactionSearchResultType(*searchResult(QStringLiteral("TX1"), noon),
                                                                           QString(), account, context());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->transactionID(), QStringLiteral("TX1"));
    EXPECT_EQ(t->account(), account);
    EXPECT_EQ(t->paymentDate(), Timestamp{noon});
    EXPECT_EQ(t->transactionType(), QStringLiteral("Payment"));
    EXPECT_EQ(t->paymentStatus(), QStringLiteral("Completed"));
    EXPECT_EQ(t->payer()->payerEmail(), QStringLiteral("buyer@example.com"));
    EXPECT_EQ(t->payer()->payerName()->displayName(), QStringLiteral("Bea Buyer"));
    EXPECT_EQ(t->grossAmount()->amount(), 10.0);
    EXPECT_EQ(t->netAmount()->amount(), 9.41);
    // Every sub-object, linked both ways, and "" in the texts that had no value.
    ASSERT_TRUE(t->payer()->address() && t->receiver() && t->additionalInfo() && t->paymentItemInfo()
                && t->paymentItemInfo()->auctionInfo() && t->paymentItemInfo()->subscriptionInfo()
                && t->paymentItemInfo()->subscriptionInfo()->terms() && t->giftInfo() && t->survey()
                && t->userSelectedOption());
    EXPECT_EQ(t->payer()->transaction(), t);
    EXPECT_EQ(t->additionalInfo()->transaction(), t);
    // These lines read the stored value itself, where an empty text and a missing value are
    // different. The sub-objects are made even though the search result said nothing about them,
    // so readers can follow the links without null checks.
    EXPECT_TRUE(t->payer()->address()->value(u"street1") == store::Value(QStringLiteral("")));
    EXPECT_TRUE(t->receiver()->value(u"receiverID") == store::Value(QStringLiteral("")));
    EXPECT_TRUE(t->value(u"pendingReason") == store::Value(QStringLiteral("")));
    EXPECT_TRUE(t->additionalInfo()->value(u"isSuppressed") == store::Value(false));
    // A new transaction has a note that is present but empty, and no change date. The missing date
    // tells it apart from a note that was set, which is what lets the backup fill it in later.
    ASSERT_TRUE(t->additionalInfo()->note());
    EXPECT_TRUE(t->additionalInfo()->note()->isEmpty());
    EXPECT_FALSE(t->additionalInfo()->noteChangeDate());
    EXPECT_EQ(t->direction(), QStringLiteral("incoming"));
    // The payer went to the money-receiver list, and the receiver without any address yet once.
    ASSERT_EQ(delegate.moneyReceivers().allMoneyReceivers().size(), 2);
    EXPECT_EQ(delegate.moneyReceivers().allMoneyReceivers().front().displayName(),
              QStringLiteral("Bea Buyer <buyer@example.com>"));
    EXPECT_EQ(delegate.moneyReceivers().allMoneyReceivers().back().displayName(), QString());
    // The second transaction has the same payer and again no receiver address. Neither adds an
    // entry, so the list still holds two.
    factory.addOrUpdateTransactionWithTransactionSearchResultType(*searchResult(QStringLiteral("TX2"), noon), QString(),
                                                                  account, context());
    EXPECT_EQ(delegate.moneyReceivers().allMoneyReceivers().size(), 2);
}

TEST_F(TransactionFactory, SearchResultDatesAndTypes)
{
    // extra is in microseconds. The records of one currency conversion can share a time; shifting
    // the debit by 10 and the credit by 20 gives them different dates and a fixed order, debit
    // before credit, without changing the visible second.
    struct Case {
        const char* type;
        qint64 extra;
    } cases[] = {{"Currency Conversion (credit)", 20}, {"Currency Conversion (debit)", 10}, {"Payment", 0}};
    int n = 0;
    for (const Case& c : cases) {
        auto t = factory.addOrUpdateTransactionWithTransactionSearchResultType(
            *searchResult(QStringLiteral("CC%1").arg(n++), noon, QStringLiteral("5.00"), QString::fromLatin1(c.type)),
            QString(), account, context());
        ASSERT_TRUE(t);
        EXPECT_EQ(t->paymentDate(), Timestamp{noon + c.extra}) << c.type;
    }
    // An authorization is internal until its details arrive; the detail record's type wins after.
    auto t = factory.addOrUpdateTransactionWithTransactionSearchResultType(
        *searchResult(QStringLiteral("AUTH"), noon, QStringLiteral("5.00"), QStringLiteral("Authorization")), QString(),
        account, context());
    EXPECT_TRUE(t->additionalInfo()->isInternal());
    factory.addOrUpdateTransactionWithTransactionType(*detailRecord(QStringLiteral("AUTH"), noon), QString(), account,
                                                      context());
    // The mark is removed, not set to false, so the stored value is null again once the details
    // are known.
    EXPECT_TRUE(t->additionalInfo()->value(u"isInternal").isNull());
    EXPECT_EQ(t->transactionType(), QStringLiteral("web_accept"));
    // Applying the same search result again must not put the type back to Authorization. t is
    // still the same object, so the changes made through the factory show in it directly.
    factory.addOrUpdateTransactionWithTransactionSearchResultType(
        *searchResult(QStringLiteral("AUTH"), noon, QStringLiteral("5.00"), QStringLiteral("Authorization")), QString(),
        account, context());
    EXPECT_EQ(t->transactionType(), QStringLiteral("web_accept"));
    // The three currency cases and AUTH make four; the later calls for AUTH updated the existing
    // transaction.
    EXPECT_EQ(all().size(), 4u);
}

TEST_F(TransactionFactory, DetailRecordFillsEverythingOnce)
{
    // The capture has to start before the first record is applied, since the address repair writes
    // its log line while the record is being read.
    platform::LogCapture log;
    auto search = factory.addOrUpdateTransactionWithTransactionSearchResultType(*searchResult(QStringLiteral("TX1"), noon),
                                                                                QString(), account, context());
    const auto record = detailRecord(QStringLiteral("TX1"), noon);
    auto t = factory.addOrUpdateTransactionWithTransactionType(*record, QStringLiteral("<xml/>"), account, context());
    ASSERT_EQ(t, search);
    // The amount objects are kept so that the test can later compare them by identity: applying
    // the record again has to change these objects and not put new ones in their place.
    const auto gross = t->grossAmount();
    const auto fee = t->feeAmount();
    const auto tax = t->taxAmount();

    // The account itself paid (its name, in other letter case): the amounts leave it.
    EXPECT_EQ(gross->amount(), 12.50);
    record->payerInfo()->setPayer(QStringLiteral("shop@EXAMPLE.com"));
    t = factory.addOrUpdateTransactionWithTransactionType(*record, QString(), account, context());
    EXPECT_EQ(t->grossAmount()->amount(), -12.50);
    EXPECT_EQ(t->feeAmount()->amount(), -0.66);
    EXPECT_EQ(t->taxAmount()->amount(), -1.00);
    // An amount that is already negative stays as it is. Simply turning the sign round would make
    // +3.00 out of -3.00 here.
    record->paymentInfo()->setGrossAmount(amount(QStringLiteral("-3.00")));
    t = factory.addOrUpdateTransactionWithTransactionType(*record, QString(), account, context());
    EXPECT_EQ(t->grossAmount()->amount(), -3.00);

    // Applied three times: still one transaction, one item, the same amount records.
    EXPECT_EQ(all().size(), 1u);
    EXPECT_EQ(t->grossAmount(), gross);
    EXPECT_EQ(t->feeAmount(), fee);
    EXPECT_EQ(t->taxAmount(), tax);
    const auto items = t->paymentItemInfo()->paymentItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front()->name(), QStringLiteral("Shirt"));
    EXPECT_EQ(items.front()->options(), QStringLiteral("Size = L;Colour = red;"));
    EXPECT_EQ(items.front()->amount()->amount(), 12.50);
    // The list on the transaction shows only items still linked to it. Fetching all item rows also
    // finds items from earlier rounds that were unlinked but not deleted.
    auto storedItems = context().fetch<QVPayPalPaymentItem>(store::FetchRequest(QStringLiteral("QVPayPalPaymentItem")));
    ASSERT_TRUE(storedItems);
    EXPECT_EQ(storedItems.value().size(), 1u);

    // The address repair: Ã¼ is ü (logged); Ã¿ is not in the table.
    EXPECT_EQ(t->payer()->address()->name(), QStringLiteral("M\u00FCller"));
    EXPECT_EQ(t->payer()->address()->street1(), QStringLiteral("Stra\u00C3\u00BFe 1"));
    EXPECT_TRUE(log.contains(QStringLiteral("(\u00FC) orig:M\u00C3\u00BCller  --  replaced:M\u00FCller")));
    EXPECT_EQ(t->payer()->address()->countryCode(), QStringLiteral("DE"));

    EXPECT_EQ(t->exchangeRate(), 1.25);
    EXPECT_EQ(t->shipAmount(), 4.95);
    EXPECT_EQ(t->insuranceAmount(), 0.0);
    // The stored XML is empty at the end, although the first detail call passed a text for it.
    EXPECT_TRUE(t->xml().isEmpty());
    EXPECT_EQ(t->receiver()->receiverID(), QStringLiteral("PALSHOP"));
    EXPECT_EQ(t->direction(), QStringLiteral("incoming"));
    ASSERT_TRUE(context().save());
    // The store is closed and opened again after the save, so the checks below read what was
    // written to the file and not objects left in memory.
    db.reopen();
    auto reread = QVPayPalTransaction::transactionWithPaypalTransactionID(QStringLiteral("TX1"), context());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread.value()->paymentItemInfo()->itemCount(), 1);
}

TEST_F(TransactionFactory, CorrectionTable)
{
    const auto& table = QVPayPalTransactionFactory::generatedCorrectionTable();
    // The pairs run from C3 80 to C3 BE and stand for the characters C0 to FE: the second byte
    // plus 0x40. FE - C0 + 1 is 63 entries. C3 BF is the one left out, which is why the street in
    // detailRecord() keeps its wrong characters.
    ASSERT_EQ(table.size(), 63);
    EXPECT_EQ(table.front().first, QString(QChar(0xC3)) + QChar(0x80));
    EXPECT_EQ(table.front().second, QString(QChar(0xC0)));
    EXPECT_EQ(table.back().second, QString(QChar(0xFE)));
    EXPECT_EQ(QVPayPalTransactionFactory::correctedStringWithString(QString()), QStringLiteral(""));
    // Qt treats a null QString as equal to an empty one, so the comparison above would also pass
    // for a null result. The separate check makes sure that a null text becomes an empty one, as
    // the stored texts need.
    EXPECT_FALSE(QVPayPalTransactionFactory::correctedStringWithString(QString()).isNull());
    // The last character is the first half of a pair with nothing after it. It has to stay, as
    // only complete pairs are replaced.
    EXPECT_EQ(QVPayPalTransactionFactory::correctedStringWithString(QStringLiteral("Jos\u00C3\u00A9 Pe\u00C3\u00B1a \u00C3")),
              QStringLiteral("Jos\u00E9 Pe\u00F1a \u00C3"));
}

TEST_F(TransactionFactory, NoteComesBackFromTheBackup)
{
    // The backup's copy is dated a day after the payment; this date is taken over with the note as
    // its change date.
    const qint64 backupDate = testsupport::microsecondsOf(2024, 3, 2);
    QVUserDataBackup::UserData data;
    data.transactionDicts.insert(QStringLiteral("TX1"), {QVAttributedText{QStringLiteral("from backup"), QString()},
                                                         backupDate, std::nullopt, std::nullopt});
    backup.setUserData(data);

    // A transaction without a dated note gets the backup's.
    auto t = factory.addOrUpdateTransactionWithTransactionType(*detailRecord(QStringLiteral("TX1"), noon), QString(),
                                                               account, context());
    EXPECT_EQ(t->additionalInfo()->note()->string, QStringLiteral("from backup"));
    EXPECT_EQ(t->additionalInfo()->noteChangeDate(), Timestamp{backupDate});
    // The text used for searching has to follow the restored note, or the user couldn't find the
    // transaction by it.
    EXPECT_EQ(t->additionalInfo()->searchableNote(), QStringLiteral("from backup"));

    // A note typed after the backup's copy stays.
    t->additionalInfo()->setNote(QVAttributedText{QStringLiteral("typed later"), QString()});
    factory.addOrUpdateTransactionWithTransactionType(*detailRecord(QStringLiteral("TX1"), noon), QString(), account,
                                                      context());
    EXPECT_EQ(t->additionalInfo()->note()->string, QStringLiteral("typed later"));
    // A search result never touches it.
    factory.addOrUpdateTransactionWithTransactionSearchResultType(*searchResult(QStringLiteral("TX1"), noon), QString(),
                                                                  account, context());
    EXPECT_EQ(t->additionalInfo()->note()->string, QStringLiteral("typed later"));

    // Deleted and downloaded again: the note is back.
    ASSERT_TRUE(context().deleteObject(t));
    // The deletion is saved first, so the next download makes a new transaction without a dated
    // note, the state in which the backup's copy is used.
    ASSERT_TRUE(context().save());
    t = factory.addOrUpdateTransactionWithTransactionType(*detailRecord(QStringLiteral("TX1"), noon), QString(), account,
                                                          context());
    EXPECT_EQ(t->additionalInfo()->note()->string, QStringLiteral("from backup"));
    EXPECT_EQ(all().size(), 1u);
}

TEST_F(TransactionFactory, ResultsWithoutAnIDAreSkipped)
{
    platform::LogCapture log;
    // The page mixes two usable IDs with an entry without ID, a null entry and a second, older
    // entry for A. Three entries are applied, the repeated A counting again, but only two
    // transactions exist afterwards.
    QList<std::shared_ptr<PayPalPaymentTransactionSearchResultType>> page = {
        searchResult(QStringLiteral("A"), noon), searchResult(QString(), noon), nullptr,
        searchResult(QStringLiteral("A"), noon - 1000000), searchResult(QStringLiteral("B"), noon)};
    const auto applied = factory.addOrUpdateTransactionsWithTransactionSearchResults(page, account, context());
    EXPECT_EQ(applied.size(), 3u);
    EXPECT_EQ(all().size(), 2u);
    EXPECT_TRUE(log.contains(QStringLiteral("skipping a search result without a TransactionID")));
    auto record = detailRecord(QString(), noon);
    // A detail record without an ID gives a null result and stores nothing, so callers have to
    // check what they get back.
    EXPECT_FALSE(factory.addOrUpdateTransactionWithTransactionType(*record, QString(), account, context()));
    EXPECT_EQ(all().size(), 2u);
    // Known IDs come from the store after a reopen, never twice.
    ASSERT_TRUE(context().save());
    db.reopen();
    // A new factory can't remember A from the page above, so it has to find it in the store.
    // Passing no account is allowed here too.
    QVPayPalTransactionFactory fresh;
    fresh.setUserDataBackup(&backup);
    fresh.addOrUpdateTransactionsWithTransactionSearchResults({searchResult(QStringLiteral("A"), noon)}, nullptr,
                                                              context());
    EXPECT_EQ(all().size(), 2u);
}

TEST_F(TransactionFactory, MassPaymentIsRecognisedOnce)
{
    // Each call makes a separate record with equal content, so two calls give two records that are
    // used up independently. Three receivers at 10.00 make a total of 30.00 EUR, the amount a
    // matching transaction has to show as money going out.
    const auto info = [&] {
        auto i = std::make_shared<QVMassPayInfo>();
        i->setAmount(10.0);
        i->setCurrencyID(QStringLiteral("EUR"));
        i->setReceiverEmails({QStringLiteral("a@example.com"), QStringLiteral("b@example.com"), QStringLiteral("c@example.com")});
        i->setSubject(QStringLiteral("Prizes"));
        i->setMessage(QStringLiteral("Well done"));
        i->setResponseTimestamp(BWDate{noon});
        return i;
    };
    factory.addMassPayInfo(info());
    // A null record is ignored and not stored, so the count stays at one.
    factory.addMassPayInfo(nullptr);
    ASSERT_EQ(factory.massPayInfos().size(), 1u);

    // offset is in microseconds from the time of the mass payment's answer. Two seconds later
    // still matches and four doesn't; one cent or another currency is enough to rule a transaction
    // out. EARLY differs in two ways at once, by its time and by its positive amount.
    struct Case {
        const char* id;
        qint64 offset;
        const char* gross;
        const char* currency;
        bool matches;
    } cases[] = {
        {"LATE", 4'000'000, "-30.00", "EUR", false},
        {"CENT", 2'000'000, "-30.01", "EUR", false},
        {"USD", 2'000'000, "-30.00", "USD", false},
        {"EARLY", -3'000'000, "30.00", "EUR", false},
        {"MATCH", 2'000'000, "-30.00", "EUR", true},
        {"SECOND", 2'000'000, "-30.00", "EUR", false}, // the record was used up
    };
    // The order of the cases matters. The first four must leave the record unused so that MATCH
    // can still take it, and SECOND, with the same values as MATCH, then finds none left.
    for (const Case& c : cases) {
        auto t = factory.addOrUpdateTransactionWithTransactionSearchResultType(
            *searchResult(QString::fromLatin1(c.id), noon + c.offset, QString::fromLatin1(c.gross), QStringLiteral("Payment"),
                          QString::fromLatin1(c.currency)),
            QString(), account, context());
        ASSERT_TRUE(t);
        const QString note = t->additionalInfo()->note()->string;
        EXPECT_EQ(!note.isEmpty(), c.matches) << c.id;
        if (c.matches) {
            // The note is checked at its start and its end only. The amount per receiver lies
            // between the two parts and isn't compared.
            EXPECT_TRUE(note.startsWith(QStringLiteral("This transaction probably belongs to the following Send Money "
                                                       "transaction you did with Quorvel:\n\nreceivers: a@example.com  "
                                                       "b@example.com  c@example.com  \namount per receiver: ")))
                << note.toStdString();
            EXPECT_TRUE(note.endsWith(QStringLiteral("\nsubject: Prizes\nmessage:\nWell done"))) << note.toStdString();
            EXPECT_TRUE(t->additionalInfo()->noteChangeDate());
            // The receiver field takes the addresses joined by spaces, with one more space after
            // the last.
            EXPECT_EQ(t->receiver()->receiver(), QStringLiteral("a@example.com b@example.com c@example.com "));
        }
    }
    EXPECT_TRUE(factory.massPayInfos().empty());

    // Two equal records, two matching transactions: one each, in the order added. A note the user
    // wrote is never replaced.
    factory.addMassPayInfo(info());
    factory.addMassPayInfo(info());
    // The first amount of 1.00 doesn't match, so the transaction exists without a note and the
    // user can write one. The second result for the same ID has the matching -30.00.
    auto typed = factory.addOrUpdateTransactionWithTransactionSearchResultType(
        *searchResult(QStringLiteral("TYPED"), noon, QStringLiteral("1.00"), QStringLiteral("Payment"), QStringLiteral("EUR")),
        QString(), account, context());
    typed->additionalInfo()->setNote(QVAttributedText{QStringLiteral("mine"), QString()});
    factory.addOrUpdateTransactionWithTransactionSearchResultType(
        *searchResult(QStringLiteral("TYPED"), noon, QStringLiteral("-30.00"), QStringLiteral("Payment"), QStringLiteral("EUR")),
        QString(), account, context());
    EXPECT_EQ(typed->additionalInfo()->note()->string, QStringLiteral("mine"));
    // The match was turned down because of the user's note, and the record must not be used up by
    // that. Both stay available for ONE and TWO below.
    EXPECT_EQ(factory.massPayInfos().size(), 2u);
    // Each of the two transactions takes one record. If a match used up both records, TWO would
    // get no note.
    for (const char* id : {"ONE", "TWO"}) {
        auto t = factory.addOrUpdateTransactionWithTransactionSearchResultType(
            *searchResult(QString::fromLatin1(id), noon, QStringLiteral("-30.00"), QStringLiteral("Payment"),
                          QStringLiteral("EUR")),
            QString(), account, context());
        EXPECT_FALSE(t->additionalInfo()->note()->string.isEmpty()) << id;
    }
    EXPECT_TRUE(factory.massPayInfos().empty());

    // A record without a time never matches and stays.
    auto timeless = info();
    timeless->setResponseTimestamp(std::nullopt);
    factory.addMassPayInfo(timeless);
    // Apart from the missing time, this transaction would match: the right total, the right
    // currency and the same moment. The record is still kept afterwards.
    factory.addOrUpdateTransactionWithTransactionSearchResultType(
        *searchResult(QStringLiteral("THREE"), noon, QStringLiteral("-30.00"), QStringLiteral("Payment"), QStringLiteral("EUR")),
        QString(), account, context());
    EXPECT_EQ(factory.massPayInfos().size(), 1u);
}

TEST_F(TransactionFactory, DirectionFollowsTheParentInTheStore)
{
    auto parent = factory.addOrUpdateTransactionWithTransactionType(*detailRecord(QStringLiteral("PARENT"), noon), QString(),
                                                                    account, context());
    // The parent is changed in the context without a save. The child is expected to see that
    // status, so the parent is looked up by its ID in the current context.
    parent->setPaymentStatus(QStringLiteral("Partially Refunded"));
    auto record = detailRecord(QStringLiteral("CHILD"), noon);
    record->paymentInfo()->setParentTransactionID(QStringLiteral("PARENT"));
    auto child = factory.addOrUpdateTransactionWithTransactionType(*record, QString(), account, context());
    // The child's own record is the same as the parent's except for the parent ID, so the
    // different direction can come only from the link to a partially refunded parent. The parent
    // itself stays incoming.
    EXPECT_EQ(child->direction(), QStringLiteral("outgoing"));
    EXPECT_EQ(QVPayPalTransactionFactory::directionForPayPalTransaction(*parent, context()), QStringLiteral("incoming"));
}

TEST_F(TransactionFactory, AnAmountLeftOutOfASearchResultKeepsItsRecord)
{
    // Each round downloads the transaction again: its search result, then its details. After the first
    // round the search result leaves one amount out.
    struct Case {
        const char* omitted;
        // drop is the setter that takes the amount out of the search result when called with null,
        // and stored is the getter for the matching amount on the transaction. With these pointers
        // one loop can serve all three amounts.
        void (PayPalPaymentTransactionSearchResultType::*drop)(std::shared_ptr<PayPalBasicAmountType>);
        std::shared_ptr<QVPayPalCurrencyAmount> (QVPayPalTransaction::*stored)() const;
        double kept; // what the transaction shows for it after the search result
    };
    // Fee and gross keep the values of the last detail record, 0.66 and 12.50. The detail record
    // has no net amount, so that one keeps the 9.41 of the first, complete search result.
    const Case cases[] = {
        {"FeeAmount", &PayPalPaymentTransactionSearchResultType::setFeeAmount, &QVPayPalTransaction::feeAmount, 0.66},
        {"GrossAmount", &PayPalPaymentTransactionSearchResultType::setGrossAmount, &QVPayPalTransaction::grossAmount, 12.50},
        {"NetAmount", &PayPalPaymentTransactionSearchResultType::setNetAmount, &QVPayPalTransaction::netAmount, 9.41},
    };
    // Saves first, so that additions and deletions still pending are in the count. It counts the
    // amount rows of the whole store, not just of one transaction, so rows no longer linked to
    // anything are included. A failed count gives -1.
    const auto amountRows = [&] {
        EXPECT_TRUE(context().save());
        auto n = context().count(store::FetchRequest(QStringLiteral("QVPayPalCurrencyAmount")));
        return n ? n.value() : -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.omitted);
        const QString id = QStringLiteral("KEEP-%1").arg(QString::fromLatin1(c.omitted));
        // Taken anew for each case, because each case adds a transaction of its own and with it
        // more rows. Within a case the number must not change after the first round.
        std::optional<qsizetype> rowsAfterFirst;
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(round);
            auto result = searchResult(id, noon);
            if (round > 0)
                ((*result).*c.drop)(nullptr);
            auto t = factory.addOrUpdateTransactionWithTransactionSearchResultType(*result, QString(), account, context());
            ASSERT_TRUE(t);
            // This check has to come before the details are applied, because they set gross and
            // fee again and would hide a value lost through the search result.
            if (round > 0) {
                ASSERT_TRUE(((*t).*c.stored)());
                EXPECT_EQ(((*t).*c.stored)()->amount(), c.kept);
            }
            factory.addOrUpdateTransactionWithTransactionType(*detailRecord(id, noon), QString(), account, context());
            if (!rowsAfterFirst)
                rowsAfterFirst = amountRows();
            // If a round made a new amount record in place of the old one and left the old one
            // behind, the count would grow with every round.
            EXPECT_EQ(amountRows(), *rowsAfterFirst);
        }
    }
}

TEST_F(TransactionFactory, AnEqualDateRepairsAStaleMonth)
{
    struct Case {
        const char* storedMonth;
        bool search; // the entry point: a search result or a detail record
        const char* month;
    };
    // Both entry points are tried with months of the wrong form, a space or letters in place of
    // two digits. "11" has the right form but is wrong for a date in March, and it stays: with an
    // equal date, a well-formed month isn't worked out again.
    const Case cases[] = {
        {" 3", true, "03"}, {"m03", true, "03"}, {" 3", false, "03"}, {"mar", false, "03"},
        {"11", true, "11"}, // not stale: left as it is
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.storedMonth << "\" " << (c.search ? "search" : "details"));
        const QString id = QStringLiteral("MONTH%1").arg(n++);
        auto t = factory.addOrUpdateTransactionWithTransactionSearchResultType(*searchResult(id, noon), QString(),
                                                                               account, context());
        ASSERT_TRUE(t);
        // Only the derived fields are changed; the payment date stays at noon. The next call
        // therefore brings an equal date, the case in which an update could otherwise skip these
        // fields.
        t->setMonth(QString::fromLatin1(c.storedMonth));
        // "q9" and 1900 can't come from the date, so they show afterwards whether the fields were
        // worked out again.
        t->setQuarter(QStringLiteral("q9"));
        t->setYear(1900);
        if (c.search)
            factory.addOrUpdateTransactionWithTransactionSearchResultType(*searchResult(id, noon), QString(), account, context());
        else
            factory.addOrUpdateTransactionWithTransactionType(*detailRecord(id, noon), QString(), account, context());
        EXPECT_EQ(t->month(), QString::fromLatin1(c.month));
        // The three fields are repaired together or not at all. A stale month brings back "03",
        // "q1" and 2024, while "11" leaves "q9" and 1900 in place.
        const bool repaired = QString::fromLatin1(c.storedMonth) != QString::fromLatin1(c.month);
        EXPECT_EQ(t->quarter(), repaired ? QStringLiteral("q1") : QStringLiteral("q9"));
        EXPECT_EQ(t->year(), repaired ? std::optional<qint64>(2024) : std::optional<qint64>(1900));
    }
}
