#include "store/persistence/PersistentStore.h"

#include "store/persistence/Sqlite.h"

#include "platform/Log.h"
#include "platform/PrivateFiles.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <sqlite3.h>

namespace store {

using sqlite::quoteIdentifier;

static QString columnType(AttributeType t)
{
    switch (t) {
    case AttributeType::String: return QStringLiteral("TEXT");
    case AttributeType::Int64:
    case AttributeType::Bool:
    case AttributeType::Date: return QStringLiteral("INTEGER");
    // No declared type: a REAL column writes integral values as integers, which turns -0.0 into 0.
    case AttributeType::Double: return QString();
    case AttributeType::Binary: return QStringLiteral("BLOB");
    }
    return QString();
}

namespace {

struct SchemaIndex {
    QString name;
    QString sql;
};

// The entity's indexes: one per indexed attribute and per to-one link, then the compound ones.
std::vector<SchemaIndex> indexesOf(const EntityDescription& e)
{
    std::vector<SchemaIndex> out;
    auto add = [&](const QString& name, const QString& columns) {
        const QString indexName = e.name() + QLatin1Char('_') + name;
        out.push_back({indexName, QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                      .arg(quoteIdentifier(indexName), quoteIdentifier(e.name()), columns)});
    };
    for (const AttributeDescription& a : e.attributes())
        if (a.options.indexed)
            add(a.name, quoteIdentifier(a.name));
    for (const RelationshipDescription* r : e.toOneRelationships())
        add(r->name, quoteIdentifier(r->name));
    for (const IndexDescription& index : e.indexes()) {
        QStringList columns;
        for (const IndexColumn& c : index.columns)
            columns << quoteIdentifier(c.name) + (c.descending ? QStringLiteral(" DESC") : QString());
        add(index.name, columns.join(QStringLiteral(", ")));
    }
    return out;
}

} // namespace

QStringList PersistentStore::schemaStatements(const Model& model)
{
    QStringList out;
    for (const auto& ep : model.entities()) {
        const EntityDescription& e = *ep;
        QStringList columns{QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")};
        for (const AttributeDescription& a : e.attributes())
            columns << (quoteIdentifier(a.name) + QLatin1Char(' ') + columnType(a.type)).trimmed();
        for (const RelationshipDescription* r : e.toOneRelationships())
            columns << quoteIdentifier(r->name) + QStringLiteral(" INTEGER");
        out << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(e.name()), columns.join(QStringLiteral(", ")));
        for (const SchemaIndex& index : indexesOf(e))
            out << index.sql;
        for (const RelationshipDescription* r : e.toManyRelationships()) {
            if (r->storedInDestination())
                continue;
            QString link = r->linkTableName();
            out << QStringLiteral("CREATE TABLE %1 (owner INTEGER NOT NULL, target INTEGER NOT NULL)").arg(quoteIdentifier(link));
            out << QStringLiteral("CREATE INDEX %1 ON %2 (owner)").arg(quoteIdentifier(link + QStringLiteral("_owner")), quoteIdentifier(link));
            out << QStringLiteral("CREATE INDEX %1 ON %2 (target)").arg(quoteIdentifier(link + QStringLiteral("_target")), quoteIdentifier(link));
        }
    }
    return out;
}

// A file of the current version written before an index was added to the model gets it now. The
// index only speeds reads up: where it cannot be made (a read-only file, a full disk), the store
// works without it and the next open tries again.
// The CREATE statements of the model's indexes the file lacks; empty when it cannot be read.
static QStringList missingIndexes(sqlite::Database& db, const Model& model)
{
    auto existing = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    if (!existing)
        return {};
    QSet<QString> names;
    if (!existing->forEachRow([&] { names.insert(existing->columnText(0)); }))
        return {};
    QStringList missing;
    for (const auto& e : model.entities())
        for (const SchemaIndex& index : indexesOf(*e))
            if (!names.contains(index.name))
                missing << index.sql;
    return missing;
}

static void addIndexes(sqlite::Database& db, const QStringList& missing, const QString& path)
{
    if (missing.isEmpty())
        return;
    // The rows are sorted for each index: a larger cache while it is made keeps that in memory.
    auto cacheSize = db.queryInt(QStringLiteral("PRAGMA cache_size"));
    (void)db.exec(QStringLiteral("PRAGMA cache_size = -131072"));
    sqlite::Transaction t(db);
    Result<void> r = t.began();
    for (const QString& sql : missing)
        if (r)
            r = db.exec(sql);
    if (r)
        r = t.commit();
    (void)db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize ? cacheSize.value() : -2000));
    if (!r)
        platform::logError(QStringLiteral("The store %1 stays without a new index: %2").arg(path, r.error().message));
}

