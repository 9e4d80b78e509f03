// The SQL compiler and the in-memory evaluator must agree: a table of predicates runs through both
// over a fixture store (with nil values, missing links, non-ASCII text), saved and with unsaved
// changes, and the results and sort orders are compared.
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVPayPalAccount.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/PersistentStore.h"
#include "store/persistence/Sqlite.h"
#include "store/predicate/PredicateEvaluator.h"
#include "store/predicate/SqlCompiler.h"
#include "tests/support/store/TestModel.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace store;
using store::testing::TestStore;

namespace {

// One transaction of the fixture with the values of its linked records flattened in. Null pointers
// stand for nil and empty strings stay empty strings, because the two must be told apart: T04 has
// nil everywhere, while T05 has an empty subject, first name and email. SetUp turns each row into
// one to four new records.
struct Row {
    const char* id;
    const char* subject; // nullptr: nil
    const char* status;
    // The amount goes into a linked Amount record, not into the transaction, so NaN means that the
    // link itself is nil.
    double gross;        // NaN: no amount
    const char* firstName;
    const char* email;
    // Positive seconds get ten microseconds per row index added, so equal numbers still give
    // different moments: T07 (index 6) lands 60 microseconds after T01, T10 (index 9) 90
    // microseconds after it. T01 has index 0 and so falls exactly on the moment that T13 to T16
    // share.
    qint64 dateSeconds;  // 0: no date; negative: that very moment, shared with others (ties)
    const char* account; // nullptr: no account; "-": an account without uniqueID
};

// NaN is unequal even to itself, so SetUp has to test for it with std::isnan; a comparison with
// none would be false for T04 too.
const double none = std::numeric_limits<double>::quiet_NaN();

// The position in this table matters as well as the values: SetUp derives exchangeRate, isHidden,
// blob, currency and part of the date from the row's index, so inserting or moving a row changes
// the rows after it. T11 is left out here because the test with unsaved changes inserts a
// transaction of that ID.
const Row rows[] = {
    {"T01", "Order 1234", "Pending", 120.5, "José", "jose@example.com", 1714564800, "A"},
    {"T02", "CAFÉ Ünïcode", "Paid", -80.0, "Zoë", "zoe@example.org", 1714564801, "A"},
    {"T03", "café latte", "Refunded", 5.0, "jose", "JOSE@EXAMPLE.COM", 1700000000, "B"},
    {"T04", nullptr, nullptr, none, nullptr, nullptr, 0, nullptr},
    {"T05", "", "pending", 0.0, "", "", 1600000000, "B"},
    {"T06", "İstanbul trip", "Partially Refunded", 49.99, "Ömer", "omer@example.net", 1714650000, "C"},
    {"T07", "😀 smile", "Paid", 50.0, "Ann", "ann@example.com", 1714564800, "A"},
    {"T08", "a*b literal", "Created", -50.0, nullptr, "x@example.com", 1650000000, "C"},
    {"T09", "ORDER 99", "Pending", 1000000.25, "JOSÉ", nullptr, 1714564799, nullptr},
    {"T10", "Zebra", "Uncleared", 7.0, "Émile", "emile@example.fr", 1714564800, "B"},
    {"T12", "No account ID", "Paid", 5.0, "Ann", nullptr, 1714564802, "-"},
    {"T13", "Tie", "Paid", 9.0, nullptr, "", -1714564800, "A"},
    {"T14", "Tie", "Pending", 9.0, "Ann", "tie@example.com", -1714564800, "B"},
    {"T15", "Tie", "Paid", 9.0, "", nullptr, -1714564800, "A"},
    {"T16", "Tie", "Created", 3.0, "Ann", "", -1714564800, "A2"},
};

// The evaluator serves as the reference: a comparison fetches all transactions, filters and sorts
// them in memory, and expects the store's fetch to give the same. A wrong answer that both sides
// share would go unnoticed, so a new predicate is most useful where SQL and C++ treat a value
// differently, such as nil, case or accents.
class Differential : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each TEST_F, so SetUp fills a store of its own
    // every time. The row count checked in compareTable relies on this store starting empty.
    TestStore s;

