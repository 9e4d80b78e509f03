#pragma once
// The ordered steps that bring older store files to the current model's version.
//
// Version 1 lacks the derived attributes (a transaction's year, quarter, month and direction, the
// payer name for the table, a note's plain text, change date and suppressed flag, the item names,
// numbers and options). Step 1 -> 2 adds the missing columns and computes them with
// QVEntityMigrationPolicy; a file that already has them gets them computed again.

#include "store/persistence/PersistentStore.h"

#include <vector>

namespace qv::migration {

std::vector<store::MigrationStep> quorvelMigrationSteps();

// Adds the tables, columns and indexes of the model that the file lacks.
store::Result<void> addMissingSchema(store::sqlite::Database& db, const store::Model& model);

} // namespace qv::migration
