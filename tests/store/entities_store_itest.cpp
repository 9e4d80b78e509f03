// The entity classes over a real store file: the model, look-up-or-create, derived values that
// survive a save, account ordering, smart folders, notes and items.
#include "store/entities/QVEntities.h"
#include "store/entities/QVStatusImages.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/PersistentStore.h"
#include "store/persistence/Sqlite.h"
#include "store/userdata/QVUserDataBackup.h"

#include "soap/paypal_types/PayPalDataTypes.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>

using store::Timestamp;

namespace {

// Gives each test a new store file in its own temporary folder. The context is declared after the
// store and the folder, so it is destroyed first, then the store, and the folder with the file
// last.
class EntityStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qv::quorvelModel());
        path = dir.filePath(QStringLiteral("Quorvel.data"));
        reopen();
    }
    // Closes the store and opens the same file again with an empty context. The context goes first
    // because it works on the store. Changes not yet saved are lost, and a test should drop its
    // own object pointers beforehand, so that what it checks next really comes from the file.
    void reopen()
    {
        context.reset();
        persistentStore.reset();
        auto opened = store::PersistentStore::open(path, qv::quorvelModel());
        ASSERT_TRUE(opened) << opened.error().message.toStdString();
        persistentStore = opened.value();
        context = std::make_unique<store::ManagedObjectContext>(persistentStore);
    }
    // A fatal assertion in a helper leaves only the helper, so after a failed save the calling
    // test runs on and reports its own failures as well.
    void save()
    {
        auto saved = context->save();
        ASSERT_TRUE(saved) << saved.error().message.toStdString();
    }
    template <typename T>
    std::shared_ptr<T> insert()
    {
        auto object = context->insertNewObject<T>();
        EXPECT_TRUE(object);
        return object;
    }
    // Looks the transaction up by its ID and inserts one if there is none, so tests use it both to
    // create a record and to fetch it again after a reopen.
    std::shared_ptr<QVPayPalTransaction> transaction(const char* id)
    {
        auto found = QVPayPalTransaction::transactionWithPaypalTransactionID(QString::fromLatin1(id), *context);
        EXPECT_TRUE(found) << found.error().message.toStdString();
        return found ? found.value() : nullptr;
    }
    // Unsaved inserts are counted too, which several tests rely on. A failed count gives -1, which
    // cannot be mistaken for a real number of records.
    template <typename T>
    qsizetype count()
    {
        auto counted = context->count(store::FetchRequest(QString::fromLatin1(T::entityName)));
        EXPECT_TRUE(counted);
        return counted ? counted.value() : -1;
    }
    // Each call inserts a new amount record, so the number of calls enters into the record counts
    // that tests expect.
    std::shared_ptr<QVPayPalCurrencyAmount> amount(double value, const char* currency = "USD")
    {
        return QVPayPalCurrencyAmount::amountForAmount(value, QString::fromLatin1(currency), nullptr, *context);
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<store::PersistentStore> persistentStore;
    std::unique_ptr<store::ManagedObjectContext> context;
};

// Noon in the local zone keeps the calendar day clear of midnight. The derived month, quarter and
// year are expected to match the local date. Timestamps count microseconds, hence the factor 1000
// on Qt's milliseconds.
Timestamp localTime(int year, int month, int day)
{
    return Timestamp{QDateTime(QDate(year, month, day), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch() * 1000};
}

} // namespace

