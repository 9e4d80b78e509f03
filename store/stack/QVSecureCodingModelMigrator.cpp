/*
 * Ties three binary attributes to the value transformers that decode them, and checks that a model
 * really has those attributes. One table serves both the lookup by attribute and the check, so a
 * new entry reaches both. The check registers the transformers first but changes neither the model
 * nor stored data.
 */
#include "store/stack/QVSecureCodingModelMigrator.h"

#include "store/entities/QVSecureValueTransformers.h"

#include "platform/Assert.h"

void QVSecureCodingModelMigrator::prepareMigration()
{
    BWValueTransformer::setValueTransformer(std::make_shared<QVPredicateFromDataTransformer>(),
                                            kQVPredicateFromDataTransformerName);
    BWValueTransformer::setValueTransformer(std::make_shared<QVAttributedStringFromDataTransformer>(),
                                            kQVAttributedStringFromDataTransformerName);
    BWValueTransformer::setValueTransformer(std::make_shared<QVSecureUnarchiveFromDataTransformer>(),
                                            kQVSecureUnarchiveFromDataTransformerName);
}

// The names used here must be among those prepareMigration() registers; the check of the model
// does not compare them.
QHash<QString, QHash<QString, QString>> QVSecureCodingModelMigrator::migrationInformation()
{
    return {
        {QStringLiteral("QVSmartFolder"), {{QStringLiteral("predicate"), kQVPredicateFromDataTransformerName}}},
        {QStringLiteral("QVPayPalSurvey"),
         {{QStringLiteral("choiceSelected"), kQVSecureUnarchiveFromDataTransformerName}}},
        {QStringLiteral("QVAdditionalTransactionInfo"),
         {{QStringLiteral("note"), kQVAttributedStringFromDataTransformerName}}},
    };
}

// An unknown entity gives an empty inner table, so either miss ends in an empty string without a
// separate test.
QString QVSecureCodingModelMigrator::valueTransformerName(const QString& entity, const QString& attribute)
{
    return migrationInformation().value(entity).value(attribute);
}

// Stops at the first mismatch; the transformers stay registered even when it returns false.
bool QVSecureCodingModelMigrator::migrateModel(const store::Model& model)
{
    prepareMigration();
    // Held in a local because each call builds a new table, and begin() and end() must belong to
    // the same one.
    const auto table = migrationInformation();
    for (auto entity = table.begin(); entity != table.end(); ++entity) {
        const store::EntityDescription* description = model.entity(entity.key());
        if (!QV_ASSERT_MSG(description, QStringLiteral("Could not find entity %1 for migration").arg(entity.key())))
            return false;
        for (auto attribute = entity->begin(); attribute != entity->end(); ++attribute) {
            const store::AttributeDescription* a = description->attribute(attribute.key());
            // An attribute of another type counts as missing, since the transformers decode from
            // data.
            if (!QV_ASSERT_MSG(a && a->type == store::AttributeType::Binary,
                               QStringLiteral("Could not find the attribute description %1.%2")
                                   .arg(entity.key(), attribute.key())))
                return false;
        }
    }
    return true;
}
