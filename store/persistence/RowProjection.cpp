/*
 * Turns dotted key paths over the model into one SELECT and runs it for lists of record IDs.
 * make() and makeForMembers() share build(), which walks the paths into joins, columns and value
 * types; each then puts its own key columns in front and writes the FROM part. read() and
 * readMembers() bind the IDs chunk by chunk as one JSON array and count on those key columns: one
 * for read(), two for readMembers(). So a projection from make() goes with read(), one from
 * makeForMembers() with readMembers().
 */
#include "store/persistence/RowProjection.h"

#include "store/persistence/Sqlite.h"

#include <QtCore/QHash>

#include <algorithm>

namespace store {

using sqlite::quoteIdentifier;

namespace {

// IDs bound per statement: a JSON array of this many stays small.
constexpr size_t kIdChunk = 4096;

// The positions from..to of ids in ascending order of their IDs: SQLite steps from one record to
// the next instead of searching each anew when their IDs follow each other, in the first table and
// in every table it links to.
std::vector<size_t> ascending(const std::vector<qint64>& ids, size_t from, size_t to)
{
    // Holds positions in the whole list, not in the chunk. IDs 30, 10, 20 from position 0 give 1,
    // 2, 0.
    std::vector<size_t> order(to - from);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = from + i;
    if (!std::is_sorted(ids.begin() + qsizetype(from), ids.begin() + qsizetype(to)))
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ids[a] < ids[b]; });
    return order;
}

// Element k of the list is ids[order[k]], which lets read() turn a key of json_each back into a
// position of the caller's list.
ValueList idList(const std::vector<qint64>& ids, const std::vector<size_t>& order)
{
    ValueList list;
    list.reserve(qsizetype(order.size()));
    for (size_t i : order)
        list.append(Value(ids[i]));
    return list;
}

} // namespace

// Every hop gets one LEFT JOIN, shared by the paths that pass it; names come from the model only.
Result<RowProjection> RowProjection::build(const EntityDescription& entity, const QStringList& keyPaths,
                                           QString& joins, QStringList& columns, std::vector<AttributeType>& types)
{
    // The key is the path walked so far with its dots: "payer.name" and "payer.address.cityName"
    // both find "payer." and use the same join.
    QHash<QString, QString> aliases; // hop prefix -> table alias
    for (const QString& keyPath : keyPaths) {
        const QStringList names = keyPath.split(u'.');
        const EntityDescription* at = &entity;
        QString alias = QStringLiteral("t0");
        QString prefix;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const bool last = i == names.size() - 1;
            // An attribute counts only as the last name. One in the middle of a path falls through
            // to the relationship lookup and ends in the error unless a to-one link has that name.
            if (const AttributeDescription* attribute = at->attribute(names[i]); attribute && last) {
                columns << alias + u'.' + quoteIdentifier(attribute->name);
                types.push_back(attribute->type);
                break;
            }
            const RelationshipDescription* link = at->relationship(names[i]);
            if (!link || link->toMany)
                return StoreError{QStringLiteral("Cannot read \"%1\" of %2 as a column.").arg(keyPath, entity.name())};
            // The link's own column already holds the target's ID, so a path that ends here needs
            // no join.
            if (last) {
                columns << alias + u'.' + quoteIdentifier(link->name);
                types.push_back(AttributeType::Int64);
                break;
            }
            prefix += names[i] + u'.';
            auto found = aliases.constFind(prefix);
            if (found == aliases.constEnd()) {
                // t0 is the entity itself, so the first hop becomes t1 and the second t2. The
                // number is taken before the insert below adds the prefix.
                const QString next = QStringLiteral("t%1").arg(aliases.size() + 1);
                // LEFT JOIN keeps the row of a record whose link is null; the columns behind that
                // link then read null.
                joins += QStringLiteral(" LEFT JOIN %1 %2 ON %2.id = %3.%4")
                             .arg(quoteIdentifier(link->destination->name()), next, alias, quoteIdentifier(link->name));
                found = aliases.insert(prefix, next);
            }
            alias = *found;
            at = link->destination;
        }
    }
    RowProjection projection;
    // Counted before the callers prepend their key columns, so width and types cover the values
    // alone and the readers skip the keys by an offset.
    projection.m_width = qsizetype(types.size());
    projection.m_types = types;
    return projection;
}

Result<RowProjection> RowProjection::make(const EntityDescription& entity, const QStringList& keyPaths)
{
    QString joins;
    QStringList columns;
    std::vector<AttributeType> types;
    auto built = build(entity, keyPaths, joins, columns, types);
    if (!built)
        return built.error();
    RowProjection projection = std::move(built.value());
    // j.key is the position in the bound array, from 0. An ID listed twice has two keys and fills
    // both places; an ID without a record yields no row.
    columns.prepend(QStringLiteral("j.key"));
    // Each row goes to its place by j.key: no sorting needed.
    projection.m_sql = QStringLiteral("SELECT %1 FROM json_each(?) j JOIN %2 t0 ON t0.id = j.value%3")
                           .arg(columns.join(QStringLiteral(", ")), quoteIdentifier(entity.name()), joins);
    return projection;
}

