// The store the windows work on: the store stack, made at first use; its context opens the file.
#include "app/QVAppDelegate.h"

#include "store/persistence/ManagedObjectContext.h"
#include "store/stack/QVStoreStack.h"

QVStoreStack* QVAppDelegate::storeStack()
{
    if (!m_storeStack) {
        auto env = QVStoreStack::standardEnvironment();
        env.presentError = [this](const store::StoreError& error) { presentError(error.message); };
        m_storeStack = std::make_unique<QVStoreStack>(std::move(env));
    }
    return m_storeStack.get();
}

store::ManagedObjectContext* QVAppDelegate::managedObjectContext()
{
    // After a failed open the context works on an empty store that refuses to save changes.
    return &storeStack()->managedObjectContext();
}

store::ManagedObjectContext* QVAppDelegate::managedObjectContextIfOpen() const
{
    return m_storeStack && m_storeStack->isOpened() ? &m_storeStack->managedObjectContext() : nullptr;
}

store::Result<void> QVAppDelegate::save()
{
    if (!m_storeStack || !m_storeStack->isOpened())
        return {};
    return m_storeStack->save();
}

bool QVAppDelegate::doesUnencryptedDatabaseFileExist() const
{
    return m_storeStack ? m_storeStack->doesUnencryptedDatabaseFileExist()
                        : QVStoreStack(QVStoreStack::standardEnvironment()).doesUnencryptedDatabaseFileExist();
}

void QVAppDelegate::cleanDatabase()
{
    if (auto cleaned = storeStack()->cleanDatabase(); !cleaned)
        presentError(cleaned.error().message);
}
