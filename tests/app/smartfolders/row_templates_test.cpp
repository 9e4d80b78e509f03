// The smart-folder editor's rows without a window: every row template writes the stored predicate
// form and reads it back unchanged, the stored form translates into a predicate the store fetches
// with the same result as the evaluator, and the account row lists accounts and deleted accounts.
#include "app/smartfolders/QVAccountPredicateEditorRowTemplate.h"
#include "app/smartfolders/QVPredicateRowTemplates.h"
#include "app/smartfolders/QVSmartFolderDraft.h"
#include "app/smartfolders/QVSmartFolderPredicateTranslator.h"

#include "store/entities/QVEntities.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/PersistentStore.h"
#include "store/predicate/PredicateEvaluator.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

using store::ComparisonOperator;
using store::Predicate;
using store::Timestamp;

namespace {

// The hour defaults to noon, well inside the day, so that samples without an hour stay clear of
// the day boundaries used by translated predicates.
Timestamp at(int y, int m, int d, int h = 12)
{
    return Timestamp{QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc()).toMSecsSinceEpoch() * 1000};
}

// A row for every left expression, operator and a value of each template.
QList<QVPredicateRow> sampleRows(const QVPredicateRowTemplates& templates)
{
    QList<QVPredicateRow> rows;
    for (const QVPredicateRowTemplate& t : templates.templates()) {
        for (const QVRowItem& left : t.leftExpressions) {
            for (ComparisonOperator op : t.operators) {
                QList<store::Value> values;
                // The values depend only on the kind of value a template edits, so a new template
                // of a known kind is covered without a change here. A new kind needs its own case,
                // or it produces no rows.
                switch (t.valueKind) {
                case QVRowValueKind::Number:
                    values = {0.0, 12.5, 100.0};
                    break;
                case QVRowValueKind::Integer:
                    // The year template needs a year that some sample transactions fall in; the
                    // other whole-number templates get 30. Zero is added for both as an edge
                    // value.
                    values = {t.identifier == QStringLiteral("year") ? qint64(2024) : qint64(30), qint64(0)};
                    break;
                case QVRowValueKind::Date:
                    // Midnight, because a date row stands for a whole day.
                    values = {at(2024, 3, 1, 0)};
                    break;
                case QVRowValueKind::Text:
                    // The second text holds quotes, a non-ASCII letter and markup characters,
                    // which must survive being written into the stored text and parsed again.
                    values = {QStringLiteral("example"), QStringLiteral("Zoë \"quoted\" ]]> <b>&")};
                    break;
                case QVRowValueKind::Choice:
                case QVRowValueKind::Period:
                    for (const QVRowItem& choice : t.choices)
                        values.append(choice.value);
                    break;
                }
                for (const store::Value& value : values) {
                    QVPredicateRow row;
                    row.templateIdentifier = t.identifier;
                    // For a period the chosen item is itself the key path, such as today, and the
                    // row's value is simply true. For the other kinds the left expression supplies
                    // the key path and the value is the sample.
                    row.keyPath = t.valueKind == QVRowValueKind::Period ? value.toString() : left.value;
                    row.op = op;
                    row.value = t.valueKind == QVRowValueKind::Period ? store::Value(true) : value;
                    row.options = t.options;
                    rows.append(row);
                }
            }
        }
    }
    return rows;
}

// The default templates plus an account template with three choices: a named account, one without
// a name, and "GONE", which occurs only in the predicate and so stands for a deleted account.
QVPredicateRowTemplates templatesWithAccounts()
{
    QVPredicateRowTemplates templates;
    const auto account = QVAccountPredicateEditorRowTemplate::templateWithAccounts(
        QList<std::pair<QString, QString>>{{QStringLiteral("ACC-1"), QStringLiteral("Shop")},
                                           {QStringLiteral("ACC-2"), QString()}},
        Predicate::parse(QStringLiteral("account.uniqueID == \"GONE\"")).value());
    EXPECT_TRUE(account);
    // The position is worked out from the number of templates before the insertion; the round-trip
    // test expects it to be index 2.
    templates.insertTemplate(*account, QVAccountPredicateEditorRowTemplate::insertionPosition(templates.templates().size()));
    return templates;
}

} // namespace

