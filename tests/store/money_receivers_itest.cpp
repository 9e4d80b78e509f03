// The money-receiver list rebuilt from a store file: read by query it equals the list built from the
// payer and receiver objects, awkward records included; unsaved changes are seen as well.
#include "store/entities/QVPayPalPayer.h"
#include "store/entities/QVPayPalReceiver.h"
#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QuorvelModel.h"
#include "store/moneyreceivers/MoneyReceiversFile.h"
#include "store/moneyreceivers/QVMoneyReceiverList.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/Sqlite.h"
#include "tests/support/store/GeneratedStore.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <optional>

namespace {

QStringList described(const QList<QVMoneyReceiver>& receivers)
{
    QStringList out;
    for (const QVMoneyReceiver& r : receivers)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(r.type())
                   .arg(r.objectID())
                   .arg(r.entityName(), r.name(), r.email(), r.displayName());
    return out;
}

struct Rebuilt {
    QStringList byQuery;
    QStringList fromObjects;
};

Rebuilt rebuild(store::ManagedObjectContext& context)
{
    QVMoneyReceiverList byQuery(QString{});
    byQuery.renewAllMoneyReceivers(&context);
    QVMoneyReceiverList fromObjects(QString{});
    fromObjects.renewAllMoneyReceiversFromObjects(context);
    return {described(byQuery.allMoneyReceivers()), described(fromObjects.allMoneyReceivers())};
}

template <typename T>
std::shared_ptr<T> make(store::ManagedObjectContext& c)
{
    auto o = c.insertNewObject<T>();
    EXPECT_TRUE(o);
    return o;
}

} // namespace

TEST(MoneyReceiversFromTheStore, QueryEqualsTheObjectsOverAGeneratedStore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quorvel.data"));
    qv::testing::GeneratedStoreOptions options;
    options.transactions = 300;
    ASSERT_EQ(qv::testing::writeGeneratedStore(path, options), QString());

    auto opened = store::PersistentStore::open(path, qv::quorvelModel());
    ASSERT_TRUE(opened);
    {
        store::ManagedObjectContext context(opened.value());
        // Awkward payers and receivers: no name record, a name without a display name, no e-mail,
        // a text a payer already has, an empty receiver, a name link to a record that is gone.
        auto bare = make<QVPayPalPayer>(context);
        bare->setPayerEmail(QStringLiteral("bare@example.com"));
        auto unnamed = make<QVPayPalPayer>(context);
        unnamed->setPayerName(make<QVPayPalPayerName>(context));
        unnamed->setPayerEmail(QStringLiteral("unnamed@example.com"));
        auto nameOnly = make<QVPayPalPayer>(context);
        auto name = make<QVPayPalPayerName>(context);
        name->setDisplayName(QStringLiteral("Name Only"));
        nameOnly->setPayerName(name);
        make<QVPayPalReceiver>(context)->setReceiver(QStringLiteral("bare@example.com"));
        make<QVPayPalReceiver>(context);
        make<QVPayPalPayer>(context);
        auto orphaned = make<QVPayPalPayer>(context);
        auto gone = make<QVPayPalPayerName>(context);
        gone->setDisplayName(QStringLiteral("Gone"));
        orphaned->setPayerName(gone);
        orphaned->setPayerEmail(QStringLiteral("orphan@example.com"));
        ASSERT_TRUE(context.save());
    }
    // The name record removed behind the payer's back, as a damaged or older file may have it.
    {
        auto db = store::sqlite::Database::open(path, store::sqlite::Database::OpenMode::ReadWrite);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db.value()->exec(QStringLiteral("DELETE FROM \"QVPayPalPayerName\" WHERE \"displayName\" = 'Gone'")));
    }

    store::ManagedObjectContext context(opened.value());
    const Rebuilt saved = rebuild(context);
    EXPECT_GT(saved.byQuery.size(), 100);
    EXPECT_EQ(saved.byQuery, saved.fromObjects);
    const QStringList orphan = saved.byQuery.filter(QStringLiteral("orphan@example.com"));
    ASSERT_EQ(orphan.size(), 1);
    EXPECT_EQ(orphan.front().section(u'|', 3, 3), QString()) << "a link to a missing name reads as no name";
    // Hundreds of receivers with two addresses, one more and an empty one: each display text once.
    EXPECT_EQ(saved.byQuery.filter(QStringLiteral("|QVPayPalReceiver|")).size(), 3);
    // The payer and the receiver without any text: one record with the empty text, the payer's.
    const QStringList empty = saved.byQuery.filter(QRegularExpression(QStringLiteral("\\|$")));
    ASSERT_EQ(empty.size(), 1);
    EXPECT_TRUE(empty.front().contains(QStringLiteral("|QVPayPalPayer|")));

    // With changes not saved yet the list shows them too.
    auto newcomer = make<QVPayPalPayer>(context);
    newcomer->setPayerEmail(QStringLiteral("new@example.com"));
    const Rebuilt unsaved = rebuild(context);
    EXPECT_EQ(unsaved.byQuery, unsaved.fromObjects);
    EXPECT_EQ(unsaved.byQuery.filter(QStringLiteral("new@example.com")).size(), 1);
    ASSERT_TRUE(context.save());
    EXPECT_EQ(rebuild(context).byQuery, unsaved.byQuery);
}

