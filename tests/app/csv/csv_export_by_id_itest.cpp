// The CSV export of a list given by record IDs, over a real store file reopened as after a launch:
// saved lines come from the file's rows without building their objects, while unsaved, changed,
// deleted, bare and new transactions and those whose items are in memory are written from their
// objects in their place. The file must be, byte for byte, the header plus each transaction's own
// line made from its objects; the chooser reads only what it shows; marks are set only after the
// file was written.
#include "app/csv/QVCSVColumnChoice.h"
#include "app/csv/QVCSVExport.h"
#include "app/csv/QVCSVPreviewModel.h"

#include "platform/UserDefaults.h"
#include "store/entities/QVEntities.h"
#include "sync/QVPayPalTransactionFactory.h"
#include "tests/support/app/CsvTestSupport.h"
#include "tests/support/sync/QuorvelTestStore.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <map>

namespace
{

constexpr int kTransactions = 1200; // three steps of 512

// What is done to the transaction of a number after the reopening, before the export.
enum class Change {
    None,          // saved and unread: its line comes from the file
    Subject,       // its own attribute changed, unsaved
    PayerEmail,    // a related object changed, unsaved (the transaction itself is not)
    ItemAdded,     // an unsaved item more (and the largest item count)
    ItemsInMemory, // its items read and held, unchanged
    Deleted,       // deleted, unsaved: still in the list, written from its objects
    DeletedSaved,  // deleted and saved before the export: no longer in the file, left out
    Bare,          // saved without related objects: the export completes it
    MarkedSaved,   // marked exported in the file
    MarkedUnsaved, // marked exported in memory only, the transaction released
};

Change changeOf(int i)
{
    static const std::map<int, Change> changes = {
        {3, Change::Subject},        {4, Change::PayerEmail},    {5, Change::ItemAdded},
        {6, Change::ItemsInMemory},  {7, Change::Deleted},       {8, Change::DeletedSaved},
        {9, Change::Bare},           {10, Change::MarkedSaved},  {11, Change::MarkedUnsaved},
        {511, Change::Subject},      {512, Change::PayerEmail},  {513, Change::Deleted},
        {700, Change::ItemsInMemory}, {701, Change::Bare},       {1023, Change::MarkedUnsaved},
        {1024, Change::DeletedSaved}, {1199, Change::PayerEmail}};
    const auto found = changes.find(i);
    return found == changes.end() ? Change::None : found->second;
}

class CsvExportByID : public ::testing::Test
{
protected:
    quorvel::test::QuorvelTestStore db;
    QTemporaryDir folder;
    QLocale savedLocale;
    std::vector<std::shared_ptr<store::ManagedObject>> held; // read and kept in memory by the changes

