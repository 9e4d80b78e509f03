// Migration of a version-1 store file (made here from SQL: the current schema less the derived
// columns) through the migration policy, on real SQLite files.
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalPaymentItemInfo.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QuorvelModel.h"
#include "store/migration/QVEntityMigrationPolicy.h"
#include "store/migration/QVMigrationSteps.h"
#include "store/persistence/Sqlite.h"

#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QProcess>
#include <QtCore/QTimeZone>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>

namespace {

using store::sqlite::Database;

// The indexes the transaction list reads, which files written before them lack.
const char* const kListIndexes[] = {"QVPayPalTransaction_listByAccount", "QVPayPalTransaction_listByDate"};

// The derived columns that version 1 lacks.
const std::pair<const char*, const char*> kDerivedColumns[] = {
    {"QVPayPalTransaction", "year"},          {"QVPayPalTransaction", "quarter"},
    {"QVPayPalTransaction", "month"},         {"QVPayPalTransaction", "direction"},
    {"QVPayPalPayerName", "payerNameForTableView"},
    {"QVAdditionalTransactionInfo", "searchableNote"},
    {"QVAdditionalTransactionInfo", "noteChangeDate"},
    {"QVPayPalPaymentItemInfo", "itemNames"}, {"QVPayPalPaymentItemInfo", "itemNumbers"},
    {"QVPayPalPaymentItemInfo", "itemOptions"},
};

// Seconds since the epoch of a UTC noon in mid-month: the same calendar day in every time zone.
qint64 micros(int y, int m, int d)
{
    // Milliseconds times 1000 gives microseconds. micros(2021, 2, 14) is 1613304000 seconds after
    // the epoch, so 1613304000000000.
    return QDateTime(QDate(y, m, d), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch() * 1000;
}

// Each test gets its own fixture and so its own temporary folder. A test builds an old file with
// makeVersion1File and fillVersion1, lets that raw connection close, subscribes with
// recordNotifications if it needs to, and then opens the same path with the migration steps.
// Subscribing after that open would miss what the migration announces.
class MigrationTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("Quorvel.data")); }

    // Builds the old file backwards: the current model creates the schema, then raw SQL takes away
    // what version 1 lacked. A change to the current schema therefore also reaches this old file
    // unless it is removed here. The returned connection is still open, so callers must let it go
    // before a store opens the path.
    std::unique_ptr<Database> makeVersion1File()
    {
        {
            // The block drops the store before a second connection changes the schema under it.
            auto created = store::PersistentStore::open(path(), qv::quorvelModel());
            EXPECT_TRUE(created.ok());
        }
        auto db = Database::open(path(), Database::OpenMode::ReadWrite);
        EXPECT_TRUE(db.ok());
        // Version 1 had none of the indexes the transaction list reads since.
        dropListIndexes(*db.value());
        for (const auto& [table, column] : kDerivedColumns) {
            // SQLite refuses to drop a column that an index uses, so the column's own index goes
            // first. Its name is table, underscore, column, as in QVPayPalTransaction_year. IF
            // EXISTS covers columns that have no such index.
            exec(*db.value(), QStringLiteral("DROP INDEX IF EXISTS \"%1_%2\"").arg(QLatin1String(table), QLatin1String(column)));
            exec(*db.value(), QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"%2\"").arg(QLatin1String(table), QLatin1String(column)));
        }
        // The store takes the schema version from user_version. Without this stamp the stripped
        // file would still pass for a current one and no step would run.
        exec(*db.value(), QStringLiteral("PRAGMA user_version = 1"));
        // value() gives a reference into the result object, so the unique_ptr has to be moved out
        // explicitly.
        return std::move(db.value());
    }

    static void dropListIndexes(Database& db)
    {
        // There is no IF EXISTS here on purpose of the check: if the store did not create one of
        // these indexes, the statement fails and the test with it.
        for (const char* name : kListIndexes)
            exec(db, QStringLiteral("DROP INDEX \"%1\"").arg(QLatin1String(name)));
    }

    // Picks every index with "list" in its name, in name order. That order matches kListIndexes,
    // as listByAccount sorts before listByDate. A further index with "list" in its name would
    // appear here and break the comparisons.
    static QStringList listIndexesOf(Database& db)
    {
        QStringList names;
        auto st = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE '%list%' ORDER BY name"));
        EXPECT_TRUE(st.ok());
        // EXPECT does not leave the function, so a statement that failed to prepare must be kept
        // from being run.
        if (st.ok())
            EXPECT_TRUE(st->forEachRow([&] { names << st->columnText(0); }).ok());
        return names;
    }

    // The ASSERT leaves just this helper. The test is marked as failed, but its caller goes on
    // with the next statement.
    static void exec(Database& db, const QString& sql)
    {
        auto r = db.exec(sql);
        ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().message.toStdString();
    }

    // One account "PAL1", and transactions that exercise every rule.
    void fillVersion1(Database& db)
    {
        // Transactions see this account through its id 1, while the direction rules compare its
        // palID with the receiver and payer ids of the rows below.
        exec(db, QStringLiteral("INSERT INTO QVPayPalAccount (id, uniqueID, palID) VALUES (1, 'acct', 'PAL1')"));
        struct Row {
            int id;
            const char* txid;
            const char* type;
            const char* status;
            // Goes into the SQL without quotes, so that "NULL" becomes a real NULL and not a text.
            const char* gross; // SQL literal or NULL
            const char* parent;
            const char* receiverID;
            const char* payerID;
            qint64 date;
        };
        // PAL1 as receiver marks money received, PAL1 as payer money sent. T-SIGN names neither
        // side as PAL1, which leaves the minus sign of its amount to decide. T-CHILD names
        // T-PARENT, whose status is Partially Refunded. The dates between them cover all four
        // quarters.
        const Row rows[] = {
            {1, "T-IN", "Payment", "Completed", "25.0", "", "PAL1", "P9", micros(2021, 2, 14)},
            {2, "T-OUT", "Payment", "Completed", "-40.0", "", "R7", "PAL1", micros(2021, 5, 15)},
            {3, "T-DENIED", "Payment", "Denied", "-20.0", "", "PAL1", "P9", micros(2021, 8, 16)},
            {4, "T-TINY", "Payment", "Completed", "0.004", "", "PAL1", "P9", micros(2021, 11, 17)},
            {5, "T-BILL", "Bill", "Pending", "12.0", "", "PAL1", "P9", micros(2022, 1, 15)},
            {6, "T-PARENT", "Payment", "Partially Refunded", "-30.0", "", "R7", "PAL1", micros(2022, 3, 15)},
            {7, "T-CHILD", "Payment", "Completed", "10.0", "T-PARENT", "PAL1", "P9", micros(2022, 4, 15)},
            {8, "T-SIGN", "Payment", "Completed", "-5.0", "", "R1", "P1", micros(2022, 10, 15)},
            {9, "T-NOAMOUNT", "Subscription Creation", "Completed", "NULL", "", "PAL1", "P9", micros(2022, 12, 15)},
        };
        // One number serves as the id of the amount, the receiver, the payer and the transaction,
        // so transaction 7 uses amount 7, receiver 7 and payer 7. This is why a single marker can
        // fill four columns in the last statement.
        for (const Row& r : rows) {
            exec(db, QStringLiteral("INSERT INTO QVPayPalCurrencyAmount (id, amount, currencyID) VALUES (%1, %2, 'USD')")
                         .arg(r.id)
                         .arg(QLatin1String(r.gross)));
            exec(db, QStringLiteral("INSERT INTO QVPayPalReceiver (id, receiverID) VALUES (%1, '%2')")
                         .arg(r.id)
                         .arg(QLatin1String(r.receiverID)));
            exec(db, QStringLiteral("INSERT INTO QVPayPalPayer (id, payerID) VALUES (%1, '%2')").arg(r.id).arg(QLatin1String(r.payerID)));
            // QString::arg replaces the lowest marker left. The first call fills each %1, the call
            // with four texts takes %2 to %5, and %6 remains for the date. A new marker has to
            // keep to this order of calls.
            exec(db, QStringLiteral("INSERT INTO QVPayPalTransaction (id, transactionID, transactionType, paymentStatus, "
                                    "parentTransactionID, paymentDate, account, grossAmount, receiver, payer) VALUES "
                                    "(%1, '%2', '%3', '%4', '%5', %6, 1, %1, %1, %1)")
                         .arg(r.id)
                         .arg(QLatin1String(r.txid), QLatin1String(r.type), QLatin1String(r.status), QLatin1String(r.parent))
                         .arg(r.date));
        }
        // The first name has both parts and a different display name, the second just a display
        // name, so both sources of the table-view name are used.
        exec(db, QStringLiteral("INSERT INTO QVPayPalPayerName (id, firstName, lastName, displayName, payer) VALUES "
                                "(1, 'Ada', 'Larkspur', 'Ada L.', 1), (2, '', '', 'Harbourlight Books', 2)"));
        // The three notes are one that decodes, a NULL and one with unreadable bytes. The three
        // flags are NULL, 1 and 0. The column name transaction is quoted because it is an SQL
        // keyword.
        exec(db, QStringLiteral("INSERT INTO QVAdditionalTransactionInfo (id, note, isSuppressed, \"transaction\") VALUES "
                                "(1, CAST('{\"string\":\"ship on Monday\"}' AS BLOB), NULL, 1), "
                                "(2, NULL, 1, 2), (3, CAST('not an archive' AS BLOB), 0, 3)"));
        exec(db, QStringLiteral("INSERT INTO QVPayPalPaymentItemInfo (id, \"transaction\") VALUES (1, 1)"));
        // Items 1 and 3 share name and number but differ in their options, and item 2 has an empty
        // option. This tests both the dropping of repeats and the skipping of empty texts.
        exec(db, QStringLiteral("INSERT INTO QVPayPalPaymentItem (id, name, number, options, paymentItemInfo) VALUES "
                                "(1, 'Mug', 'M-1', 'teal', 1), (2, 'Bowl', 'B-2', '', 1), (3, 'Mug', 'M-1', 'red', 1)"));
    }

    // A file that cannot be opened gives empty bytes and no failure.
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList recordNotifications()
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        // Begin and end go into one list, so m_seen also shows how they interleave: an entity that
        // began before the previous one ended would change the order.
        for (const QString& name : {kQVEntityMigrationPolicyDidBeginNotification, kQVEntityMigrationPolicyDidEndNotification})
            m_observations.push_back(center.observe(name, nullptr, [this](const platform::Notification& n) {
                m_seen << (n.name == kQVEntityMigrationPolicyDidBeginNotification ? QStringLiteral("begin ")
                                                                                  : QStringLiteral("end "))
                              + n.userInfo.value(QStringLiteral("entityName")).toString();
            }));
        // Progress is kept apart by entity, because its many entries would bury the begin and end
        // order. Each done value is appended, while a later total replaces an earlier one.
        m_observations.push_back(center.observe(kQVEntityMigrationPolicyDidProgressNotification, nullptr,
                                                [this](const platform::Notification& n) {
                                                    m_progress[n.userInfo.value(QStringLiteral("entityName")).toString()]
                                                        << n.userInfo.value(QStringLiteral("done")).toLongLong();
                                                    m_totals[n.userInfo.value(QStringLiteral("entityName")).toString()] =
                                                        n.userInfo.value(QStringLiteral("total")).toLongLong();
                                                }));
        return {};
    }

    QTemporaryDir m_dir;
    QStringList m_seen;
    QMap<QString, QList<qint64>> m_progress; // entity -> records done, as announced
    QMap<QString, qint64> m_totals;
    // Declared last and so destroyed first: the observers capture this and write into the members
    // above.
    std::vector<platform::NotificationCenter::Observation> m_observations;
};

