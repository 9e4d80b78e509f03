#pragma once
// The three smart folders every new store starts with: the last 7, 14 and 30 days.

#include "store/persistence/StoreResult.h"

#include <QtCore/QCoreApplication>

namespace store {
class ManagedObjectContext;
}

namespace app::smartfolders {

class DefaultSmartFolders {
    Q_DECLARE_TR_FUNCTIONS(DefaultSmartFolders)
public:
    // Inserts the built-in folders (unsaved) unless a folder whose unique ID contains "builtin"
    // exists already, saved or not. Returns how many were inserted: 3 or 0.
    static store::Result<int> createDefaultSmartFolders(store::ManagedObjectContext& context);
};

} // namespace app::smartfolders
