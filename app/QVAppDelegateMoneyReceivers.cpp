// The money-receiver list.
#include "app/QVAppDelegate.h"

void QVAppDelegate::addTransactionToMoneyReceivers(const std::shared_ptr<QVPayPalTransaction>&)
{
    // The money-receiver list takes the payer and receiver here once it exists.
}

void QVAppDelegate::loadMoneyReceivers()
{
    // The money-receiver list is read here once it exists.
}

void QVAppDelegate::saveMoneyReceivers()
{
    // The money-receiver list is written here once it exists.
}