Result<RowProjection> RowProjection::makeForMembers(const RelationshipDescription& toMany, const QStringList& keyPaths)
{
    if (!toMany.toMany || !toMany.destination)
        return StoreError{QStringLiteral("\"%1\" is no to-many relationship.").arg(toMany.name)};
    QString joins;
    QStringList columns;
    std::vector<AttributeType> types;
    auto built = build(*toMany.destination, keyPaths, joins, columns, types);
    if (!built)
        return built.error();
    RowProjection projection = std::move(built.value());
    const QString destination = quoteIdentifier(toMany.destination->name());
    // Driven by the owners, through the index of the link. The second column orders each owner's
    // members as a set is read from the file: by ID, or by link-table row.
    if (toMany.storedInDestination()) {
        // The member's row holds its owner's ID in the column of the inverse link. Both key
        // columns sit in one list entry, which the join below turns into plain SQL.
        columns.prepend(QStringLiteral("j.value, t0.id"));
        projection.m_sql = QStringLiteral("SELECT %1 FROM json_each(?) j JOIN %2 t0 ON t0.%3 = j.value%4")
                               .arg(columns.join(QStringLiteral(", ")), destination,
                                    quoteIdentifier(toMany.inverse->name), joins);
    } else {
        // Here the pairs of owner and target stand in a link table, whose rowid gives the order.
        columns.prepend(QStringLiteral("j.value, l.rowid"));
        projection.m_sql = QStringLiteral("SELECT %1 FROM json_each(?) j JOIN %2 l ON l.owner = j.value "
                                          "JOIN %3 t0 ON t0.id = l.target%4")
                               .arg(columns.join(QStringLiteral(", ")), quoteIdentifier(toMany.linkTableName()),
                                    destination, joins);
    }
    return projection;
}

Result<std::vector<Value>> RowProjection::read(sqlite::Database& db, const std::vector<qint64>& ids) const
{
    // Starts as all null, which is what a record without a row keeps.
    std::vector<Value> values(ids.size() * size_t(m_width));
    // 10000 IDs run as chunks of 4096, 4096 and 1808, all with the same cached statement.
    for (size_t from = 0; from < ids.size(); from += kIdChunk) {
        const size_t to = std::min(ids.size(), from + kIdChunk);
        auto st = db.cached(m_sql);
        if (!st)
            return st.error();
        sqlite::Statement& s = *st.value();
        const std::vector<size_t> order = ascending(ids, from, to);
        s.bind(1, Value(idList(ids, order)));
        auto rows = s.forEachRow([&] {
            // The key counts within this chunk's sorted array; order leads back to the place in
            // ids. With a width of 3, column 1 of row 2 lands at index 7.
            const size_t row = order[size_t(s.columnInt(0))];
            for (qsizetype c = 0; c < m_width; ++c)
                values[row * size_t(m_width) + size_t(c)] = s.columnValue(int(c) + 1, m_types[size_t(c)]);
        });
        // Comes before the error check so that the cached statement lets go of the ID array on
        // failure too.
        s.reset();
        if (!rows)
            return rows.error();
    }
    return values;
}

// Owners without members do not appear, and an owner listed twice gets its members twice. The sort
// runs over the whole result, so one owner's members need not stand together: (owner 7, order 30),
// (9, 10), (7, 20) become owners 9, 7, 7.
Result<RowProjection::Members> RowProjection::readMembers(sqlite::Database& db,
                                                         const std::vector<qint64>& ownerIds) const
{
    Members read;
    std::vector<qint64> order;
    for (size_t from = 0; from < ownerIds.size(); from += kIdChunk) {
        const size_t to = std::min(ownerIds.size(), from + kIdChunk);
        auto st = db.cached(m_sql);
        if (!st)
            return st.error();
        sqlite::Statement& s = *st.value();
        s.bind(1, Value(idList(ownerIds, ascending(ownerIds, from, to))));
        auto rows = s.forEachRow([&] {
            read.owners.push_back(s.columnInt(0));
            order.push_back(s.columnInt(1));
            for (qsizetype c = 0; c < m_width; ++c)
                read.values.push_back(s.columnValue(int(c) + 2, m_types[size_t(c)]));
        });
        s.reset();
        if (!rows)
            return rows.error();
    }
    if (std::is_sorted(order.begin(), order.end()))
        return read;
    // Sorted here, on a few numbers, rather than by SQLite with every value.
    std::vector<size_t> byOrder(read.owners.size());
    for (size_t i = 0; i < byOrder.size(); ++i)
        byOrder[i] = i;
    std::sort(byOrder.begin(), byOrder.end(), [&](size_t a, size_t b) { return order[a] < order[b]; });
    Members members;
    members.owners.reserve(read.owners.size());
    members.values.reserve(read.values.size());
    // byOrder names each row once, so its values can be moved out.
    for (size_t i : byOrder) {
        members.owners.push_back(read.owners[i]);
        for (qsizetype c = 0; c < m_width; ++c)
            members.values.push_back(std::move(read.values[i * size_t(m_width) + size_t(c)]));
    }
    return members;
}

} // namespace store
