#include "store/persistence/PersistentStore.h"

#include "store/persistence/Sqlite.h"

#include <QtCore/QFileInfo>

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

QStringList PersistentStore::schemaStatements(const Model& model)
{
    QStringList out;
    for (const auto& ep : model.entities()) {
        const EntityDescription& e = *ep;
        QStringList columns{QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")};
        QStringList indexes;
        for (const AttributeDescription& a : e.attributes()) {
            columns << (quoteIdentifier(a.name) + QLatin1Char(' ') + columnType(a.type)).trimmed();
            if (a.options.indexed)
                indexes << a.name;
        }
        for (const RelationshipDescription* r : e.toOneRelationships()) {
            columns << quoteIdentifier(r->name) + QStringLiteral(" INTEGER");
            indexes << r->name;
        }
        out << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(e.name()), columns.join(QStringLiteral(", ")));
        for (const QString& column : indexes)
            out << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                       .arg(quoteIdentifier(e.name() + QLatin1Char('_') + column), quoteIdentifier(e.name()),
                            quoteIdentifier(column));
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

static StoreError notAStore(const QString& path, const QString& why)
{
    return StoreError{QStringLiteral("The file \"%1\" is not a store that this program can open: %2").arg(path, why),
                      SQLITE_NOTADB};
}

// Reads the version and checks that the file is a SQLite database, without writing.
static Result<std::pair<int, qint64>> readVersionAndTableCount(sqlite::Database& db, const QString& path)
{
    auto tables = db.queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"));
    if (!tables)
        return notAStore(path, tables.error().message);
    auto version = db.queryInt(QStringLiteral("PRAGMA user_version"));
    if (!version)
        return notAStore(path, version.error().message);
    return std::pair(int(version.value()), tables.value());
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
                                                               const std::vector<MigrationStep>& migrations)
{
    const bool exists = QFileInfo::exists(path);
    auto opened = sqlite::Database::open(path, exists ? sqlite::Database::OpenMode::ReadWrite
                                                      : sqlite::Database::OpenMode::ReadWriteCreate);
    if (!opened)
        return opened.error();
    std::unique_ptr<sqlite::Database> db = std::move(opened.value());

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

    // Only now that the file is known to be ours may anything be written to it.
    if (auto r = db->exec(QStringLiteral("PRAGMA journal_mode = DELETE")); !r)
        return r.error();
    if (auto r = db->exec(QStringLiteral("PRAGMA synchronous = FULL")); !r)
        return r.error();

    if (version == 0) {
        sqlite::Transaction t(*db);
        if (!t.began())
            return t.began().error();
        for (const QString& sql : schemaStatements(*model))
            if (auto r = db->exec(sql); !r)
                return StoreError{QStringLiteral("The store \"%1\" could not be created: %2").arg(path, r.error().message),
                                  r.error().sqliteCode};
        if (auto r = db->exec(QStringLiteral("PRAGMA user_version = %1").arg(current)); !r)
            return r.error();
        if (auto r = t.commit(); !r)
            return r.error();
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
            return t.began().error();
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

    std::shared_ptr<PersistentStore> store(new PersistentStore);
    store->path_ = path;
    store->model_ = std::move(model);
    store->db_ = std::move(db);
    return store;
}

PersistentStore::~PersistentStore() = default;

} // namespace store
