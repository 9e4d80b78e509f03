// The store over 100,000 transactions, each with payer, address, payer name, two items and three
// amounts:
//   RawInsertBaseline      the same rows through raw prepared SQLite statements in one transaction
//   InsertAndSave          inserting them through the context and saving (counter "ratio": against
//                          the baseline of the same run; target at most 3)
//   OpenAndFetchAllSorted  opening the store and fetching every transaction by date (target <= 1 s);
//                          counter "rss_MB": resident memory after opening (target <= 400 MB)
//   FilterContainsCD       CONTAINS[cd] on payer name OR subject OR item names (target <= 100 ms)
// Runs in this order: the baseline writes the file the opening and filter benchmarks read, before the
// insert benchmark has grown the process.
#include "store/entities/QuorvelModel.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/PersistentStore.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>

using namespace store;

namespace {

constexpr int kTransactions = 100000;
// Row n is dated n minutes and 10 microseconds after this (60,000,000 microseconds to the minute),
// so no two rows share a date and the dates rise with n. The 100,000 rows span about 69 days.
const qint64 kBaseDate = 1704067200000000; // 2024-01-01 UTC, in microseconds

// State passed from one benchmark to the next: the folder, the two store files in it and the time
// of the raw inserts.
struct Fixture {
    QTemporaryDir dir;
    QString baselinePath() const { return dir.filePath(QStringLiteral("Baseline.data")); }
    QString storePath() const { return dir.filePath(QStringLiteral("Store.data")); }
    // Stays 0 until RawInsertBaseline has run; InsertAndSave reads it afterwards as the divisor of
    // its ratio.
    double rawSeconds = 0;
};

Fixture& fixture()
{
    // Made at the first call, not at program start. The temporary folder lasts until the static is
    // destroyed at exit, so a store written by one benchmark is still there for the later ones.
    static Fixture f;
    return f;
}

// Reads the process's resident memory from Linux's /proc. Returns 0 where that file or its VmRSS
// line is absent, so a counter of 0 means not measured.
double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line looks like "VmRSS:   204800 kB". After the six characters of the label, stod skips
    // the blanks and stops at the unit, giving 204800 / 1024 = 200 MB.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// One transaction's data, the same for both ways of writing it.
struct Tx {
    using Values = std::vector<std::pair<const char*, Value>>;
    // One list for each row to be written, attribute names first. Links between the rows are not
    // in here, because the raw writer makes them from ids and the context makes them from objects.
    Values transaction, payer, address, payerName, itemInfo, item1, item2, gross, fee, net;
};

// Depends on n alone, with no random input, so both writers store equal values and runs can be
// compared.
Tx makeTx(int n)
{
    static const char* firstNames[] = {"José", "Anna", "Zoë", "Ömer", "Li", "Émile", "Grace", "Tomasz"};
    static const char* lastNames[] = {"Müller", "Smith", "Nakamura", "Øster", "García", "Dubois", "Kowalski", "Brown"};
    // The first name changes with every row and the last name after every 8, giving 64 full names
    // before they repeat: n = 0 is José Müller, n = 8 is José Smith, n = 11 is Ömer Smith.
    const QString first = QString::fromUtf8(firstNames[n % 8]);
    const QString last = QString::fromUtf8(lastNames[(n / 8) % 8]);
    const QString item1 = QStringLiteral("Widget %1").arg(n % 50);
    const QString item2 = QStringLiteral("Gadget %1").arg(n % 37);
    // Runs from 10.00 to 259.75 in steps of 0.25, then starts again after 1,000 rows.
    const double gross = 10.0 + (n % 1000) * 0.25;
    Tx t;
    // The ID is n in base 36, padded with zeros to 17 characters, and so unique to the row. arg()
    // writes the digits in lower case, hence toUpper: n = 35 ends in Z and n = 99999 in 255R.
    t.transaction = {{"transactionID", Value(QStringLiteral("%1").arg(n, 17, 36, QLatin1Char('0')).toUpper())},
                     {"transactionType", Value(n % 5 ? "web-accept" : "cart")},
                     {"paymentType", Value("instant")},
                     {"paymentStatus", Value(n % 7 ? "Completed" : "Pending")},
                     {"subject", Value(QStringLiteral("Order %1 from the shop").arg(n))},
                     {"paymentDate", Value(Timestamp{kBaseDate + qint64(n) * 60000000 + 10})},
                     {"direction", Value("incoming")}};
    t.payer = {{"payerEmail", Value(QStringLiteral("buyer%1@example.com").arg(n))},
               {"payerID", Value(QStringLiteral("P%1").arg(n))},
               {"payerStatus", Value("verified")},
               {"payerCountry", Value("DE")}};
    t.address = {{"name", Value(first + QLatin1Char(' ') + last)},
                 {"street1", Value(QStringLiteral("Hauptstraße %1").arg(n % 200))},
                 {"cityName", Value("Berlin")},
                 {"postalCode", Value(QStringLiteral("%1").arg(10000 + n % 9000))},
                 {"countryCode", Value("DE")}};
    t.payerName = {{"firstName", Value(first)},
                   {"lastName", Value(last)},
                   {"payerNameForTableView", Value(first + QLatin1Char(' ') + last + QLatin1Char(' '))}};
    t.itemInfo = {{"invoiceID", Value(QStringLiteral("INV-%1").arg(n))}, {"itemNames", Value(item1 + QLatin1Char(' ') + item2)}};
    t.item1 = {{"name", Value(item1)}, {"number", Value(QStringLiteral("%1").arg(n % 50))}, {"quantity", Value("1")}};
    t.item2 = {{"name", Value(item2)}, {"number", Value(QStringLiteral("%1").arg(n % 37))}, {"quantity", Value("2")}};
    t.gross = {{"amount", Value(gross)}, {"currencyID", Value("EUR")}};
    // The fee is negative, so that gross plus fee gives net. For n = 0: gross 10.00, fee -0.35 -
    // 0.19 = -0.54, net 9.46.
    t.fee = {{"amount", Value(-0.35 - gross * 0.019)}, {"currencyID", Value("EUR")}};
    t.net = {{"amount", Value(gross - 0.35 - gross * 0.019)}, {"currencyID", Value("EUR")}};
    return t;
}

// A prepared INSERT of every column of an entity, values bound by name (unset columns are NULL),
// written with the SQLite C API only.
class RawInsert {
public:
    RawInsert(sqlite3* db, const EntityDescription& e) : db_(db)
    {
        std::string columns = "id", marks = "?";
        // SQLite numbers parameters from 1 and the id takes the first, so the other columns begin
        // at 2. With attributes a and b and a to-one relationship r, a is bound at 2, b at 3 and r
        // at 4.
        int index = 2;
        for (const AttributeDescription& a : e.attributes()) {
            columns += ",\"" + a.name.toStdString() + "\"";
            marks += ",?";
            column_[a.name.toStdString()] = {index++, a.type};
        }
        // A to-one relationship is a column holding the id of its target. To-many relationships
        // get no column here, so such a link has to be written from the row at its other end, as
        // the items do with paymentItemInfo.
        for (const RelationshipDescription* r : e.toOneRelationships()) {
            columns += ",\"" + r->name.toStdString() + "\"";
            marks += ",?";
            column_[r->name.toStdString()] = {index++, AttributeType::Int64};
        }
        // The quotes are needed: some column names used here, such as index and transaction, are
        // SQL keywords.
        std::string sql = "INSERT INTO \"" + e.name().toStdString() + "\" (" + columns + ") VALUES (" + marks + ")";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
            qFatal("prepare failed: %s", sqlite3_errmsg(db_));
    }
    // Has to run before the connection is closed, since sqlite3_close refuses while a statement is
    // still open.
    ~RawInsert() { sqlite3_finalize(stmt_); }

