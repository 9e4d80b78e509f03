/*
 * Keeps the current services object in a plain pointer it does not own, and supplies default
 * answers from the shared operation and preferences managers. Whoever installs an object must keep
 * it alive until another one or null replaces it.
 */
#include "app/sheets/QVSheetServices.h"

#include "platform/MainThread.h"
#include "store/preferences/QVPreferencesManager.h"
#include "sync/QVOperationManager.h"

namespace {
QVSheetServices* g_current = nullptr; // set at launch, main thread only
}

QVSheetServices* QVSheetServices::current()
{
    QV_ASSERT_MAIN_THREAD();
    return g_current;
}

void QVSheetServices::setCurrent(QVSheetServices* services)
{
    QV_ASSERT_MAIN_THREAD();
    g_current = services;
}

void QVSheetServices::addOperation(const std::shared_ptr<QVGenericPayPalOperation>& operation)
{
    QVOperationManager::sharedQVOperationManager().addMultiThreadedPayPalOperation(operation);
}

bool QVSheetServices::usesExampleDatabase() const
{
    return QVPreferencesManager::sharedQVPreferencesManager().usesExampleDatabase();
}
