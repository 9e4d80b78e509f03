/*
 * Computes column values for a migrated store from the rows of the old one. A source record is
 * only an entity and a row id: each read runs its own query on the manager's database, and
 * relationships lead to further records of the same kind. The policy methods read through these
 * records and hand the raw values to the shared rules in the qv namespaces. Statements come from a
 * cache and are reused, so each one is read out first and then reset before its function returns.
 */
#include "store/migration/QVEntityMigrationPolicy.h"

#include "store/entities/QVTransactionDirection.h"
#include "store/entities/QVSecureValueTransformers.h"
#include "store/entities/SubEntityValues.h"
#include "store/entities/TransactionValues.h"

#include "platform/NotificationCenter.h"

using store::Value;
using store::sqlite::quoteIdentifier;

// The name is checked against the entity before it enters the SQL text, where an identifier cannot
// be a bound parameter. An unknown attribute, a failed statement and a missing row all give an
// empty Value, so callers can ask for columns that only some old files have.
Value QVMigrationSourceRecord::value(const QString& attribute) const
{
    const store::AttributeDescription* a = m_entity->attribute(attribute);
    if (!a)
        return {};
    auto statement = m_manager->db.cached(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                                              .arg(quoteIdentifier(attribute), quoteIdentifier(m_entity->name())));
    if (!statement)
        return {};
    store::sqlite::Statement& s = *statement.value();
    // Parameters count from 1 and result columns from 0, as in SQLite.
    s.bindInt(1, m_id);
    auto row = s.step();
    // The attribute's declared type decides how the stored column is converted. The value has to
    // be taken before the reset, which ends the current row.
    Value out = row && row.value() ? s.columnValue(0, a->type) : Value();
    s.reset();
    return out;
}

// Follows the id kept in the relationship's own column. A to-many relationship has no such column
// and gives nothing. Whether the destination row exists is not checked; if it does not, reading
// attributes from the returned record gives empty values.
std::optional<QVMigrationSourceRecord> QVMigrationSourceRecord::toOne(const QString& relationship) const
{
    const store::RelationshipDescription* r = m_entity->relationship(relationship);
    if (!r || r->toMany)
        return std::nullopt;
    auto statement = m_manager->db.cached(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                                              .arg(quoteIdentifier(relationship), quoteIdentifier(m_entity->name())));
    if (!statement)
        return std::nullopt;
    store::sqlite::Statement& s = *statement.value();
    s.bindInt(1, m_id);
    auto row = s.step();
    std::optional<QVMigrationSourceRecord> out;
    // The null test is needed because SQLite reads NULL as the integer 0, which would produce a
    // record with id 0 in place of no record.
    if (row && row.value() && !s.columnIsNull(0))
        out = QVMigrationSourceRecord(*m_manager, *r->destination, s.columnInt(0));
    s.reset();
    return out;
}

// Gives the related records as a finished list. The statement is reset before the caller sees
// them, so the caller can query each record, even with the same SQL, without disturbing this loop.
std::vector<QVMigrationSourceRecord> QVMigrationSourceRecord::toMany(const QString& relationship) const
{
    std::vector<QVMigrationSourceRecord> out;
    const store::RelationshipDescription* r = m_entity->relationship(relationship);
    if (!r || !r->toMany)
        return out;
    // There are two layouts. Either each destination row holds the owner's id in the column named
    // after the inverse, so for owner 7 the rows with 7 there are selected, or a link table pairs
    // owner with target. The first needs the relationship to have an inverse. Both have a fixed
    // order, so repeated runs give the same joined texts.
    const QString sql = r->storedInDestination()
                            ? QStringLiteral("SELECT id FROM %1 WHERE %2 = ? ORDER BY id")
                                  .arg(quoteIdentifier(r->destination->name()), quoteIdentifier(r->inverse->name))
                            : QStringLiteral("SELECT target FROM %1 WHERE owner = ? ORDER BY rowid")
                                  .arg(quoteIdentifier(r->linkTableName()));
    auto statement = m_manager->db.cached(sql);
    if (!statement)
        return out;
    store::sqlite::Statement& s = *statement.value();
    s.bindInt(1, m_id);
    while (true) {
        auto row = s.step();
        if (!row || !row.value())
            break;
        // Column 0 is the destination's id in both queries, which lets one loop serve both
        // layouts.
        out.emplace_back(*m_manager, *r->destination, s.columnInt(0));
    }
    s.reset();
    return out;
}