TEST_F(EntityStore, ModelDeclaresSeventeenEntitiesWithTheirNames)
{
    const store::Model& model = *qv::quorvelModel();
    // An entity added to or removed from the model must be reflected here. The tables below are
    // samples and do not list the complete model.
    EXPECT_EQ(model.entities().size(), 17u);
    const struct {
        const char* entity;
        const char* attribute;
        store::AttributeType type;
    } attributes[] = {
        {"QVPayPalTransaction", "paymentDate", store::AttributeType::Date},
        {"QVPayPalTransaction", "year", store::AttributeType::Int64},
        {"QVPayPalTransaction", "shipHandleAmount", store::AttributeType::Double},
        {"QVPayPalAccount", "index", store::AttributeType::Int64},
        {"QVPayPalAccount", "lastUpdateOfPrimBalance", store::AttributeType::Date},
        {"QVPayPalCurrencyAmount", "amount", store::AttributeType::Double},
        {"QVPayPalAddress", "internationalStreet", store::AttributeType::String},
        {"QVPayPalPayerName", "payerNameForTableView", store::AttributeType::String},
        {"QVAdditionalTransactionInfo", "isAlreadyCSVExported", store::AttributeType::Bool},
        {"QVAdditionalTransactionInfo", "note", store::AttributeType::Binary},
        {"QVPayPalPaymentItem", "eBayItemTxnId", store::AttributeType::String},
        {"QVPayPalAuctionInfo", "closingDate", store::AttributeType::Date},
        {"QVPayPalSubscriptionInfo", "retryTime", store::AttributeType::Date},
        {"QVPayPalUserSelectedOptions", "shippingOptionIsDefault", store::AttributeType::Bool},
        {"QVPayPalSurvey", "choiceSelected", store::AttributeType::Binary},
        {"QVSmartFolder", "predicate", store::AttributeType::Binary},
    };
    for (const auto& a : attributes) {
        const store::EntityDescription* entity = model.entity(QString::fromLatin1(a.entity));
        ASSERT_TRUE(entity) << a.entity;
        const store::AttributeDescription* attribute = entity->attribute(QString::fromLatin1(a.attribute));
        // Fatal, because the pointer is dereferenced next. The streamed names tell which row of
        // the table failed.
        ASSERT_TRUE(attribute) << a.entity << "." << a.attribute;
        EXPECT_EQ(attribute->type, a.type) << a.attribute;
    }
    const struct {
        // An empty inverse stands for a relationship without one, as with those that lead to
        // QVPayPalCurrencyAmount. The transactions and account rows describe the same link from
        // its two ends: many on one side, one on the other.
        const char *entity, *relationship, *destination, *inverse;
        bool toMany;
    } relationships[] = {
        {"QVPayPalTransaction", "account", "QVPayPalAccount", "transactions", false},
        {"QVPayPalAccount", "transactions", "QVPayPalTransaction", "account", true},
        {"QVPayPalAccount", "balances", "QVPayPalCurrencyAmount", "", true},
        {"QVPayPalTransaction", "userSelectedOption", "QVPayPalUserSelectedOptions", "transaction", false},
        {"QVPayPalTransaction", "settleAmount", "QVPayPalCurrencyAmount", "", false},
        {"QVPayPalPayer", "payerName", "QVPayPalPayerName", "payer", false},
        {"QVPayPalPaymentItemInfo", "paymentItems", "QVPayPalPaymentItem", "paymentItemInfo", true},
        {"QVPayPalPaymentItemInfo", "subscriptionInfo", "QVPayPalSubscriptionInfo", "paymentItemInfo", false},
        {"QVPayPalSubscriptionInfo", "terms", "QVPayPalSubscriptionTerms", "subscriptionInfo", false},
        {"QVPayPalGiftInfo", "giftWrapAmount", "QVPayPalCurrencyAmount", "", false},
    };
    for (const auto& r : relationships) {
        const auto* relationship =
            model.entity(QString::fromLatin1(r.entity))->relationship(QString::fromLatin1(r.relationship));
        ASSERT_TRUE(relationship) << r.entity << "." << r.relationship;
        EXPECT_EQ(relationship->destinationName, QString::fromLatin1(r.destination));
        EXPECT_EQ(relationship->inverseName, QString::fromLatin1(r.inverse));
        EXPECT_EQ(relationship->toMany, r.toMany);
    }
}

