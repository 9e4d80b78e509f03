#pragma once
// The smart folder that the editor works on, without a window: an existing folder, or a new one
// inserted under a free untitled name; OK stores the name and predicate, Cancel deletes a new folder
// and leaves an existing one unchanged. What OK stores (with a new folder's insertion) is one undo step.

#include "store/entities/QVSmartFolder.h"
#include "store/persistence/UndoManager.h"

#include <QtCore/QCoreApplication>

#include <memory>
#include <optional>

class QVSmartFolderDraft {
    Q_DECLARE_TR_FUNCTIONS(QVSmartFolderDraft)

public:
    // Edits the folder with this unique ID, or inserts a new one with it.
    QVSmartFolderDraft(const QString& uniqueID, store::ManagedObjectContext& context);

    // "Untitled Smart Folder", else "Untitled Smart Folder 2", 3, ... whichever no folder has yet.
    static QString freeUntitledName(store::ManagedObjectContext& context);

    const std::shared_ptr<QVSmartFolder>& smartFolder() const { return m_smartFolder; }
    bool isNewSmartGroup() const { return m_isNew; }

    // Stores (OK) or discards (Cancel) the editor's values; afterwards the draft holds no folder.
    void finish(bool ok, const QString& name, const std::optional<store::Predicate>& predicate);

private:
    store::ManagedObjectContext& m_context;
    std::shared_ptr<QVSmartFolder> m_smartFolder;
    bool m_isNew = false;
};