// The sender is a shared pointer that points to this policy but owns nothing, so posting neither
// extends its life nor deletes it. An observer must not keep the pointer beyond the policy's
// lifetime. The end and progress posts build theirs the same way.
void QVEntityMigrationPolicy::beginEntityMapping(const QString& entityName)
{
    platform::NotificationCenter::defaultCenter().post(kQVEntityMigrationPolicyDidBeginNotification,
                                                       std::shared_ptr<void>(std::shared_ptr<void>(), this),
                                                       {{QStringLiteral("entityName"), entityName}});
}

void QVEntityMigrationPolicy::endEntityMapping(const QString& entityName)
{
    platform::NotificationCenter::defaultCenter().post(kQVEntityMigrationPolicyDidEndNotification,
                                                       std::shared_ptr<void>(std::shared_ptr<void>(), this),
                                                       {{QStringLiteral("entityName"), entityName}});
}

// The counts are passed on as given, with no check that done stays within total or that total is
// above zero, so an observer that divides has to check for itself.
void QVEntityMigrationPolicy::entityMappingProgressed(const QString& entityName, qint64 done, qint64 total)
{
    platform::NotificationCenter::defaultCenter().post(
        kQVEntityMigrationPolicyDidProgressNotification, std::shared_ptr<void>(std::shared_ptr<void>(), this),
        {{QStringLiteral("entityName"), entityName}, {QStringLiteral("done"), done}, {QStringLiteral("total"), total}});
}

namespace {

// Empty when the transaction has no payment date; year, quarter and month then stay empty too
// instead of getting a made-up date.
std::optional<store::Timestamp> paymentDate(const QVMigrationSourceRecord& transaction)
{
    return transaction.value(QStringLiteral("paymentDate")).toTimestamp();
}

// Collects the attribute from the items in the order toMany() gives them, repeats included, and
// leaves dropping the repeats and joining to the shared rule.
Value joinedItemValues(const QVMigrationSourceRecord& itemInfo, const QString& attribute)
{
    QStringList values;
    for (const QVMigrationSourceRecord& item : itemInfo.toMany(QStringLiteral("paymentItems")))
        values << item.stringValue(attribute);
    return qv::values::joinedDistinctValues(values);
}

} // namespace

// The year is returned as an integer, while quarter and month are returned as text. Code that
// compares or groups these columns has to keep to those types.
Value QVEntityMigrationPolicy::yearForTransaction(const QVMigrationSourceRecord& transaction, QVMigrationManager&)
{
    const auto date = paymentDate(transaction);
    if (!date)
        return {};
    return qint64(qv::transaction::component(qv::transaction::CalendarUnit::Year, date->microseconds));
}

// The quarter number gets a "q" in front, so 2 becomes "q2".
Value QVEntityMigrationPolicy::quarterForTransaction(const QVMigrationSourceRecord& transaction, QVMigrationManager&)
{
    const auto date = paymentDate(transaction);
    if (!date)
        return {};
    return QStringLiteral("q%1").arg(qv::transaction::component(qv::transaction::CalendarUnit::Quarter,
                                                                 date->microseconds));
}

// The month is text without padding: 3 becomes "3", not "03". Sorted as text, "10" therefore comes
// before "3".
Value QVEntityMigrationPolicy::monthForTransaction(const QVMigrationSourceRecord& transaction, QVMigrationManager&)
{
    const auto date = paymentDate(transaction);
    if (!date)
        return {};
    return QString::number(qv::transaction::component(qv::transaction::CalendarUnit::Month, date->microseconds));
}

