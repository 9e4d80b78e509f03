/*
 * Holds one smart folder while it is edited. The constructor takes the folder with the given ID or
 * inserts a new one, and finish() either stores the name and predicate as an undoable edit or
 * deletes the folder again if it was new.
 */
#include "app/smartfolders/QVSmartFolderDraft.h"

QVSmartFolderDraft::QVSmartFolderDraft(const QString& uniqueID, store::ManagedObjectContext& context)
    : m_context(context)
{
    auto existing = QVSmartFolder::existingSmartFolderWithUniqueID(uniqueID, context);
    if (existing && existing.value()) {
        m_smartFolder = existing.value();
        return;
    }
    // Chosen before the insertion, so the new folder cannot count as a holder of the name.
    const QString name = freeUntitledName(context);
    m_smartFolder = context.insertNewObject<QVSmartFolder>();
    if (m_smartFolder) {
        m_smartFolder->setUniqueID(uniqueID);
        m_smartFolder->setName(name);
        m_isNew = true;
    }
}

QString QVSmartFolderDraft::freeUntitledName(store::ManagedObjectContext& context)
{
    const auto taken = [&context](const QString& name) {
        auto found = QVSmartFolder::existingSmartFolderWithName(name, context);
        return found && found.value();
    };
    const QString first = tr("Untitled Smart Folder");
    if (!taken(first))
        return first;
    // Numbering starts at 2, since the plain name is the first.
    for (qulonglong n = 2;; ++n) {
        const QString candidate = tr("Untitled Smart Folder %1").arg(n);
        if (!taken(candidate))
            return candidate;
    }
}

void QVSmartFolderDraft::finish(bool ok, const QString& name, const std::optional<store::Predicate>& predicate)
{
    if (!m_smartFolder)
        return;
    if (ok) {
        store::UndoableEdit edit(m_context, m_isNew ? tr("New Smart Folder") : tr("Edit Smart Folder"));
        // The insertion happened in the constructor, before this edit began, so it has to be added
        // explicitly.
        if (m_isNew)
            edit.includeInsertion(m_smartFolder);
        m_smartFolder->setPredicate(predicate);
        m_smartFolder->setName(name);
    } else if (m_isNew) {
        (void)m_context.deleteObject(m_smartFolder); // an object of this context can always be deleted
    }
    // A second call then returns at once.
    m_smartFolder.reset();
}
