#include "app/accounts/AccountServices.h"

#include "platform/MainThread.h"

namespace app {

namespace {
// Main thread only, set once by the application at launch.
AccountServices* currentServices = nullptr;
} // namespace

AccountServices* AccountServices::current()
{
    QV_ASSERT_MAIN_THREAD();
    return currentServices;
}

void AccountServices::setCurrent(AccountServices* services)
{
    QV_ASSERT_MAIN_THREAD();
    currentServices = services;
}

} // namespace app