    void SetUp() override
    {
        auto& c = *s.context;
        // Keyed by the name used in the rows, not by uniqueID, since "A" and "A2" would collide
        // under the latter.
        std::map<QString, std::shared_ptr<ManagedObject>> accounts;
        // "A2" has the same uniqueID as "A".
        for (const char* a : {"A", "B", "C", "-", "A2"}) {
            auto account = c.insertNewObject(u"Account");
            // strcmp gives 0 only for "-", which therefore gets a nil uniqueID. left(1) cuts "A2"
            // to "A", so two account records share one ID, and a filter on 'A' must find the
            // transactions of both: T16 hangs on the second one.
            account->setValue(u"uniqueID", strcmp(a, "-") ? Value(QString::fromLatin1(a).left(1)) : Value());
            accounts[QString::fromLatin1(a)] = account;
        }
        int n = 0;
        for (const Row& r : rows) {
            auto t = c.insertNewObject(u"Transaction");
            t->setValue(u"transactionID", Value(r.id));
            t->setValue(u"subject", r.subject ? Value(QString::fromUtf8(r.subject)) : Value());
            t->setValue(u"status", r.status ? Value(QString::fromUtf8(r.status)) : Value());
            if (r.dateSeconds > 0)
                t->setValue(u"paymentDate", Value(Timestamp{r.dateSeconds * 1000000 + n * 10}));
            else if (r.dateSeconds < 0)
                t->setValue(u"paymentDate", Value(Timestamp{-r.dateSeconds * 1000000}));
            // The index spreads nil among the values with different periods: the rate is nil at 0,
            // 3, 6 and so on, and otherwise half the index, for example 2.5 at 5. isHidden is nil
            // at 0, 4, 8, true at the other even indexes and false at the odd ones.
            t->setValue(u"exchangeRate", n % 3 == 0 ? Value() : Value(n * 0.5));
            t->setValue(u"isHidden", n % 4 == 0 ? Value() : Value(n % 2 == 0));
            if (n % 5 == 1)
                t->setValue(u"blob", Value(QByteArray("\0\1\2", 3)));
            // Three cases differ here: T04 and T09 have no account at all, T12 has an account
            // whose uniqueID is nil, and the others have both. A path such as account.uniqueID
            // ends in nil for the first two for different reasons.
            if (r.account)
                t->setToOne(u"account", accounts[QString::fromLatin1(r.account)]);
            if (!std::isnan(r.gross)) {
                auto amount = c.insertNewObject(u"Amount");
                amount->setValue(u"amount", Value(r.gross));
                amount->setValue(u"currencyID", Value(n % 2 ? "EUR" : "USD"));
                t->setToOne(u"grossAmount", amount);
            }
            // This tests the pointers, not the text, so T05 with its empty strings still gets a
            // payer and a name. T08 and T13 get a payer without a payerName, T09 and T15 a payer
            // whose email is nil, and T04 no payer. The predicates on payer, payer.payerName and
            // firstName need these steps of the path to end separately.
            if (r.firstName || r.email) {
                auto payer = c.insertNewObject(u"Payer");
                payer->setValue(u"payerEmail", r.email ? Value(QString::fromUtf8(r.email)) : Value());
                t->setToOne(u"payer", payer);
                if (r.firstName) {
                    auto name = c.insertNewObject(u"PayerName");
                    name->setValue(u"firstName", Value(QString::fromUtf8(r.firstName)));
                    payer->setToOne(u"payerName", name);
                }
            }
            ++n;
        }
        // Saving here puts the rows into the database file, where planSteps can read them through
        // its own connection. A fatal failure in SetUp makes GoogleTest skip the test body.
        ASSERT_TRUE(c.save());
    }

    std::vector<std::shared_ptr<ManagedObject>> fetchAll()
    {
        // No predicate and no sort, so the result also holds the context's unsaved inserts;
        // compareTable counts on that for T11. The check is an EXPECT because the ASSERT macros
        // return without a value and so compile only in void functions.
        auto all = s.context->fetch(FetchRequest(QStringLiteral("Transaction")));
        EXPECT_TRUE(all);
        return all ? all.value() : std::vector<std::shared_ptr<ManagedObject>>{};
    }

    static QStringList ids(const std::vector<std::shared_ptr<ManagedObject>>& objects)
    {
        QStringList out;
        for (auto& o : objects)
            out << o->stringValue(u"transactionID");
        return out;
    }