TEST_F(MigrationTest, Version1GainsItsDerivedValuesThroughThePolicyWithNotificationsPerEntityMapping)
{
    {
        // The block closes the raw connection, so the store below opens a file nobody else holds.
        auto db = makeVersion1File();
        fillVersion1(*db);
    }
    // Comes after the file was built and before the open that migrates, so the lists hold what
    // that one open announces.
    recordNotifications();
    auto opened = store::PersistentStore::open(path(), qv::quorvelModel(), qv::migration::quorvelMigrationSteps());
    ASSERT_TRUE(opened.ok()) << opened.error().message.toStdString();
    // The comparison includes the order: transactions, payer names, additional infos, item infos,
    // each ended before the next begins.
    EXPECT_EQ(m_seen, (QStringList{QStringLiteral("begin QVPayPalTransaction"), QStringLiteral("end QVPayPalTransaction"),
                                   QStringLiteral("begin QVPayPalPayerName"), QStringLiteral("end QVPayPalPayerName"),
                                   QStringLiteral("begin QVAdditionalTransactionInfo"),
                                   QStringLiteral("end QVAdditionalTransactionInfo"),
                                   QStringLiteral("begin QVPayPalPaymentItemInfo"),
                                   QStringLiteral("end QVPayPalPaymentItemInfo")}));
    // Every record of each mapping is announced, in order, up to all of them.
    const QMap<QString, qint64> records{{QStringLiteral("QVPayPalTransaction"), 9},
                                        {QStringLiteral("QVPayPalPayerName"), 2},
                                        {QStringLiteral("QVAdditionalTransactionInfo"), 3},
                                        {QStringLiteral("QVPayPalPaymentItemInfo"), 1}};
    // Builds the full run from 1 to the number of records, so three infos must announce 1, 2, 3. A
    // skipped, repeated or late step fails, as does a total that differs from the count in the
    // file.
    for (auto it = records.begin(); it != records.end(); ++it) {
        QList<qint64> each;
        for (qint64 done = 1; done <= it.value(); ++done)
            each << done;
        EXPECT_EQ(m_progress.value(it.key()), each) << it.key().toStdString();
        EXPECT_EQ(m_totals.value(it.key()), it.value()) << it.key().toStdString();
    }
    auto version = store::PersistentStore::schemaVersionOfFile(path());
    EXPECT_EQ(version.value(), qv::kQuorvelModelVersion);
    // The indexes were dropped while the old file was made, so finding them now means that the
    // opening put them back.
    EXPECT_EQ(listIndexesOf(opened.value()->database()), (QStringList{kListIndexes[0], kListIndexes[1]}));

    store::ManagedObjectContext context(opened.value());
    struct Expected {
        const char* txid;
        const char* direction;
        qint64 year;
        const char* quarter;
        const char* month;
    };
    // Quarter and month are texts, the month without a leading zero: May gives "q2" and "5".
    // T-DENIED is neutral despite its amount of -20, because it was denied. T-TINY is neutral
    // because 0.004 is less than a cent, and T-NOAMOUNT because it has no amount at all.
    const Expected expected[] = {
        {"T-IN", "incoming", 2021, "q1", "2"},       {"T-OUT", "outgoing", 2021, "q2", "5"},
        {"T-DENIED", "neutral", 2021, "q3", "8"},    {"T-TINY", "neutral", 2021, "q4", "11"},
        {"T-BILL", "bill", 2022, "q1", "1"},         {"T-PARENT", "outgoing", 2022, "q1", "3"},
        {"T-CHILD", "outgoing", 2022, "q2", "4"}, // received, but the parent was partially refunded
        {"T-SIGN", "outgoing", 2022, "q4", "10"},    {"T-NOAMOUNT", "neutral", 2022, "q4", "12"},
    };
    for (const Expected& e : expected) {
        auto t = QVPayPalTransaction::transactionWithPaypalTransactionID(QString::fromLatin1(e.txid), context);
        ASSERT_TRUE(t.ok());
        EXPECT_EQ(t.value()->direction(), QLatin1String(e.direction)) << e.txid;
        EXPECT_EQ(t.value()->intValue(u"year"), e.year) << e.txid;
        EXPECT_EQ(t.value()->stringValue(u"quarter"), QLatin1String(e.quarter)) << e.txid;
        EXPECT_EQ(t.value()->stringValue(u"month"), QLatin1String(e.month)) << e.txid;
    }

    // The false asks for descending order, so "Ada" comes first and the empty first name second.
    // The checks by position below rest on this.
    auto names = context.fetch<QVPayPalPayerName>(store::FetchRequest(QStringLiteral("QVPayPalPayerName"), std::nullopt,
                                                                      {{QStringLiteral("firstName"), false}}));
    ASSERT_EQ(names.value().size(), 2u);
    // First and last name win over the display name "Ada L.", and the space after the last name is
    // part of the stored value. The second record has neither part and takes its display name.
    EXPECT_EQ(names.value()[0]->stringValue(u"payerNameForTableView"), QStringLiteral("Ada Larkspur "));
    EXPECT_EQ(names.value()[1]->stringValue(u"payerNameForTableView"), QStringLiteral("Harbourlight Books"));

    auto infos = context.fetch<QVAdditionalTransactionInfo>(store::FetchRequest(
        QStringLiteral("QVAdditionalTransactionInfo"), std::nullopt, {{QStringLiteral("isSuppressed"), true}}));
    ASSERT_EQ(infos.value().size(), 3u);
    for (const auto& info : infos.value()) {
        // Just the first info has a note that decodes. The NULL note and the unreadable one must
        // gain neither a searchable text nor a change date, and the unreadable one must not stop
        // the migration.
        const bool withNote = info->searchableNote() == QStringLiteral("ship on Monday");
        EXPECT_EQ(info->noteChangeDate().has_value(), withNote);
        EXPECT_FALSE(info->value(u"isSuppressed").isNull()) << "a missing flag becomes NO";
    }

    auto itemInfo = context.fetch<QVPayPalPaymentItemInfo>(store::FetchRequest(QStringLiteral("QVPayPalPaymentItemInfo")));
    ASSERT_EQ(itemInfo.value().size(), 1u);
    // The names Mug, Bowl, Mug become "Mug Bowl": a repeat is dropped and the first place counts.
    // The options teal, empty, red become "teal red", so an empty text leaves no double space.
    EXPECT_EQ(itemInfo.value()[0]->itemNames(), QStringLiteral("Mug Bowl"));
    EXPECT_EQ(itemInfo.value()[0]->stringValue(u"itemNumbers"), QStringLiteral("M-1 B-2"));
    EXPECT_EQ(itemInfo.value()[0]->stringValue(u"itemOptions"), QStringLiteral("teal red"));
}