    // Writes one row under an id chosen by the caller. Each name in values and links must be a
    // column of the entity, otherwise at() throws.
    void run(qint64 id, const Tx::Values& values, const std::vector<std::pair<const char*, qint64>>& links = {})
    {
        sqlite3_bind_int64(stmt_, 1, id);
        for (const auto& [name, v] : values) {
            auto [index, type] = column_.at(name);
            switch (v.kind()) {
            case Value::Kind::String: {
                QByteArray utf8 = v.toString().toUtf8();
                // The length is in bytes, not characters (Müller takes 7). SQLITE_TRANSIENT makes
                // SQLite copy the text, which it must because utf8 is gone before the statement is
                // stepped.
                sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                break;
            }
            case Value::Kind::Double: sqlite3_bind_double(stmt_, index, v.toDouble()); break;
            case Value::Kind::Date: sqlite3_bind_int64(stmt_, index, v.toTimestamp()->microseconds); break;
            // Other kinds go in as integers. In this data that is just the account's index.
            default: sqlite3_bind_int64(stmt_, index, v.toInt()); break;
            }
        }
        for (const auto& [name, target] : links)
            sqlite3_bind_int64(stmt_, column_.at(name).first, target);
        // An INSERT returns no rows, so a single step has to end in SQLITE_DONE. Anything else
        // ends the program.
        if (sqlite3_step(stmt_) != SQLITE_DONE)
            qFatal("insert failed: %s", sqlite3_errmsg(db_));
        // A stepped statement must be reset before it takes new values. The reset keeps the old
        // bindings, so they are cleared separately; without that, a column left unset in the next
        // row would repeat this row's value instead of being NULL.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    // Parameter number and type for each column name, filled once by the constructor. The id is
    // not in it, as run() always binds that at 1.
    std::map<std::string, std::pair<int, AttributeType>> column_;
};

// Writes the store file with raw statements; returns the seconds the inserts and commit took.
double writeRaw(const QString& path)
{
    // Starts from no file, so rows of an earlier pass are not added to.
    QFile::remove(path);
    auto model = qv::quorvelModel();
    { // the schema, through the store itself
        auto created = PersistentStore::open(path, model);
        if (!created)
            qFatal("%s", qPrintable(created.error().message));
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // With a rollback journal and full syncing, COMMIT waits for the disk, and that wait is part
    // of the measured time. SQLite does not allow the sync level to change inside a transaction,
    // so this comes before BEGIN.
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    auto entity = [&](const char* name) { return model->entity(QString::fromLatin1(name)); };
    // Making the schema is left out of the time; preparing the eight statements is included.
    auto start = std::chrono::steady_clock::now();
    {
        RawInsert account(db, *entity("QVPayPalAccount")), transaction(db, *entity("QVPayPalTransaction")),
            payer(db, *entity("QVPayPalPayer")), address(db, *entity("QVPayPalAddress")),
            payerName(db, *entity("QVPayPalPayerName")), itemInfo(db, *entity("QVPayPalPaymentItemInfo")),
            item(db, *entity("QVPayPalPaymentItem")), amount(db, *entity("QVPayPalCurrencyAmount"));
        // Without one enclosing transaction, each INSERT would commit and sync by itself.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        account.run(1, {{"uniqueID", Value("bench")}, {"name", Value("Bench")}, {"index", Value(0)}});
        for (int n = 0; n < kTransactions; ++n) {
            const Tx t = makeTx(n);
            // All ids follow from n, so a row can name others that are inserted after it.
            // Transaction 1 has items 1 and 2 and amounts 1 to 3; transaction 2 has items 3 and 4
            // and amounts 4 to 6.
            const qint64 id = n + 1;
            transaction.run(id, t.transaction,
                            {{"account", 1}, {"payer", id}, {"paymentItemInfo", id}, {"grossAmount", 3 * id - 2},
                             {"feeAmount", 3 * id - 1}, {"netAmount", 3 * id}});
            payer.run(id, t.payer, {{"transaction", id}, {"address", id}, {"payerName", id}});
            address.run(id, t.address, {{"payer", id}});
            payerName.run(id, t.payerName, {{"payer", id}});
            itemInfo.run(id, t.itemInfo, {{"transaction", id}});
            item.run(2 * id - 1, t.item1, {{"paymentItemInfo", id}});
            item.run(2 * id, t.item2, {{"paymentItemInfo", id}});
            amount.run(3 * id - 2, t.gross);
            amount.run(3 * id - 1, t.fee);
            amount.run(3 * id, t.net);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // The block above has ended, so the statements are already finalized and the connection can
    // close.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_close(db);
    return seconds;
}

// Attribute names as the entity classes hold them (QString constants), made once.
const QString& attributeName(const char* name)
{
    // Keyed by the pointer, not the text, so the names must be string literals or live as long; a
    // reused buffer would return its earlier name. Equal literals at different addresses merely
    // get an entry each. References stay valid because a std::map does not move its elements.
    static std::map<const char*, QString> names;
    auto it = names.find(name);
    if (it == names.end())
        it = names.emplace(name, QString::fromLatin1(name)).first;
    return it->second;
}

void set(ManagedObject& o, const Tx::Values& values)
{
    for (const auto& [name, v] : values)
        o.setValue(attributeName(name), v);
}

// Inserts and saves through the context; returns the seconds it took.
double writeThroughStore(const QString& path)
{
    QFile::remove(path);
    auto opened = PersistentStore::open(path, qv::quorvelModel());
    if (!opened)
        qFatal("%s", qPrintable(opened.error().message));
    ManagedObjectContext c(opened.value());
    // As in writeRaw, the clock starts once the store exists, and both times include makeTx.
    auto start = std::chrono::steady_clock::now();
    auto account = c.insertNewObject(u"QVPayPalAccount");
    account->setValue(u"uniqueID", Value("bench"));
    account->setValue(u"name", Value("Bench"));
    account->setValue(u"index", Value(0));
    for (int n = 0; n < kTransactions; ++n) {
        const Tx t = makeTx(n);
        auto tx = c.insertNewObject(u"QVPayPalTransaction");
        set(*tx, t.transaction);
        tx->setToOne(u"account", account);
        auto payer = c.insertNewObject(u"QVPayPalPayer");
        set(*payer, t.payer);
        tx->setToOne(u"payer", payer);
        auto address = c.insertNewObject(u"QVPayPalAddress");
        set(*address, t.address);
        payer->setToOne(u"address", address);
        auto name = c.insertNewObject(u"QVPayPalPayerName");
        set(*name, t.payerName);
        payer->setToOne(u"payerName", name);
        auto info = c.insertNewObject(u"QVPayPalPaymentItemInfo");
        tx->setToOne(u"paymentItemInfo", info);
        for (const Tx::Values* itemValues : {&t.item1, &t.item2}) {
            auto item = c.insertNewObject(u"QVPayPalPaymentItem");
            set(*item, *itemValues);
            // Items are linked from the to-many side here, whereas the raw writer fills the column
            // on the item.
            info->addToMany(u"paymentItems", item);
        }
        set(*info, t.itemInfo);
        for (auto [rel, values] : {std::pair{u"grossAmount", &t.gross}, std::pair{u"feeAmount", &t.fee},
                                   std::pair{u"netAmount", &t.net}}) {
            auto amount = c.insertNewObject(u"QVPayPalCurrencyAmount");
            set(*amount, *values);
            tx->setToOne(QStringView(rel), amount);
        }
    }
    // A single save covers the account and ten objects for each transaction, 1,000,001 in all, the
    // same number of rows as the raw writer inserts.
    auto saved = c.save();
    if (!saved)
        qFatal("%s", qPrintable(saved.error().message));
    // Computed before the locals are destroyed, so tearing down the context is not counted.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RawInsertBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        double s = writeRaw(fixture().baselinePath());
        fixture().rawSeconds = s;
        state.SetIterationTime(s);
    }
}

void OpenAndFetchAllSorted(benchmark::State& state)
{
    // The rows come from RawInsertBaseline. If a benchmark filter leaves that one out, the store
    // opened here has none, which the rows counter shows.
    const QString path = fixture().baselinePath();
    double rss = 0;
    size_t count = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto opened = PersistentStore::open(path, qv::quorvelModel());
        if (!opened)
            qFatal("%s", qPrintable(opened.error().message));
        ManagedObjectContext c(opened.value());
        auto all = c.fetch(FetchRequest(QStringLiteral("QVPayPalTransaction"), std::nullopt,
                                        {{QStringLiteral("paymentDate"), false}}));
        // Taken before the checks and the memory reading, so neither adds to the time.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!all)
            qFatal("%s", qPrintable(all.error().message));
        count = all->size();
        // Read while the context and all fetched objects are still alive; the highest of the
        // iterations is reported.
        rss = std::max(rss, residentMegabytes());
    }
    state.counters["rows"] = double(count);
    state.counters["rss_MB"] = rss;
}

void FilterContainsCD(benchmark::State& state)
{
    // Opened once outside the loop, so only the fetch is timed. The iterations share one context,
    // and later ones meet whatever it kept from earlier fetches.
    auto opened = PersistentStore::open(fixture().baselinePath(), qv::quorvelModel());
    if (!opened)
        qFatal("%s", qPrintable(opened.error().message));
    ManagedObjectContext c(opened.value());
    // With case and diacritics ignored, muller matches Müller, the last name of 8 rows in every
    // 64: 12,504 of the 100,000. Subjects and item names do not contain it, so matches come from
    // the payer name alone.
    auto predicate = Predicate::fromFormat(
        u"payer.payerName.payerNameForTableView CONTAINS[cd] %@ OR subject CONTAINS[cd] %@ OR "
        u"paymentItemInfo.itemNames CONTAINS[cd] %@",
        {Value("muller"), Value("muller"), Value("muller")});
    size_t count = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto found = c.fetch(FetchRequest(QStringLiteral("QVPayPalTransaction"), predicate.value(),
                                          {{QStringLiteral("paymentDate"), false}}));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!found)
            qFatal("%s", qPrintable(found.error().message));
        count = found->size();
    }
    state.counters["rows"] = double(count);
}

void InsertAndSave(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state) {
        seconds = writeThroughStore(fixture().storePath());
        state.SetIterationTime(seconds);
    }
    state.counters["raw_s"] = fixture().rawSeconds;
    // A baseline of 2 s and a save of 5 s give 2.5. The ratio is 0 when the baseline has not run,
    // for instance when filtered out.
    state.counters["ratio"] = fixture().rawSeconds > 0 ? seconds / fixture().rawSeconds : 0;
}

// Benchmarks run in the order they are registered, so these lines must keep theirs. UseManualTime
// makes the library report the seconds given to SetIterationTime, which leave out the setup inside
// each iteration.
BENCHMARK(RawInsertBaseline)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAndFetchAllSorted)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterContainsCD)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(InsertAndSave)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
