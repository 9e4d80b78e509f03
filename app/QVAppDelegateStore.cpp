// The store the windows work on: one file in the application's folder, opened on first use.
#include "app/QVAppDelegate.h"

#include "platform/Log.h"
#include "store/entities/QuorvelModel.h"
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/PersistentStore.h"

#include <QtCore/QFileInfo>

namespace {
const QString kDatabaseName = QStringLiteral("Quorvel.data");
}

store::ManagedObjectContext* QVAppDelegate::managedObjectContext()
{
    if (m_context)
        return m_context.get();
    applicationSupportFolder();
    auto opened = store::PersistentStore::open(pathToApplicationSupportFolderFileWithName(kDatabaseName), qv::quorvelModel());
    if (!opened) {
        presentError(opened.error().message);
        return nullptr;
    }
    m_store = opened.value();
    m_context = std::make_unique<store::ManagedObjectContext>(m_store);
    return m_context.get();
}

store::ManagedObjectContext* QVAppDelegate::managedObjectContextIfOpen() const
{
    return m_context.get();
}

store::Result<void> QVAppDelegate::save()
{
    if (!m_context)
        return {};
    return m_context->save();
}

bool QVAppDelegate::doesUnencryptedDatabaseFileExist() const
{
    return QFileInfo::exists(pathToApplicationSupportFolderFileWithName(kDatabaseName));
}

void QVAppDelegate::cleanDatabase()
{
    // The launch clean-up of the store stack runs here once it exists; the store opens now.
    managedObjectContext();
}