    void SetUp() override { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void TearDown() override { QLocale::setDefault(savedLocale); }

    const store::EntityDescription& transactionEntity() const
    {
        return *db.context->model().entity(QString::fromUtf8(QVPayPalTransaction::entityName));
    }

    std::shared_ptr<QVPayPalCurrencyAmount> amount(double value)
    {
        return QVPayPalCurrencyAmount::amountForAmount(value, QStringLiteral("EUR"), nullptr, *db.context);
    }

    std::shared_ptr<QVPayPalPaymentItem> item(const QString& name, double value)
    {
        auto made = db.context->insertNewObject<QVPayPalPaymentItem>();
        made->setName(name);
        made->setQuantity(QStringLiteral("1"));
        made->setAmount(amount(value));
        return made;
    }

    // Saved transactions, newest first by number; bare ones without related objects.
    void makeTransactions(int count = kTransactions)
    {
        auto& factory = QVPayPalTransactionFactory::sharedInstance();
        const qint64 start = 1'700'000'000'000'000LL;
        for (int i = 0; i < count; ++i) {
            auto t = db.context->insertNewObject<QVPayPalTransaction>();
            t->setTransactionID(QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')));
            t->setPaymentDate(store::Timestamp{start - qint64(i) * 3'600'000'000LL});
            if (changeOf(i) == Change::Bare)
                continue;
            factory.addAllSubObjectsToTransaction(t, *db.context);
            t->setSubject(i % 5 == 0 ? QStringLiteral("=sum, \"%1\"").arg(i) : QStringLiteral("subject %1").arg(i));
            t->setPaymentStatus(QStringLiteral("Completed"));
            t->setGrossAmount(amount(i * 1.25));
            t->payer()->setPayerEmail(QStringLiteral("p%1@example.org").arg(i));
            t->payer()->address()->setCityName(i % 2 ? QStringLiteral("Berlin") : QStringLiteral("Köln; Süd"));
            t->additionalInfo()->setNote(QVAttributedText{QStringLiteral("note %1").arg(i), {}});
            t->additionalInfo()->setIsAlreadyCSVExported(changeOf(i) == Change::MarkedSaved);
            for (int k = 0; k < 1 + i % 2; ++k)
                t->paymentItemInfo()->addPaymentItemsObject(item(QStringLiteral("item %1.%2").arg(i).arg(k), k + i / 10.0));
        }
        ASSERT_TRUE(db.context->save());
    }

    // The IDs as the window lists them, after a launch.
    std::vector<qint64> listedIDs()
    {
        store::FetchRequest request(QString::fromUtf8(QVPayPalTransaction::entityName));
        request.sortDescriptors = {{QStringLiteral("paymentDate"), false}};
        auto ids = db.context->fetchObjectIDs(request);
        EXPECT_TRUE(ids);
        return ids ? ids.value() : std::vector<qint64>{};
    }

    // The listed transactions after a launch with the changes of changeOf() made (the deletions to
    // save saved first), a new unsaved transaction at 600 and an entry that is no record at 2.
    struct MixedList {
        std::vector<qint64> ids;
        qint64 addedID = 0;
    };
    MixedList changeSavedTransactions()
    {
        std::vector<qint64> ids = listedIDs();
        EXPECT_EQ(ids.size(), size_t(kTransactions));
        // The deletions to save are saved on their own, then the unsaved changes are made.
        for (int i = 0; i < kTransactions; ++i)
            if (changeOf(i) == Change::DeletedSaved)
                EXPECT_TRUE(db.context->deleteObject(object(ids[size_t(i)])));
        EXPECT_TRUE(db.context->save());
        for (int i = 0; i < kTransactions; ++i) {
            if (changeOf(i) == Change::DeletedSaved)
                continue;
            const qint64 id = ids[size_t(i)];
            switch (changeOf(i)) {
            case Change::Subject:
                object(id)->setSubject(QStringLiteral("changed unsaved %1").arg(i));
                break;
            case Change::PayerEmail:
                object(id)->payer()->setPayerEmail(QStringLiteral("new%1@example.org").arg(i));
                break;
            case Change::ItemAdded:
                for (int k = 0; k < 4; ++k)
                    object(id)->paymentItemInfo()->addPaymentItemsObject(item(QStringLiteral("added %1").arg(k), 2.5));
                break;
            case Change::ItemsInMemory: {
                const auto info = object(id)->paymentItemInfo();
                held.push_back(info);
                for (const auto& member : info->toMany(*info->entity().relationship(u"paymentItems")))
                    held.push_back(member);
                break;
            }
            case Change::Deleted:
                EXPECT_TRUE(db.context->deleteObject(object(id)));
                break;
            case Change::MarkedUnsaved:
                object(id)->additionalInfo()->setIsAlreadyCSVExported(true);
                break;
            default:
                break;
            }
        }
        // A new transaction, unsaved, in the middle of the list; and a list entry that is no record.
        auto added = db.context->insertNewObject<QVPayPalTransaction>();
        QVPayPalTransactionFactory::sharedInstance().addAllSubObjectsToTransaction(added, *db.context);
        added->setTransactionID(QStringLiteral("NEW"));
        added->setSubject(QStringLiteral("new unsaved"));
        ids.insert(ids.begin() + 600, added->objectID());
        ids.insert(ids.begin() + 2, 0);
        const qint64 addedID = added->objectID();
        added.reset();
        return {std::move(ids), addedID};
    }

    std::shared_ptr<QVPayPalTransaction> object(qint64 id)
    {
        auto read = db.context->existingObject(transactionEntity(), id);
        return read ? std::dynamic_pointer_cast<QVPayPalTransaction>(read.value()) : nullptr;
    }

    // Every column of the catalogue, read from a full transaction of the list.
    std::pair<QVCSVColumnEntryList, QVCSVColumnEntryList> allColumns(qint64 id)
    {
        const auto full = object(id);
        return {QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*full),
                QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*full)};
    }

    QVCSVTransactionList objectsOf(const QVCSVTransactionIDs& list, const std::vector<qint64>& ids)
    {
        QVCSVTransactionList objects;
        for (qint64 id : ids)
            objects.push_back(list.object(id));
        return objects;
    }
};

} // namespace

TEST_F(CsvExportByID, MixedListGivesEachTransactionsLineAndBuildsOnlyWhatIsNotSavedAsShown)
{
    makeTransactions();
    const QVCSVColumnEntryList columns = [&] {
        db.reopen();
        const auto full = object(listedIDs()[1]);
        return QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*full);
    }();
    const QVCSVColumnEntryList itemColumns = [&] {
        const auto full = object(listedIDs()[1]);
        return QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*full);
    }();
    ASSERT_FALSE(itemColumns.isEmpty());

