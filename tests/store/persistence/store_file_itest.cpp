// Opening store files: a new file gets the schema and version, older versions migrate in one
// transaction, files that are not ours (not SQLite, newer, foreign) are refused untouched, and texts are
// stored as their UTF-8.
#include "store/persistence/PersistentStore.h"
#include "store/persistence/Sqlite.h"
#include "tests/support/store/TestModel.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace store;
using store::testing::testModel;

namespace {

// Raw bytes, so two calls around an action show whether the file changed at all. A file that
// cannot be opened records a test failure and gives an empty array, as a function returning a
// value cannot use ASSERT.
QByteArray contents(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Replaces whatever the file held. The QFile closes when the function returns, so the bytes are on
// disk before the caller reads them back.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Works below PersistentStore, so a file can have tables and a user_version that the store itself
// would not write.
void makeSqliteFile(const QString& path, const QString& sql)
{
    auto db = sqlite::Database::open(path, sqlite::Database::OpenMode::ReadWriteCreate);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db.value()->exec(sql)) << sql.toStdString();
}

} // namespace

TEST(StoreFile, ANewFileGetsTheSchemaVersionAndDeleteJournal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quorvel.data"));
    {
        // The inner block ends the store's life before the file is looked at by its path alone.
        auto s = PersistentStore::open(path, testModel(3));
        ASSERT_TRUE(s) << s.error().message.toStdString();
        auto mode = s.value()->database().prepare(QStringLiteral("PRAGMA journal_mode"));
        ASSERT_TRUE(mode);
        ASSERT_TRUE(mode->step().value());
        EXPECT_EQ(mode->columnText(0), QStringLiteral("delete"));
    }
    // The version comes from the model: testModel(3) went in above, so 3 must be read back.
    auto version = PersistentStore::schemaVersionOfFile(path);
    ASSERT_TRUE(version);
    EXPECT_EQ(version.value(), 3);
    // Reopening a current file changes nothing.
    const QByteArray before = contents(path);
    // The opened store is a temporary that is gone at the end of this statement, so the bytes are
    // compared after opening and closing.
    ASSERT_TRUE(PersistentStore::open(path, testModel(3)));
    EXPECT_EQ(contents(path), before);
}

TEST(StoreFile, FilesThatAreNotOursAreRefusedAndLeftUntouched)
{
    QTemporaryDir dir;
    // Each case makes one file and gives a part of the expected error. The loop opens with model
    // version 2, which makes 9 newer and 1 older without a migration; the foreign file never sets
    // user_version, which SQLite then reports as 0.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* expected;
    } cases[] = {
        {"text", [](const QString& p) { write(p, QByteArray("This is not a database, just text.\n").repeated(200)); },
         "is not a store"},
        {"xml", [](const QString& p) { write(p, "<?xml version=\"1.0\"?><database/>"); }, "is not a store"},
        {"newer",
         [](const QString& p) {
             // SQLite records WAL mode in the database file itself, so an open that switched the
             // journal mode before checking the version would show up as changed bytes.
             makeSqliteFile(p, QStringLiteral("CREATE TABLE x (a); PRAGMA user_version = 9; PRAGMA journal_mode = WAL"));
         },
         "newer version"},
        {"foreign", [](const QString& p) { makeSqliteFile(p, QStringLiteral("CREATE TABLE people (name TEXT)")); },
         "no store version"},
        {"unmigratable", [](const QString& p) { makeSqliteFile(p, QStringLiteral("CREATE TABLE x (a); PRAGMA user_version = 1")); },
         "no migration from version 1"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        c.make(path);
        // Taken after the case has made its file and before the store sees it.
        const QByteArray before = contents(path);
        auto opened = PersistentStore::open(path, testModel(2));
        ASSERT_FALSE(opened) << c.name;
        EXPECT_TRUE(opened.error().message.contains(QLatin1String(c.expected))) << c.name << ": "
                                                                                << opened.error().message.toStdString();
        EXPECT_TRUE(opened.error().message.contains(path)) << "names the file";
        EXPECT_EQ(contents(path), before) << c.name << " was changed";
        // A journal left here would mean that a write was begun on a file that should only have
        // been looked at.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal"))) << c.name;
    }
}