TEST_F(EntityStore, AFullTransactionSurvivesASaveAndDeletesWithItsParts)
{
    auto t = transaction("TX-FULL");
    // Ten microseconds are added below the millisecond, so the comparison after the reopen fails
    // if the file keeps only milliseconds. Noon UTC on 1 May falls on 1 or 2 May in every time
    // zone, so the month is "05" wherever the test runs.
    const Timestamp date{QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch() * 1000 + 10};
    t->setPaymentDate(date);
    t->setGrossAmount(amount(12.5));
    t->setFeeAmount(amount(-0.5));
    t->setNetAmount(amount(12.0));
    auto payer = insert<QVPayPalPayer>();
    payer->setPayerEmail(QStringLiteral("ann@example.com"));
    // The part is attached first and filled afterwards through the getter, which works because the
    // getter hands out the same object and not a copy.
    payer->setPayerName(insert<QVPayPalPayerName>());
    payer->payerName()->setFirstName(QStringLiteral("Ann"));
    payer->setAddress(insert<QVPayPalAddress>());
    payer->address()->setCityName(QStringLiteral("Springfield"));
    t->setPayer(payer);
    auto info = insert<QVPayPalPaymentItemInfo>();
    for (int i = 0; i < 2; ++i) {
        auto item = insert<QVPayPalPaymentItem>();
        item->setName(QStringLiteral("item %1").arg(i));
        // With the gross, fee and net amounts these two make the five amount records counted after
        // the reopen.
        item->setAmount(amount(i + 1));
        info->addPaymentItemsObject(item);
    }
    info->setSubscriptionInfo(insert<QVPayPalSubscriptionInfo>());
    info->subscriptionInfo()->setTerms(insert<QVPayPalSubscriptionTerms>());
    t->setPaymentItemInfo(info);
    auto survey = insert<QVPayPalSurvey>();
    // The choices are stored together in one binary attribute. The quotation marks check that the
    // encoding keeps such characters and the border between the two entries.
    survey->setChoiceSelected({QStringLiteral("a"), QStringLiteral("b \"c\"")});
    t->setSurvey(survey);
    t->setAdditionalInfo(insert<QVAdditionalTransactionInfo>());
    t->additionalInfo()->setNote(QVAttributedText{QStringLiteral("note"), QStringLiteral("<b>note</b>")});
    EXPECT_EQ(payer->transaction(), t); // inverse kept in step
    save();
    // The pointers are released before the reopen, so the checks below cannot be answered by
    // objects that are still in memory.
    t.reset();
    payer.reset();
    info.reset();
    survey.reset();
    reopen();

    auto again = transaction("TX-FULL");
    EXPECT_EQ(again->paymentDate(), date);
    EXPECT_EQ(again->month(), QStringLiteral("05"));
    EXPECT_EQ(again->grossAmount()->csvAmount(), QStringLiteral("12.50"));
    // Only the first name is set; the short name still carries a space after it. It was derived
    // when the first name was set and has survived the save.
    EXPECT_EQ(again->payer()->payerName()->payerNameForTableView(), QStringLiteral("Ann "));
    // Walks back from the address over the inverse relationships and arrives at the same object,
    // not at a second copy of the transaction.
    EXPECT_EQ(again->payer()->address()->payer()->transaction(), again);
    EXPECT_EQ(again->paymentItemInfo()->itemCount(), 2);
    // The order of the items is not assumed. "item 0" and "item 1" joined by a space split into
    // four words either way round.
    EXPECT_EQ(again->paymentItemInfo()->itemNames().split(u' ').size(), 4); // "item 0 item 1"
    EXPECT_EQ(again->survey()->choiceSelected(), (QStringList{"a", "b \"c\""}));
    EXPECT_EQ(again->additionalInfo()->note()->html, QStringLiteral("<b>note</b>"));
    EXPECT_EQ(again->additionalInfo()->searchableNote(), QStringLiteral("note"));
    EXPECT_EQ(count<QVPayPalCurrencyAmount>(), 5);

    // Deleting the transaction has to take its parts along, including those two or more steps away
    // such as the payer's name and the subscription terms. The counts after the save would show
    // any record left behind.
    ASSERT_TRUE(context->deleteObject(again));
    save();
    EXPECT_EQ(count<QVPayPalTransaction>(), 0);
    for (qsizetype n : {count<QVPayPalCurrencyAmount>(), count<QVPayPalPayer>(), count<QVPayPalPayerName>(),
                        count<QVPayPalAddress>(), count<QVPayPalPaymentItem>(), count<QVPayPalSubscriptionTerms>(),
                        count<QVPayPalSurvey>(), count<QVAdditionalTransactionInfo>()})
        EXPECT_EQ(n, 0);
}

TEST_F(EntityStore, LookUpOrCreateNeverMakesASecondRecordForOneID)
{
    auto first = transaction("TX1");
    EXPECT_EQ(first->transactionID(), QStringLiteral("TX1"));
    EXPECT_EQ(transaction("TX1"), first); // unsaved insert found
    save();
    first.reset();
    reopen();
    // Holding the loaded object lets the next line check that a repeated look-up returns the very
    // same instance and not an equal one.
    auto loaded = transaction("TX1");
    EXPECT_EQ(transaction("TX1"), loaded);
    EXPECT_EQ(count<QVPayPalTransaction>(), 1);
    // Text that looks like predicate syntax is only ever a value.
    EXPECT_EQ(transaction("TX1' OR 1=1 OR transactionID='")->transactionID(), QStringLiteral("TX1' OR 1=1 OR transactionID='"));
    EXPECT_EQ(count<QVPayPalTransaction>(), 2);

    // A look-up that fails is an error, not a new record.
    save();
    // The table is dropped directly in the database, so the next look-up fails in the store. The
    // save before it emptied the list of inserted objects, which makes any record added by the
    // failed call visible.
    ASSERT_TRUE(persistentStore->database().exec(QStringLiteral("DROP TABLE \"QVPayPalTransaction\"")));
    auto failed = QVPayPalTransaction::transactionWithPaypalTransactionID(QStringLiteral("TX2"), *context);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(context->insertedObjects().empty());
    auto failedAccount = QVPayPalAccount::accountWithUniqueID(QStringLiteral("A"), *context);
    EXPECT_TRUE(failedAccount) << "accounts live in their own table";
}

TEST_F(EntityStore, FailedAccountLookUpInsertsNothing)
{
    // The same failure for accounts. Creating one also needs the existing accounts for its index,
    // so neither the look-up nor the listing may take a failed query for an empty store.
    ASSERT_TRUE(persistentStore->database().exec(QStringLiteral("DROP TABLE \"QVPayPalAccount\"")));
    auto failed = QVPayPalAccount::accountWithUniqueID(QStringLiteral("A"), *context);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(context->insertedObjects().empty());
    EXPECT_FALSE(QVPayPalAccount::allAccountsInManagedObjectContext(context.get()));
}