    // Compares SQL with the evaluator for every predicate of the table.
    void compareTable(const char* phase)
    {
        // Many conditions appear plain and inside NOT, because that is where SQL's three-valued
        // logic shows: NULL IN ('A', 'B') is NULL, and so is its negation, so a naive translation
        // would drop a row without an account from both results. In the LIKE and MATCHES entries
        // C++ halves the backslashes first: four in the source are two in the predicate text.
        static const char* predicates[] = {
            "TRUEPREDICATE",
            "FALSEPREDICATE",
            "status == 'Pending'",
            "status != 'Pending'",
            "status == nil",
            "status != nil",
            "status ==[c] 'pending'",
            "status IN {'Paid', 'Refunded'}",
            "status IN[c] {'PAID', nil}",
            "status IN {}",
            "{'Paid', 'Created'} CONTAINS status",
            "NOT (status == 'Pending' OR subject CONTAINS 'a')",
            "subject CONTAINS[cd] 'cafe'",
            "subject CONTAINS[c] 'CAFE'",
            "subject CONTAINS 'café'",
            "subject CONTAINS[d] 'Unicode'",
            "subject BEGINSWITH[c] 'order'",
            "subject ENDSWITH[cd] 'TRIP'",
            "subject BEGINSWITH 'i'",
            "subject BEGINSWITH[cd] 'i'",
            "subject LIKE[c] 'order*'",
            "subject LIKE '*?????*'",
            "subject LIKE 'a\\\\*b*'",
            "subject MATCHES '[A-Z]+ \\\\d+'",
            "subject MATCHES[c] 'order.*'",
            "subject MATCHES '(broken'",
            "subject CONTAINS ''",
            "subject == ''",
            "subject < 'M'",
            "subject >=[c] 'm'",
            "subject > payer.payerEmail",
            "subject == 5",
            "subject != 5",
            "subject CONTAINS 5",
            "payer == nil",
            "payer != nil",
            "payer.payerName == nil",
            "payer.payerName.firstName CONTAINS[cd] 'jose'",
            "payer.payerName.firstName ==[cd] 'JOSE'",
            "payer.payerName.firstName == nil",
            "payer.payerEmail ENDSWITH[c] 'example.com'",
            "payer.payerName.firstName CONTAINS[cd] 'e' OR subject CONTAINS[cd] 'e' OR payer.payerEmail CONTAINS[cd] 'e'",
            "grossAmount.amount > 10",
            "grossAmount.amount <= 50",
            "abs(grossAmount.amount) >= 50",
            "abs(grossAmount.amount) == 80",
            "abs(grossAmount.amount) != 80",
            "NOT (grossAmount.amount < 5)",
            "grossAmount.amount == nil",
            "grossAmount.currencyID == 'EUR' AND grossAmount.amount > 0",
            "exchangeRate <= 1.5",
            "exchangeRate != 1.5",
            "exchangeRate == nil",
            "NOT exchangeRate > 2",
            "year == 2024",
            "year == '2024'",
            "year != '2024'",
            "year IN {2023, 2024.0, 'x'}",
            "isHidden == YES",
            "isHidden == 0",
            "isHidden != YES",
            "blob == BINARY('AAEC')",
            "blob != nil",
            "paymentDate >= DATE('2024-05-01T12:00:00.000000Z')",
            "paymentDate > DATE('2024-05-01T12:00:00.000000Z') AND paymentDate < DATE('2024-05-02T00:00:00Z')",
            "paymentDate < DATE('2024-05-01T12:00:00.000000Z') OR paymentDate > DATE('2024-05-02T00:00:00Z')",
            "paymentDate == nil",
            "paymentDate == 5",
            "account.uniqueID IN {'A', 'B'}",
            "account.uniqueID IN {'C', nil}",
            "NOT (account.uniqueID IN {'A', 'B'})",
            "{'B', 'C'} CONTAINS account.uniqueID",
            "NOT ({'B', 'C'} CONTAINS account.uniqueID)",
            "account.uniqueID IN {'A', 5}",
            "account.uniqueID IN {5}",
            "account.uniqueID IN[c] {'a'}",
            "account.uniqueID IN {'A'} OR status == nil",
            "account.uniqueID IN {'A'} AND NOT (payer.payerName.firstName IN {'Ann', 'Zoë'})",
            "payer.payerName.firstName IN {'José', 'Ann'}",
            "payer.payerName.firstName IN[cd] {'JOSE'}",
            "NOT (payer.payerName.firstName IN[cd] {'JOSE'})",
            "grossAmount.amount IN {5, 50.0, 'x'}",
            "account == nil",
            "account.uniqueID != 'A'",
            "(account.uniqueID == 'A' OR account.uniqueID == 'B') AND grossAmount.amount > 0",
            "status LIKE[cd] 'PART*' AND status != nil",
            // Values looked up only where a comparison is reached, behind a test of the row itself.
            "NOT ((payer.payerEmail == nil OR payer.payerEmail == '') AND status == 'Paid')",
            "(payer.payerEmail == nil OR payer.payerEmail == '') AND status != nil",
            "payer.payerEmail == nil OR payer.payerEmail == ''",
            "status == 'Paid' AND (payer.payerName.firstName == nil OR payer.payerName.firstName ==[c] 'ann')",
            "NOT (status == 'Paid' AND (payer.payerName.firstName == nil OR payer.payerName.firstName ==[c] 'ann'))",
            "status != nil AND payer.payerName == nil",
            "status != nil AND grossAmount == nil",
            "NOT (status != nil AND grossAmount != nil)",
            "subject != nil AND (grossAmount.amount > 10 OR grossAmount.currencyID == 'EUR')",
            "payer.payerEmail != 'x' AND NOT (status == 'Pending' OR (subject != nil AND subject != '' AND status != 'Paid') "
            "OR ((payer.payerName.firstName == nil OR payer.payerName.firstName == '') AND status == 'Paid'))",
            "account.uniqueID IN {'A'} AND NOT ((payer.payerEmail == nil OR payer.payerEmail == '') AND status == 'Paid')",
        };
        auto all = fetchAll();
        // The phase is more than a label: exactly "unsaved" allows for one transaction more than
        // the table holds, the inserted T11. With 15 rows that makes 16. The check keeps the
        // comparisons below from passing on an incomplete set.
        ASSERT_EQ(all.size(), std::size(rows) + (strcmp(phase, "unsaved") == 0 ? 1 : 0));
        for (const char* text : predicates) {
            auto p = Predicate::parse(QString::fromUtf8(text));
            // Every text must parse and then fetch without an error, including the one with the
            // unbalanced regular expression. That pattern is only a string to the parser, and the
            // fetch has to return a result that can be compared.
            ASSERT_TRUE(p) << text << ": " << p.error().message.toStdString();
            auto sql = s.context->fetch(FetchRequest(QStringLiteral("Transaction"), p.value()));
            ASSERT_TRUE(sql) << text << ": " << sql.error().message.toStdString();
            std::vector<std::shared_ptr<ManagedObject>> memory;
            for (auto& o : all)
                if (evaluatePredicate(p.value(), *o))
                    memory.push_back(o);
            // This comparison is about which rows match, not their order, so both lists are sorted
            // first. The transaction IDs are unique in the fixture, so equal lists mean the same
            // transactions.
            QStringList a = ids(sql.value()), b = ids(memory);
            a.sort();
            b.sort();
            EXPECT_EQ(a, b) << phase << ": " << text;
        }
    }