TEST(StoreFile, MigrationsRunInOrderInOneTransaction)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quorvel.data"));
    {
        auto v1 = PersistentStore::open(path, testModel(1));
        ASSERT_TRUE(v1);
        ASSERT_TRUE(v1.value()->database().exec(QStringLiteral("INSERT INTO \"Account\" (name) VALUES ('a')")));
    }
    QStringList ran;
    // Builds a migration from the given version that notes its run and appends its number to each
    // account name, so both the order and the number of runs can be read from the data. The list
    // is captured by reference and must outlive the open call.
    auto step = [&](int from, bool ok) {
        return MigrationStep{from, [&ran, from, ok](sqlite::Database& db) -> Result<void> {
                                 ran << QString::number(from);
                                 if (auto r = db.exec(QStringLiteral("UPDATE \"Account\" SET name = name || '%1'").arg(from)); !r)
                                     return r;
                                 // Fails only after the UPDATE has run, so there is a real change
                                 // to roll back.
                                 if (!ok)
                                     return StoreError{QStringLiteral("step failed")};
                                 return {};
                             }};
    };
    // A failing step undoes the earlier ones and keeps the old version.
    const QByteArray before = contents(path);
    // The steps are passed in reverse; the list must still read 1, 2. Step 1 succeeds and step 2
    // fails, so by then the name has gone from a to a1 to a12, and all of that has to vanish.
    auto failed = PersistentStore::open(path, testModel(3), {step(2, false), step(1, true)});
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message.contains(QLatin1String("step failed")));
    EXPECT_EQ(ran, QStringList({"1", "2"}));
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(PersistentStore::schemaVersionOfFile(path).value(), 1);

    // Without this the list would still hold the two runs of the failed attempt.
    ran.clear();
    auto migrated = PersistentStore::open(path, testModel(3), {step(2, true), step(1, true)});
    ASSERT_TRUE(migrated) << migrated.error().message.toStdString();
    EXPECT_EQ(ran, QStringList({"1", "2"}));
    {
        auto name = migrated.value()->database().prepare(QStringLiteral("SELECT name FROM \"Account\""));
        ASSERT_TRUE(name->step().value());
        // a became a1, then a12. The wrong order would give a21, and a leftover from the failed
        // attempt would add more digits.
        EXPECT_EQ(name->columnText(0), QStringLiteral("a12"));
    }
    // Overwriting the result with an error lets go of the open store before the version is read
    // from the file.
    migrated = StoreError{};
    EXPECT_EQ(PersistentStore::schemaVersionOfFile(path).value(), 3);
}

TEST(StoreFile, TextsAreStoredAsTheirUtf8ThroughReusedStatements)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.sqlite"));
    auto opened = sqlite::Database::open(path, sqlite::Database::OpenMode::ReadWriteCreate);
    ASSERT_TRUE(opened);
    sqlite::Database& db = *opened.value();
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b TEXT)")));

    // Code that took the zero character for the end of the text would store only the first word.
    const QString nul = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    // Covers one to four byte sequences, the empty text, a zero character inside, a long text and
    // surrogates without a partner. The literal is split before "cher" because c is a hex digit
    // and would be read as part of the escape.
    const QList<QString> texts{QStringLiteral("plain ASCII"),
                               QStringLiteral(""),
                               QString::fromUtf8("Zahlung f\xc3\xbcr B\xc3\xbc" "cher \xe2\x82\xac 12,50"),
                               QString::fromUtf8("\xe6\x94\xaf\xe4\xbb\x98 \xf0\x9f\x98\x80 \xf0\x9d\x84\x9e"),
                               nul,
                               QString(100000, QLatin1Char('x')) + QString::fromUtf8("\xc3\xa9"),
                               // Broken UTF-16 is stored as toUtf8 writes it.
                               QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
                               QStringLiteral("end") + QChar(0xD83D)};
    // One cached statement for every row: each reset lets go of the texts bound before.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto st = db.cached(QStringLiteral("INSERT INTO t (id, a, b) VALUES (?, ?, ?)"));
        ASSERT_TRUE(st);
        // Placeholders count from 1, while the columns read below count from 0.
        st.value()->bindInt(1, i);
        // Both columns get the same text by different calls, so a shows what bind stored and b
        // what bindKept stored.
        st.value()->bind(2, Value(texts[i]));
        st.value()->bindKept(3, Value(texts[i]));
        ASSERT_TRUE(st.value()->run());
    }

    // hex shows the stored bytes without any decoding, so a wrong encoding cannot be hidden by a
    // matching error on reading.
    auto read = db.prepare(QStringLiteral("SELECT id, typeof(a), hex(a), hex(b), a, b FROM t ORDER BY id"));
    ASSERT_TRUE(read);
    for (const QString& text : texts) {
        auto row = read->step();
        // The first half rules out an error, the second the end of the rows.
        ASSERT_TRUE(row && row.value());
        // The id is the index in the list of texts, so a failure names the text it belongs to.
        SCOPED_TRACE(read->columnInt(0));
        EXPECT_EQ(read->columnText(1), QStringLiteral("text"));
        const QString hex = QString::fromLatin1(text.toUtf8().toHex().toUpper());
        EXPECT_EQ(read->columnText(2), hex);
        EXPECT_EQ(read->columnText(3), hex);
        // Not compared with the original text: a lone surrogate is replaced when encoded and so
        // cannot come back as it was.
        const QString readBack = QString::fromUtf8(text.toUtf8());
        EXPECT_EQ(read->columnText(4), readBack);
        EXPECT_EQ(read->columnText(5), readBack);
    }
    // One step past the last row must succeed and report no row, which also shows that no extra
    // rows were stored.
    auto end = read->step();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end.value());
}
