/*
 * Describes the stored attributes of a transaction's user data and keeps the derived ones in step
 * with it. Setting a note writes the encoded note, its change date and its plain text together,
 * and setting a stage writes the stage with its date. Both setters take the old text from the
 * object itself, so they have to read before they overwrite.
 */
#include "store/entities/QVAdditionalTransactionInfo.h"
#include "store/entities/QVEntities.h"

#include "store/entities/QVPayPalTransaction.h"
#include "store/entities/QVSecureValueTransformers.h"
#include "store/predicate/PredicateEvaluator.h"

QV_DEFINE_TO_ONE(QVAdditionalTransactionInfo, QVPayPalTransaction, transaction, setTransaction, "transaction")
using store::AttributeType;

void QVAdditionalTransactionInfo::describe(store::EntityBuilder& e)
{
    e.attribute(QStringLiteral("note"), AttributeType::Binary)
        .attribute(QStringLiteral("searchableNote"), AttributeType::String)
        .attribute(QStringLiteral("noteChangeDate"), AttributeType::Date, {.indexed = true})
        .attribute(QStringLiteral("stage"), AttributeType::String)
        .attribute(QStringLiteral("stageChangeDate"), AttributeType::Date, {.indexed = true})
        .attribute(QStringLiteral("isInternal"), AttributeType::Bool)
        .attribute(QStringLiteral("isSuppressed"), AttributeType::Bool)
        .attribute(QStringLiteral("isAlreadyCSVExported"), AttributeType::Bool)
        .toOne(QStringLiteral("transaction"), QStringLiteral("QVPayPalTransaction"), QStringLiteral("additionalInfo"));
}

std::optional<QVAttributedText> QVAdditionalTransactionInfo::note() const
{
    return QVAttributedStringFromDataTransformer::attributedTextFromData(binaryValue(u"note"));
}

void QVAdditionalTransactionInfo::setNote(const std::optional<QVAttributedText>& note)
{
    // Read before searchableNote is overwritten below, since the change date depends on the old
    // text as well as the new one.
    const QString previous = searchableNote();
    const QString plain = note ? note->string : QString();
    const QByteArray encoded = QVAttributedStringFromDataTransformer::dataFromAttributedText(note);
    // An empty encoding is stored as no value, not as a zero-length blob.
    setValue(u"note", encoded.isEmpty() ? store::Value() : store::Value(encoded));
    const auto changed = qv::values::noteChangeDateAfterSettingNote(previous, plain, store::Timestamp::now().microseconds);
    setNoteChangeDate(changed ? std::optional<store::Timestamp>(store::Timestamp{*changed}) : std::nullopt);
    // text() would store a null string as no value; the empty literal keeps searchableNote a real,
    // empty string.
    setSearchableNote(plain.isNull() ? QStringLiteral("") : plain);
}

void QVAdditionalTransactionInfo::setStage(const QString& stage)
{
    // The getter still gives the old stage here, so this comes before the write of the new one.
    const auto changed =
        qv::values::stageChangeDateAfterSettingStage(this->stage(), stage, store::Timestamp::now().microseconds);
    setStageChangeDate(changed ? std::optional<store::Timestamp>(store::Timestamp{*changed}) : std::nullopt);
    setValue(u"stage", qv::entity::text(stage));
}

bool QVAdditionalTransactionInfo::onTheFlyIsInternal() const
{
    const auto owner = transaction();
    return owner && owner->isInternal();
}