TEST_F(MigrationTest, TheCurrentVersionOpensWithoutMigrating)
{
    { ASSERT_TRUE(store::PersistentStore::open(path(), qv::quorvelModel()).ok()); }
    // The file above was made by the current model, so its version already matches. An empty
    // m_seen means that no entity mapping even began, although the steps were passed in.
    recordNotifications();
    auto opened = store::PersistentStore::open(path(), qv::quorvelModel(), qv::migration::quorvelMigrationSteps());
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(m_seen.isEmpty());
}

// A file of the current version written before the list's indexes gains them at its next opening,
// once, and reads the same.
TEST_F(MigrationTest, AFileWithoutTheListIndexesGainsThemAtOpen)
{
    {
        auto created = store::PersistentStore::open(path(), qv::quorvelModel());
        ASSERT_TRUE(created.ok());
        // Both rows are written as plain SQL and get the ids 1 and 2 in the order given.
        exec(created.value()->database(), QStringLiteral("INSERT INTO QVPayPalTransaction (transactionID, paymentDate, "
                                                         "transactionType) VALUES ('T1', 5, 'cart'), ('T2', 7, 'Payment')"));
        // The version stamp stays as it is. The file is current in every respect but the indexes,
        // so a repair tied to a version change would miss it.
        dropListIndexes(created.value()->database());
        ASSERT_TRUE(listIndexesOf(created.value()->database()).isEmpty());
    }
    auto opened = store::PersistentStore::open(path(), qv::quorvelModel(), qv::migration::quorvelMigrationSteps());
    ASSERT_TRUE(opened.ok()) << opened.error().message.toStdString();
    // Indexes and version are checked together: the first are back and the second did not move.
    EXPECT_EQ(listIndexesOf(opened.value()->database()), (QStringList{kListIndexes[0], kListIndexes[1]}));
    EXPECT_EQ(store::PersistentStore::schemaVersionOfFile(path()).value(), qv::kQuorvelModelVersion);
    auto ids = store::ManagedObjectContext(opened.value())
                   .fetchObjectIDs(store::FetchRequest(QStringLiteral("QVPayPalTransaction"), std::nullopt,
                                                       {{QStringLiteral("paymentDate"), false}}));
    ASSERT_TRUE(ids.ok());
    // Sorted by date downwards, T2 with 7 comes before T1 with 5, hence the ids 2 and 1.
    EXPECT_EQ(ids.value(), (std::vector<qint64>{2, 1}));
}

