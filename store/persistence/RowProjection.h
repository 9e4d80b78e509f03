#pragma once
// Reads chosen values of many saved records straight from the file, without building their
// objects: attributes reached along to-one links ("payer.address.cityName", "grossAmount.amount"),
// one query for a whole list of records, in the list's order. What it reads is the saved state
// only: a caller that has unsaved changes reads those records through their objects.

#include "store/persistence/Model.h"
#include "store/persistence/StoreResult.h"
#include "store/persistence/Value.h"

#include <QtCore/QStringList>

#include <vector>

namespace store {

namespace sqlite {
class Database;
}

class RowProjection {
public:
    // keyPaths: to-one hops from entity, then an attribute; a path that ends with a to-one link
    // reads the ID of its target (null: none). An unknown name or a to-many hop is an error.
    static Result<RowProjection> make(const EntityDescription& entity, const QStringList& keyPaths);

    qsizetype width() const { return m_width; }

    // The values of the records ids, width() per record, in the order of ids; a record that is not
    // in the file reads all null.
    Result<std::vector<Value>> read(sqlite::Database& db, const std::vector<qint64>& ids) const;

    // For each owner of a to-many relationship (the owner's entity is entity of make), its members'
    // values, width() per member, the members in the order the relationship reads them from the file.
    struct Members {
        std::vector<qint64> owners;  // of each member, in order
        std::vector<Value> values;   // width() per member
    };
    static Result<RowProjection> makeForMembers(const RelationshipDescription& toMany, const QStringList& keyPaths);
    Result<Members> readMembers(sqlite::Database& db, const std::vector<qint64>& ownerIds) const;

private:
    RowProjection() = default;
    static Result<RowProjection> build(const EntityDescription& entity, const QStringList& keyPaths, QString& joins,
                                       QStringList& columns, std::vector<AttributeType>& types);

    QString m_sql;
    std::vector<AttributeType> m_types;
    qsizetype m_width = 0;
};

} // namespace store