static StoreError notAStore(const QString& path, const QString& why)
{
    return StoreError{QStringLiteral("The file \"%1\" is not a store that this program can open: %2").arg(path, why),
                      SQLITE_NOTADB};
}

static StoreError inUse(const QString& path)
{
    return StoreError{QStringLiteral("The store \"%1\" is in use by another program. Quit that program and try again.")
                          .arg(path),
                      SQLITE_BUSY};
}

// What SQLite found goes to the log; the user learns that the file is damaged and where it is.
static StoreError damaged(const QString& path, const QString& why)
{
    platform::logError(QStringLiteral("The store %1 is damaged: %2").arg(path, QString(why).replace(QLatin1Char('\n'), QLatin1String("; "))));
    return StoreError{QStringLiteral("The store \"%1\" is damaged and cannot be opened. It was left unchanged.").arg(path),
                      SQLITE_CORRUPT};
}

// What an error while reading a file at open time means for the user.
static StoreError openError(const QString& path, const StoreError& e)
{
    switch (e.sqliteCode) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return inUse(path);
    case SQLITE_CORRUPT: return damaged(path, e.message);
    default: return notAStore(path, e.message);
    }
}

// Reads the version and checks that the file is a SQLite database, without writing.
static Result<std::pair<int, qint64>> readVersionAndTableCount(sqlite::Database& db, const QString& path)
{
    auto tables = db.queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"));
    if (!tables)
        return openError(path, tables.error());
    auto version = db.queryInt(QStringLiteral("PRAGMA user_version"));
    if (!version)
        return openError(path, version.error());
    return std::pair(int(version.value()), tables.value());
}

// Reads every page once, so a file whose header is intact but whose other pages are not is found
// before anything is written to it.
Result<void> PersistentStore::checkPages(sqlite::Database& db, const QString& path)
{
    auto check = db.prepare(QStringLiteral("PRAGMA quick_check(3)"));
    if (!check)
        return openError(path, check.error());
    QStringList problems;
    for (;;) {
        auto row = check->step();
        if (!row)
            return openError(path, row.error());
        if (!row.value())
            break;
        problems << check->columnText(0);
    }
    if (problems == QStringList{QStringLiteral("ok")})
        return {};
    return damaged(path, problems.join(QStringLiteral("; ")));
}

namespace {

// Removes a store file this open created when the open fails (a full disk must not leave an empty
// or half-written store behind).
class CreatedFileGuard {
public:
    explicit CreatedFileGuard(const QString& path, bool created) : path_(path), armed_(created) {}
    ~CreatedFileGuard()
    {
        if (!armed_)
            return;
        db_.reset();
        QFile::remove(path_ + QStringLiteral("-journal"));
        QFile::remove(path_);
    }
    std::unique_ptr<sqlite::Database>& db() { return db_; }
    void keep() { armed_ = false; }

private:
    QString path_;
    bool armed_;
    std::unique_ptr<sqlite::Database> db_;
};

} // namespace

// A lock another program holds shows first when writing starts.
static StoreError lockedByAnother(const QString& path, const StoreError& e)
{
    return e.sqliteCode == SQLITE_BUSY || e.sqliteCode == SQLITE_LOCKED ? inUse(path) : e;
}

// The journal mode is kept in the file only for WAL; reading it changes nothing.
static bool isInRollbackJournalMode(sqlite::Database& db)
{
    auto mode = db.prepare(QStringLiteral("PRAGMA journal_mode"));
    if (!mode)
        return false;
    auto row = mode->step();
    return row && row.value() && mode->columnText(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
}

// The file owner-only, one file without a lasting journal, every commit synced.
static Result<void> prepareForWrites(sqlite::Database& db, const QString& path, bool exists)
{
    if (QString error; exists && !platform::narrowFileToPrivate(path, &error))
        platform::logError(error); // the store still works; the next open tries again
    if (auto r = db.exec(QStringLiteral("PRAGMA journal_mode = DELETE")); !r)
        return lockedByAnother(path, r.error());
    if (auto r = db.exec(QStringLiteral("PRAGMA synchronous = FULL")); !r)
        return lockedByAnother(path, r.error());
    return {};
}

Result<int> PersistentStore::schemaVersionOfFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return StoreError{QStringLiteral("The store file \"%1\" does not exist.").arg(path)};
    auto db = sqlite::Database::open(path, sqlite::Database::OpenMode::ReadOnly);
    if (!db)
        return db.error();
    auto r = readVersionAndTableCount(*db.value(), path);
    if (!r)
        return r.error();
    return r->first;
}