    db.reopen();
    const MixedList mixed = changeSavedTransactions();
    const std::vector<qint64>& ids = mixed.ids;
    const qint64 addedID = mixed.addedID;
    const QVCSVTransactionIDs list(db.context.get(), ids);
    const qint64 sampleID = ids[100]; // saved, unchanged, never read
    ASSERT_EQ(changeOf(99), Change::None);
    ASSERT_FALSE(db.context->registeredObject(transactionEntity(), sampleID));

    // The chooser: the catalogue from the first transaction only, the item count from the memory
    // where it is changed (4 added to 2), each preview line read when shown.
    QVCSVExportSettings settings;
    settings.fixedItemCount = false;
    settings.separatorTag = 2;
    platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults.plist")));
    defaults.setInteger(kQVCSVValueSeparatorTagKey, settings.separatorTag);
    const auto writerOf = [&](const QVCSVColumnChoice& c) { return QVCSVExport(c.allProperties(), c.allItemProperties(), {}, settings); };
    QVCSVColumnChoice choice(defaults);
    choice.setAllProperties(columns);
    choice.setAllItemProperties(itemColumns);
    choice.prepareWithTransactions(list);
    EXPECT_EQ(choice.itemCount(), 6u);
    EXPECT_FALSE(db.context->registeredObject(transactionEntity(), sampleID)) << "the chooser built a listed transaction";
    {
        QVCSVPreviewModel preview;
        preview.setTransactions(choice.transactions());
        preview.recreateColumns(choice);
        EXPECT_EQ(preview.rowCount(), int(ids.size()));
        const QString shown = preview.data(preview.index(50, 0), Qt::DisplayRole).toString();
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown, writerOf(choice).csvValuesWithTransaction(*object(ids[50]), 6).split(u';').front());
        preview.setExportOnlyUnexported(true);
        EXPECT_EQ(preview.rowCount(), int(ids.size()) - 1 /* 0 */ - 3 /* marked */);
    }
    ASSERT_FALSE(db.context->registeredObject(transactionEntity(), sampleID));

    const QVCSVExport csv(columns, itemColumns, list, settings);
    const quint64 readsBefore = db.context->readsFromFile();
    const QByteArray bytes = testsupport::streamedCsv(csv, list);
    EXPECT_FALSE(db.context->registeredObject(transactionEntity(), sampleID))
        << "the export built a saved, unchanged transaction";
    // Unsaved new and deleted objects stand in the way of no saved line: the objects read are
    // those of the few changed transactions, not of the whole list.
    EXPECT_LT(db.context->readsFromFile() - readsBefore, quint64(kTransactions) / 4);

    // The reference: each transaction's own line from its objects; the one deleted and saved is
    // no longer there, the unsaved deleted one still is.
    QVCSVTransactionList objects;
    int deletedShown = 0;
    for (qint64 id : ids) {
        auto t = list.object(id);
        if (t && t->isDeleted())
            ++deletedShown;
        objects.push_back(std::move(t));
    }
    EXPECT_EQ(deletedShown, 2);
    EXPECT_EQ(std::count(objects.begin(), objects.end(), nullptr), 1 + 2); // 0 and the two deleted and saved
    testsupport::expectEachTransactionsLine(csv, objects, 6, bytes);
    EXPECT_TRUE(bytes.contains("new unsaved"));
    EXPECT_TRUE(bytes.contains("changed unsaved 511"));
    EXPECT_TRUE(bytes.contains("new1199@example.org"));

    // The same list with every object in hand gives the same bytes.
    const QVCSVExport again(columns, itemColumns, objects, settings);
    EXPECT_TRUE(testsupport::streamedCsv(again, objects) == bytes);
    EXPECT_TRUE(list.registered(addedID));
}