TEST(PredicateRowTemplates, EveryRowRoundTripsThroughTheStoredForm)
{
    const QVPredicateRowTemplates templates = templatesWithAccounts();
    ASSERT_EQ(templates.templates().at(2).identifier, QVAccountPredicateEditorRowTemplate::kIdentifier);
    const QList<QVPredicateRow> rows = sampleRows(templates);
    // Collects the templates that were exercised, because one without sample rows would otherwise
    // pass the loop unnoticed.
    QSet<QString> seen;
    for (const QVPredicateRow& row : rows) {
        seen.insert(row.templateIdentifier);
        // The round trip goes through text, not just through Predicate objects, so quoting and
        // number formatting are tested along with the row conversion.
        const QString stored = templates.predicateForRow(row).toString();
        SCOPED_TRACE(stored.toStdString());
        const auto parsed = Predicate::parse(stored);
        ASSERT_TRUE(parsed);
        const QVPredicateRow back = templates.rowForPredicate(parsed.value());
        // A kept row carries its condition along unread, so this makes sure that a template really
        // recognised the predicate.
        EXPECT_FALSE(back.isKept());
        EXPECT_TRUE(back == row);
    }
    EXPECT_EQ(seen.size(), templates.templates().size()) << "every template has rows";

    // All rows of a folder at once, with "all" and with "any".
    for (bool matchAll : {true, false}) {
        // Puts the rows of all templates into one compound. Lists compare element by element, so
        // the order of the rows must survive as well as their content, and the all/any choice must
        // be recovered from the parsed predicate.
        const QVPredicateRows all{matchAll, rows};
        const auto parsed = Predicate::parse(templates.predicateForRows(all).toString());
        ASSERT_TRUE(parsed);
        const QVPredicateRows back = templates.rowsForPredicate(parsed.value());
        EXPECT_EQ(back.matchAll, matchAll);
        EXPECT_TRUE(back.rows == rows);
    }
}

TEST(PredicateRowTemplates, ConditionsNoTemplateReadsAreKeptAsTheyAre)
{
    const QVPredicateRowTemplates templates;
    // No predicate and an always-true one both mean that there is no condition, so the editor
    // starts without rows.
    EXPECT_TRUE(templates.rowsForPredicate(std::nullopt).rows.isEmpty());
    EXPECT_TRUE(templates.rowsForPredicate(Predicate::truePredicate()).rows.isEmpty());
    // Only the first of the seven parts fits a template. The others are, in order, a negation, a
    // nested AND, a constant on the left, an ANY modifier, an unknown key path, and a text value
    // where a number belongs.
    const QString stored = QStringLiteral(
        "ageInDays <= 7 OR NOT (grossAmount.amount > 5) OR (subject CONTAINS \"a\" AND subject CONTAINS \"b\") "
        "OR 5 < feeAmount.amount OR ANY payer.payerEmail == \"x\" OR custom == \"y\" OR grossAmount.amount > \"text\"");
    const Predicate predicate = Predicate::parse(stored).value();
    const QVPredicateRows rows = templates.rowsForPredicate(predicate);
    // Fatal on a mismatch, because the checks below index rows 0 to 6.
    ASSERT_EQ(rows.rows.size(), 7);
    EXPECT_FALSE(rows.matchAll);
    EXPECT_EQ(rows.rows[0].templateIdentifier, QStringLiteral("age"));
    for (int i = 1; i < 7; ++i)
        EXPECT_TRUE(rows.rows[i].isKept()) << i;
    // Writing the rows back gives the original text, so opening and saving a folder in the editor
    // does not alter conditions it cannot show.
    EXPECT_EQ(templates.predicateForRows(rows).toString(), predicate.toString());

    // The built-in folders' predicates are single rows.
    const QVPredicateRows builtin = templates.rowsForPredicate(Predicate::parse(QStringLiteral("ageInDays <= 14")).value());
    // A lone comparison has no surrounding AND or OR, yet must still be read as a list of one row.
    ASSERT_EQ(builtin.rows.size(), 1);
    EXPECT_EQ(builtin.rows[0].keyPath, QStringLiteral("ageInDays"));
    EXPECT_EQ(builtin.rows[0].value.toInt(), 14);
}

