#pragma once
// The store's model: the 17 entity types of accounts, transactions with their sub-objects, amounts
// and smart folders, with their attributes, relationships, inverses and delete rules.

#include "store/persistence/Model.h"

#include <memory>

namespace qv {

// The schema version of this model.
constexpr int kQuorvelModelVersion = 2;

// Built once per process.
std::shared_ptr<const store::Model> quorvelModel();

} // namespace qv