TEST_F(EntityStore, PaymentDateDerivesMonthQuarterAndYear)
{
    auto t = transaction("TX1");
    t->setPaymentDate(localTime(2023, 5, 17));
    // May lies in the second quarter, December in the fourth and January in the first. The month
    // is text with a leading zero, the year a number with a separate text form.
    EXPECT_EQ(t->month(), QStringLiteral("05"));
    EXPECT_EQ(t->quarter(), QStringLiteral("q2"));
    EXPECT_EQ(t->year(), 2023);
    EXPECT_EQ(t->yearString(), QStringLiteral("2023"));
    t->setPaymentDate(localTime(2024, 12, 31));
    EXPECT_EQ(t->month(), QStringLiteral("12"));
    EXPECT_EQ(t->quarter(), QStringLiteral("q4"));
    // Setting the attribute by name derives too; clearing the date clears the parts.
    t->setValue(u"paymentDate", store::Value(localTime(2022, 1, 2)));
    EXPECT_EQ(t->quarter(), QStringLiteral("q1"));
    t->setPaymentDate(std::nullopt);
    EXPECT_TRUE(t->month().isEmpty());
    // The year is optional and becomes absent, not 0, while the month and the year text become
    // empty.
    EXPECT_FALSE(t->year());
    EXPECT_TRUE(t->yearString().isEmpty());
}

TEST_F(EntityStore, InternalTransactionsAreGreyAndHaveNoIcon)
{
    // The type is compared with regard to case: "Payment" is internal, "payment" is not. A parent
    // makes "cart" internal but not "send-money". "PayPal Services" is internal when the receiver
    // is empty or missing.
    const struct {
        const char *type, *parent, *receiver;
        bool internal;
    } cases[] = {
        {"Authorization", "", "r@example.com", true},
        {"Payment", "", "r@example.com", true},
        {"Temporary Hold", "", "r@example.com", true},
        {"cart", "PARENT", "r@example.com", true},
        {"send-money", "PARENT", "r@example.com", false},
        {"PayPal Services", "", "", true},
        {"PayPal Services", "", nullptr, true}, // no receiver object at all
        {"PayPal Services", "", "r@example.com", false},
        {"cart", "", "r@example.com", false},
        {"payment", "", "r@example.com", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each case its own ID, TX0 to TX9. With a repeated ID the look-up would
        // return the earlier transaction and the query at the end would find too few.
        auto t = transaction(QByteArray("TX").append(QByteArray::number(n++)).constData());
        t->setTransactionType(QString::fromLatin1(c.type));
        t->setParentTransactionID(QString::fromLatin1(c.parent));
        // Direction and status are the same in each case and would give a colour and an icon, so a
        // grey cell or a missing icon can come only from the internal rule.
        t->setDirection(QStringLiteral("outgoing"));
        t->setPaymentStatus(QStringLiteral("Completed"));
        if (c.receiver) {
            t->setReceiver(insert<QVPayPalReceiver>());
            t->receiver()->setReceiver(QString::fromLatin1(c.receiver));
        }
        t->setAdditionalInfo(insert<QVAdditionalTransactionInfo>());
        EXPECT_EQ(t->isInternal(), c.internal) << c.type << " " << c.parent;
        // The additional information reaches the answer through its transaction, so it has to
        // agree with the transaction's own.
        EXPECT_EQ(t->additionalInfo()->onTheFlyIsInternal(), c.internal);
        EXPECT_EQ(t->directionColor(),
                  c.internal ? qv::transaction::CellColor::SecondaryLabel : qv::transaction::CellColor::Outgoing);
        EXPECT_EQ(t->otherCellsColor(),
                  c.internal ? qv::transaction::CellColor::SecondaryLabel : qv::transaction::CellColor::Label);
        EXPECT_EQ(t->statusImage().isNull(), c.internal);
        EXPECT_EQ(t->bareStatusImage().isNull(), c.internal);
    }
    // The same rule as a store query.
    auto internal = QVPayPalTransaction::transactionsWithPredicate(QVPayPalTransaction::onTheFlyIsInternalPredicate(),
                                                                   {{QStringLiteral("transactionID"), true}}, *context);
    ASSERT_TRUE(internal) << internal.error().message.toStdString();
    EXPECT_EQ(internal.value().size(), 6u);
}

TEST_F(EntityStore, StatusIconsAreComposedOnceAndCached)
{
    // Plain coloured squares of 32 by 32 stand in for the image files. Each layer has its own
    // colour, so a single pixel tells which layer was drawn on top at that place.
    QVStatusImages::shared().setLoader([](const QString& name) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(name == u"pending" ? Qt::yellow : (name == u"message" ? Qt::blue : Qt::green));
        return image;
    });
    auto t = transaction("TX1");
    t->setDirection(QStringLiteral("incoming"));
    // The pending status asks for the yellow badge and the memo set below for the blue message
    // sign; the green base stands for the direction.
    t->setPaymentStatus(QStringLiteral("Pending"));
    t->setPaymentItemInfo(insert<QVPayPalPaymentItemInfo>());
    t->paymentItemInfo()->setMemo(QStringLiteral("thanks"));
    const QImage icon = t->statusImage();
    ASSERT_FALSE(icon.isNull());
    // The canvas is larger than the 32 by 32 base. The base sits at the bottom, so two rows stay
    // free above it, and the pixel at (4, 1) is transparent while (2, 20) is green.
    EXPECT_EQ(icon.size(), QSize(36, 34));
    // Drawn top-down: the base at the bottom, the pending badge bottom right, the message top right.
    EXPECT_EQ(icon.pixelColor(2, 20), QColor(Qt::green));   // base
    EXPECT_EQ(icon.pixelColor(4, 1).alpha(), 0);            // above the base
    EXPECT_EQ(icon.pixelColor(30, 27), QColor(Qt::yellow)); // pending overlay
    EXPECT_EQ(icon.pixelColor(25, 5), QColor(Qt::blue));    // message overlay
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
    // Equal cache keys mean that both calls share the same image data, so the icon was not
    // composed again. The bare icon must have an entry of its own, or one would be shown in place
    // of the other.
    EXPECT_EQ(t->statusImage().cacheKey(), icon.cacheKey());
    EXPECT_NE(t->bareStatusImage().cacheKey(), icon.cacheKey());
    // The direction is looked at on each call, so the change takes effect although an icon was
    // cached for the transaction's former state.
    t->setDirection(QStringLiteral("neutral"));
    EXPECT_TRUE(t->statusImage().isNull());
    // The shared image store outlives the test, so the loader is taken out again and later tests
    // do not get coloured squares.
    QVStatusImages::shared().setLoader({});
}

