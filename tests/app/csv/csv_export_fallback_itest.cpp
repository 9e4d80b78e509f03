// The threaded CSV export of a long list read back from a real store file, with the memory in a
// mixed state, so that every way back to the main thread is taken: a first read-ahead step that
// finds everything in memory (read-ahead turns off), transactions whose objects are in memory but
// whose items were released again (the workers' reads fail and the main thread reads them),
// transactions not read at all (the main thread's own reads fail), bare transactions the export
// completes mid-way (inserting objects while lines are in the works) and null entries. The
// streamed file must be, byte for byte, the header plus each transaction's own line, and the same
// as an export of the same list once everything is in memory.
#include "app/csv/QVCSVExport.h"

#include "store/entities/QVEntities.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "tests/support/app/CsvTestSupport.h"
#include "tests/support/sync/QuorvelTestStore.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QLocale>

#include <map>
#include <set>

namespace
{

using Objects = std::vector<std::shared_ptr<store::ManagedObject>>;

constexpr quint64 kItemGroups = 2;
constexpr int kTransactions = 1700; // several read-ahead steps of 512, many batches of 64

// What a transaction of the reopened list is made to be before the export.
enum class Memory {
    Held,          // it, its related objects and its items in memory
    ItemsReleased, // its related objects in memory, its items set read but the items released
    Unread,        // nothing read since the fetch
    InfoOnly,      // only its additional information read: complete, but its line needs the file
    Bare,          // saved without related objects: the export completes it
};

// The plan by position in the list (nulls included). Step 0 [0, 512) is all in memory, so it reads
// nothing and read-ahead stops; step 1 has held lines with released items among them, a bare one,
// then lines not read (which read from the file and turn read-ahead on again), some of them only
// far enough to count as complete (the main thread's reads fail with lines in the works); step 2 is all in
// memory again, read ahead without reading anything, so step 3 [1536, ...) runs without read-ahead
// like step 1.
Memory plannedMemory(qsizetype at)
{
    if (at == 300 || at == 700 || at == 1200 || at == 1610)
        return Memory::Bare;
    if (at < 512 || (at >= 1024 && at < 1536))
        return Memory::Held;
    const qsizetype inStep = at % 512;
    const qsizetype mixedUntil = at < 1024 ? 300 : 90;
    if (inStep < mixedUntil)
        return at % 7 == 3 ? Memory::ItemsReleased : at % 29 == 5 ? Memory::InfoOnly : Memory::Held;
    // Unread ones between lines whose items were released: batches that fail on the main thread
    // after others failed on the workers.
    if (inStep % 3 == 0 && inStep < mixedUntil + 100)
        return Memory::ItemsReleased;
    return inStep % 5 == 1 ? Memory::InfoOnly : Memory::Unread;
}

class CsvExportFallback : public ::testing::Test
{
protected:
    quorvel::test::QuorvelTestStore db;

    std::shared_ptr<QVPayPalCurrencyAmount> amount(double value, const QString& currency)
    {
        return QVPayPalCurrencyAmount::amountForAmount(value, currency, nullptr, *db.context);
    }