    void compareSortOrders(const char* phase)
    {
        // The keys cover text, numbers, dates, booleans, bytes and paths over one and two links,
        // with nil among the values of each. Several leave many ties, which makes the final order
        // by object ID visible.
        const std::vector<std::vector<SortDescriptor>> orders = {
            {{QStringLiteral("subject"), true}},
            {{QStringLiteral("grossAmount.amount"), false}},
            {{QStringLiteral("paymentDate"), true}, {QStringLiteral("subject"), false}},
            {{QStringLiteral("account.uniqueID"), true}, {QStringLiteral("exchangeRate"), true}},
            {{QStringLiteral("payer.payerName.firstName"), false}},
            {{QStringLiteral("isHidden"), true}, {QStringLiteral("blob"), true}},
            {{QStringLiteral("paymentDate"), false}},
        };
        // Unfiltered, filtered as an account selection (sorted after the filter), and by filters an
        // index holds with the date (walked in its order).
        const std::optional<Predicate> filters[] = {
            std::nullopt, Predicate::parse(u"account.uniqueID IN {'A', 'B'} OR status == nil").value(),
            Predicate::parse(u"NOT ((payer.payerEmail == nil OR payer.payerEmail == '') AND status == 'Pending') AND subject != 'x'").value(),
            Predicate::parse(u"account.uniqueID IN {'A'} AND status != 'Pending'").value(),
            Predicate::parse(u"account.uniqueID IN {'B', 'A'} AND status != 'Pending'").value(),
            Predicate::parse(u"account.uniqueID IN {'C'}").value()};
        auto all = fetchAll();
        // Six filters times seven orders give 42 requests, and each runs twice, once for objects
        // and once for bare IDs. The two account filters on 'A' and 'B' differ in how many account
        // values they select, the last one matches a single account record, and the first has no
        // predicate.
        for (const auto& filter : filters)
            for (const auto& sorts : orders) {
                FetchRequest r(QStringLiteral("Transaction"));
                r.predicate = filter;
                r.sortDescriptors = sorts;
                auto sql = s.context->fetch(r);
                ASSERT_TRUE(sql);
                std::vector<std::shared_ptr<ManagedObject>> memory;
                for (auto& o : all)
                    if (!filter || evaluatePredicate(*filter, *o))
                        memory.push_back(o);
                // The evaluator's side of the order: the first key that differs decides, and only
                // that key is reversed for a descending sort. The tie-break by object ID stays
                // ascending in either direction. Sorted by paymentDate descending, T01 and T13 to
                // T16 share one moment and must come out in ID order, not reversed.
                std::stable_sort(memory.begin(), memory.end(), [&](const auto& x, const auto& y) {
                    for (const SortDescriptor& d : sorts) {
                        int c = compareForSort(x->valueForKeyPath(d.keyPath), y->valueForKeyPath(d.keyPath));
                        if (c)
                            return d.ascending ? c < 0 : c > 0;
                    }
                    return x->objectID() < y->objectID();
                });
                const std::string what = std::string(phase) + (filter ? ", filtered" : "") + ": sorted by "
                                         + sorts.front().keyPath.toStdString();
                EXPECT_EQ(ids(sql.value()), ids(memory)) << what;
                // fetchObjectIDs is checked with the same request because a list of IDs can be
                // answered from an index alone while whole objects need their rows, so the two may
                // take different plans and still have to agree on order.
                auto objectIDs = s.context->fetchObjectIDs(r);
                ASSERT_TRUE(objectIDs);
                std::vector<qint64> expected;
                for (auto& o : memory)
                    expected.push_back(o->objectID());
                EXPECT_EQ(objectIDs.value(), expected) << what << " (IDs)";
            }
    }
};

} // namespace