// Gathers what the direction rule needs from the transaction and its related rows. A relationship
// that is not set leaves its input at the default, so the rule itself has to cope with missing
// amounts and ids.
Value QVEntityMigrationPolicy::directionForTransaction(const QVMigrationSourceRecord& transaction,
                                                       QVMigrationManager& manager)
{
    qv::direction::DirectionInputs in;
    in.transactionType = transaction.stringValue(QStringLiteral("transactionType"));
    in.paymentStatus = transaction.stringValue(QStringLiteral("paymentStatus"));
    if (auto gross = transaction.toOne(QStringLiteral("grossAmount")))
        in.gross = gross->value(QStringLiteral("amount")).toOptionalDouble();
    in.parentTransactionID = transaction.stringValue(QStringLiteral("parentTransactionID"));
    if (auto receiver = transaction.toOne(QStringLiteral("receiver")))
        in.receiverID = receiver->stringValue(QStringLiteral("receiverID"));
    if (auto payer = transaction.toOne(QStringLiteral("payer")))
        in.payerID = payer->stringValue(QStringLiteral("payerID"));
    if (auto account = transaction.toOne(QStringLiteral("account")))
        in.accountPalID = account->stringValue(QStringLiteral("palID"));
    // The parent is read from the store being migrated, not from a context.
    const auto parentStatus = [&manager](const QString& parentID) -> std::optional<QString> {
        // Should several rows share a transaction ID, the one with the lowest id decides, which
        // keeps the result repeatable. The ID is bound as a parameter, so the SQL text stays the
        // same and one cached statement serves every transaction.
        auto statement = manager.db.cached(
            QStringLiteral("SELECT \"paymentStatus\" FROM \"QVPayPalTransaction\" WHERE \"transactionID\" = ? "
                           "ORDER BY id LIMIT 1"));
        if (!statement)
            return std::nullopt;
        store::sqlite::Statement& s = *statement.value();
        s.bind(1, parentID);
        std::optional<QString> status;
        auto row = s.step();
        // Without a matching row the status stays unset, which tells the rule that the parent is
        // unknown, as opposed to known with an empty status.
        if (row && row.value())
            status = s.columnText(0);
        s.reset();
        return status;
    };
    return qv::direction::directionFor(in, parentStatus);
}

// The arguments go in the order first name, last name, display name. All three are strings, so the
// compiler would not notice a swap.
Value QVEntityMigrationPolicy::payerNameForTableViewForPayerName(const QVMigrationSourceRecord& payerName,
                                                                 QVMigrationManager&)
{
    return qv::values::payerNameForTableView(payerName.stringValue(QStringLiteral("firstName")),
                                             payerName.stringValue(QStringLiteral("lastName")),
                                             payerName.stringValue(QStringLiteral("displayName")));
}

// The note is stored as the data of an attributed string; only its plain characters are returned,
// for searching. Data that yields no attributed text gives an empty string.
Value QVEntityMigrationPolicy::searchableNoteForAdditionalInfo(const QVMigrationSourceRecord& info,
                                                               QVMigrationManager&)
{
    const auto note =
        QVAttributedStringFromDataTransformer::attributedTextFromData(info.value(QStringLiteral("note")).toByteArray());
    return note ? note->string : QString();
}

// Going through toBool() makes the result a boolean even when the old row holds null or its entity
// lacks the attribute.
Value QVEntityMigrationPolicy::isSuppressedForAdditionalInfo(const QVMigrationSourceRecord& info, QVMigrationManager&)
{
    return info.value(QStringLiteral("isSuppressed")).toBool();
}

// Three cases in order: no note text gives no date, even if the old row has one; a date already
// kept is taken over; otherwise the manager's migration date stands in. The first test uses the
// searchable text, so a note with formatting but no characters counts as empty.
Value QVEntityMigrationPolicy::noteChangeDateForAdditionalInfo(const QVMigrationSourceRecord& info,
                                                               QVMigrationManager& manager)
{
    if (searchableNoteForAdditionalInfo(info, manager).toString().isEmpty())
        return {};
    // A file that already kept the date (it had the column) keeps it.
    if (const Value kept = info.value(QStringLiteral("noteChangeDate")); !kept.isNull())
        return kept;
    return manager.migrationDate;
}

// The names, numbers and options of the items are joined separately. As repeats are dropped within
// each column, the nth name need not belong to the nth number.
Value QVEntityMigrationPolicy::itemNamesForItemInfo(const QVMigrationSourceRecord& itemInfo, QVMigrationManager&)
{
    return joinedItemValues(itemInfo, QStringLiteral("name"));
}

Value QVEntityMigrationPolicy::itemNumbersForItemInfo(const QVMigrationSourceRecord& itemInfo, QVMigrationManager&)
{
    return joinedItemValues(itemInfo, QStringLiteral("number"));
}

Value QVEntityMigrationPolicy::itemOptionsForItemInfo(const QVMigrationSourceRecord& itemInfo, QVMigrationManager&)
{
    return joinedItemValues(itemInfo, QStringLiteral("options"));
}