Result<std::shared_ptr<PersistentStore>> PersistentStore::open(const QString& path, std::shared_ptr<const Model> model,
                                                               const std::vector<MigrationStep>& migrations, PageCheck pageCheck)
{
    const bool exists = QFileInfo::exists(path);
    auto opened = sqlite::Database::open(path, exists ? sqlite::Database::OpenMode::ReadWrite
                                                      : sqlite::Database::OpenMode::ReadWriteCreate);
    if (!opened)
        return opened.error();
    CreatedFileGuard guard(path, !exists && !sqlite::isInMemoryPath(path));
    guard.db() = std::move(opened.value());
    std::unique_ptr<sqlite::Database>& db = guard.db();

    auto info = readVersionAndTableCount(*db, path);
    if (!info)
        return info.error();
    const int version = info->first;
    const qint64 tables = info->second;
    const int current = model->version();

    if (version > current)
        return StoreError{QStringLiteral("The store \"%1\" was written by a newer version of this program (store version "
                                         "%2; this version reads up to %3). It was left unchanged.")
                              .arg(path)
                              .arg(version)
                              .arg(current)};
    if (version == 0 && tables > 0)
        return notAStore(path, QStringLiteral("it holds tables but no store version"));
    // A file that needs no write now (no migration, no missing index, no journal mode to change) may
    // be read while the caller checks its pages; until then nothing may be written to it.
    const QStringList missing = exists && version == current ? missingIndexes(*db, *model) : QStringList();
    const bool holdWrites = pageCheck == PageCheck::InBackground && exists && version == current && missing.isEmpty()
        && isInRollbackJournalMode(*db);
    // A migration rewrites much of the file: it is checked whatever the caller knows.
    if (exists && version > 0 && !holdWrites && (pageCheck != PageCheck::Skip || version < current))
        if (auto r = checkPages(*db, path); !r)
            return r.error();

    std::shared_ptr<PersistentStore> store(new PersistentStore);
    store->path_ = path;
    if (holdWrites) {
        if (auto r = db->exec(QStringLiteral("PRAGMA query_only = ON")); !r)
            return r.error();
        store->writes_ = Writes::Held;
        store->model_ = std::move(model);
        store->db_ = std::move(db);
        guard.keep();
        return store;
    }

    // Only now that the file is known to be ours may anything be written to it.
    if (auto r = prepareForWrites(*db, path, exists); !r)
        return r.error();
    auto writeError = [&path](const StoreError& e) { return lockedByAnother(path, e); };

    if (version == 0) {
        sqlite::Transaction t(*db);
        if (!t.began())
            return writeError(t.began().error());
        auto notCreated = [&path](const StoreError& e) {
            return StoreError{QStringLiteral("The store \"%1\" could not be created: %2").arg(path, e.message),
                              e.sqliteCode};
        };
        for (const QString& sql : schemaStatements(*model))
            if (auto r = db->exec(sql); !r)
                return notCreated(r.error());
        if (auto r = db->exec(QStringLiteral("PRAGMA user_version = %1").arg(current)); !r)
            return notCreated(r.error());
        if (auto r = t.commit(); !r)
            return notCreated(r.error());
    } else if (version < current) {
        std::vector<const MigrationStep*> steps;
        for (int v = version; v < current; ++v) {
            const MigrationStep* found = nullptr;
            for (const MigrationStep& m : migrations)
                if (m.fromVersion == v)
                    found = &m;
            if (!found || !found->apply)
                return StoreError{QStringLiteral("The store \"%1\" has version %2, and no migration from version %3 "
                                                 "exists. It was left unchanged.")
                                      .arg(path)
                                      .arg(version)
                                      .arg(v)};
            steps.push_back(found);
        }
        sqlite::Transaction t(*db);
        if (!t.began())
            return writeError(t.began().error());
        for (const MigrationStep* step : steps)
            if (auto r = step->apply(*db); !r)
                return StoreError{QStringLiteral("The store \"%1\" could not be migrated from version %2: %3")
                                      .arg(path)
                                      .arg(step->fromVersion)
                                      .arg(r.error().message),
                                  r.error().sqliteCode};
        if (auto r = db->exec(QStringLiteral("PRAGMA user_version = %1").arg(current)); !r)
            return r.error();
        if (auto r = t.commit(); !r)
            return r.error();
    }

    addIndexes(*db, missing, path);

    store->model_ = std::move(model);
    store->db_ = std::move(db);
    guard.keep();
    return store;
}

Result<void> PersistentStore::releaseWrites()
{
    if (writes_ != Writes::Held)
        return {};
    if (auto r = db_->exec(QStringLiteral("PRAGMA query_only = OFF")); !r)
        return r.error();
    if (auto r = prepareForWrites(*db_, path_, true); !r)
        return r.error();
    writes_ = Writes::Open;
    return {};
}

void PersistentStore::refuseWrites(StoreError why)
{
    writes_ = Writes::Refused;
    refusal_ = std::move(why);
}

PersistentStore::~PersistentStore() = default;

} // namespace store