TEST_F(MigrationTest, AFailedMigrationLeavesTheFileByteIdenticalAndSaysWhy)
{
    struct Case {
        const char* name;
        const char* sabotage;
    };
    // The two cases stop the migration at different depths. The trigger lets the transactions be
    // rewritten first, so these changes must be undone. The view stops it while the columns are
    // being added.
    const Case cases[] = {
        // Fails half-way: after the transactions were mapped.
        {"trigger", "CREATE TRIGGER stop BEFORE UPDATE ON QVPayPalPayerName BEGIN SELECT RAISE(ABORT, 'refused'); END"},
        // Fails at once: a view cannot gain columns.
        {"view", "DROP TABLE QVPayPalPaymentItemInfo; CREATE VIEW QVPayPalPaymentItemInfo AS SELECT 1 AS id"},
    };
    for (const Case& c : cases) {
        // makeVersion1File opens whatever lies at the path, so the file of the previous case has
        // to go first.
        QFile::remove(path());
        {
            auto db = makeVersion1File();
            fillVersion1(*db);
            exec(*db, QString::fromLatin1(c.sabotage));
        }
        // Taken after the raw connection closed, so the bytes include the sabotage and are what
        // the failed migration has to leave.
        const QByteArray before = bytesOf(path());
        auto opened = store::PersistentStore::open(path(), qv::quorvelModel(), qv::migration::quorvelMigrationSteps());
        ASSERT_FALSE(opened.ok()) << c.name;
        EXPECT_TRUE(opened.error().message.contains(QStringLiteral("could not be migrated"))) << c.name;
        EXPECT_EQ(bytesOf(path()), before) << c.name;
        // SQLite keeps its rollback journal beside the file while a transaction is open. One left
        // here would mean that the rollback did not finish.
        EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-journal"))) << c.name;
    }
}

} // namespace

