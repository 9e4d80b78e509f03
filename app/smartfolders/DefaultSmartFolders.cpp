/*
 * Fills a store with the built-in smart folders, unless one is already there. It first searches by
 * unique ID, then parses a predicate and inserts a folder for each table entry; saving is left to
 * the caller.
 */
#include "app/smartfolders/DefaultSmartFolders.h"

#include "store/entities/QVSmartFolder.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/predicate/Predicate.h"

namespace app::smartfolders {

store::Result<int> DefaultSmartFolders::createDefaultSmartFolders(store::ManagedObjectContext& context)
{
    auto builtin = store::Predicate::fromFormat(u"uniqueID CONTAINS %@", {store::Value(QStringLiteral("builtin"))});
    if (!builtin)
        return builtin.error();
    auto existing = QVSmartFolder::existingSmartFolderWithPredicate(builtin.value(), context);
    if (!existing)
        return existing.error();
    // One remaining built-in folder is enough to stop here: if only "builtin 2" is left, the other
    // two are not created again.
    if (existing.value())
        return 0;
    struct Folder {
        const char* uniqueID;
        QString name;
        const char* predicate;
    };
    const Folder folders[] = {
        {"builtin 1", tr("last 7 Days"), "ageInDays <= 7"},
        {"builtin 2", tr("last 14 days"), "ageInDays <= 14"},
        {"builtin 3", tr("last 30 Days"), "ageInDays <= 30"},
    };
    for (const Folder& f : folders) {
        auto predicate = store::Predicate::parse(QString::fromLatin1(f.predicate));
        // Parsing comes before the insertion, so a predicate that fails to parse adds no folder of
        // its own to the context.
        if (!predicate)
            return predicate.error();
        auto folder = context.insertNewObject<QVSmartFolder>();
        folder->setUniqueID(QString::fromLatin1(f.uniqueID));
        folder->setName(f.name);
        folder->setPredicate(predicate.value());
    }
    return int(std::size(folders));
}

} // namespace app::smartfolders
