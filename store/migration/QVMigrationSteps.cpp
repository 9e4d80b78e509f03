/*
 * Brings a version 1 store file up to the current model: the schema is completed first, then
 * derived attributes are computed record by record and written back. The order is fixed, because
 * the UPDATE statements name columns that an older file gets only from the schema pass. Both
 * passes work on the one database handle passed in. The first failing statement ends the step with
 * its error and nothing is undone here, so taking back a half-done migration is the job of the
 * surrounding transaction.
 */
#include "store/migration/QVMigrationSteps.h"

#include "store/entities/QuorvelModel.h"
#include "store/migration/QVEntityMigrationPolicy.h"
#include "store/persistence/Sqlite.h"

#include <QtCore/QSet>

#include <functional>

namespace qv::migration {

using store::Result;
using store::StoreError;
using store::sqlite::quoteIdentifier;

namespace {

// Gives the declared SQLite type for a column added to an existing table. The Double case returns
// an empty text, so the column is declared without a type; attribute types not listed fall to
// INTEGER.
QString columnType(store::AttributeType t)
{
    switch (t) {
    case store::AttributeType::String: return QStringLiteral("TEXT");
    case store::AttributeType::Double: return QString(); // as new files: keeps the sign of -0.0
    case store::AttributeType::Binary: return QStringLiteral("BLOB");
    default: return QStringLiteral("INTEGER");
    }
}

// Reads the column names the file really has. An unknown table gives no rows rather than an error,
// so an empty set means the table is missing; addMissingSchema relies on that.
Result<QSet<QString>> columnsOf(store::sqlite::Database& db, const QString& table)
{
    auto statement = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    if (!statement)
        return statement.error();
    statement->bind(1, table);
    QSet<QString> columns;
    while (true) {
        auto row = statement->step();
        if (!row)
            return row.error();
        if (!row.value())
            break;
        columns.insert(statement->columnText(0));
    }
    return columns;
}

using Operation = std::function<store::Value(const QVMigrationSourceRecord&, QVMigrationManager&)>;

// One entity mapping: every record of the entity gets the computed attributes.
Result<void> mapEntity(QVEntityMigrationPolicy& policy, QVMigrationManager& manager, const QString& entityName,
                       const std::vector<std::pair<QString, Operation>>& operations)
{
    const store::EntityDescription* entity = manager.model.entity(entityName);
    if (!entity)
        return StoreError{QStringLiteral("The model has no entity %1.").arg(entityName)};
    policy.beginEntityMapping(entityName);
    // The placeholders stand in the order of the operations, and the id comes last. With year,
    // quarter, month and direction these are 1 to 4 and the id is 5, which is where index stands
    // after the binding loop.
    QStringList assignments;
    for (const auto& [attribute, operation] : operations)
        assignments << quoteIdentifier(attribute) + QStringLiteral(" = ?");
    auto update = manager.db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                                         .arg(quoteIdentifier(entityName), assignments.join(QStringLiteral(", "))));
    if (!update)
        return update.error();
    auto ids = manager.db.prepare(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(quoteIdentifier(entityName)));
    if (!ids)
        return ids.error();
    // The ids are collected before the first UPDATE, so no SELECT is still walking the table while
    // its rows change. Their count is also needed for the percentage.
    std::vector<qint64> all;
    while (true) {
        auto row = ids->step();
        if (!row)
            return row.error();
        if (!row.value())
            break;
        all.push_back(ids->columnInt(0));
    }
    const auto total = qint64(all.size());
    qint64 done = 0;
    // Starts at -1 so that the first record is reported even at 0 percent.
    qint64 shownPercent = -1;
    for (qint64 id : all) {
        const QVMigrationSourceRecord record(manager, *entity, id);
        int index = 1;
        // All operations of a record are evaluated before its UPDATE runs, so each one reads the
        // record as it was before this update.
        for (const auto& [attribute, operation] : operations)
            update->bind(index++, operation(record, manager));
        update->bindInt(index, id);
        if (auto r = update->run(); !r)
            return r.error();
        // SQLite refuses new bindings on a statement that was stepped and not reset.
        update->reset();
        // Whole-number division limits the posts to changes of percentage. With 250 records,
        // record 1 gives 0 and is posted, record 2 gives 0 again and is not, record 3 gives 1 and
        // is. An entity without records never gets here, so total is not zero in the division.
        if (const qint64 percent = ++done * 100 / total; percent != shownPercent) {
            shownPercent = percent;
            policy.entityMappingProgressed(entityName, done, total);
        }
    }
    policy.endEntityMapping(entityName);
    return {};
}

Result<void> migrateFromVersion1(store::sqlite::Database& db)
{
    const auto model = qv::quorvelModel();
    if (!model)
        return StoreError{QStringLiteral("The store model is not available.")};
    if (auto r = addMissingSchema(db, *model); !r)
        return r;
    // The time is taken once, so every record of the run sees the same migration date.
    QVMigrationManager manager{db, *model, store::Timestamp::now()};
    QVEntityMigrationPolicy policy;
    using P = QVEntityMigrationPolicy;
    if (auto r = mapEntity(policy, manager, QStringLiteral("QVPayPalTransaction"),
                           {{QStringLiteral("year"), P::yearForTransaction},
                            {QStringLiteral("quarter"), P::quarterForTransaction},
                            {QStringLiteral("month"), P::monthForTransaction},
                            {QStringLiteral("direction"), P::directionForTransaction}});
        !r)
        return r;
    if (auto r = mapEntity(policy, manager, QStringLiteral("QVPayPalPayerName"),
                           {{QStringLiteral("payerNameForTableView"), P::payerNameForTableViewForPayerName}});
        !r)
        return r;
    if (auto r = mapEntity(policy, manager, QStringLiteral("QVAdditionalTransactionInfo"),
                           {{QStringLiteral("searchableNote"), P::searchableNoteForAdditionalInfo},
                            {QStringLiteral("isSuppressed"), P::isSuppressedForAdditionalInfo},
                            {QStringLiteral("noteChangeDate"), P::noteChangeDateForAdditionalInfo}});
        !r)
        return r;
    return mapEntity(policy, manager, QStringLiteral("QVPayPalPaymentItemInfo"),
                     {{QStringLiteral("itemNames"), P::itemNamesForItemInfo},
                      {QStringLiteral("itemNumbers"), P::itemNumbersForItemInfo},
                      {QStringLiteral("itemOptions"), P::itemOptionsForItemInfo}});
}

} // namespace

