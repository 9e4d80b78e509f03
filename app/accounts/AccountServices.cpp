#include "app/accounts/AccountServices.h"

namespace app {

namespace {
// Main thread only, set once by the application at launch.
AccountServices* currentServices = nullptr;
} // namespace

AccountServices* AccountServices::current()
{
    return currentServices;
}

void AccountServices::setCurrent(AccountServices* services)
{
    currentServices = services;
}

} // namespace app