TEST(AccountRowTemplate, ListsAccountsThenDeletedOnesAndFindsIDsInPredicates)
{
    // IDs are to be found at any depth, under NOT and with "not equal" too. The number 5 is not a
    // text ID, and "A2" belongs to another key path, so neither may appear. The result keeps the
    // order of occurrence: A, GONE, B.
    const auto predicate = Predicate::parse(QStringLiteral(
        "account.uniqueID == \"A\" OR (NOT account.uniqueID != \"GONE\" AND account.uniqueID == \"B\") "
        "OR account.uniqueID == 5 OR payer.payerEmail == \"A2\""));
    ASSERT_TRUE(predicate);
    EXPECT_EQ(QVAccountPredicateEditorRowTemplate::accountUniqueIDsInPredicate(predicate.value()),
              (QStringList{QStringLiteral("A"), QStringLiteral("GONE"), QStringLiteral("B")}));

    // The list tests three rules: an entry without an ID is dropped, an entry without a name shows
    // its ID as title, and the first of two entries with the same ID wins, so A stays "Shop". GONE
    // is in the predicate but not in the list, so it comes last as a deleted account.
    const auto t = QVAccountPredicateEditorRowTemplate::templateWithAccounts(
        QList<std::pair<QString, QString>>{{QStringLiteral("A"), QStringLiteral("Shop")},
                                           {QString(), QStringLiteral("no ID")},
                                           {QStringLiteral("B"), QString()},
                                           {QStringLiteral("A"), QStringLiteral("again")}},
        predicate.value());
    ASSERT_TRUE(t);
    QStringList titles;
    for (const QVRowItem& choice : t->choices)
        titles << choice.value + QLatin1Char('=') + choice.title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("A=Shop"), QStringLiteral("B=B"), QStringLiteral("GONE=Deleted Account")}));
    EXPECT_EQ(t->leftExpressions.front().title, QStringLiteral("Account"));
    EXPECT_EQ(t->titleForOperator(ComparisonOperator::Equal), QStringLiteral("is"));
    EXPECT_EQ(t->titleForOperator(ComparisonOperator::NotEqual), QStringLiteral("is not"));

    // With neither accounts nor IDs in the predicate there is nothing to choose from, so no
    // template is returned and callers have to check before using the result.
    EXPECT_FALSE(QVAccountPredicateEditorRowTemplate::templateWithAccounts(QList<std::pair<QString, QString>>{}, std::nullopt));
    EXPECT_FALSE(QVAccountPredicateEditorRowTemplate::templateWithAccounts(
        QList<std::pair<QString, QString>>{}, Predicate::parse(QStringLiteral("ageInDays < 3")).value()));
    // The position is capped by the number of templates: with one template the row goes to the
    // end, with ten it goes to index 2.
    EXPECT_EQ(QVAccountPredicateEditorRowTemplate::insertionPosition(1), 1);
    EXPECT_EQ(QVAccountPredicateEditorRowTemplate::insertionPosition(10), 2);
}