TEST_F(EntityStore, DerivedValuesNeverFailOnAbsentParts)
{
    // The transaction has an ID and nothing else. Each derived value must then come out empty,
    // null or false without following a missing part.
    auto t = transaction("EMPTY");
    EXPECT_TRUE(t->twoLineDate().first().isEmpty());
    EXPECT_TRUE(t->twoLineAmount().first().isEmpty());
    EXPECT_TRUE(t->twoLineItems().first().isEmpty());
    EXPECT_TRUE(t->localizedShipAmount().isEmpty());
    EXPECT_TRUE(t->yearString().isEmpty());
    EXPECT_TRUE(t->statusImage().isNull());
    EXPECT_EQ(t->consolidatedStatus(), QString());
    EXPECT_FALSE(t->isInternal());
    t->setGrossAmount(insert<QVPayPalCurrencyAmount>()); // an amount record without an amount
    // A record without a value compares as "none" and not as zero, so it is not sorted among real
    // amounts of 0.
    EXPECT_TRUE(t->twoLineAmount().objectToCompare().isNone());
    EXPECT_TRUE(t->grossAmount()->csvAmount().isEmpty());
    t->setShipAmount(2.5); // no net amount: no currency, still a value
    EXPECT_FALSE(t->localizedShipAmount().isEmpty());

    auto address = insert<QVPayPalAddress>(); // no payer
    address->setPhone(QStringLiteral("555"));
    // Without a payer there is no name or contact phone to draw on, so the text consists of the
    // address's own phone alone, with no blank lines for the missing parts.
    EXPECT_EQ(address->fullAddress(), QStringLiteral("555"));
    EXPECT_EQ(insert<QVPayPalPayer>()->twoLineDescription().first(), QString());
    EXPECT_TRUE(insert<QVAdditionalTransactionInfo>()->onTheFlyIsInternal() == false);
    EXPECT_TRUE(insert<QVPayPalAuctionInfo>()->closingDateDescription().isEmpty());
    EXPECT_TRUE(insert<QVPayPalGiftInfo>()->giftWrapAmountCSVDescription().isEmpty());
    // An option that was never set is exported as "0" and not as an empty field.
    EXPECT_EQ(insert<QVPayPalUserSelectedOptions>()->csvValueForKey(u"csvInsuranceOptionSelected"), QStringLiteral("0"));
    EXPECT_TRUE(insert<QVPayPalPaymentItem>()->amountDescription().isEmpty());
    EXPECT_TRUE(insert<QVPayPalSurvey>()->choiceSelected().isEmpty());
}

