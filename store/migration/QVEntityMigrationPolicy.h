#pragma once
// Migration from older store versions: the source records of a store file being migrated, and the
// policy whose value operations compute the destination's derived attributes. Each entity mapping
// is announced with a begin and an end notification (object: the policy), and its progress in
// between, which the opening window shows. Runs inside the migration transaction on the main thread.

#include "store/persistence/Model.h"
#include "store/persistence/Sqlite.h"
#include "store/persistence/Value.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

inline const QString kQVEntityMigrationPolicyDidBeginNotification = QStringLiteral("QVEntityMigrationPolicyDidBegin");
inline const QString kQVEntityMigrationPolicyDidEndNotification = QStringLiteral("QVEntityMigrationPolicyDidEnd");
// User info: "entityName", "done" and "total" (records of the entity).
inline const QString kQVEntityMigrationPolicyDidProgressNotification = QStringLiteral("QVEntityMigrationPolicyDidProgress");

// What a migration works with: the file and the time it runs.
struct QVMigrationManager {
    store::sqlite::Database& db;
    const store::Model& model; // the current model; an older file has a subset of its columns
    store::Timestamp migrationDate;
};

// One record of the file being migrated, read on demand.
class QVMigrationSourceRecord {
public:
    QVMigrationSourceRecord(QVMigrationManager& manager, const store::EntityDescription& entity, qint64 id)
        : m_manager(&manager), m_entity(&entity), m_id(id)
    {
    }
    qint64 id() const { return m_id; }
    const store::EntityDescription& entity() const { return *m_entity; }

    store::Value value(const QString& attribute) const;
    QString stringValue(const QString& attribute) const { return value(attribute).toString(); }
    std::optional<QVMigrationSourceRecord> toOne(const QString& relationship) const;
    std::vector<QVMigrationSourceRecord> toMany(const QString& relationship) const;

private:
    QVMigrationManager* m_manager;
    const store::EntityDescription* m_entity;
    qint64 m_id;
};

class QVEntityMigrationPolicy {
public:
    // Post the notifications with the entity's name under "entityName".
    void beginEntityMapping(const QString& entityName);
    void endEntityMapping(const QString& entityName);
    // Posted for every whole percent of the entity's records mapped, so the opening window keeps
    // moving while the main thread is busy with the migration.
    void entityMappingProgressed(const QString& entityName, qint64 done, qint64 total);

    // Transaction.
    static store::Value yearForTransaction(const QVMigrationSourceRecord& transaction, QVMigrationManager& manager);
    static store::Value quarterForTransaction(const QVMigrationSourceRecord& transaction, QVMigrationManager& manager);
    static store::Value monthForTransaction(const QVMigrationSourceRecord& transaction, QVMigrationManager& manager);
    static store::Value directionForTransaction(const QVMigrationSourceRecord& transaction, QVMigrationManager& manager);
    // Payer name.
    static store::Value payerNameForTableViewForPayerName(const QVMigrationSourceRecord& payerName,
                                                          QVMigrationManager& manager);
    // Additional information.
    static store::Value searchableNoteForAdditionalInfo(const QVMigrationSourceRecord& info, QVMigrationManager& manager);
    static store::Value isSuppressedForAdditionalInfo(const QVMigrationSourceRecord& info, QVMigrationManager& manager);
    static store::Value noteChangeDateForAdditionalInfo(const QVMigrationSourceRecord& info, QVMigrationManager& manager);
    // Item information.
    static store::Value itemNamesForItemInfo(const QVMigrationSourceRecord& itemInfo, QVMigrationManager& manager);
    static store::Value itemNumbersForItemInfo(const QVMigrationSourceRecord& itemInfo, QVMigrationManager& manager);
    static store::Value itemOptionsForItemInfo(const QVMigrationSourceRecord& itemInfo, QVMigrationManager& manager);
};