// Gives each test an empty store in its own temporary directory, with the real entity model. The
// helpers only insert objects into the context; saving is up to the test.
class RowTemplatesOverAStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = store::PersistentStore::open(dir.filePath(QStringLiteral("Quorvel.data")), qv::quorvelModel());
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // context.
        ASSERT_TRUE(opened) << opened.error().message.toStdString();
        context = std::make_unique<store::ManagedObjectContext>(opened.value());
    }

    // Returns a new amount object for each call, so the gross, net and fee amounts of a
    // transaction are never shared.
    std::shared_ptr<QVPayPalCurrencyAmount> amount(double value)
    {
        auto a = context->insertNewObject<QVPayPalCurrencyAmount>();
        a->setAmount(value);
        a->setCurrencyID(QStringLiteral("EUR"));
        return a;
    }

    // Inserts a transaction with the related objects that the templates' key paths lead through.
    // Net and fee are derived from gross: 100 gives 97 and -3, while -12.5 gives -12.125 and
    // 0.375. Both signs therefore occur, which matters because amounts are compared by absolute
    // value.
    void addTransaction(const QString& id, Timestamp date, double gross, const QString& email, const QString& type,
                        const QString& status, const std::shared_ptr<QVPayPalAccount>& account, bool auction = false)
    {
        auto t = context->insertNewObject<QVPayPalTransaction>();
        t->setTransactionID(id);
        t->setPaymentDate(date);
        t->setGrossAmount(amount(gross));
        t->setNetAmount(amount(gross * 0.97));
        t->setFeeAmount(amount(gross * -0.03));
        t->setTransactionType(type);
        t->setPaymentStatus(status);
        t->setSubject(QStringLiteral("Order ") + id);
        t->setAccount(account);
        auto payer = context->insertNewObject<QVPayPalPayer>();
        payer->setPayerEmail(email);
        auto name = context->insertNewObject<QVPayPalPayerName>();
        name->setDisplayName(email.section(QLatin1Char('@'), 0, 0));
        payer->setPayerName(name);
        auto address = context->insertNewObject<QVPayPalAddress>();
        // The remaining address fields stay unset, so conditions spread over all five fields also
        // meet missing values.
        address->setStreet1(QStringLiteral("12 Example Street"));
        // T2 alone gets the accented city, which the accent-insensitive search below relies on.
        address->setCityName(id == QStringLiteral("T2") ? QStringLiteral("Zürich") : QStringLiteral("Berlin"));
        payer->setAddress(address);
        t->setPayer(payer);
        // Without an auction the whole item info stays unset, so the nil branches of the
        // translated trading platform condition have data to act on.
        if (auction) {
            auto info = context->insertNewObject<QVPayPalPaymentItemInfo>();
            auto auctionInfo = context->insertNewObject<QVPayPalAuctionInfo>();
            auctionInfo->setBuyerID(QStringLiteral("buyer1"));
            info->setAuctionInfo(auctionInfo);
            t->setPaymentItemInfo(info);
        }
    }

    // Declared before context, so it is destroyed after it: members go in reverse order, and the
    // context is released before the directory is deleted.
    QTemporaryDir dir;
    std::unique_ptr<store::ManagedObjectContext> context;
};