    // The transactions, saved: dates in descending order of their number, so that the fetch sorted
    // by date gives them in this order. Bare ones are those the plan makes bare.
    void makeTransactions(const std::set<int>& bare)
    {
        auto& factory = QVPayPalTransactionFactory::sharedInstance();
        const qint64 start = 1'700'000'000'000'000LL;
        for (int i = 0; i < kTransactions; ++i) {
            auto t = db.context->insertNewObject<QVPayPalTransaction>();
            t->setTransactionID(QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')));
            t->setPaymentDate(store::Timestamp{start - qint64(i) * 3'600'000'000LL + 123});
            if (bare.count(i))
                continue;
            factory.addAllSubObjectsToTransaction(t, *db.context);
            t->setSubject(i % 5 == 0 ? QStringLiteral("=sum, \"%1\"\nnext").arg(i)
                                     : QStringLiteral("subject %1").arg(i));
            t->setPaymentStatus(i % 2 ? QStringLiteral("Completed") : QStringLiteral("Pending"));
            t->setTransactionType(i % 3 ? QStringLiteral("web_accept") : QStringLiteral("cart"));
            t->additionalInfo()->setNote(QVAttributedText{QStringLiteral("note %1").arg(i), {}});
            if (i % 4 != 0)
                t->setGrossAmount(amount(i * 1.25, i % 3 ? QStringLiteral("EUR") : QStringLiteral("USD")));
            if (i % 3 == 0)
                t->setFeeAmount(amount(-0.35 - i / 100.0, QStringLiteral("EUR")));
            if (i % 11 == 3) {
                EXPECT_TRUE(db.context->deleteObject(t->payer()));
            } else {
                t->payer()->setPayerEmail(QStringLiteral("p%1@example.org").arg(i));
                t->payer()->payerName()->setLastName(QStringLiteral("Name; %1").arg(i % 17));
                t->payer()->address()->setCityName(i % 2 ? QStringLiteral("Berlin")
                                                         : QStringLiteral("Köln, Süd"));
            }
            t->paymentItemInfo()->setMemo(QStringLiteral("memo %1").arg(i));
            // 1 to 3 items: more than the item groups now and then.
            for (int k = 0; k < 1 + i % 3; ++k) {
                auto item = db.context->insertNewObject<QVPayPalPaymentItem>();
                item->setName(QStringLiteral("item %1.%2").arg(i).arg(k));
                item->setQuantity(QString::number(k + 1));
                if (k != 1)
                    item->setAmount(amount(k + i / 10.0, QStringLiteral("EUR")));
                t->paymentItemInfo()->addPaymentItemsObject(item);
            }
        }
        ASSERT_TRUE(db.context->save());
    }

    // As the export command after a launch: the list fetched with its amounts read ahead.
    std::vector<std::shared_ptr<QVPayPalTransaction>> fetchAll()
    {
        store::FetchRequest request(QString::fromUtf8(QVPayPalTransaction::entityName));
        request.sortDescriptors = {{QStringLiteral("paymentDate"), false}};
        request.prefetchKeyPaths = {QStringLiteral("grossAmount"), QStringLiteral("feeAmount"),
                                    QStringLiteral("netAmount")};
        auto fetched = db.context->fetch<QVPayPalTransaction>(request);
        EXPECT_TRUE(fetched);
        return fetched ? std::move(fetched.value()) : std::vector<std::shared_ptr<QVPayPalTransaction>>{};
    }

    // Holds every object reachable from o through its own links (to-one links whose inverse is no
    // to-many set, and to-many sets): what a line may read.
    static void holdAll(const std::shared_ptr<store::ManagedObject>& o, Objects& held,
                        std::set<const store::ManagedObject*>& seen)
    {
        if (!o || !seen.insert(o.get()).second)
            return;
        held.push_back(o);
        for (const store::RelationshipDescription* r : o->entity().toOneRelationships())
            if (!r->inverse || !r->inverse->toMany)
                holdAll(o->toOne(*r), held, seen);
        for (const store::RelationshipDescription* r : o->entity().toManyRelationships())
            for (const auto& member : o->toMany(*r))
                holdAll(member, held, seen);
    }
};

} // namespace

TEST_F(CsvExportFallback, MixedMemoryGivesTheBytesOfEachLineAndOfAnExportAllInMemory)
{
    const QLocale savedLocale;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    struct RestoreLocale {
        QLocale locale;
        ~RestoreLocale() { QLocale::setDefault(locale); }
    } restore{savedLocale};

    // Positions in the list (with its nulls) of the transactions, and nulls inserted at these.
    const std::vector<qsizetype> nulls = {0, 63, 64, 511, 513, 1000, 1535};
    std::vector<qsizetype> positionOf; // transaction number -> position in the list
    {
        qsizetype at = 0;
        size_t nextNull = 0;
        for (int i = 0; i < kTransactions; ++i) {
            while (nextNull < nulls.size() && nulls[nextNull] == at) {
                ++at;
                ++nextNull;
            }
            positionOf.push_back(at++);
        }
    }
    std::set<int> bare;
    for (int i = 0; i < kTransactions; ++i)
        if (plannedMemory(positionOf[size_t(i)]) == Memory::Bare)
            bare.insert(i);
    ASSERT_EQ(bare.size(), 4u);
    makeTransactions(bare);

    QVCSVColumnEntryList columns;
    QVCSVColumnEntryList itemColumns;
    {
        auto all = fetchAll();
        ASSERT_EQ(all.size(), size_t(kTransactions));
        const auto& full = all[1];
        ASSERT_TRUE(full->paymentItemInfo() && full->payer() && full->additionalInfo());
        columns = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*full);
        itemColumns = QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*full);
        ASSERT_FALSE(itemColumns.isEmpty());
    }
    struct Variant {
        const char* name;
        bool fixedItemCount;
        qint64 separatorTag;
    };
    // Each from the same file, reopened: the bare transactions are bare again.
    for (const Variant& variant : {Variant{"two item groups, commas", true, 0},
                                   Variant{"as many item groups as needed, semicolons", false, 2}}) {
        SCOPED_TRACE(variant.name);
        QVCSVExportSettings settings;
        settings.fixedItemCount = variant.fixedItemCount;
        settings.fixedCount = qint64(kItemGroups);
        settings.separatorTag = variant.separatorTag;

        db.reopen();
        const auto fetched = fetchAll();
        ASSERT_EQ(fetched.size(), size_t(kTransactions));
        QVCSVTransactionList list(positionOf.back() + 1 + (nulls.back() > positionOf.back() ? 1 : 0));
        for (int i = 0; i < kTransactions; ++i) {
            ASSERT_EQ(fetched[size_t(i)]->transactionID(),
                      QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')));
            list[size_t(positionOf[size_t(i)])] = fetched[size_t(i)];
        }
        for (qsizetype at : nulls)
            ASSERT_FALSE(list[size_t(at)]);
        ASSERT_GE(list.size(), 1536u + 100u);

        // The memory state the plan asks for.
        const QVCSVExport setUp(columns, itemColumns, list, settings);
        const quint64 count = variant.fixedItemCount ? kItemGroups : 3; // the most items of a transaction
        Objects held;
        std::set<const store::ManagedObject*> seen;
        std::map<Memory, int> planned;
        for (qsizetype at = 0; at < qsizetype(list.size()); ++at) {
            const auto& t = list[size_t(at)];
            if (!t)
                continue;
            const Memory memory = plannedMemory(at);
            ++planned[memory];
            if (memory == Memory::InfoOnly) {
                EXPECT_TRUE(t->additionalInfo());
            }
            if (memory == Memory::Held || memory == Memory::ItemsReleased) {
                // The line reads every related object; held links keep them, the items are not held.
                (void)setUp.csvValuesWithTransaction(*t, count);
                if (memory == Memory::Held)
                    holdAll(t, held, seen);
            }
        }
        ASSERT_GT(planned[Memory::Held], 1000);
        ASSERT_GT(planned[Memory::ItemsReleased], 80);
        ASSERT_GT(planned[Memory::Unread], 150);
        ASSERT_GT(planned[Memory::InfoOnly], 40);

        // Counting the item groups (as the export does first) leaves that state as it is.
        EXPECT_EQ(setUp.itemCount(), count);

        // The state is what the plan says: held lines read nothing more; released items are not in
        // memory while the set is; unread ones hold nothing beyond the amounts read with the fetch.
        store::ManagedObjectContext& context = *db.context;
        const quint64 readsBefore = context.readsFromFile();
        for (qsizetype at = 0; at < qsizetype(list.size()); ++at) {
            if (list[size_t(at)] && plannedMemory(at) == Memory::Held) {
                (void)setUp.csvValuesWithTransaction(*list[size_t(at)], count);
            }
        }
        ASSERT_EQ(context.readsFromFile(), readsBefore) << "a line planned in memory read from the file";
        const store::EntityDescription& entity = list[1]->entity();
        const store::RelationshipDescription* infoLink = entity.relationship(u"paymentItemInfo");
        const store::RelationshipDescription* additionalLink = entity.relationship(u"additionalInfo");
        ASSERT_TRUE(infoLink && additionalLink);
        for (qsizetype at = 0; at < qsizetype(list.size()); ++at) {
            const auto& t = list[size_t(at)];
            if (!t)
                continue;
            SCOPED_TRACE(t->transactionID().toStdString());
            const auto info = t->heldToOne(*infoLink);
            switch (plannedMemory(at)) {
            case Memory::ItemsReleased: {
                ASSERT_TRUE(info && *info);
                Objects items;
                ASSERT_FALSE((*info)->loadedToMany(*(*info)->entity().relationship(u"paymentItems"), items));
                break;
            }
            case Memory::Unread:
                ASSERT_FALSE(info.has_value());
                ASSERT_FALSE(t->heldToOne(*additionalLink).has_value());
                break;
            case Memory::InfoOnly: {
                ASSERT_FALSE(info.has_value());
                const auto additional = t->heldToOne(*additionalLink);
                ASSERT_TRUE(additional && *additional);
                break;
            }
            case Memory::Bare: {
                const auto additional = t->heldToOne(*additionalLink);
                ASSERT_TRUE(additional.has_value() && !*additional);
                break;
            }
            case Memory::Held:
                ASSERT_TRUE(info && *info);
                break;
            }
        }
        ASSERT_EQ(context.readsFromFile(), readsBefore);

        // The export in that state.
        const QVCSVExport csv(columns, itemColumns, list, settings);
        const QByteArray bytes = testsupport::streamedCsv(csv, list);

        // Each line on its own, afterwards (which reads and completes whatever the export did not).
        EXPECT_EQ(csv.itemCount(), count);
        testsupport::expectEachTransactionsLine(csv, list, count, bytes);
        for (const auto& t : list) {
            if (t) {
                EXPECT_TRUE(t->additionalInfo()) << "not completed: " << t->transactionID().toStdString();
            }
        }

        // Everything in memory now: an export of the same list gives the same bytes, reading nothing
        // from the file.
        for (const auto& t : list)
            holdAll(t, held, seen);
        const quint64 readsInMemory = context.readsFromFile();
        const QVCSVExport again(columns, itemColumns, list, settings);
        const QByteArray inMemory = testsupport::streamedCsv(again, list);
        EXPECT_EQ(context.readsFromFile(), readsInMemory)
            << "the export of a list in memory read from the file";
        EXPECT_TRUE(inMemory == bytes) << "the export in memory differs from the one that read from the file";
    }
}
