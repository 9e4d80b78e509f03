#pragma once
// Which archived attributes of the model decode through which value transformer, and the
// registration of those transformers under their names. Run when the store opens.

#include "store/persistence/Model.h"

#include <QtCore/QHash>
#include <QtCore/QString>

class QVSecureCodingModelMigrator {
public:
    // Registers one instance of each transformer under its name.
    static void prepareMigration();
    // prepareMigration(), then checks that every entity and attribute of the table exists in the
    // model (a missing one is an assertion failure: the model and the table disagree).
    static bool migrateModel(const store::Model& model);
    // entity name -> (attribute name -> transformer name).
    static QHash<QString, QHash<QString, QString>> migrationInformation();
    // The transformer name for an attribute, empty when it has none.
    static QString valueTransformerName(const QString& entity, const QString& attribute);
};