TEST_F(RowTemplatesOverAStore, TranslatedRowsFetchWhatTheEvaluatorSelects)
{
    auto shop = context->insertNewObject<QVPayPalAccount>();
    shop->setUniqueID(QStringLiteral("ACC-1"));
    shop->setName(QStringLiteral("Shop"));
    auto other = context->insertNewObject<QVPayPalAccount>();
    other->setUniqueID(QStringLiteral("ACC-2"));
    // The sample dates are chosen around this moment: T1 is from the same day, T2 from the day
    // before, T3 from earlier in the month, T4 from the previous year and T5 from the year before
    // that. Periods and ages thus separate them.
    const Timestamp now = at(2024, 3, 14, 15);
    addTransaction(QStringLiteral("T1"), at(2024, 3, 14, 9), 100.0, QStringLiteral("ann@example.com"),
                   QStringLiteral("web-accept"), QStringLiteral("Completed"), shop);
    addTransaction(QStringLiteral("T2"), at(2024, 3, 13), -12.5, QStringLiteral("zoe@example.org"),
                   QStringLiteral("send-money"), QStringLiteral("Pending"), other, true);
    addTransaction(QStringLiteral("T3"), at(2024, 3, 1, 6), 250.0, QStringLiteral("bob@example.com"),
                   QStringLiteral("cart"), QStringLiteral("Refunded"), shop);
    addTransaction(QStringLiteral("T4"), at(2023, 11, 20), 0.0, QStringLiteral("shop@example.net"),
                   QStringLiteral("masspay"), QStringLiteral("Partially-Refunded"), other);
    addTransaction(QStringLiteral("T5"), at(2022, 1, 5), 30.0, QStringLiteral("example@example.com"),
                   QStringLiteral("express-checkout"), QStringLiteral("Completed"), shop);
    // Saved before any fetch, so that the predicates are run against stored rows.
    ASSERT_TRUE(context->save());

    const QVPredicateRowTemplates templates = templatesWithAccounts();
    const QVSmartFolderPredicateTranslator translator(now, QTimeZone::utc(), Qt::Monday);
    const auto everything = context->fetch<QVPayPalTransaction>(store::FetchRequest(QStringLiteral("QVPayPalTransaction")));
    ASSERT_TRUE(everything);
    // The evaluator works on this list, so an incomplete one would make the comparison below
    // meaningless.
    ASSERT_EQ(everything.value().size(), 5u);
    // Counts the rows that select some transactions but not all five. Two implementations that
    // both return nothing, or both return everything, would agree without proving much.
    int rowsSelectingSome = 0;
    for (const QVPredicateRow& row : sampleRows(templates)) {
        const Predicate stored = Predicate::parse(templates.predicateForRow(row).toString()).value();
        const Predicate translated = translator.migratedSmartFolderPredicateForPredicate(stored);
        SCOPED_TRACE(stored.toString().toStdString() + " -> " + translated.toString().toStdString());
        // Checks the key paths and types against the entity first, so a bad translation is
        // reported as such and not as a failed fetch.
        ASSERT_TRUE(store::validatePredicate(translated, *qv::quorvelModel()->entity(u"QVPayPalTransaction")));
        auto fetched = context->fetch<QVPayPalTransaction>(store::FetchRequest(QStringLiteral("QVPayPalTransaction"), translated));
        ASSERT_TRUE(fetched) << fetched.error().message.toStdString();
        QSet<QString> byStore, byEvaluator;
        for (const auto& t : fetched.value())
            byStore.insert(t->transactionID());
        // The same predicate is applied in memory to every transaction. The IDs go into sets
        // because the fetch above asks for no sort order.
        for (const auto& t : everything.value())
            if (store::evaluatePredicate(translated, *t))
                byEvaluator.insert(t->transactionID());
        EXPECT_EQ(byStore, byEvaluator);
        // The condition adds 1 or 0: a result of one to four transactions counts.
        rowsSelectingSome += !byStore.isEmpty() && byStore.size() < 5;
    }
    EXPECT_GT(rowsSelectingSome, 50);

    // A few folders by hand.
    const auto ids = [&](const QString& stored) {
        const Predicate translated = translator.migratedSmartFolderPredicateForPredicate(Predicate::parse(stored).value());
        const auto fetched = context->fetch<QVPayPalTransaction>(store::FetchRequest(
            QStringLiteral("QVPayPalTransaction"), translated, {{QStringLiteral("transactionID"), true}}));
        QStringList list;
        if (fetched)
            for (const auto& t : fetched.value())
                list << t->transactionID();
        return list.join(QLatin1Char(' '));
    };
    // T2 is included with -12.5, whose absolute value exceeds 12; only T4 with 0 is left out.
    EXPECT_EQ(ids(QStringLiteral("grossAmount.amount > 12")), QStringLiteral("T1 T2 T3 T5"));
    EXPECT_EQ(ids(QStringLiteral("account.uniqueID == \"ACC-1\" AND today == YES")), QStringLiteral("T1"));
    // The [cd] options ignore case and accents, so "zurich" finds "Zürich".
    EXPECT_EQ(ids(QStringLiteral("addressForSmartFolder CONTAINS[cd] \"zurich\"")), QStringLiteral("T2"));
    // The compared text plays no part in the result: "equal" asks for a buyer ID that is present
    // and not empty, which only T2 has.
    EXPECT_EQ(ids(QStringLiteral("paymentItemInfo.tradingPlatform == \"auction\"")), QStringLiteral("T2"));
    // T2, T3 and T4 are not completed, and the year then removes T4, which is from 2023.
    EXPECT_EQ(ids(QStringLiteral("statusForSmartFolder != \"Completed\" AND year == 2024")), QStringLiteral("T2 T3"));
    // The date given is midnight but covers the whole day, so T3 at 06:00 matches.
    EXPECT_EQ(ids(QStringLiteral("paymentDate == DATE(\"2024-03-01T00:00:00.000000Z\")")), QStringLiteral("T3"));
}