// A migration killed (SIGKILL) half-way: the file reads as before, byte for byte, once SQLite has
// rolled back the hot journal. The child is this test binary run again with a filter.
namespace {
// The parent test puts the path of its file into this variable. In an ordinary run it is unset and
// the child test skips itself.
const char* const kMigrationChildVariable = "QUORVEL_MIGRATION_CHILD";
}

// The child half of the kill test below. It migrates the file of its parent, not one in its own
// temporary folder, and reports on standard output, which the parent reads.
TEST_F(MigrationTest, ChildMigratesTheFileNamedInItsEnvironment)
{
    const QString childPath = qEnvironmentVariable(kMigrationChildVariable);
    if (childPath.isEmpty())
        GTEST_SKIP() << "runs as the child of AMigrationKilledHalfWayLeavesTheFileAsBefore";
    // The observation is held in a variable so that it lasts through the open below.
    auto observation = platform::NotificationCenter::defaultCenter().observe(
        kQVEntityMigrationPolicyDidBeginNotification, nullptr, [](const platform::Notification& n) {
            std::printf("mapping %s\n", qPrintable(n.userInfo.value(QStringLiteral("entityName")).toString()));
            // Output to a pipe is buffered in blocks. Without the flush the line could stay in the
            // child until after the moment at which the parent wants to kill it.
            std::fflush(stdout);
        });
    auto opened = store::PersistentStore::open(childPath, qv::quorvelModel(), qv::migration::quorvelMigrationSteps());
    // Printed whether the open worked or not, so the parent stops waiting once there is nothing
    // left to kill.
    std::printf("done %d\n", int(opened.ok()));
    std::fflush(stdout);
}

