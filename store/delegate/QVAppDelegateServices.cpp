#include "store/delegate/QVAppDelegateServices.h"

namespace {
// Main thread only, like the delegate itself.
QVAppDelegateServices* currentDelegate = nullptr;
} // namespace

QVAppDelegateServices* QVAppDelegateServices::current()
{
    return currentDelegate;
}

void QVAppDelegateServices::setCurrent(QVAppDelegateServices* delegate)
{
    currentDelegate = delegate;
}