TEST_F(EntityStore, ItemsAndTheirCells)
{
    auto t = transaction("TX1");
    auto info = insert<QVPayPalPaymentItemInfo>();
    t->setPaymentItemInfo(info);
    const struct {
        const char* name;
        // Two items have the same name and number. These are separate records, but the joined
        // texts mention each name and number once: three items give "five nine" and "N5 N9".
        double value;
    } items[] = {{"five", 5}, {"nine", 9}, {"nine", 9}};
    for (const auto& i : items) {
        auto item = insert<QVPayPalPaymentItem>();
        item->setName(QString::fromLatin1(i.name));
        item->setNumber(QStringLiteral("N%1").arg(i.value));
        item->setAmount(amount(i.value, "EUR"));
        info->addPaymentItemsObject(item);
    }
    EXPECT_EQ(info->itemNames(), QStringLiteral("five nine"));
    EXPECT_EQ(info->itemNumbers(), QStringLiteral("N5 N9"));
    EXPECT_TRUE(info->itemOptions().isEmpty());
    const QVTwoLinesData cell = t->twoLineItems();
    EXPECT_EQ(cell.first(), QStringLiteral("nine"));
    // The second line counts the records, so the repeated item is included here although the
    // joined names leave it out.
    EXPECT_EQ(cell.second(), QStringLiteral("3 items"));
    // Item keys count from zero: with three items "item2" is the last and "item3" finds nothing. A
    // key of another form, such as "memo", gives null as well.
    ASSERT_TRUE(info->itemForKey(u"item2"));
    EXPECT_FALSE(info->itemForKey(u"item3"));
    EXPECT_FALSE(info->itemForKey(u"memo"));
    EXPECT_EQ(info->itemWithIndex(0), info->paymentItems().front());
    // The items come in no assumed order, so only the length is checked, which is the same for
    // both possible values.
    EXPECT_EQ(info->itemForKey(u"item1")->csvValueForKey(u"csvAmount").size(), 4); // "5.00" or "9.00"

    // Removes one item singly and the remaining two as a group. The joined names must then follow
    // the current items and not an earlier result.
    info->removePaymentItemsObject(info->paymentItems().front());
    info->removePaymentItems(info->paymentItems());
    EXPECT_EQ(info->itemCount(), 0);
    EXPECT_TRUE(info->itemNames().isEmpty());
}

TEST_F(EntityStore, AmountsAreReusedAndReadFromPayPalText)
{
    auto reused = amount(1);
    // Taken after the first amount was inserted, so it includes that one. Filling the existing
    // record with a new value and currency must leave the number unchanged.
    const qsizetype before = count<QVPayPalCurrencyAmount>();
    auto same = QVPayPalCurrencyAmount::currencyAmountFromBasicAmount(QStringLiteral("1,234.56"),
                                                                      QStringLiteral("EUR"), reused, *context);
    EXPECT_EQ(same, reused);
    EXPECT_EQ(count<QVPayPalCurrencyAmount>(), before);
    EXPECT_DOUBLE_EQ(*reused->amount(), 1234.56);
    EXPECT_EQ(reused->currencyID(), QStringLiteral("EUR"));
    auto element = PayPalBasicAmountType::create();
    element->setContents(QStringLiteral("-7.5"));
    element->setCurrencyID(QStringLiteral("JPY"));
    // Without a record to reuse, a new one is inserted. Value and currency are both taken from the
    // element.
    auto fromElement = QVPayPalCurrencyAmount::currencyAmountFromBasicAmount(element, nullptr, *context);
    EXPECT_DOUBLE_EQ(*fromElement->amount(), -7.5);
    EXPECT_EQ(fromElement->currencyID(), QStringLiteral("JPY"));
    // A missing element gives null even though a record to reuse is offered, and nothing is
    // inserted.
    EXPECT_FALSE(QVPayPalCurrencyAmount::currencyAmountFromBasicAmount(nullptr, reused, *context));
    auto other = amount(3, "USD");
    EXPECT_TRUE(other->compare(*amount(5, "EUR")) < 0); // currencies play no part
    // The three new records are the one made from the element, the 3 USD and the 5 EUR that was
    // created inside the comparison above.
    EXPECT_EQ(count<QVPayPalCurrencyAmount>(), before + 3);
    // The default locale is shared by the whole process and is put back by hand below. The check
    // in between is non-fatal, so the restoring line is reached even when it fails.
    QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(amount(-2, "JPY")->localizedDescription(), QStringLiteral("-\u00a52"));
    QLocale::setDefault(saved);
}