// The parent half: it prepares a large file, starts this binary again as the child, waits until
// the second mapping begins, kills the child and then looks at what is left on disk.
TEST_F(MigrationTest, AMigrationKilledHalfWayLeavesTheFileAsBefore)
{
    {
        auto db = makeVersion1File();
        fillVersion1(*db);
        // Enough records that the kill lands inside the migration.
        exec(*db, QStringLiteral("INSERT INTO QVPayPalTransaction (transactionID, paymentDate, transactionType, "
                                 "paymentStatus, grossAmount, account) WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                 "SELECT x + 1 FROM n WHERE x < 20000) SELECT 'B-' || x, x * 1000000, 'Payment', "
                                 "'Completed', 1, 1 FROM n"));
        // The second mapping needs many records as well, because the kill arrives while it runs.
        // With two names it could end before the signal lands.
        exec(*db, QStringLiteral("INSERT INTO QVPayPalPayerName (firstName, lastName) WITH RECURSIVE n(x) AS (SELECT 1 "
                                 "UNION ALL SELECT x + 1 FROM n WHERE x < 20000) SELECT 'F' || x, 'L' || x FROM n"));
    }
    const QByteArray before = bytesOf(path());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kMigrationChildVariable), path());
    child.setProcessEnvironment(env);
    // The filter has to match the name of the child test exactly. With a stale name the child
    // would run no test and print neither of the lines the loop waits for.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MigrationTest.ChildMigratesTheFileNamedInItsEnvironment")});
    ASSERT_TRUE(child.waitForStarted());
    // Killed once the second entity mapping began: the transactions were already rewritten.
    QByteArray seen;
    // The output is collected because one read may end in the middle of a line. "done" ends the
    // loop as well, and the check after it then fails the test.
    while (!seen.contains("mapping QVPayPalPayerName") && !seen.contains("done")) {
        ASSERT_TRUE(child.waitForReadyRead(60000)) << "the child stopped reporting: " << seen.toStdString();
        seen += child.readAllStandardOutput();
    }
    ASSERT_FALSE(seen.contains("done")) << "the migration ended before the kill";
    // On Unix this sends SIGKILL, so the child runs no destructor and no rollback. What follows
    // tests SQLite's recovery and not the store's own error handling.
    child.kill();
    // Waiting for the end of the process makes sure that its file locks are gone before the file
    // is opened here.
    ASSERT_TRUE(child.waitForFinished(30000));

    EXPECT_TRUE(QFile::exists(path() + QStringLiteral("-journal"))) << "killed inside the transaction";
    {
        // A writer rolls the hot journal back.
        auto db = Database::open(path(), Database::OpenMode::ReadWrite);
        ASSERT_TRUE(db.ok());
        // Opening alone does not recover the file; SQLite rolls a hot journal back at the first
        // access, which this query makes. The count is the 9 rows of fillVersion1 and the 20000
        // added here.
        auto check = db.value()->queryInt(QStringLiteral("SELECT count(*) FROM QVPayPalTransaction"));
        ASSERT_TRUE(check.ok());
        EXPECT_EQ(check.value(), 20009);
    }
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-journal")));
    // The rollback writes the old pages back and cuts off pages added since, so even the length
    // has to match.
    EXPECT_EQ(bytesOf(path()), before);
    // And the migration then runs to its end.
    auto opened = store::PersistentStore::open(path(), qv::quorvelModel(), qv::migration::quorvelMigrationSteps());
    // A file that went through the recovery must still count as version 1 and be accepted by the
    // same steps.
    ASSERT_TRUE(opened.ok()) << opened.error().message.toStdString();
}