TEST_F(Differential, SqlAndEvaluatorAgreeOnASavedStore)
{
    // A failed ASSERT inside a helper returns from that helper only, so the sort orders are still
    // compared when the table stops early.
    compareTable("saved");
    compareSortOrders("saved");
}

TEST_F(Differential, SqlAndEvaluatorAgreeWithUnsavedChanges)
{
    // The objects are held in all and edited through their position, which must be their row in
    // the table: entry 1 needs both a payer and a payerName, or the chain of toOne calls below
    // would go through a null pointer.
    auto all = fetchAll();
    // Change the fetched entity, a related record, a link, and insert one.
    all[0]->setValue(u"status", Value());
    // Only a record two links away changes here, not the transaction. A fetch must still notice
    // it: T02 had the first name Zoë and now has to match a search for 'jose' that ignores case
    // and accents.
    all[1]->toOne(u"payer")->toOne(u"payerName")->setValue(u"firstName", Value("Jöse"));
    all[2]->setToOne(u"account", nullptr);
    auto fresh = s.context->insertNewObject(u"Transaction");
    fresh->setValue(u"transactionID", Value("T11"));
    fresh->setValue(u"subject", Value("Order café"));
    fresh->setValue(u"status", Value("Pending"));
    // The aim is to delete an amount, not a transaction. T04 has no amount, so the condition picks
    // the second branch and T05's Amount goes. Had the first branch been taken, a transaction
    // would vanish and the count in compareTable, which adds one for T11 and subtracts nothing,
    // would fail.
    ASSERT_TRUE(s.context->deleteObject(all[3]->toOne(u"grossAmount") ? all[3] : all[4]->toOne(u"grossAmount")));
    compareTable("unsaved");
    compareSortOrders("unsaved");
}

// The steps of SQLite's plan for a fetch of the entity sorted newest first, over the file at path.
static QStringList planSteps(const QString& path, const EntityDescription& entity, const Predicate& p,
                             const QString& selectList, int limit)
{
    // The SQL comes from the compiler itself, so the plan is that of a statement built like the
    // store's own. The sort is fixed to the newest first, which is the order the list indexes are
    // expected to supply.
    auto q = compileSelect(entity, selectList, p, {{QStringLiteral("paymentDate"), false}}, limit);
    // A separate read-only connection sees only what has been saved to the file. That is enough
    // for a plan, which depends on the schema and its indexes. On a failure the helper records it
    // and returns an empty list, so callers must check that there are steps before relying on one
    // being absent.
    auto db = sqlite::Database::open(path, sqlite::Database::OpenMode::ReadOnly);
    if (!q || !db) {
        ADD_FAILURE() << p.toString().toStdString();
        return {};
    }
    // EXPLAIN QUERY PLAN makes SQLite describe how it would run the statement without running it,
    // one row per step.
    auto plan = db.value()->prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + q->sql);
    if (!plan) {
        ADD_FAILURE() << plan.error().message.toStdString();
        return {};
    }
    // SQLite numbers parameters from 1, the list from 0.
    for (int i = 0; i < q->bindings.size(); ++i)
        plan->bind(i + 1, q->bindings[i]);
    QStringList steps;
    // The fourth column of the plan, index 3, holds the readable text of a step; the ones before
    // it are only numbers.
    EXPECT_TRUE(plan->forEachRow([&] { steps << plan->columnText(3); }));
    return steps;
}