// A chosen column that the file's rows cannot give (a key only its object could compute) sends
// every line of a saved list the object route: after a launch, with the same unsaved changes,
// deletions, bare and new transactions, each line must be the one its objects give.
TEST_F(CsvExportByID, ASavedListWithAComputedColumnIsWrittenLineByLineAsItsObjectsGiveIt)
{
    makeTransactions();
    db.reopen();
    auto [columns, itemColumns] = allColumns(listedIDs()[1]);
    columns.insert(5, {QStringLiteral("payer.payerName.fullName"), QStringLiteral("full name"), true});

    db.reopen();
    const MixedList mixed = changeSavedTransactions();
    const QVCSVTransactionIDs list(db.context.get(), mixed.ids);
    for (const qint64 separatorTag : {0, 1}) {
        SCOPED_TRACE(separatorTag);
        QVCSVExportSettings settings;
        settings.separatorTag = separatorTag;
        const QVCSVExport csv(columns, itemColumns, list, settings);
        const QByteArray bytes = testsupport::streamedCsv(csv, list);
        EXPECT_EQ(csv.itemCount(), 6u);
        const QVCSVTransactionList objects = objectsOf(list, mixed.ids);
        testsupport::expectEachTransactionsLine(csv, objects, 6, bytes);
        EXPECT_TRUE(bytes.contains("new unsaved"));
        EXPECT_TRUE(bytes.contains("changed unsaved 511"));

        // The same list in hand gives the same bytes.
        const QVCSVExport again(columns, itemColumns, objects, settings);
        EXPECT_TRUE(testsupport::streamedCsv(again, objects) == bytes);
    }
}

// Most lines come from the file and their marks' objects are read while the lines are made; the
// rest come from objects. Either way every transaction written is marked, the deleted ones are not.
TEST_F(CsvExportByID, AnExportOfAMixedListMarksEveryTransactionWrittenButTheUnsavedDeletedOnes)
{
    makeTransactions();
    db.reopen();
    const auto full = object(listedIDs()[1]);
    const QVCSVColumnEntryList columns = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*full);
    const QVCSVColumnEntryList itemColumns = QVCSVExport::allItemDescriptionsForKeyPathsWithTransaction(*full);
    const MixedList mixed = changeSavedTransactions();
    const QVCSVTransactionIDs list(db.context.get(), mixed.ids);
    QVCSVExport csv(columns, itemColumns, list, {});
    const QVCSVExportResult result = csv.exportToFile(folder.filePath(QStringLiteral("export.csv")));
    ASSERT_TRUE(result.ok()) << result.errorMessage.toStdString();
    EXPECT_EQ(result.transactionCount, qsizetype(mixed.ids.size()) - 1 /* 0 */);

    int marked = 0, deleted = 0;
    for (qint64 id : mixed.ids) {
        const auto t = list.object(id);
        if (!t)
            continue;
        const auto info = t->additionalInfo();
        if (t->isDeleted()) {
            ++deleted;
            EXPECT_FALSE(info && info->isAlreadyCSVExported()) << t->transactionID().toStdString();
            continue;
        }
        ASSERT_TRUE(info) << t->transactionID().toStdString();
        EXPECT_TRUE(info->isAlreadyCSVExported()) << t->transactionID().toStdString();
        marked += info->isAlreadyCSVExported();
    }
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(marked, kTransactions - 2 /* deleted and saved */ - 2 /* deleted */ + 1 /* new */);
}