// A file read only when the list is first needed gives what reading it at launch gives: its entries,
// then the receivers added since, each display text once; a damaged file is set aside and the list
// rebuilt from the store either way. Without a file, or with an empty one, the store's rows read on
// a thread give what the launch's rebuild gives.
TEST(MoneyReceiversFromTheFile, ReadLaterEqualsReadAtLaunch)
{
    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("Quorvel.data"));
    qv::testing::GeneratedStoreOptions options;
    options.transactions = 50;
    ASSERT_EQ(qv::testing::writeGeneratedStore(storePath, options), QString());
    auto opened = store::PersistentStore::open(storePath, qv::quorvelModel());
    ASSERT_TRUE(opened);
    store::ManagedObjectContext context(opened.value());
    const QString payer = QString::fromLatin1(QVPayPalPayer::entityName);
    auto payers = context.fetchObjectIDs(store::FetchRequest(payer));
    ASSERT_TRUE(payers);
    ASSERT_GE(payers.value().size(), 2u);

    const struct {
        const char* what;
        std::optional<QByteArray> file;
        bool damaged;
    } cases[] = {
        {"a list",
         qv::moneyreceivers::encode({{QStringLiteral("Ann Listed"), QStringLiteral("ann@example.com")},
                                     {QString(), QStringLiteral("bob@example.com")}}),
         false},
        {"a damaged file", QByteArray("{not a list"), true},
        {"no file", std::nullopt, false},
        {"an empty file", QByteArray(), false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++index;
        QStringList lists[2];
        QByteArray savedFiles[2];
        for (const bool later : {false, true}) {
            const QString path = dir.filePath(QStringLiteral("receivers-%1-%2.data").arg(index).arg(later));
            QString error;
            if (c.file)
                ASSERT_TRUE(qv::moneyreceivers::writeOwnerOnlyFileAtomically(path, *c.file, &error)) << error.toStdString();
            QVMoneyReceiverList list(path);
            if (later)
                list.loadMoneyReceiversWhenNeeded([&context] { return &context; });
            else
                list.loadMoneyReceivers(&context);
            // Two payers as a download adds them, the first twice.
            for (const qint64 id : {payers.value()[1], payers.value()[0], payers.value()[1]})
                list.addManagedObjectIDToMoneyReceivers(payer, id, context);
            lists[later] = described(list.allMoneyReceivers());
            ASSERT_TRUE(list.saveMoneyReceivers());
            QFile saved(path);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            savedFiles[later] = saved.readAll();
        }
        EXPECT_EQ(lists[true], lists[false]);
        EXPECT_GT(lists[true].size(), 2);
        EXPECT_EQ(savedFiles[true], savedFiles[false]);
        // Set aside, once at launch and once when read later.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("receivers-%1-*.damaged-*").arg(index)}).size(),
                  c.damaged ? 2 : 0);
    }
}

// The file's JSON is written by hand; it must read back entry for entry, awkward characters included,
// and be byte for byte what QJsonDocument writes, so files written before and after read alike.
TEST(MoneyReceiversFile, WrittenByHandReadsBackAndMatchesQtsJson)
{
    const QString awkward = QStringLiteral("N\u00e4me \"q\" \\ \b\f\n\r\t\u0001\u001f\u007f / \u20ac \U0001F600");
    QList<qv::moneyreceivers::Entry> many;
    for (int i = 0; i < 1000; ++i)
        many.append({QStringLiteral("Payer %1").arg(i), QStringLiteral("p%1@example.com").arg(i)});
    const struct {
        const char* what;
        QList<qv::moneyreceivers::Entry> entries;
    } cases[] = {
        {"no entries", {}},
        {"one without a name", {{QString(), QStringLiteral("bob@example.com")}}},
        {"awkward characters", {{awkward, awkward + QStringLiteral("@example.com")}}},
        {"many", many},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = qv::moneyreceivers::encode(c.entries);
        const auto decoded = qv::moneyreceivers::decode(bytes);
        ASSERT_TRUE(decoded.entries) << decoded.error.toStdString();
        EXPECT_EQ(*decoded.entries, c.entries);

        QJsonArray whole;
        for (const auto& entry : c.entries)
            whole.append(QJsonObject{{QStringLiteral("name"), entry.first}, {QStringLiteral("email"), entry.second}});
        const qsizetype bodyStart = bytes.indexOf('\n', bytes.indexOf('\n') + 1) + 1;
        EXPECT_EQ(bytes.mid(bodyStart), QJsonDocument(whole).toJson(QJsonDocument::Compact));
    }
}