TEST_F(EntityStore, AccountsAreRenumberedAndANewOneGoesLast)
{
    // Inserted out of order and with gaps. Listing the accounts sorts them by index and renumbers
    // them without gaps, so 0, 2, 5 become 0, 1, 2 in the same order.
    for (qint64 index : {5, 0, 2}) {
        auto account = insert<QVPayPalAccount>();
        account->setUniqueID(QStringLiteral("A%1").arg(index));
        account->setIndex(index);
    }
    save();
    auto all = QVPayPalAccount::allAccountsInManagedObjectContext(context.get());
    ASSERT_TRUE(all);
    QStringList order;
    for (const auto& account : all.value())
        order << QStringLiteral("%1=%2").arg(account->uniqueID()).arg(*account->index());
    EXPECT_EQ(order, (QStringList{"A0=0", "A2=1", "A5=2"}));

    auto created = QVPayPalAccount::accountWithUniqueID(QStringLiteral("NEW"), *context);
    ASSERT_TRUE(created);
    // Three accounts hold 0 to 2, so the new one gets 3. Asking for the same ID again returns it
    // unchanged and adds no further account.
    EXPECT_EQ(created.value()->index(), 3);
    EXPECT_EQ(QVPayPalAccount::accountWithUniqueID(QStringLiteral("NEW"), *context).value(), created.value());

    // Accounts without an index (left by older stores) sort after the others, so the new account never
    // shares an index with one of them.
    auto stray = insert<QVPayPalAccount>();
    stray->setUniqueID(QStringLiteral("STRAY"));
    auto second = QVPayPalAccount::accountWithUniqueID(QStringLiteral("SECOND"), *context);
    ASSERT_TRUE(second);
    all = QVPayPalAccount::allAccountsInManagedObjectContext(context.get());
    QList<qint64> indexes;
    QStringList ids;
    for (const auto& account : all.value()) {
        indexes << *account->index();
        ids << account->uniqueID();
    }
    EXPECT_EQ(indexes, (QList<qint64>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ids, (QStringList{"A0", "A2", "A5", "NEW", "STRAY", "SECOND"}));
    // No context counts as no accounts and is a success with an empty list, unlike a query that
    // fails, which is an error.
    EXPECT_TRUE(QVPayPalAccount::allAccountsInManagedObjectContext(nullptr).value().empty());

    // The look-up is set on the class and serves all accounts. It answers just for NEW, so SECOND
    // shows that an account without an entry has no credentials. It is cleared at the end because
    // it would outlast the test.
    QVPayPalAccount::setCredentialsLookup([](const QString& id) {
        return id == u"NEW" ? std::optional<QVariantMap>(QVariantMap{{QStringLiteral("uniqueid"), id}})
                            : std::nullopt;
    });
    EXPECT_FALSE(second.value()->credentials());
    EXPECT_EQ(created.value()->credentials()->value(QStringLiteral("uniqueid")), QStringLiteral("NEW"));
    auto example = QVPayPalAccount::accountWithUniqueID(QStringLiteral("ExampleDatabase"), *context);
    EXPECT_FALSE(example.value()->credentials());
    QVPayPalAccount::setCredentialsLookup({});
}

TEST_F(EntityStore, SmartFoldersAreFoundByExactNameAndID)
{
    auto folder = insert<QVSmartFolder>();
    folder->setName(QStringLiteral("Big Sales"));
    folder->setUniqueID(QStringLiteral("F1"));
    // The predicate has a number comparison, a key path through the payer and a text match with
    // options, so the comparison after the reopen covers its whole way into the binary attribute
    // and back.
    auto predicate = store::Predicate::parse(u"grossAmount.amount > 100 AND payer.payerEmail CONTAINS[cd] 'shop'");
    ASSERT_TRUE(predicate);
    folder->setPredicate(predicate.value());
    auto other = insert<QVSmartFolder>();
    other->setName(QStringLiteral("Refunds"));
    save();
    folder.reset();
    other.reset();
    reopen();

    auto byName = QVSmartFolder::existingSmartFolderWithName(QStringLiteral("Big Sales"), *context);
    // Two things are checked: that the look-up succeeded, and that it found a folder. When nothing
    // matches, the look-up still succeeds and holds a null pointer, as the next lines use it.
    ASSERT_TRUE(byName && byName.value());
    EXPECT_EQ(byName.value()->predicate(), predicate.value());
    EXPECT_FALSE(QVSmartFolder::existingSmartFolderWithName(QStringLiteral("big sales"), *context).value());
    EXPECT_EQ(QVSmartFolder::existingSmartFolderWithUniqueID(QStringLiteral("F1"), *context).value(), byName.value());
    EXPECT_FALSE(QVSmartFolder::existingSmartFolderWithUniqueID(QStringLiteral("F2"), *context).value());
    auto all = QVSmartFolder::allSmartFoldersInManagedObjectContext(*context);
    ASSERT_TRUE(all);
    ASSERT_EQ(all.value().size(), 2u);
    EXPECT_EQ(all.value()[1]->name(), QStringLiteral("Refunds"));
    // This folder was saved without a predicate and must come back without one, not with an empty
    // or failed one.
    EXPECT_FALSE(all.value()[1]->predicate());
}

TEST_F(EntityStore, NotesAndStagesKeepTheirChangeDates)
{
    auto info = insert<QVAdditionalTransactionInfo>();
    info->setNote(QVAttributedText{QString(), QString()}); // empty on empty: no date
    EXPECT_FALSE(info->noteChangeDate());
    // Taken before the note is set, so the stored date can be equal to it but not earlier.
    const Timestamp before = Timestamp::now();
    info->setNote(QVAttributedText{QStringLiteral("call back"), QString()});
    ASSERT_TRUE(info->noteChangeDate());
    EXPECT_GE(*info->noteChangeDate(), before);
    EXPECT_EQ(info->searchableNote(), QStringLiteral("call back"));
    info->setNote(std::nullopt); // cleared by the user: dated, empty searchable text
    EXPECT_TRUE(info->noteChangeDate());
    EXPECT_TRUE(info->searchableNote().isEmpty());
    // The searchable text is empty but not null, so a note the user has cleared can still be told
    // from one that was never written.
    EXPECT_FALSE(info->searchableNote().isNull());
    EXPECT_FALSE(info->note());

    info->setStage(QString());
    // An empty stage on top of no stage is no change and leaves no date, just as with the empty
    // note at the start.
    EXPECT_FALSE(info->stageChangeDate());
    info->setStage(QStringLiteral("shipped"));
    EXPECT_TRUE(info->stageChangeDate());
    EXPECT_EQ(info->stage(), QStringLiteral("shipped"));
}

TEST_F(EntityStore, PayerNameAndAddressCells)
{
    auto name = insert<QVPayPalPayerName>();
    name->setSalutation(QStringLiteral("Mr"));
    name->setLastName(QStringLiteral("Smith"));
    EXPECT_EQ(name->fullName(), QStringLiteral("Mr Smith"));
    // The short name leaves the salutation out and keeps a space after the last name, even with no
    // first name.
    EXPECT_EQ(name->payerNameForTableView(), QStringLiteral("Smith "));
    name->setDisplayName(QStringLiteral("Someone")); // does not refresh the short name
    EXPECT_EQ(name->payerNameForTableView(), QStringLiteral("Smith "));

    auto payer = insert<QVPayPalPayer>();
    payer->setPayerName(name);
    payer->setPayerBusiness(QStringLiteral("Shop"));
    payer->setPayerEmail(QStringLiteral("s@example.com"));
    payer->setContactPhone(QStringLiteral("555-9"));
    // With a business name the first line shows it, followed by the person's full name in
    // brackets.
    EXPECT_EQ(payer->twoLineDescription().first(), QStringLiteral("Shop (Mr Smith)"));
    auto address = insert<QVPayPalAddress>();
    address->setStreet1(QStringLiteral("Main St 1"));
    payer->setAddress(address);
    // Name and phone are not part of the address. They are fetched from the payer through the
    // inverse relationship, which setAddress has just set. Parts that are absent leave no empty
    // line.
    EXPECT_EQ(address->fullAddress(), QStringLiteral("Mr Smith\nMain St 1\n555-9"));
    EXPECT_EQ(address->csvValueForKey(u"street1"), QStringLiteral("Main St 1"));
}

TEST_F(EntityStore, UserDataBackupCopiesNotesAndStagesOfTransactions)
{
    auto noted = transaction("NOTED");
    noted->setAdditionalInfo(insert<QVAdditionalTransactionInfo>());
    noted->additionalInfo()->setNote(QVAttributedText{QStringLiteral("call"), QStringLiteral("<i>call</i>")});
    noted->additionalInfo()->setStage(QStringLiteral("packed"));
    auto bare = transaction("BARE"); // no additional information at all
    // The backup receives a function that supplies the file path. The path is copied into it, so
    // it does not depend on the fixture's members.
    QVUserDataBackup backup([p = dir.filePath(QStringLiteral("QuorvelUserData.data"))] { return p; });
    // The list holds a transaction with notes, one without additional information and a null
    // pointer. The null entry has to be passed over without disturbing the others.
    backup.addUserDataForTransactions(std::vector<std::shared_ptr<QVPayPalTransaction>>{noted, bare, nullptr});
    const auto record = backup.transactionDictForTransactionID(QStringLiteral("NOTED"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->note->html, QStringLiteral("<i>call</i>"));
    EXPECT_EQ(record->noteChangeDate, noted->additionalInfo()->noteChangeDate()->microseconds);
    EXPECT_EQ(record->stage, QStringLiteral("packed"));
    // Note and stage are dated separately, one shortly after the other, so the newest information
    // is the later of the two dates.
    EXPECT_EQ(backup.dateOfNewestInformation(),
              std::max(record->noteChangeDate.value(), record->stageChangeDate.value()));
    // A transaction with nothing to back up still gets a record, equal to a default-constructed
    // one.
    EXPECT_EQ(*backup.transactionDictForTransactionID(QStringLiteral("BARE")), QVUserDataBackup::Record());
    ASSERT_TRUE(backup.save());
}