// An unsaved change to a related object of one saved transaction, among saved ones: the file's
// lines stay exact whether the change keeps the others on the file's rows or not.
TEST_F(CsvExportByID, AChangedRelatedObjectOfASavedTransactionGivesItsOwnLine)
{
    makeTransactions(600); // two steps
    const auto del = [&](const std::shared_ptr<store::ManagedObject>& o) {
        ASSERT_TRUE(o);
        ASSERT_TRUE(db.context->deleteObject(o));
    };
    const auto firstItem = [](QVPayPalTransaction& t) { return t.paymentItemInfo()->toMany(u"paymentItems").front(); };
    struct Case {
        const char* name;
        std::function<void(QVPayPalTransaction&)> change;
    };
    const std::vector<Case> cases = {
        {"an item deleted", [&](QVPayPalTransaction& t) { del(firstItem(t)); }},
        {"an item's amount deleted", [&](QVPayPalTransaction& t) { del(firstItem(t)->toOne(u"amount")); }},
        {"the address deleted", [&](QVPayPalTransaction& t) { del(t.payer()->address()); }},
        {"the payer's name deleted", [&](QVPayPalTransaction& t) { del(t.payer()->payerName()); }},
        {"the payer deleted", [&](QVPayPalTransaction& t) { del(t.payer()); }},
        {"the gross amount deleted", [&](QVPayPalTransaction& t) { del(t.toOne(u"grossAmount")); }},
        {"the item information deleted", [&](QVPayPalTransaction& t) { del(t.paymentItemInfo()); }},
        {"the additional information deleted", [&](QVPayPalTransaction& t) { del(t.additionalInfo()); }},
        {"a new fee", [&](QVPayPalTransaction& t) { t.setFeeAmount(amount(9.75)); }},
        {"a new amount of an item", [&](QVPayPalTransaction& t) { firstItem(t)->setToOne(u"amount", amount(7.25)); }},
        {"a new address", [&](QVPayPalTransaction& t) {
             auto address = db.context->insertNewObject(u"QVPayPalAddress");
             address->setValue(u"cityName", QStringLiteral("New City"));
             t.payer()->setToOne(u"address", address);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.reopen(); // the last case's change goes unsaved
        const std::vector<qint64> ids = listedIDs();
        const auto [columns, itemColumns] = allColumns(ids[1]);
        ASSERT_EQ(changeOf(300), Change::None);
        c.change(*object(ids[300]));
        const QVCSVTransactionIDs list(db.context.get(), ids);
        QVCSVExportSettings settings;
        settings.fixedItemCount = true;
        settings.fixedCount = 2;
        const QVCSVExport csv(columns, itemColumns, list, settings);
        const QByteArray bytes = testsupport::streamedCsv(csv, list);
        testsupport::expectEachTransactionsLine(csv, objectsOf(list, ids), 2, bytes);
    }
}

// More steps than are read ahead, and the program's events during the export save a
// change, delete a transaction and change another: the steps read before the save are read again,
// every line is the transaction's line as it is at the end, and the marks follow what was written.
TEST_F(CsvExportByID, ChangesAndASaveWhileTheExportRunsAreWrittenAsTheyStandAtTheEnd)
{
    constexpr int kMany = 7000; // fourteen steps, more than are read ahead
    makeTransactions(kMany);
    db.reopen();
    const std::vector<qint64> ids = listedIDs();
    ASSERT_EQ(ids.size(), size_t(kMany));
    const auto [columns, itemColumns] = allColumns(ids[1]);
    const QVCSVTransactionIDs list(db.context.get(), ids);
    QVCSVExportSettings settings;
    settings.fixedItemCount = true;
    settings.fixedCount = 2;
    QVCSVExport csv(columns, itemColumns, list, settings);
    bool changed = false;
    const QVCSVExportResult result =
        csv.exportToFile(folder.filePath(QStringLiteral("export.csv")), [&](qsizetype written, qsizetype total) {
            if (!changed && written > 0 && written < total) {
                changed = true;
                object(ids[2600])->setSubject(QStringLiteral("saved meanwhile"));
                EXPECT_TRUE(db.context->save());
                EXPECT_TRUE(db.context->deleteObject(object(ids[3000])));
                object(ids[3100])->setSubject(QStringLiteral("changed meanwhile"));
            }
            return true;
        });
    ASSERT_TRUE(result.ok()) << result.errorMessage.toStdString();
    ASSERT_TRUE(changed) << "no report while the export ran";
    QFile file(folder.filePath(QStringLiteral("export.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("saved meanwhile"));
    EXPECT_TRUE(bytes.contains("changed meanwhile"));
    const QVCSVTransactionList objects = objectsOf(list, ids);
    testsupport::expectEachTransactionsLine(csv, objects, 2, bytes);
    for (const auto& t : objects) {
        ASSERT_TRUE(t);
        const auto info = t->additionalInfo();
        if (t->isDeleted())
            EXPECT_FALSE(info && info->isAlreadyCSVExported());
        else
            EXPECT_TRUE(info && info->isAlreadyCSVExported()) << t->transactionID().toStdString();
    }
}

TEST_F(CsvExportByID, MarksAreSetOnlyAfterTheFileWasWrittenAndSkipThoseMarkedBefore)
{
    makeTransactions();
    db.reopen();
    const std::vector<qint64> ids = listedIDs();
    object(ids[11])->additionalInfo()->setIsAlreadyCSVExported(true); // unsaved, the transaction released
    const QVCSVTransactionIDs list(db.context.get(), ids);
    const QVCSVColumnEntryList columns = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*object(ids[1]));
    QVCSVExportSettings settings;
    settings.fixedItemCount = true;
    settings.fixedCount = 1;
    settings.exportOnlyUnexported = true;

    const auto marked = [&] {
        int n = 0;
        for (qint64 id : ids)
            if (const auto t = object(id); t && t->additionalInfo() && t->additionalInfo()->isAlreadyCSVExported())
                ++n;
        return n;
    };
    ASSERT_EQ(marked(), 2); // one in the file, one in memory
    struct Case {
        const char* name;
        QString path;
        bool cancel;
        QVCSVExportResult::Status status;
        bool folderTakesTheName = false; // while the lines are written: the file cannot take its name
    };
    const QString target = folder.filePath(QStringLiteral("export.csv"));
    for (const Case& c : {Case{"a folder that does not exist", folder.filePath(QStringLiteral("none/export.csv")), false,
                               QVCSVExportResult::Status::Failed},
                          Case{"a folder takes the name", folder.filePath(QStringLiteral("taken.csv")), false,
                               QVCSVExportResult::Status::Failed, true},
                          Case{"cancelled", target, true, QVCSVExportResult::Status::Cancelled},
                          Case{"written", target, false, QVCSVExportResult::Status::Written}}) {
        SCOPED_TRACE(c.name);
        QVCSVExport csv(columns, {}, list, settings);
        EXPECT_EQ(csv.transactionsToExport().size(), ids.size() - 2);
        const QVCSVExportResult result = csv.exportToFile(c.path, [&](qsizetype, qsizetype) {
            if (c.folderTakesTheName)
                QDir().mkpath(c.path);
            return !c.cancel;
        });
        EXPECT_EQ(result.status, c.status);
        if (c.status != QVCSVExportResult::Status::Written) {
            EXPECT_EQ(marked(), 2);
            EXPECT_FALSE(QFileInfo(c.path).isFile());
            continue;
        }
        EXPECT_EQ(result.transactionCount, qsizetype(ids.size()) - 2);
        EXPECT_EQ(marked(), kTransactions);
        // Unsaved, as a mark set by hand.
        EXPECT_TRUE(db.context->hasChanges());
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains("T0010,"));
        EXPECT_FALSE(bytes.contains("T0011,"));
        EXPECT_TRUE(bytes.contains("T0012,"));
    }
}

TEST_F(CsvExportByID, AFileThatCannotBeReadDuringTheExportFailsItAndLeavesNoFile)
{
    makeTransactions();
    db.reopen();
    const std::vector<qint64> ids = listedIDs();
    const QVCSVColumnEntryList columns = QVCSVExport::allDescriptionsForKeyPathsWithTransaction(*object(ids[1]));
    // The store file loses its pages behind the open connection, as when its disk goes away.
    ASSERT_TRUE(QFile::resize(db.path, 2 * 4096));
    QVCSVExportSettings settings;
    settings.fixedItemCount = true;
    settings.fixedCount = 1;
    QVCSVExport csv(columns, {}, QVCSVTransactionIDs(db.context.get(), ids), settings);
    const QString target = folder.filePath(QStringLiteral("export.csv"));
    const QVCSVExportResult result = csv.exportToFile(target, [](qsizetype, qsizetype) { return true; });
    EXPECT_EQ(result.status, QVCSVExportResult::Status::Failed);
    EXPECT_TRUE(result.errorMessage.contains(QStringLiteral("could not be read"))) << result.errorMessage.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}