TEST_F(RowTemplatesOverAStore, DraftsNameNewFoldersAndDiscardOrKeepThem)
{
    EXPECT_EQ(QVSmartFolderDraft::freeUntitledName(*context), QStringLiteral("Untitled Smart Folder"));
    // With the plain name and number 2 both taken, the next free name must be number 3. The
    // folders are not saved yet, so pending ones have to be counted too.
    for (const char* name : {"Untitled Smart Folder", "Untitled Smart Folder 2"}) {
        auto folder = context->insertNewObject<QVSmartFolder>();
        folder->setName(QString::fromLatin1(name));
        folder->setUniqueID(QString::fromLatin1(name));
    }
    EXPECT_EQ(QVSmartFolderDraft::freeUntitledName(*context), QStringLiteral("Untitled Smart Folder 3"));

    {
        // No folder has this ID, so the draft creates one under the free name. The inner block
        // ends the draft's life before the store is checked.
        QVSmartFolderDraft draft(QStringLiteral("NEW-1"), *context);
        EXPECT_TRUE(draft.isNewSmartGroup());
        EXPECT_EQ(draft.smartFolder()->name(), QStringLiteral("Untitled Smart Folder 3"));
        draft.finish(false, QStringLiteral("ignored"), std::nullopt);
    }
    ASSERT_TRUE(context->save());
    // Looked up after a save, to show that the discarded folder did not reach the store.
    EXPECT_FALSE(QVSmartFolder::existingSmartFolderWithUniqueID(QStringLiteral("NEW-1"), *context).value());

    auto existing = context->insertNewObject<QVSmartFolder>();
    existing->setUniqueID(QStringLiteral("OLD"));
    existing->setName(QStringLiteral("Big payments"));
    existing->setPredicate(Predicate::parse(QStringLiteral("grossAmount.amount > 100")).value());
    {
        QVSmartFolderDraft draft(QStringLiteral("OLD"), *context);
        EXPECT_FALSE(draft.isNewSmartGroup());
        // Cancelling must leave an existing folder in place with its old name and predicate; the
        // values passed here differ from both, so any write would be noticed.
        draft.finish(false, QStringLiteral("Changed"), Predicate::falsePredicate());
    }
    EXPECT_EQ(existing->name(), QStringLiteral("Big payments"));
    EXPECT_EQ(existing->predicate()->toString(), QStringLiteral("grossAmount.amount > 100"));
    {
        QVSmartFolderDraft draft(QStringLiteral("OLD"), *context);
        // Accepting writes the name and the predicate together into the same folder object, which
        // is why the existing pointer shows the new values below.
        draft.finish(true, QStringLiteral("Huge payments"), Predicate::parse(QStringLiteral("grossAmount.amount > 1000")).value());
    }
    ASSERT_TRUE(context->save());
    EXPECT_EQ(existing->name(), QStringLiteral("Huge payments"));
    EXPECT_EQ(existing->predicate()->toString(), QStringLiteral("grossAmount.amount > 1000"));
}