static QStringList planSteps(TestStore& s, const char* text, const QString& selectList, int limit)
{
    return planSteps(s.path, *s.context->model().entity(u"Transaction"), Predicate::parse(QString::fromUtf8(text)).value(),
                     selectList, limit);
}

// An account selection over a large store must not scan every row: the plan reads the
// transactions through an index of their account link.
TEST_F(Differential, AnAccountSelectionReadsThroughTheAccountIndex)
{
    // The three texts reach the account link in different ways: IN, a constant list that CONTAINS
    // the path, and a case-insensitive IN beside conditions an index cannot answer. Each must lead
    // to a search by account, with and without a limit, since a limit can tempt SQLite to walk the
    // date order instead.
    for (const char* text : {"account.uniqueID IN {'A', 'B'}", "{'A'} CONTAINS account.uniqueID AND status != 'Paid'",
                             "account.uniqueID IN[c] {'a'} AND (subject CONTAINS 'a' OR payer == nil)"})
        for (int limit : {0, 5}) {
            const QStringList steps = planSteps(s, text, QStringLiteral("t0.id"), limit);
            // Searches by account value, not a scan of the whole index.
            static const QRegularExpression search(
                QStringLiteral("^SEARCH t0 USING (COVERING )?INDEX Transaction_(account|listByAccount) \\(account=\\?\\)"));
            // Both expectations are needed: the first shows that the index is searched by an
            // account value, the second that no other step walks through all transactions as well.
            const std::string plan = steps.join(QStringLiteral(" | ")).toStdString();
            EXPECT_GE(steps.filter(search).size(), 1) << text << " limit " << limit << ": " << plan;
            EXPECT_TRUE(steps.filter(QRegularExpression(QStringLiteral("^SCAN t0"))).isEmpty()) << text << ": " << plan;
        }
}

// A list of IDs whose filter and sort an index holds is read from that index alone, in its order:
// no row, no join, no sort; an account's list too, merged with the rows of other accounts of the
// same ID (sorted). Values of related records are looked up only where a comparison needs them. A
// fetch of whole objects reads the rows, filters them in one pass and sorts the matches.
TEST_F(Differential, AListThatAnIndexHoldsIsReadFromTheIndexInItsOrder)
{
    // Imitates the shape of the list's real rule on the test model: a negated OR whose inner test
    // reads a linked record only when the status makes it matter.
    const char* hiddenLike =
        "subject != 'x' AND NOT (status == 'Pending' OR ((payer.payerEmail == nil OR payer.payerEmail == '') AND status == 'Paid'))";
    // firstStep is compared with the whole text of the first step, so "SCAN t0" means a scan of
    // the table without any index. sorted tells whether the plan needs exactly one temporary
    // B-tree, which is how SQLite reports that it sorts the rows itself.
    struct Case {
        const char* filter;
        QString selectList;
        const char* firstStep;
        bool sorted;
    };
    const Case cases[] = {
        {hiddenLike, QStringLiteral("t0.id"), "SCAN t0 USING COVERING INDEX Transaction_listByDate", false},
        {"account.uniqueID IN {'A'} AND status != 'Paid'", QStringLiteral("t0.id"), "MERGE (UNION ALL)", true},
        {hiddenLike, QStringLiteral("t0.*"), "SCAN t0", true},
    };
    for (const Case& c : cases) {
        const QStringList steps = planSteps(s, c.filter, c.selectList, 0);
        const std::string plan = steps.join(QStringLiteral(" | ")).toStdString();
        ASSERT_FALSE(steps.isEmpty()) << c.filter;
        EXPECT_EQ(steps.front(), QString::fromLatin1(c.firstStep)) << plan;
        EXPECT_EQ(steps.filter(QStringLiteral("TEMP B-TREE")).size(), c.sorted ? 1 : 0) << plan;
        if (steps.front() == QLatin1String("MERGE (UNION ALL)")) // both parts read the account index alone
            EXPECT_EQ(steps.filter(QStringLiteral("SEARCH t0 USING COVERING INDEX Transaction_listByAccount (account=?)")).size(), 2) << plan;
        // SQLite marks the step of an outer-joined table with LEFT-JOIN. None may appear, because
        // a join would look up the related record for every row, even where the status already
        // decides.
        EXPECT_TRUE(steps.filter(QStringLiteral("LEFT-JOIN")).isEmpty()) << plan;
    }
}

