#pragma once
// One store file: a SQLite database with one table per entity and the schema version in
// PRAGMA user_version. journal_mode=DELETE keeps the whole store in the one file, so a plain file
// copy is a complete store.
//
// open() creates a missing file with the model's schema. An existing file must be a SQLite database
// of the model's version or of an older one for which migration steps exist; the steps run in order
// in one transaction. A file that is no SQLite database or has a newer version is refused with a
// clear error and left untouched.

#include "store/persistence/Model.h"
#include "store/persistence/StoreResult.h"

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

namespace store {

namespace sqlite {
class Database;
}

// Migrates the file from fromVersion to fromVersion + 1. Runs inside the migration transaction.
struct MigrationStep {
    int fromVersion = 0;
    std::function<Result<void>(sqlite::Database&)> apply;
};

// Whether open() reads every page of an existing file before it writes to it. Over a large file that
// takes seconds; a caller that knows the file unchanged since it was last closed cleanly may skip it.
// InBackground: a file that needs no write at open opens with its writes held (any write fails, a
// save keeps its changes) until the caller's own check of every page ends in releaseWrites() or
// refuseWrites(); any other file is checked at once as with EveryPage.
enum class PageCheck { EveryPage, Skip, InBackground };

class PersistentStore {
public:
    static Result<std::shared_ptr<PersistentStore>> open(const QString& path,
                                                         std::shared_ptr<const Model> model,
                                                         const std::vector<MigrationStep>& migrations = {},
                                                         PageCheck pageCheck = PageCheck::EveryPage);
    ~PersistentStore();

    const QString& path() const { return path_; }
    const Model& model() const { return *model_; }
    std::shared_ptr<const Model> sharedModel() const { return model_; }
    sqlite::Database& database() { return *db_; }

    // Open: writes go to the file. Held: opened with PageCheck::InBackground, the check not ended.
    // Refused: the check found damage; writeRefusal() says so.
    enum class Writes { Open, Held, Refused };
    Writes writes() const { return writes_; }
    const StoreError& writeRefusal() const { return refusal_; }
    // The held writes go to the file from now on (the steps open() put off are done now).
    Result<void> releaseWrites();
    void refuseWrites(StoreError why);

    // Reads every page of the file db has open; the damaged-store error when one is not sound.
    static Result<void> checkPages(sqlite::Database& db, const QString& path);

    // The version PRAGMA user_version holds in a file, without changing it; an error for a file that
    // is not a SQLite database.
    static Result<int> schemaVersionOfFile(const QString& path);

    // The CREATE statements of the model's schema, in order.
    static QStringList schemaStatements(const Model& model);

private:
    PersistentStore() = default;
    QString path_;
    std::shared_ptr<const Model> model_;
    std::unique_ptr<sqlite::Database> db_;
    Writes writes_ = Writes::Open;
    StoreError refusal_;
};

} // namespace store