// Existing tables get their missing columns first, and only then do the CREATE statements run: an
// index over a new column could not be made before the column exists. Columns the model doesn't
// know are left alone.
Result<void> addMissingSchema(store::sqlite::Database& db, const store::Model& model)
{
    for (const auto& ep : model.entities()) {
        const store::EntityDescription& e = *ep;
        auto columns = columnsOf(db, e.name());
        if (!columns)
            return columns.error();
        if (columns->isEmpty())
            continue; // a missing table is made below with every column
        // Rows already in the table hold NULL in an added column until something fills it. An
        // empty column type leaves a space at the end of the statement, which trimmed() removes.
        for (const store::AttributeDescription& a : e.attributes())
            if (!columns->contains(a.name))
                if (auto r = db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                         .arg(quoteIdentifier(e.name()), quoteIdentifier(a.name), columnType(a.type))
                                         .trimmed());
                    !r)
                    return r;
        // A to-one link is stored as an integer column in the record's own table. To-many
        // relationships get no column here.
        for (const store::RelationshipDescription* r : e.toOneRelationships())
            if (!columns->contains(r->name))
                if (auto added = db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 INTEGER")
                                             .arg(quoteIdentifier(e.name()), quoteIdentifier(r->name)));
                    !added)
                    return added;
    }
    for (QString sql : store::PersistentStore::schemaStatements(model)) {
        // Both prefixes are 13 characters long, hence the same count in the two replacements. A
        // statement with another beginning runs as it stands, so it must itself tolerate a file
        // that already has what it makes.
        if (sql.startsWith(QLatin1String("CREATE TABLE ")))
            sql.replace(0, 13, QStringLiteral("CREATE TABLE IF NOT EXISTS "));
        else if (sql.startsWith(QLatin1String("CREATE INDEX ")))
            sql.replace(0, 13, QStringLiteral("CREATE INDEX IF NOT EXISTS "));
        if (auto r = db.exec(sql); !r)
            return r;
    }
    return {};
}

std::vector<store::MigrationStep> quorvelMigrationSteps()
{
    return {store::MigrationStep{1, migrateFromVersion1}};
}

} // namespace qv::migration