TEST_F(Differential, KeyPathsComeFromTheModelOnly)
{
    // All of these parse, so the parser knows nothing of the model; it is the fetch that must
    // refuse them. They cover an unknown key, an unknown key behind a link, a path through
    // account.transactions, a function that is not supported and a key path in the place of a
    // list.
    for (const char* text : {"nosuch == 1", "payer.nosuch == 1", "account.transactions.subject == 'x'", "upper(subject) == 'X'",
                             "status IN subject"}) {
        auto p = Predicate::parse(QString::fromUtf8(text));
        ASSERT_TRUE(p) << text;
        auto r = s.context->fetch(FetchRequest(QStringLiteral("Transaction"), p.value()));
        EXPECT_FALSE(r) << text;
    }
    // Text that looks like SQL stays a constant.
    auto p = Predicate::fromFormat(u"subject == %@", {Value("x' OR 1=1 --")});
    // Were the value pasted into the SQL text, its quote would end the string and 1=1 would match
    // every row. Compared as a whole with subject it matches none, so an empty result shows that
    // it stayed a value.
    auto r = s.context->fetch(FetchRequest(QStringLiteral("Transaction"), p.value()));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
}

// The list's own fetch over the program's model: the rule that hides suppressed and internal
// transactions, alone and with an account selection, newest first. SQL and evaluator agree on
// every kind of row the rule tells apart, and the IDs come from the list's indexes alone.
TEST(HiddenTransactions, TheListsFetchAgreesWithTheEvaluatorAndReadsOnlyTheListIndexes)
{
    // Declared first so that it is destroyed last: the directory is removed only after the context
    // and the store that use the file in it are gone.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quorvel.data"));
    auto opened = PersistentStore::open(path, qv::quorvelModel());
    ASSERT_TRUE(opened) << opened.error().message.toStdString();
    ManagedObjectContext c(opened.value());
    std::shared_ptr<QVPayPalAccount> accounts[2];
    for (int i = 0; i < 2; ++i) {
        accounts[i] = c.insertNewObject<QVPayPalAccount>();
        accounts[i]->setUniqueID(i ? QStringLiteral("B") : QStringLiteral("A"));
    }
    // One combination of the values the rule looks at. Nil, an empty string and a link that is
    // absent are kept apart, because the rule may treat each in its own way and SQL may confuse
    // them.
    struct Kind {
        const char* type;     // nullptr: nil
        const char* parent;   // nullptr: nil
        const char* receiver; // nullptr: no receiver; "~": a receiver without its address
        int suppressed;       // -2: no additional information; -1: information without the flag; 0, 1
    };
    const Kind kinds[] = {
        {"Authorization", nullptr, "r@example.com", -2}, {"Payment", nullptr, nullptr, -2},
        {"Temporary Hold", "", nullptr, 0},              {"web-accept", "P1", "r@example.com", -2},
        {"send-money", "P1", "r@example.com", -2},       {"web-accept", "", "r@example.com", -1},
        {"PayPal Services", nullptr, "~", -2},           {"PayPal Services", nullptr, "", -2},
        {"PayPal Services", nullptr, "r@example.com", 0}, {"PayPal Services", nullptr, nullptr, -2},
        {"cart", nullptr, "r@example.com", 1},           {"cart", nullptr, "", 0},
        {"cart", "", "~", -1},                            {nullptr, nullptr, nullptr, -2},
    };
    int n = 0;
    // Three rounds of 14 kinds make 42 transactions, with n running on across the rounds. Since 14
    // leaves 2 when divided by 3, a kind meets each remainder of n % 3 once, so it falls once to
    // account B and twice to A.
    for (int round = 0; round < 3; ++round)
        for (const Kind& k : kinds) {
            auto t = c.insertNewObject<QVPayPalTransaction>();
            t->setTransactionID(QStringLiteral("T%1").arg(n));
            t->setValue(u"transactionType", k.type ? Value(k.type) : Value());
            t->setValue(u"parentTransactionID", k.parent ? Value(k.parent) : Value());
            if (k.receiver) {
                auto r = c.insertNewObject<QVPayPalReceiver>();
                r->setValue(u"receiver", strcmp(k.receiver, "~") ? Value(k.receiver) : Value());
                t->setReceiver(r);
            }
            if (k.suppressed > -2) {
                auto info = c.insertNewObject<QVAdditionalTransactionInfo>();
                info->setValue(u"isSuppressed", k.suppressed < 0 ? Value() : Value(k.suppressed == 1));
                t->setAdditionalInfo(info);
            }
            // As 14 is a multiple of 7, this leaves out the same two kinds in every round, those
            // at positions 3 and 10, which therefore have no account at all.
            if (n % 7 != 3)
                t->setAccount(accounts[n % 3 == 0 ? 1 : 0]);
            // Ties within a round's thirds; one row without a date.
            if (n != 5)
                t->setPaymentDate(Timestamp{qint64(1700000000 + (n % 5)) * 1000000});
            ++n;
        }
    ASSERT_TRUE(c.save());

    // Despite its name, this matches the transactions that stay in the list: those not marked as
    // suppressed and not internal by the rule of QVPayPalTransaction.
    const Predicate hidden = Predicate::andPredicate(
        {Predicate::fromFormat(u"additionalInfo.isSuppressed != TRUE").value(),
         Predicate::notPredicate(QVPayPalTransaction::onTheFlyIsInternalPredicate())});
    const Predicate ofAccountA =
        Predicate::andPredicate({Predicate::fromFormat(u"account.uniqueID IN %@", {Value(ValueList{Value("A")})}).value(), hidden});
    const std::vector<SortDescriptor> newestFirst = {{QStringLiteral("paymentDate"), false}};
    auto all = c.fetch(FetchRequest(QStringLiteral("QVPayPalTransaction")));
    ASSERT_TRUE(all);
    // The braces hold copies of the predicates, so p has a different address from hidden here. The
    // loop over the plans tells the two apart by address and for that reason keeps pointers.
    for (const Predicate& p : {hidden, ofAccountA}) {
        std::vector<std::shared_ptr<ManagedObject>> memory;
        for (auto& o : all.value())
            if (evaluatePredicate(p, *o))
                memory.push_back(o);
        // Newest first, then by ascending object ID. The dates fall on only five moments, so most
        // positions within the result are decided by the ID.
        std::stable_sort(memory.begin(), memory.end(), [](const auto& x, const auto& y) {
            if (int order = compareForSort(x->valueForKeyPath(u"paymentDate"), y->valueForKeyPath(u"paymentDate")))
                return order > 0;
            return x->objectID() < y->objectID();
        });
        std::vector<qint64> expected;
        for (auto& o : memory)
            expected.push_back(o->objectID());
        // Guards against a comparison that proves little: the rule has to keep at least 4
        // transactions and drop more than half, so at most 20 of the 42 may remain.
        ASSERT_GT(expected.size(), 3u);
        ASSERT_LT(expected.size(), all->size() / 2);
        auto ids = c.fetchObjectIDs(FetchRequest(QStringLiteral("QVPayPalTransaction"), p, newestFirst));
        ASSERT_TRUE(ids);
        EXPECT_EQ(ids.value(), expected) << p.toString().toStdString();
        auto objects = c.fetch(FetchRequest(QStringLiteral("QVPayPalTransaction"), p, newestFirst));
        ASSERT_TRUE(objects);
        std::vector<qint64> fetched;
        for (auto& o : objects.value())
            fetched.push_back(o->objectID());
        EXPECT_EQ(fetched, expected) << p.toString().toStdString();
    }

    // The entity of the program's own model is passed in, because the shorter planSteps always
    // takes Transaction from the test model.
    const EntityDescription& entity = *c.model().entity(u"QVPayPalTransaction");
    const std::pair<const Predicate*, const char*> plans[] = {
        {&hidden, "SCAN t0 USING COVERING INDEX QVPayPalTransaction_listByDate"},
        {&ofAccountA, "MERGE (UNION ALL)"},
    };
    for (const auto& [p, firstStep] : plans) {
        const QStringList steps = planSteps(path, entity, *p, QStringLiteral("t0.id"), 0);
        const std::string plan = steps.join(QStringLiteral(" | ")).toStdString();
        ASSERT_FALSE(steps.isEmpty());
        EXPECT_EQ(steps.front(), QString::fromLatin1(firstStep)) << plan;
        EXPECT_TRUE(steps.filter(QStringLiteral("LEFT-JOIN")).isEmpty()) << plan;
        // The index by date already yields the wanted order, so the plain list needs no sort. An
        // account's rows come merged from two searches and are sorted once, which is the single
        // B-tree allowed there.
        EXPECT_EQ(steps.filter(QStringLiteral("TEMP B-TREE")).size(), p == &hidden ? 0 : 1) << plan;
        if (p == &ofAccountA)
            EXPECT_EQ(steps.filter(QStringLiteral("SEARCH t0 USING COVERING INDEX QVPayPalTransaction_listByAccount (account=?)")).size(), 2)
                << plan;
    }
}
